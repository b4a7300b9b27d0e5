#!/usr/bin/env bash
# vexley-cli select and paste on small BMP pictures: cut, Alt, blend, resize, the
# wand, the lasso's fragment with alpha, and the messages on bad input.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"

# A white picture with a red 6 x 6 block at (2,2), pasted from a fragment copied
# out of a red picture.
"$cli" new white.bmp --width 20 --height 16 --type 0 --background 0xFFFFFF
"$cli" new allred.bmp --width 16 --height 16 --type 0 --background 0x0000FF
"$cli" select allred.bmp x.bmp --kind rectangle --box 0,0,6,6 --alt --fragment block.bmp
check "rectangle fragment" test "$(info block.bmp)" = "6 6 24 0"
"$cli" paste white.bmp block.bmp red.bmp --at 2,2; check "paste" test $? -eq 0
check "pasted block" test "$(pixel red.bmp 2 2)$(pixel red.bmp 7 7)$(pixel red.bmp 8 8)" = "ff0000ff0000ffffff"

# Cut and moved: the area becomes paper and the block lands 10 to the right.
"$cli" select red.bmp cut.bmp --kind rectangle --box 2,2,8,8 --move 10,0; check "cut" test $? -eq 0
check "cut clears" test "$(pixel cut.bmp 2 2)" = "ffffff"
check "cut moves" test "$(pixel cut.bmp 12 2)$(pixel cut.bmp 17 7)" = "ff0000ff0000"
# Alt keeps the pixels: moving duplicates the block.
"$cli" select red.bmp alt.bmp --kind rectangle --box 2,2,8,8 --move 10,0 --alt
check "alt keeps" test "$(pixel alt.bmp 2 2)$(pixel alt.bmp 12 2)" = "ff0000ff0000"
# Difference over white turns red into cyan; a blended cut leaves the area alone.
"$cli" select red.bmp blend.bmp --kind rectangle --box 2,2,8,8 --move 10,0 --blend 7
check "blend skips the clearing" test "$(pixel blend.bmp 2 2)" = "ff0000"
check "blend at commit" test "$(pixel blend.bmp 12 2)" = "00ffff"
# Unmoved with a partial opacity: the picture comes back as it was.
"$cli" --set DefaultOpacity=100 select red.bmp same.bmp --kind rectangle --box 1,1,9,9
check "unmoved restores" cmp -s red.bmp same.bmp
# Moved at opacity 100 over white: 255 * 100 / 255 + 255 * 155 / 255 = 255 and
# 0 * 100 / 255 + 255 * 155 / 255 = 155.
"$cli" --set DefaultOpacity=100 select red.bmp faint.bmp --kind rectangle --box 2,2,8,8 --move 10,0
check "dragged takes the opacity" test "$(pixel faint.bmp 12 2)" = "ff9b9b"
# Resized to 1 x 1 where it was: one red pixel, the rest paper.
"$cli" select red.bmp dot.bmp --kind rectangle --box 2,2,8,8 --size 1,1
check "1 x 1" test "$(pixel dot.bmp 2 2)$(pixel dot.bmp 3 3)" = "ff0000ffffff"
# Dragged wholly off the picture: the block is gone.
"$cli" select red.bmp gone.bmp --kind rectangle --box 2,2,8,8 --move 100,100
check "dragged outside" test "$(pixel gone.bmp 2 2)$(pixel gone.bmp 19 15)" = "ffffffffffff"

# The wand takes the block, writes its mask, and moves it down.
"$cli" select red.bmp wand.bmp --kind wand --at 3,3 --move 0,8 --mask wandmask.bmp
check "wand mask" test "$(info wandmask.bmp)" = "6 6 8 1"
check "wand cut and moved" test "$(pixel wand.bmp 3 3)$(pixel wand.bmp 2 10)$(pixel wand.bmp 7 15)" = "ffffffff0000ff0000"
# A click outside selects nothing: the picture is written unchanged, silently.
out="$("$cli" select red.bmp nothing.bmp --kind wand --at 50,50 2>&1)"; code=$?
check "wand on nothing exits 0" test $code -eq 0
check "wand on nothing is silent" test -z "$out"
check "wand on nothing keeps the picture" cmp -s red.bmp nothing.bmp

# A lasso copied to a file that keeps alpha, and one that does not.
"$cli" select red.bmp lasso.bmp --kind lasso --points "0,0;10,0;0,10" --alt --fragment frag.png --mask lassomask.bmp
check "lasso fragment keeps alpha" test "$(info frag.png)" = "10 10 32 0"
check "lasso mask" test "$(info lassomask.bmp)" = "10 10 8 1"
"$cli" select red.bmp lasso.bmp --kind lasso --points "0,0;10,0;0,10" --alt --fragment flat.jpg
check "lasso fragment flattened" test "$(info flat.jpg)" = "10 10 24 0"
# Pasting the alpha fragment back over white: inside the triangle red, outside white.
"$cli" paste white.bmp frag.png pasted.bmp --at 0,0
check "alpha paste inside" test "$(pixel pasted.bmp 3 3)" = "ff0000"
check "alpha paste outside" test "$(pixel pasted.bmp 7 7)" = "ffffff"

# Bad input.
"$cli" select red.bmp x.bmp --box 2,2,8,8 >/dev/null 2>&1; check "no kind" test $? -eq 2
"$cli" select red.bmp x.bmp --kind oval --box 2,2,8,8 >/dev/null 2>&1; check "unknown kind" test $? -eq 2
"$cli" select red.bmp x.bmp --kind wand --box 2,2,8,8 >/dev/null 2>&1; check "wand without --at" test $? -eq 2
"$cli" select red.bmp x.bmp --kind rectangle --box 2,2,8,8 --size 0,4 >/dev/null 2>&1; check "size 0" test $? -eq 2
"$cli" select red.bmp x.bmp --kind rectangle --box 2,2,8,8 --blend 23 >/dev/null 2>&1; check "blend 23" test $? -eq 2
out="$("$cli" select missing.bmp x.bmp --kind rectangle --box 2,2,8,8 2>&1)"; code=$?
check "unreadable picture" test "$code:$out" = "1:Error reading file"
out="$("$cli" paste red.bmp missing.png x.bmp --at 0,0 2>&1)"; code=$?
check "unreadable fragment" test "$code:$out" = "1:Error reading file"
"$cli" paste red.bmp block.bmp x.bmp >/dev/null 2>&1; check "paste without --at" test $? -eq 2

finish
