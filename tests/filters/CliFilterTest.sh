#!/usr/bin/env bash
# vexley-cli filters, filter, adjust and darkroom: the list, a run on a small BMP,
# grey staying grey, and the exit codes and messages on bad input.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"

list="$("$cli" filters)"; check "filters lists" test $? -eq 0
check "list line" grep -qxP 'unsharp-mask\tSharpen\tsigma=2\[0.3..100\] amount=100\[0..500\] threshold=0\[0..255\]' <<<"$list"
check "every line has three fields" test "$(awk -F'\t' 'NF != 3' <<<"$list" | wc -l)" -eq 0

"$cli" new red.bmp --width 7 --height 5 --type 0 --background 0x0000FF
"$cli" filter red.bmp inverted.bmp invert; check "invert runs" test $? -eq 0
check "inverted" test "$(pixel inverted.bmp 0 0)$(pixel inverted.bmp 6 4)" = "00ffff00ffff"
"$cli" adjust red.bmp darker.bmp --param brightness=-100 --param contrast=0; check "adjust runs" test $? -eq 0
check "darker" test "$(pixel darker.bmp 3 2)" = "800000"
"$cli" darkroom red.bmp toned.bmp --param toning=1; check "darkroom runs" test $? -eq 0

"$cli" new grey.bmp --width 16 --height 16 --type 1 --background 0x808080
"$cli" filter grey.bmp grey-blur.bmp gaussian-blur --param sigma=4
check "grey stays grey" test "$(info grey-blur.bmp)" = "16 16 8 1"
# vips runs on pictures in memory: its file-format modules are never loaded.
loaded="$(LD_DEBUG=files "$cli" filter grey.bmp grey-blur2.bmp gaussian-blur --param sigma=4 2>&1 >/dev/null)"
check "a filter runs without vips' loader modules" bash -c '! grep -q "vips-modules" <<<"$1"' _ "$loaded"
check "and with vips loaded" grep -q "libvips" <<<"$loaded"

# Bad input: exit 2 with a hint, nothing written; out of range is clamped and said.
err="$("$cli" filter red.bmp x.bmp swirl 2>&1)"; code=$?
check "unknown filter exits 2" test $code -eq 2
check "unknown filter hint" grep -q "vexley-cli filters" <<<"$err"
err="$("$cli" filter red.bmp x.bmp median --param radius=3 2>&1)"; code=$?
check "unknown parameter exits 2" test $code -eq 2
check "parameter hint" grep -qF "size=3[3..15]" <<<"$err"
check "nothing written" test ! -e x.bmp
err="$("$cli" filter red.bmp big.bmp pixelate --param cell=5000 2>&1)"; code=$?
check "clamped runs" test $code -eq 0
check "clamped said" grep -qF "cell=5000 is out of range, 200 used" <<<"$err"
err="$("$cli" filter missing.bmp x.bmp invert 2>&1)"; code=$?
check "missing picture" test $code -eq 1
check "missing picture message" grep -q "Error reading file" <<<"$err"

# Without the library, or with a damaged one, the commands say so and fail.
err="$(VEXLEY_FILTER_LIBRARY="$home/none.so" "$cli" filters 2>&1)"; code=$?
check "missing library fails" test $code -eq 1
check "missing library said" grep -q "was not found" <<<"$err"
echo "not a library" >broken.so
err="$(VEXLEY_FILTER_LIBRARY="$home/broken.so" "$cli" filter red.bmp x.bmp invert 2>&1)"; code=$?
check "broken library fails" test $code -eq 1
check "broken library said" grep -q "could not be loaded" <<<"$err"

finish
