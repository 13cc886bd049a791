# Helpers for the command's end-to-end tests, sourced by each test script.
# Arguments of the script: the built program, then the emulator that runs it
# (empty natively, the Wine wrapper for the Windows build).
set -u

if [ $# -lt 1 ]; then
    echo "usage: $0 PROGRAM [EMULATOR...]" >&2
    exit 2
fi
PROGRAM=$1
shift
EMULATOR=("$@")
UNDER_EMULATOR=$([ ${#EMULATOR[@]} -gt 0 ] && echo 1 || echo 0)
# The separator the program shows in names: Windows' under the emulator.
S=$([ "$UNDER_EMULATOR" = 1 ] && echo '\' || echo /)

failures=0
checks=0

# Every test runs in a fresh scratch folder, removed afterwards.
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/ekzip-cli.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
cd "$SCRATCH" || exit 1

ekzip() {
    "${EMULATOR[@]}" "$PROGRAM" "$@"
}

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run WANT_STATUS DESCRIPTION COMMAND...: runs the command with its output in
# ./out and ./err, and checks its exit status.
run() {
    local want=$1 what=$2
    shift 2
    checks=$((checks + 1))
    "$@" >out 2>err </dev/null
    local got=$?
    # Wine on a loaded machine now and then ends a program with status 1 and
    # no output at all; a second start tells that from a fault of the
    # program, which fails the same way again. The program never fails in
    # silence, so this holds where status 1 is wanted too.
    if [ "$UNDER_EMULATOR" = 1 ] && [ "$got" = 1 ] && [ ! -s out ] && [ ! -s err ]; then
        echo "note: $what: status 1 with no output under the emulator; starting it again" >&2
        "$@" >out 2>err </dev/null
        got=$?
    fi
    if [ "$got" != "$want" ]; then
        fail "$what: exit status $got, wanted $want"
        sed 's/^/    stdout: /' out >&2
        sed 's/^/    stderr: /' err >&2
    fi
}

# expect_in FILE TEXT DESCRIPTION / expect_not_in FILE TEXT DESCRIPTION
expect_in() {
    checks=$((checks + 1))
    grep -qF -- "$2" "$1" || fail "$3: '$2' missing from $1: $(head -c 600 "$1")"
}
expect_not_in() {
    checks=$((checks + 1))
    ! grep -qF -- "$2" "$1" || fail "$3: '$2' found in $1"
}

expect_same_tree() {
    checks=$((checks + 1))
    diff -r "$1" "$2" >diff.txt 2>&1 || fail "$3: $(head -c 600 diff.txt)"
}

# Writes SIZE bytes of FILE: random ones, or repeated text when given "text".
make_file() {
    local file=$1 size=$2 kind=${3:-random}
    mkdir -p "$(dirname "$file")"
    if [ "$kind" = text ]; then
        yes "line of text for $file, compressible" | head -c "$size" >"$file"
    else
        head -c "$size" /dev/urandom >"$file"
    fi
}

# Inverts COUNT bytes of FILE from OFFSET on.
flip_bytes() {
    local file=$1 offset=$2 count=$3 i byte
    for ((i = 0; i < count; i++)); do
        byte=$(od -An -tu1 -j $((offset + i)) -N1 "$file" | tr -d ' ')
        printf "$(printf '\\%03o' $((byte ^ 0xFF)))" |
            dd of="$file" bs=1 seek=$((offset + i)) conv=notrunc status=none
    done
}

# The offset of the payload of the entry stored under NAME in ARCHIVE,
# and its compressed length, as "OFFSET LENGTH".
payload_of() {
    local archive=$1 name=$2 at lines
    local LC_ALL=C # lengths in bytes
    at=$(grep -obaF -- "$name" "$archive" | head -n 1 | cut -d: -f1)
    [ -n "$at" ] || return 1
    mapfile -t lines < <(tail -c +$((at + 1)) "$archive" | head -n 3)
    echo "$((at + ${#lines[0]} + ${#lines[1]} + ${#lines[2]} + 3)) ${lines[2]}"
}

finish() {
    echo "$checks checks, $failures failed"
    [ "$failures" -eq 0 ]
    exit $?
}
