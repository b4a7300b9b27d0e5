#!/usr/bin/env bash
# vexley-cli new, canvas, resample, nearest and scale-percent on small BMP pictures:
# sizes, kinds and the pixels at the edges of the old picture.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"

"$cli" new white.bmp --width 20 --height 16 --type 0 --background 0xFFFFFF; check "new" test $? -eq 0
check "new size and kind" test "$(info white.bmp)" = "20 16 24 0"
"$cli" new grey.bmp --width 5 --height 99999 --type 1 --background 128
check "new clamps to 16..20000" test "$(info grey.bmp)" = "16 20000 8 1"
"$cli" new mono.bmp --width 16 --height 16 --type 3 --background 1
check "mono" test "$(info mono.bmp)" = "16 16 1 3"
"$cli" new x.bmp --width 16 --height 16 --type 4 >/dev/null 2>&1; check "type 4 refused" test $? -eq 2

# A larger canvas with "Center" mats the picture in the paper colour (red: 0x0000FF).
"$cli" canvas white.bmp big.bmp --width 24 --height 19 --anchor 204 --paper 0x0000FF
check "canvas" test "$(info big.bmp)" = "24 19 24 0"
check "left border" test "$(pixel big.bmp 1 5)" = "ff0000"
check "old picture at (2,1)" test "$(pixel big.bmp 2 1)" = "ffffff"
check "above" test "$(pixel big.bmp 2 0)" = "ff0000"
check "last old pixel at (21,16)" test "$(pixel big.bmp 21 16)" = "ffffff"
check "bottom border" test "$(pixel big.bmp 21 17)" = "ff0000"
"$cli" canvas white.bmp huge.bmp --width 0 --height 40000 --anchor 200 2>/dev/null
check "canvas clamps to 1..32760" test "$(info huge.bmp)" = "1 32760 24 0"
"$cli" canvas missing.bmp out.bmp --width 4 --height 4 >/dev/null 2>&1; check "unreadable input" test $? -eq 1
"$cli" canvas white.bmp out.bmp --height 4 >/dev/null 2>&1; check "missing width" test $? -eq 2

"$cli" resample big.bmp half.bmp --width 12 --height 7; check "resample" test "$(info half.bmp)" = "12 7 24 0"
"$cli" nearest mono.bmp monobig.bmp --width 40 --height 3; check "nearest keeps the depth" test "$(info monobig.bmp)" = "40 3 1 3"
"$cli" scale-percent big.bmp quarter.bmp --horizontal 25 --vertical 200
check "scale-percent" test "$(info quarter.bmp)" = "6 38 24 0"
"$cli" scale-percent mono.bmp q.bmp --horizontal 25 --vertical 25 >/dev/null 2>&1; check "mono refused" test $? -eq 1

# Sizes far beyond the memory end in "Memory error" before anything is made.
err="$("$cli" resample white.bmp wide.bmp --width 2147483647 --height 1 2>&1 >/dev/null)"
check "resample beyond the memory" test $? -eq 1
check "resample says Memory error" grep -q "Memory error" <<<"$err"
check "no output" test ! -e wide.bmp

finish
