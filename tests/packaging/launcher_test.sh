#!/usr/bin/env bash
# The ./ekzip launcher in a fresh copy of the source tree: three first runs
# started at once all succeed, a first run killed while configuring or
# while compiling leaves nothing that stops the next one, and a tree moved
# with its build folder builds afresh in its new place.
#   launcher_test.sh SOURCE_ROOT
set -euo pipefail

source_root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ekzip-launcher.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir "$tree"
tar -C "$source_root" --exclude=./build --exclude=./.git -cf - . | tar -C "$tree" -xf -
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_version NAME: the run's output file says the version, and its
# status file says 0.
expect_version() {
    local status
    status=$(cat "$work/$1.status")
    if [ "$status" != 0 ] || ! grep -q '^ekzip [0-9]' "$work/$1.out"; then
        fail "$1 exited $status"
        cat "$work/$1.out" "$work/$1.err" >&2
    fi
}

run_launcher() {
    local status=0
    "$tree/ekzip" --version >"$work/$1.out" 2>"$work/$1.err" || status=$?
    echo "$status" >"$work/$1.status"
}

# kill_first_run_when PATTERN: starts a first run in its own process group
# and kills the whole group once a file matching PATTERN exists.
kill_first_run_when() {
    local pattern=$1 waited=0 run
    rm -rf "$tree/build"
    setsid "$tree/ekzip" --version >/dev/null 2>&1 &
    run=$!
    while ! compgen -G "$pattern" >/dev/null; do
        if ! kill -0 "$run" 2>/dev/null || [ $waited -ge 1200 ]; then
            fail "the run to interrupt ended before $pattern appeared"
            return
        fi
        sleep 0.05
        waited=$((waited + 1))
    done
    kill -KILL -- "-$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
}

for run in 1 2 3; do
    run_launcher "concurrent-$run" &
done
wait
for run in 1 2 3; do
    expect_version "concurrent-$run"
done
# A first run says that it builds; a run with nothing to build says nothing.
if ! grep -qh "^ekzip: building the tool (first run" "$work"/concurrent-*.err; then
    fail "no first run said that it was building the tool"
fi
run_launcher built
expect_version built
if [ -s "$work/built.err" ]; then
    fail "a run with nothing to build wrote to stderr: $(cat "$work/built.err")"
fi

# The compiler checks are what a half-written first configure breaks.
kill_first_run_when "$tree/build/ekzip-tool/CMakeFiles/*/CMakeCXXCompiler.cmake"
run_launcher after-configure-killed
expect_version after-configure-killed

kill_first_run_when "$tree/build/ekzip-tool/CMakeFiles/ekzip_objects.dir/*/*.o"
run_launcher after-build-killed
expect_version after-build-killed

# The build folder's files name the old place, whose sources are gone.
mv "$tree" "$work/moved"
tree="$work/moved"
run_launcher after-move
expect_version after-move

if [ $failures -gt 0 ]; then
    exit 1
fi
echo "launcher: concurrent first runs and interrupted builds recovered, moved tree rebuilt"
