#!/usr/bin/env bash
# The program's own files under attack: a named pipe, a link to /dev/zero, a link loop, a
# header counting far more than the file holds or fewer than it holds, and texts far larger
# than any such file, in place of each library, group, gallery, cache and settings file the
# commands read. Each command must end within a few seconds, say something, exit as the
# table says, and leave every file it was given as it was (nothing added beside it either).
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"

data="$home/data/Tamsk/Vexley 16"
gallery_folder="$home/Documents/My Vexley 16 Tools"
config_folder="$home/config/Tamsk"
out="$home/out"  # where commands that succeed put what they make
mkdir -p "$data" "$gallery_folder" "$config_folder" "$out"
"$cli" new tile.bmp --width 4 --height 4 >/dev/null
"$cli" new pic.bmp --width 4 --height 4 >/dev/null

# le32 N: four little-endian bytes as printf escapes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
# set_word FILE OFFSET N: overwrites four bytes in place.
set_word() { printf "$(le32 "$3")" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }

# Two million texture items, 60 MB of empty lines and a good file of each binary kind, to
# damage; made once and copied (or linked) where needed.
made="$(mktemp -d "$home/.made.XXXXXX")"
awk 'BEGIN { print "TAMSK VEXLEY TEXTURE FILE"; for (i = 0; i < 2000000; i++) print ":BEGINITEM\n:ENDITEM" }' >"$made/items"
head -c 60000000 /dev/zero | tr '\0' '\n' >"$made/lines"
for c in 1 2 3; do "$cli" gradient-library "$made/library" add --first $c --last 0 >/dev/null; done
"$cli" matrix-library "$made/matrix" new >/dev/null
for i in 1 2 3; do "$cli" matrix-library "$made/matrix" add tile.bmp; done
printf 'TMSKBOBJ\x10\x00\x00\x02\x00\x00\x00\x00' >"$made/cache"
head -c 32 /dev/zero >>"$made/cache"
"$cli" matrix-library probe.mtx list >/dev/null  # installs the primary groups

# make VARIANT KIND PATH: puts the damaged file in place.
make() {
    local variant="$1" kind="$2" path="$3"
    rm -f "$path"
    case "$variant" in
    pipe) mkfifo "$path" ;;
    zero) ln -s /dev/zero "$path" ;;
    loop) ln -s "$path.other" "$path"; ln -sf "$path" "$path.other" ;;
    dangling) ln -s "$path.gone" "$path" ;;
    huge-count)
        case "$kind" in
        library) cp "$made/library" "$path"; set_word "$path" 12 4294967295 ;;
        matrix) cp "$made/matrix" "$path"; set_word "$path" 818 2147483647 ;;
        cache) cp "$made/cache" "$path"; set_word "$path" 12 4294967295 ;;
        esac ;;
    short-count)
        case "$kind" in
        library) cp "$made/library" "$path"; set_word "$path" 12 0 ;;
        matrix) cp "$made/matrix" "$path"; set_word "$path" 818 1 ;;
        esac ;;
    huge-text) ln "$made/$([ "$kind" = group ] && echo items || echo lines)" "$path" ;;
    esac
}

# What a file is, to compare before and after: links by their target, pipes by kind,
# regular files by their bytes.
fingerprint() {
    if [ -L "$1" ]; then echo "link $(readlink "$1")"
    elif [ -p "$1" ]; then echo pipe
    elif [ -f "$1" ]; then echo "file $(md5sum <"$1")"
    else echo none; fi
}

# The table: variants, kind, file, expected exit, command (FILE stands for the file).
# Settings files that cannot be read leave the built-in settings, as a missing one does:
# the command goes on (exit 0) and says so.
rows=(
    "pipe zero loop dangling huge-count short-count|library|$home/lib.fll|1|gradient-library FILE list"
    "pipe zero loop dangling huge-count short-count|library|$home/lib.fll|1|gradient-library FILE add --first 1 --last 2"
    "pipe zero loop dangling huge-text|group|$home/group.fft|1|texture-group FILE list"
    "pipe zero loop dangling huge-text|group|$home/group.fft|1|texture-group FILE copy $out/copy.fft"
    "pipe zero loop dangling huge-count short-count|matrix|$home/tiles.mtx|1|matrix-library FILE list"
    "pipe zero loop dangling huge-count short-count|matrix|$home/tiles.mtx|1|matrix-library FILE add tile.bmp"
    "pipe zero loop dangling huge-count short-count|matrix|$home/tiles.mtx|1|matrix-library FILE remove 0"
    "pipe zero loop dangling huge-count short-count|matrix|$home/tiles.mtx|1|matrix-library FILE export 0 $out/out.bmp"
    "pipe zero loop dangling huge-text|gallery|$gallery_folder/Damaged.vxlyfav|1|favourites --gallery Damaged list"
    "pipe zero loop dangling huge-text|gallery|$gallery_folder/Damaged.vxlyfav|1|favourites --gallery Damaged add pic.bmp"
    "pipe zero loop dangling huge-text|gallery|$gallery_folder/Damaged.vxlyfav|1|favourites --gallery Damaged remove nothing.bmp"
    "pipe zero loop dangling huge-count huge-text|cache|$data/BlockObjectCache.bin|1|properties list"
    "pipe zero loop dangling huge-text|config|$config_folder/Vexley 16.ini|0|config show"
    "pipe zero loop dangling|config|$config_folder/Vexley 16.ini|1|config write"
    "pipe zero loop dangling huge-text|cgi|$data/CGI Textures.ini|0|cgi $out/cgi.bmp --width 8 --height 8"
)

for row in "${rows[@]}"; do
    IFS='|' read -r variants kind path code command <<<"$row"
    for variant in $variants; do
        what="$command ($kind as $variant)"
        make "$variant" "$kind" "$path"
        folder="$(dirname "$path")"
        before="$(fingerprint "$path"; fingerprint "$path.other"; ls -A "$folder" "$home")"
        started=$(date +%s%N)
        err="$(eval timeout 10 "\"$cli\"" ${command//FILE/\"$path\"} 2>&1 >/dev/null)"
        rc=$?
        took=$((($(date +%s%N) - started) / 1000000))
        check "$what: exit $code (got $rc)" test "$rc" -eq "$code"
        check "$what: ends within 5 s (took $took ms)" test "$took" -lt 5000
        check "$what: says why" test -n "$err"
        check "$what: files as they were" test "$before" = "$(fingerprint "$path"; fingerprint "$path.other"; ls -A "$folder" "$home")"
        rm -f "$path" "$path.other" "$out"/*
    done
done

# A stale temporary file of a killed save goes at the next save in its folder; a fresh one,
# or one a running save holds, stays.
head -c 100 /dev/zero >.vexley-AbC123 && touch -d '10 minutes ago' .vexley-AbC123
head -c 100 /dev/zero >.vx0123abcd.png && touch -d '10 minutes ago' .vx0123abcd.png
head -c 100 /dev/zero >.vexley-Fresh1
head -c 100 /dev/zero >.vexley-Held01 && touch -d '10 minutes ago' .vexley-Held01
exec 9<.vexley-Held01 && flock 9
check "save" "$cli" new saved.bmp --width 2 --height 2
check "a killed save's file goes" test ! -e .vexley-AbC123
check "a killed save's renamed picture goes" test ! -e .vx0123abcd.png
check "a fresh one stays" test -e .vexley-Fresh1
check "a held one stays" test -e .vexley-Held01
exec 9<&-

# Out of range before any arithmetic.
for args in "paste pic.bmp tile.bmp out.bmp --at 2147483600,0" \
            "select pic.bmp out.bmp --kind rectangle --box 0,0,2,2 --move 2147483600,0" \
            "select pic.bmp out.bmp --kind rectangle --box 0,0,2,2 --size 70000,2" \
            "filter pic.bmp out.bmp gaussian-blur --param sigma=nan" \
            "filter pic.bmp out.bmp gaussian-blur --param sigma=inf"; do
    check "$args: out of range" fails_with 2 "out of range" "$cli" $args
done
check "nothing written" test ! -e out.bmp

finish
