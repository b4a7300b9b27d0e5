#!/usr/bin/env bash
# vexley-cli texture and texture-group: repeatable renders, keys from the command line,
# the shipped primary group, group copies, damaged groups, and fills painted with the
# texture fill type.
resources="$(realpath "$2")"
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
primary="$resources/vexley.fft"

# Every type renders, the same way twice.
for type in 0 1 2 3 4 5; do
    check "type $type" "$cli" texture a$type.bmp --width 90 --height 70 --param TextureType=$type --param CreaterCount=20
    check "type $type again" "$cli" texture b$type.bmp --width 90 --height 70 --param texturetype=$type \
        --param createrCOUNT=20
    check "type $type repeats" cmp -s a$type.bmp b$type.bmp
done
check "matrix 100 on the 128 mesh" "$cli" texture m100.bmp --width 50 --height 50 --param MatrixSize=100
check "matrix 128" "$cli" texture m128.bmp --width 50 --height 50 --param MATRIXSIZE=128
check "same mesh, same clouds" cmp -s m100.bmp m128.bmp
check "unknown key" fails_with 2 "unknown texture key" "$cli" texture x.bmp --width 5 --height 5 --param Nope=1
check "no size" fails_with 2 "usage" "$cli" texture x.bmp --width 0 --height 5

# The primary group: a dozen and more, named, first the blue sky.
list="$("$cli" texture-group "$primary" list)"
check "primary listed" test "$(wc -l <<<"$list")" -ge 12
check "first item" test "$(head -1 <<<"$list")" = "0 0 Blue sky"
check "item of a group" "$cli" texture item.bmp --width 60 --height 40 --group "$primary" --item 6
check "item and params" "$cli" texture item2.bmp --width 60 --height 40 --group "$primary" --item 6 \
    --param BackColour=0x0000FF
check "a param changes the item" bash -c "! cmp -s item.bmp item2.bmp"
check "item out of range" fails_with 1 "no texture 99" "$cli" texture x.bmp --width 5 --height 5 \
    --group "$primary" --item 99

# A copy is writeable, in CR LF lines, and lists the same.
check "copy" "$cli" texture-group "$primary" copy mine.fft
check "copy lists the same" test "$("$cli" texture-group mine.fft list)" = "$list"
check "copy is writeable" grep -q $'^Writeable=1\r$' mine.fft
check "primary is not" grep -q $'^Writeable=0\r$' "$primary"
check "copy again" "$cli" texture-group "$primary" copy mine.fft
check "backup kept" test -f mine.fft.bak
check "no backup when off" "$cli" --set CreateBackups=0 texture-group "$primary" copy other.fft
"$cli" --set CreateBackups=0 texture-group "$primary" copy other.fft
check "still no backup" test ! -e other.fft.bak

# Damaged and missing groups.
printf 'TAMSK VEXLEY TEXTURE\r\n:BEGINITEM\r\n:ENDITEM\r\n' > bad.fft
check "bad magic" fails_with 1 "There has been an error importing the selected texture file." \
    "$cli" texture-group bad.fft list
check "missing group is empty" test -z "$("$cli" texture-group missing.fft list)"

# Fill type 2 paints the current group's first texture over the filled area.
"$cli" new white.bmp --width 40 --height 30 --type 0 --background 0xFFFFFF >/dev/null
check "fill" "$cli" fill white.bmp filled.bmp --at 5,5 --set DefaultFillType=2
check "first texture render" "$cli" texture first.bmp --width 40 --height 30 --group "$primary" --item 0
check "fill paints the first texture" cmp -s filled.bmp first.bmp
check "shape" "$cli" shape white.bmp shaped.bmp --kind rectangle --box 10,5,30,25 --set DefaultFillType=2 \
    --set DefaultAntialias=0 --set DefaultLineThickness=0
check "box render" "$cli" texture box.bmp --width 20 --height 20 --group "$primary" --item 0
for xy in "10 5" "12 7" "29 24" "20 15"; do
    set -- $xy
    check "shape $1,$2 is the texture from the box's corner" \
        test "$(pixel shaped.bmp "$1" "$2")" = "$(pixel box.bmp $(( $1 - 10 )) $(( $2 - 5 )))"
done
check "outside the shape untouched" test "$(pixel shaped.bmp 5 5)" = "ffffff"
# Another current group paints its own first texture.
"$cli" texture-group "$primary" copy "$home/data/Tamsk/Vexley 16/second.fft" >/dev/null
check "fill from another group" "$cli" fill white.bmp filled2.bmp --at 5,5 --set DefaultFillType=2 \
    --set DefaultTextureFileName=second.fft
check "same first texture" cmp -s filled2.bmp first.bmp

finish
