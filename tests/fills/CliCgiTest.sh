#!/usr/bin/env bash
# vexley-cli cgi, and fill and shape with fill type 4: the library's texture at a size,
# options over the stored settings, bad options refused, and a vexley-cli without the
# library beside it painting solid instead.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
unset VEXLEY_TEXTURE_LIBRARY

# A checkerboard of 5-pixel squares: red first (0x00BBGGRR), blue second.
check "cgi" "$cli" cgi board.bmp --width 23 --height 17 --material checkerboard --param Size=5 \
    --param Colour1=0x0000FF --param Colour2=0xFF0000
check "size" test "$("$cli" info board.bmp)" = "23 17 24 0"
check "first square" test "$(pixel board.bmp 4 4)" = "ff0000"
check "second square" test "$(pixel board.bmp 5 4)" = "0000ff"
check "diagonal square" test "$(pixel board.bmp 20 10)" = "ff0000"
check "same every run" bash -c "'$cli' cgi again.bmp --width 23 --height 17 --material Checkerboard \
    --param size=5 --param colour1=255 --param colour2=0xff0000 && cmp -s board.bmp again.bmp"

check "unknown material" exits 2 "$cli" cgi x.bmp --width 8 --height 8 --material Plaid
check "unknown parameter" exits 2 "$cli" cgi x.bmp --width 8 --height 8 --material Wood --param Size=3
check "not a number" exits 2 "$cli" cgi x.bmp --width 8 --height 8 --param Seed=many
check "no size" exits 2 "$cli" cgi x.bmp --width 8
check "nothing written on bad usage" test ! -e x.bmp

# Fill type 4 paints the stored texture (here the first material's defaults) from the
# filled area's corner.
"$cli" new white.bmp --width 40 --height 30 --type 0 --background 0xFFFFFF >/dev/null
check "stored texture" "$cli" cgi stored.bmp --width 40 --height 30
check "fill" "$cli" fill white.bmp filled.bmp --at 5,5 --set DefaultFillType=4
check "fill paints the texture" cmp -s filled.bmp stored.bmp
check "shape" "$cli" shape white.bmp shaped.bmp --kind rectangle --box 10,5,30,25 --set DefaultFillType=4 \
    --set DefaultAntialias=0 --set DefaultLineThickness=0
for xy in "10 5" "17 9" "29 24"; do
    set -- $xy
    check "shape $1,$2 from the box's corner" \
        test "$(pixel shaped.bmp "$1" "$2")" = "$(pixel stored.bmp $(( $1 - 10 )) $(( $2 - 5 )))"
done
check "outside the shape untouched" test "$(pixel shaped.bmp 5 5)" = "ffffff"

# Without the library (none beside the program, and the one named missing, so an
# installed copy is not found either): cgi fails with the message, fill type 4 falls back to solid.
mkdir alone && cp "$cli" alone/vexley-cli && cp "$(dirname "$cli")/vexley-cli-full.so" alone/
export VEXLEY_TEXTURE_LIBRARY="$home/none.so"
err="$(alone/vexley-cli cgi y.bmp --width 8 --height 8 2>&1 >/dev/null)"; rc=$?
check "cgi without the library fails" test $rc -eq 1
check "and says why" grep -qF "CGI texture library could not be loaded" <<<"$err"
err="$(alone/vexley-cli fill white.bmp solid.bmp --at 5,5 --button right --set DefaultFillType=4 --set DefaultFillColour=0x00FF00 2>&1)"
check "fill without the library" test -e solid.bmp
check "paints the fill colour" test "$(pixel solid.bmp 20 20)" = "00ff00"
check "told once" test "$(grep -c "CGI texture library could not be loaded" <<<"$err")" -eq 1

finish
