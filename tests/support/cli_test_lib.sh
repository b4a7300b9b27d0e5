# What the vexley-cli test scripts share. Source it with the path of vexley-cli:
#   . "$(dirname "$0")/../support/cli_test_lib.sh" "$1"
# It sets cli, a private home (the current folder, removed on exit) so the user's
# configuration is never touched, and the helpers below. End the script with finish.
set -u
cli="$(realpath "$1")"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home"
cd "$home" || exit 1

failures=0 total=0
check() {  # check DESCRIPTION COMMAND...
    local what="$1"; shift
    total=$((total + 1))
    if ! "$@"; then echo "FAIL: $what" >&2; failures=$((failures + 1)); fi
}

# Fails the script when any check failed.
finish() {
    echo "$((total - failures)) passed, $failures failed"
    exit $((failures > 0))
}

exits() {  # exits CODE COMMAND...
    local code="$1"; shift
    "$@" >/dev/null 2>&1; test $? -eq "$code"
}

fails_with() {  # fails_with CODE MESSAGE COMMAND...: that exit code and the message on stderr
    local code="$1" message="$2" err; shift 2
    err="$("$@" 2>&1 >/dev/null)"; local rc=$?
    test $rc -eq "$code" && grep -qF "$message" <<<"$err"
}

# info FILE: "WIDTH HEIGHT DEPTH KIND" as vexley-cli info prints it.
info() { "$cli" info "$1" 2>/dev/null; }

# pixel FILE X Y: "RRGGBB" of a 24-bit BMP (rows bottom-up, padded to 4 bytes).
pixel() {
    local file="$1" x="$2" y="$3" offset width height stride
    offset=$(od -An -tu4 -j10 -N4 "$file" | tr -d ' ')
    width=$(od -An -td4 -j18 -N4 "$file" | tr -d ' ')
    height=$(od -An -td4 -j22 -N4 "$file" | tr -d ' ')
    stride=$(( (width * 3 + 3) / 4 * 4 ))
    od -An -tx1 -j$(( offset + (height - 1 - y) * stride + x * 3 )) -N3 "$file" | awk '{ print $3 $2 $1 }'
}
