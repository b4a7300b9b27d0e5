#!/bin/bash
# vexley-cli starts without Qt's GUI library for the commands that need only the
# core one, and hands every other word to its full command set.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"

"$cli" new small.bmp --width 16 --height 16 >/dev/null 2>&1

# The libraries a run loads, as the dynamic loader reports them.
loaded() { LD_DEBUG=files "$@" 2>&1 >/dev/null | grep -o 'file=[^ ]*' | sort -u; }
check "convert loads no GUI library" \
    bash -c '! grep -q libQt6Gui <<<"$1"' _ "$(loaded "$cli" convert small.bmp out.bmp)"
check "convert wrote its picture" test "$(info out.bmp)" = "16 16 24 0"
check "text loads the GUI library" \
    grep -q libQt6Gui <<<"$(loaded "$cli" text small.bmp text.bmp --box 0,0,15,15 --text A)"

# Words the executable keeps or hands on, with their exit codes and messages.
while IFS='|' read -r code message args; do
    # shellcheck disable=SC2086
    check "'$args' exits $code with '$message'" fails_with "$code" "$message" "$cli" $args
done <<'CASES'
0|| version
0|| help
2|| 
2|unknown command: frobnicate|frobnicate
CASES
check "help lists the commands of both halves" \
    bash -c 'out="$("$1" help)"; grep -q "^  convert " <<<"$out" && grep -q "^  text " <<<"$out"' _ "$cli"

# Without the module beside it, the commands it carries fail with the loader's reason.
mkdir alone && cp "$cli" alone/vexley-cli
check "a missing module is named" \
    fails_with 1 "vexley-cli-full.so" env VEXLEY_CLI_FULL_MODULE="$home/vexley-cli-full.so" alone/vexley-cli text small.bmp t.bmp
check "the executable's own commands need no module" exits 0 alone/vexley-cli convert small.bmp alone.bmp

finish
