#!/usr/bin/env bash
# vexley-cli text: the laid-out lines it prints (wrapping, line breaks, spacing,
# justification, a box narrower than a character), the pixels it writes, and the
# messages on bad input.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
# layout FIELD LINE ARGS...: one field (1 X, 2 Y, 3 WIDTH, 4 TEXT) of one printed line.
layout() {
    local field="$1" line="$2"; shift 2
    "$cli" "$@" --layout 2>/dev/null | sed -n "${line}p" | awk -F'\t' -v f="$field" \
        '{ split($1, n, " "); print (f == 4 ? $2 : n[f]) }'
}
"$cli" new white.bmp --width 200 --height 100 --type 0 --background 0xFFFFFF

wide=(text white.bmp out.bmp --box 10,10,190,90)
check "two lines" test "$("$cli" "${wide[@]}" --text $'one two\nthree' --layout 2>/dev/null | wc -l)" -eq 2
check "first line" test "$(layout 4 1 "${wide[@]}" --text $'one two\nthree')" = "one two"
check "second line" test "$(layout 4 2 "${wide[@]}" --text $'one two\nthree')" = "three"
check "left justified" test "$(layout 1 2 "${wide[@]}" --text $'one two\nthree')" -eq 0
height=$(layout 2 2 "${wide[@]}" --text $'one two\nthree')
check "lines apart" test "$height" -gt 10
width=$(layout 3 1 "${wide[@]}" --text "one two")

# Spacing 200 doubles every advance; line spacing 50 halves the distance.
check "character spacing" test "$(layout 3 1 --set DefaultTextFontCharacterSpace=200 "${wide[@]}" --text "one two")" \
    -eq $((width * 2))
check "line spacing" test "$(layout 2 2 --set DefaultTextFontLineSpace=50 "${wide[@]}" --text $'a\nb')" \
    -eq $((height * 50 / 100))
# Right justification: the box width - the line width - 1.
check "right justified" test "$(layout 1 1 --set DefaultTextFontJust=2 "${wide[@]}" --text "one two")" \
    -eq $((180 - width - 1))
# Wrapped at the last space that fits: the first line keeps its space.
check "wrapped" test "$(layout 4 1 text white.bmp out.bmp --box 0,0,$((width - 1)),90 --text "one two")" = "one "
# Narrower than any character: one character a line, and the command ends.
check "narrow box" test "$(timeout 10 "$cli" text white.bmp out.bmp --box 5,5,6,90 --text "ab" --layout 2>/dev/null | cut -f2 | tr '\n' ,)" = "a,b,"

# Pixels: text changes the picture, empty text and blanks do not.
"$cli" text white.bmp inked.bmp --box 10,10,190,90 --text "Ink"
check "text drawn" test $? -eq 0
check "text changes pixels" bash -c '! cmp -s white.bmp inked.bmp'
"$cli" text white.bmp empty.bmp --box 10,10,190,90 --text ""
check "empty text keeps the picture" cmp -s white.bmp empty.bmp
"$cli" text white.bmp blank.bmp --box 10,10,190,90 --text $'  \n '
check "blank text keeps the picture" cmp -s white.bmp blank.bmp
# A size out of range is clamped, not refused.
"$cli" --set DefaultTextFontSize=0 text white.bmp small.bmp --box 10,10,190,90 --text "x"
check "size 0 clamped" test $? -eq 0

# Bad input.
"$cli" text white.bmp x.bmp --text "a" >/dev/null 2>&1; check "no box" test $? -eq 2
"$cli" text white.bmp x.bmp --box 1,1,9,9 >/dev/null 2>&1; check "no text" test $? -eq 2
"$cli" text white.bmp x.bmp --box 9,1,1,9 --text "a" >/dev/null 2>&1; check "inverted box" test $? -eq 2
"$cli" text white.bmp x.bmp --box 1,1,9,9 --text "a" --blend 23 >/dev/null 2>&1; check "blend 23" test $? -eq 2
"$cli" text white.bmp x.xyz --box 1,1,9,9 --text "a" >/dev/null 2>&1; check "unknown format" test $? -eq 2
out="$("$cli" text missing.bmp x.bmp --box 1,1,9,9 --text "a" 2>&1)"; code=$?
check "unreadable picture" test "$code:$out" = "1:Error reading file"

finish
