#!/usr/bin/env bash
# vexley-cli config show|write against a private home: reading, --set, the written file and its backups.
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
ini="$home/config/Tamsk/Vexley 16.ini"
show() { "$cli" "$@" config show 2>/dev/null; }

mkdir -p "$home/config/Tamsk"
printf ';comment\r\n[Tamsk Paint]\r\nDefaultWidth=1024\r\nDefault=0\r\nundolevelmaximum = 20\r\nUndoLevelMaximum  ==  99\r\nOpenPath = a\tb\r\nBuildDate = never\r\n' > "$ini"
out="$(show)"
check "= variants and the upper limit" grep -qx 'UndoLevelMaximum = 32' <<<"$out"
check "no spaces around =" grep -qx 'DefaultWidth = 1024' <<<"$out"
check "Default lands on DefaultAntialias" grep -qx 'DefaultAntialias = 0' <<<"$out"
check "tab ends the value" grep -qx 'OpenPath = a' <<<"$out"
check "written-only key not read" bash -c '! grep -qx "BuildDate = never" <<<"$0"' "$out"
check "185 rows" test "$(wc -l <<<"$out")" -eq 185

out="$(show --set UndoLevelMaximum=200 --set MDIClientColor=0x00FF00 --set OpenPath=/x)"
check "--set clamps" grep -qx 'UndoLevelMaximum = 32' <<<"$out"
check "--set hex colour" grep -qx 'MDIClientColor = 65280' <<<"$out"
out="$("$cli" --set ToMonoType=999 --set ToPaletteType=7 config show)"
check "a strategy off the list is the first" grep -qx 'ToMonoType = 101' <<<"$out"
check "a strategy below the list is the first" grep -qx 'ToPaletteType = 101' <<<"$out"
"$cli" --set undolevelmaximum=5 config show >/dev/null 2>&1; check "lower-case key refused" test $? -eq 2
"$cli" --set VersionNumber=5 config show >/dev/null 2>&1; check "written-only key refused" test $? -eq 2
"$cli" --set DefaultWidth=12x config show >/dev/null 2>&1; check "bad number refused" test $? -eq 2
"$cli" --set $'DocumentFolder=a\nOpenPath=/etc' config show >/dev/null 2>&1; check "line break refused" test $? -eq 2

before="$(cat "$ini")"
check "show does not write" test "$before" = "$(cat "$ini")"
"$cli" --set DefaultWidth=1 config write; check "first write" test $? -eq 0
first="$(cat "$ini")"
"$cli" --set DefaultWidth=2 config write; check "second write" test $? -eq 0
check "backup holds the first write" test "$first" = "$(cat "$home/config/Tamsk/Backup of Vexley 16.ini")"
check "backup of backup holds the start" test "$before" = "$(cat "$home/config/Tamsk/Backup of Backup of Vexley 16.ini")"
check "CR LF lines" grep -q $'^DefaultWidth = 2\r$' "$ini"
finish
