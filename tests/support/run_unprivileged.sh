#!/usr/bin/env bash
# Runs the tests of permissions that root is not held to (a read-only file
# or folder), as an ordinary user, so that a suite run as root (CI) runs
# them too: as root, through setpriv as nobody, in a scratch folder nobody
# may write; as anyone else the suite itself has run them. A test skipped
# here fails the run, since being skipped is what this run is for.
#   run_unprivileged.sh TEST_PROGRAM GTEST_FILTER
set -uo pipefail

program=$1
filter=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "not root: the suite runs these tests itself"
    exit 77
fi
if ! command -v setpriv >/dev/null 2>&1; then
    echo "skip: setpriv is missing"
    exit 77
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/ekzip-unprivileged.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
chmod 0777 "$scratch"
cd "$scratch" || exit 1
output=$(TMPDIR="$scratch" setpriv --reuid=nobody --regid=nogroup --clear-groups \
    "$program" --gtest_filter="$filter" --gtest_color=no 2>&1)
status=$?
echo "$output"
if grep -q '^\[  SKIPPED \]' <<<"$output"; then
    echo "FAIL: a test was skipped as an ordinary user too"
    exit 1
fi
if ! grep -q '^\[  PASSED  \] [1-9]' <<<"$output"; then
    echo "FAIL: no test ran"
    exit 1
fi
exit $status
