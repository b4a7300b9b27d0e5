#!/usr/bin/env bash
# vexley-cli thumbnail and favourites: the thumbnail file's layout, and galleries pinned,
# listed and unpinned through the same store as the program's.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
# bytes FILE OFFSET COUNT: hex bytes without spaces
bytes() { od -An -v -tx1 -j"$2" -N"$3" "$1" | tr -d ' \n'; }

# A 200 x 50 white picture on a 0x102030 matt: 96 x 24 in the middle rows.
"$cli" new wide.bmp --width 200 --height 50 >/dev/null
check "thumbnail" "$cli" thumbnail wide.bmp wide.THN --matt 0x102030
check "27912 bytes" test "$(stat -c %s wide.THN)" -eq 27912
check "magic and 512" test "$(bytes wide.THN 0 8)" = "54484e4c00020000"
check "reserved zeros" test "$(bytes wide.THN 8 256 | tr -d 0)" = ""
row() { echo $(( 264 + (95 - $1) * 288 )); }  # offset of thumbnail row y (rows stored bottom up)
check "matt above" test "$(bytes wide.THN "$(row 35)" 3)" = "102030"  # blue, green, red
check "picture from row 36" test "$(bytes wide.THN "$(row 36)" 3)" = "ffffff"
check "picture to row 59" test "$(bytes wide.THN $(( $(row 59) + 285 )) 3)" = "ffffff"
check "matt below" test "$(bytes wide.THN "$(row 60)" 3)" = "102030"
check "default matt" "$cli" thumbnail wide.bmp default.THN
check "default matt is 0x606060" test "$(bytes default.THN "$(row 0)" 3)" = "606060"
check "unreadable picture" exits 1 "$cli" thumbnail missing.bmp x.THN
check "bad matt" exits 2 "$cli" thumbnail wide.bmp x.THN --matt 0x1000000
check "missing argument" exits 2 "$cli" thumbnail wide.bmp

# Favourites in the default gallery and in a named one.
"$cli" new a.bmp --width 4 --height 4 >/dev/null
"$cli" new b.bmp --width 4 --height 4 >/dev/null
folder="$home/Documents/My Vexley 16 Tools"
check "add" test "$("$cli" favourites add a.bmp --pin 9)" = "added"
check "add again changes nothing" test "$("$cli" favourites add a.bmp --pin 2)" = "present"
check "add with the default pin" test "$("$cli" --set FavoritesDefaultPin=3 favourites add b.bmp)" = "added"
check "list" test "$("$cli" favourites list)" = "$(printf '6 %s\n3 %s' "$home/a.bmp" "$home/b.bmp")"
check "gallery file lines" test "$(cat "$folder/Vexley.vxlyfav")" = "$(printf '"%s",6\r\n"%s",3\r' "$home/a.bmp" "$home/b.bmp")"
check "backup kept" test -f "$folder/Backup of Vexley.txt"
check "remove ignores case" "$cli" favourites remove A.BMP
check "removed" test "$("$cli" favourites list)" = "3 $home/b.bmp"
check "remove what is not there" exits 1 "$cli" favourites remove a.bmp
check "missing picture refused" exits 1 "$cli" favourites add nothing.bmp
check "named gallery" test "$("$cli" favourites --gallery Holiday add a.bmp)" = "added"
check "named gallery file" test -f "$folder/Holiday.vxlyfav"
check "named gallery list" test "$("$cli" favourites --gallery Holiday list)" = "0 $home/a.bmp"
check "default gallery untouched" test "$("$cli" favourites list)" = "3 $home/b.bmp"
for bad in "../up" "a/b" "." ".." "   "; do
    check "gallery name '$bad' refused" exits 2 "$cli" favourites --gallery "$bad" list
done
check "nothing outside the folder" test ! -e "$home/Documents/up.vxlyfav"
check "bad pin" exits 2 "$cli" favourites add a.bmp --pin many
check "unknown verb" exits 2 "$cli" favourites pin a.bmp

finish
