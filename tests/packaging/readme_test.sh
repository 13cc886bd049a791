#!/usr/bin/env bash
# Runs the shell blocks of the README's "Use the library" section verbatim,
# one after the other as a user pastes them, in a fresh copy of the source
# tree with a scratch home folder: they build, install, package and use the
# library, and any command that fails fails the test.
#   readme_test.sh SOURCE_ROOT
set -euo pipefail

source_root=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/ekzip-readme.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree" "$work/home"
tar -C "$source_root" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/tree" -xf -

# The fenced sh blocks between the section's heading and the next one of its
# level, as one script.
awk '/^## / { inside = ($0 == "## Use the library") }
     inside && /^```/ { fenced = !fenced; keep = fenced && $0 == "```sh"; next }
     inside && keep { print }' "$source_root/README.md" >"$work/commands.sh"
if [ ! -s "$work/commands.sh" ]; then
    echo "FAIL: README.md has no sh block under '## Use the library'" >&2
    exit 1
fi
echo "--- the README's commands:"
cat "$work/commands.sh"
echo "---"

cd "$work/tree"
env -u PKG_CONFIG_PATH -u CMAKE_PREFIX_PATH -u LD_LIBRARY_PATH HOME="$work/home" \
    bash -euo pipefail -x "$work/commands.sh"

# What the commands promise besides exiting 0.
for made in "$work/home/.local/bin/ekzip" "$work/tree/build/my_host" \
    "$work"/tree/build/deb/ekzip_*.deb "$work"/tree/build/deb/libekzip0_*.deb \
    "$work"/tree/build/deb/libekzip-dev_*.deb "$work"/tree/build/win64/ekzip-*-win64.zip; do
    if [ ! -e "$made" ]; then
        echo "FAIL: the README's commands did not make $made" >&2
        exit 1
    fi
done
echo "the README's library commands all worked"
