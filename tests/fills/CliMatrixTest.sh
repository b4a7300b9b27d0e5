#!/usr/bin/env bash
# vexley-cli matrix and matrix-library: tiling, group files (locked and damaged ones
# too), the import size rule, and fills painted with the matrix fill type.
resources="$(realpath "$2")"
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
primary="$resources/vexley.mtx"

# The primary group: twelve tiles, locked, and "add" leaves it byte-identical.
list="$("$cli" matrix-library "$primary" list)"
check "primary is locked" test "$(head -1 <<<"$list")" = "writeable 0"
check "primary has twelve tiles" test "$(tail -n +2 <<<"$list" | wc -l)" -eq 12
check "first tile line" grep -qx '0 32 32' <<<"$list"
cp "$primary" locked.mtx
"$cli" new small.bmp --width 16 --height 16 >/dev/null
check "add to the primary group refused" fails_with 1 "This file cannot be edited or overwritten." \
    "$cli" matrix-library locked.mtx add small.bmp
check "primary unchanged" cmp -s "$primary" locked.mtx

# Tiling: tile 6 (16 x 16) over 40 x 40 repeats with period 16 from the corner.
check "export" "$cli" matrix-library "$primary" export 6 tile.bmp
check "render" "$cli" matrix out.bmp --width 40 --height 40 --tile tile.bmp
for xy in "0 0" "17 18" "39 39" "33 5"; do
    set -- $xy
    check "pixel $1,$2 repeats the tile" test "$(pixel out.bmp "$1" "$2")" = "$(pixel tile.bmp $(( $1 % 16 )) $(( $2 % 16 )))"
done
check "render from a group" "$cli" matrix lib.bmp --width 40 --height 40 --library "$primary" --item 6
check "group item equals exported tile" cmp -s lib.bmp out.bmp
check "item past the end" fails_with 1 "There has been an error loading the matrix element file." \
    "$cli" matrix x.bmp --width 4 --height 4 --library "$primary" --item 12

# A new group: import sizes, list, remove, and the Shift (locked) save.
check "new group" "$cli" matrix-library g.mtx new
"$cli" new wide.bmp --width 1000 --height 100 >/dev/null
"$cli" new big.bmp --width 600 --height 600 >/dev/null
check "1000 x 100 accepted" "$cli" matrix-library g.mtx add wide.bmp
check "600 x 600 refused" fails_with 1 "The selected image is too large to be a matrix tile." \
    "$cli" matrix-library g.mtx add big.bmp
check "small added" "$cli" matrix-library g.mtx add small.bmp
check "listed" test "$("$cli" matrix-library g.mtx list | tr '\n' '|')" = "writeable 1|0 1000 100|1 16 16|"
check "remove" "$cli" matrix-library g.mtx remove 0
check "after remove" test "$("$cli" matrix-library g.mtx list | tr '\n' '|')" = "writeable 1|0 16 16|"
printf 'not a picture' > broken.bmp
check "damaged picture" fails_with 1 "Error reading file" "$cli" matrix-library g.mtx add broken.bmp
check "locked new group" "$cli" matrix-library l.mtx new --locked
check "locked listed" test "$("$cli" matrix-library l.mtx list)" = "writeable 0"
cp l.mtx l.before
check "add to locked refused" fails_with 1 "This file cannot be edited" "$cli" matrix-library l.mtx add small.bmp
check "locked unchanged" cmp -s l.mtx l.before

# Damaged groups are not read.
cp g.mtx bad.mtx && printf 'X' | dd of=bad.mtx bs=1 seek=7 conv=notrunc 2>/dev/null
check "wrong magic" fails_with 1 "There has been an error loading the matrix element file." \
    "$cli" matrix-library bad.mtx list
head -c 1100 g.mtx > short.mtx
check "short read" fails_with 1 "There has been an error loading the matrix element file." \
    "$cli" matrix-library short.mtx list

# Fill type 3 paints the built-in tile from the filled area's corner.
"$cli" new white.bmp --width 40 --height 30 --type 0 --background 0xFFFFFF >/dev/null
check "fill" "$cli" fill white.bmp filled.bmp --at 5,5 --set DefaultFillType=3
check "default tile render" "$cli" matrix builtin.bmp --width 40 --height 30 --tile "$resources/default.bmp"
check "fill paints the built-in tile" cmp -s filled.bmp builtin.bmp
check "shape" "$cli" shape white.bmp shaped.bmp --kind rectangle --box 10,5,30,25 --set DefaultFillType=3 \
    --set DefaultAntialias=0 --set DefaultLineThickness=0
for xy in "10 5" "12 7" "29 24" "27 22"; do
    set -- $xy
    check "shape $1,$2 tiles from the box's corner" \
        test "$(pixel shaped.bmp "$1" "$2")" = "$(pixel builtin.bmp $(( $1 - 10 )) $(( $2 - 5 )))"
done
check "outside the shape untouched" test "$(pixel shaped.bmp 5 5)" = "ffffff"

finish
