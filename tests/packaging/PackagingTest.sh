#!/bin/bash
# An installed tree works without the build tree, wherever it is unpacked, and the
# files a desktop reads pass their validators.
# Usage: PackagingTest.sh VEXLEY_CLI SOURCE_DIR BUILD_DIR
. "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
source_dir="$2" build_dir="$3"
# The installed programs find their libraries themselves.
unset VEXLEY_FILTER_LIBRARY VEXLEY_TEXTURE_LIBRARY VEXLEY_CLI_FULL_MODULE

desktop="$source_dir/resources/desktop"
check "the desktop file is valid" desktop-file-validate "$desktop/vexley.desktop"
check "the metainfo is valid" appstreamcli validate --no-net "$desktop/vexley.metainfo.xml"
for page in vexley.1 vexley-cli.1; do
    check "$page renders without warnings" \
        bash -c 'test -z "$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$1" 2>&1 >/dev/null)"' _ "$source_dir/doc/man/$page"
done
# Every command the program offers is in its manual page.
for command in $("$cli" help 2>&1 | awk '/^  [a-z]/ { print $1 }'); do
    check "vexley-cli.1 describes $command" grep -q "^\\\\fB${command//-/\\\\-}\\\\fR" "$source_dir/doc/man/vexley-cli.1"
done

# Install, then move the installed tree: nothing may point back at the build tree.
cmake --install "$build_dir" --prefix "$home/staged" >/dev/null || { echo "FAIL: install" >&2; exit 1; }
mv "$home/staged" "$home/elsewhere"
prefix="$home/elsewhere"
libdir="$(cd "$prefix" && ls -d lib*/vexley lib/*/vexley 2>/dev/null | head -n1)"
for file in bin/vexley bin/vexley-cli "$libdir/vexley-cli-full.so" "$libdir/libvexleyfilters.so" \
    "$libdir/libvexleytxtr.so" share/applications/vexley.desktop share/metainfo/vexley.metainfo.xml \
    share/icons/hicolor/scalable/apps/vexley.svg share/icons/hicolor/16x16/apps/vexley.png \
    share/icons/hicolor/256x256/apps/vexley.png share/man/man1/vexley.1 share/man/man1/vexley-cli.1; do
    check "installs $file" test -f "$prefix/$file"
done
check "no file carries the build tree's path" \
    bash -c '! grep -rlF "$1" "$2/bin" "$2/$3"' _ "$build_dir" "$prefix" "$libdir"

installed="$prefix/bin/vexley-cli"
"$installed" new in.bmp --width 32 --height 32 >/dev/null 2>&1
check "installed convert" exits 0 "$installed" convert in.bmp out.png
check "installed fill (the drawing module)" exits 0 "$installed" fill in.bmp filled.bmp --at 1,1
check "installed filter (the filter library)" exits 0 "$installed" filter in.bmp inverted.bmp invert
check "installed program answers --version" exits 0 "$prefix/bin/vexley" --version

finish
