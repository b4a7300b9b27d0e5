#!/usr/bin/env bash
# vexley-cli gradient, gradient-library, and fill and shape painting with a gradient:
# tables, clamped keys, library files (damaged ones too) and the painted pixels.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
# grey FILE X Y: the palette index of an 8-bit BMP, in decimal.
grey() {
    local file="$1" x="$2" y="$3" offset width height stride
    offset=$(od -An -tu4 -j10 -N4 "$file" | tr -d ' ')
    width=$(od -An -td4 -j18 -N4 "$file" | tr -d ' ')
    height=$(od -An -td4 -j22 -N4 "$file" | tr -d ' ')
    stride=$(( (width + 3) / 4 * 4 ))
    od -An -tu1 -j$(( offset + (height - 1 - y) * stride + x )) -N1 "$file" | tr -d ' '
}
# redder FILE X Y: true when the pixel has more red than blue.
redder() { local p; p="$(pixel "$1" "$2" "$3")"; test $((16#${p:0:2})) -gt $((16#${p:4:2})); }
bluer() { local p; p="$(pixel "$1" "$2" "$3")"; test $((16#${p:4:2})) -gt $((16#${p:0:2})); }

# Tables: the edge pad of 45 leaves 26 middle entries; 90 is taken as 45.
table="$("$cli" gradient --table 256 --set GradientEdgePad=45)"
check "256 lines" test "$(wc -l <<<"$table")" -eq 256
check "115 pads and the ramp's first entry" test "$(grep -cx '0 0 0' <<<"$table")" -eq 116
check "115 end pads" test "$(grep -cx '255 255 255' <<<"$table")" -eq 115
check "pad clamped" test "$("$cli" gradient --table 256 --set GradientEdgePad=90)" = "$table"
check "midpoint table" test "$("$cli" gradient --table 4 --set GradientMidpoint=50 | tr '\n' ,)" = "0 0 0,63 63 63,127 127 127,255 255 255,"
"$cli" gradient --table 0 >/dev/null 2>&1; check "empty table refused" test $? -eq 2

# Pictures of each type.
for type in 0 1 2 3; do
    "$cli" gradient "g$type.bmp" --width 40 --height 30 --set GradientType=$type --set GradientStartColour=0x0000FF \
        --set GradientEndColour=0xFF0000; check "type $type" test $? -eq 0
    check "type $type size" test "$("$cli" info "g$type.bmp" 2>/dev/null)" = "40 30 24 0"
done
check "linear starts at the top" redder g0.bmp 5 0
check "linear ends at the bottom" bluer g0.bmp 5 29
check "elliptical starts in the corners" redder g2.bmp 0 0
check "elliptical ends in the middle" bluer g2.bmp 20 15
check "conical starts left of the centre" test "$(pixel g1.bmp 0 15)" = "ff0000"
check "conical ends right of it" test "$(pixel g1.bmp 39 15)" = "0000ff"

# The library: add, list, draw from an entry.
"$cli" gradient-library lib.fll add --first 0x000000 --last 0xFFFFFF --markers "192:0xFF0000;64:0x0000FF"
check "first add" test $? -eq 0
"$cli" gradient-library lib.fll add --first 0x00FF00 --last 0x00FF00; check "second add" test $? -eq 0
list="$("$cli" gradient-library lib.fll list)"
check "list" test "$list" = $'64:0x0000FF;192:0xFF0000 0x000000 0xFFFFFF\n- 0x00FF00 0x00FF00'
check "file size" test "$(stat -c %s lib.fll)" -eq $((80 + 2 * 340))
"$cli" gradient one.bmp --width 8 --height 8 --library lib.fll --entry 1; check "entry drawn" test $? -eq 0
check "entry colours" test "$(pixel one.bmp 0 0)$(pixel one.bmp 7 7)" = "00ff0000ff00"
"$cli" gradient two.bmp --width 8 --height 8 --library lib.fll --entry 2 2>/dev/null; check "no entry 2" test $? -eq 2
"$cli" gradient-library lib.fll add --first 0 --last 0 --markers "300:0" 2>/dev/null
check "position out of range" test $? -eq 2

# A damaged library is neither listed nor appended to.
cp lib.fll bad.fll
printf 'X' | dd of=bad.fll bs=1 seek=0 conv=notrunc 2>/dev/null
message="$("$cli" gradient-library bad.fll list 2>&1 >/dev/null)"; code=$?
check "damaged list fails" test $code -eq 1
check "loading message" test "$message" = "There has been an error loading the fountain library."
message="$("$cli" gradient-library bad.fll add --first 0 --last 0 2>&1)"; code=$?
check "damaged add fails" test $code -eq 1
check "adding message" test "$message" = "There has been an error adding this library entry."
printf 'X' | dd of=lib.fll bs=1 seek=$((80 + 340 + 3)) conv=notrunc 2>/dev/null
cp lib.fll entry.fll
check "damaged entry stops the list" test "$("$cli" gradient-library lib.fll list 2>/dev/null)" = \
    "64:0x0000FF;192:0xFF0000 0x000000 0xFFFFFF"
"$cli" gradient-library lib.fll add --first 0 --last 0 2>/dev/null; check "damaged entry refuses add" test $? -eq 1
check "damaged files unchanged" cmp -s lib.fll entry.fll

# Fill and shape paint the gradient of the box they fill.
set_gradient=(--set DefaultFillType=1 --set DefaultAntialias=0 --set GradientType=2 --set GradientCenterX=20)
"$cli" new white.bmp --width 30 --height 20 --type 0 --background 0xFFFFFF
"$cli" gradient box.bmp --width 30 --height 20 "${set_gradient[@]}"
"$cli" fill white.bmp filled.bmp --at 5,5 "${set_gradient[@]}"; check "fill" test $? -eq 0
check "fill paints the gradient" cmp -s filled.bmp box.bmp
"$cli" shape white.bmp shaped.bmp --kind rectangle --box 0,0,30,20 "${set_gradient[@]}" --set DefaultLineThickness=0
check "shape" test $? -eq 0
check "shape paints the gradient" cmp -s shaped.bmp box.bmp
# Grey pictures keep the gradient but not a texture.
"$cli" new grey.bmp --width 30 --height 20 --type 1 --background 255
"$cli" fill grey.bmp greyfill.bmp --at 5,5 --set DefaultFillType=1 --set DefaultAntialias=0
check "grey gradient" test "$(grey greyfill.bmp 5 0)" -lt 30 -a "$(grey greyfill.bmp 5 19)" -gt 225
"$cli" fill grey.bmp greysolid.bmp --at 5,5 --set DefaultFillType=2 --set DefaultAntialias=0
check "grey texture falls back to solid" test "$(grey greysolid.bmp 5 0)$(grey greysolid.bmp 5 19)" = "00"
finish
