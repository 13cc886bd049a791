#!/usr/bin/env bash
# Builds libdeflate for the Windows cross build, which Debian ships for the
# native system only. The source is Debian's own source package of the
# version installed natively, so that both builds pack byte for byte alike;
# apt fetches it and checks it against the archive's signed index, with a
# private state of its own (the system's apt configuration is not touched).
# Installs a static library, its header and its licence into PREFIX:
#
#   cmake/build-mingw-libdeflate.sh PREFIX
#
# Nothing is done when PREFIX already holds that version. Needs apt-get,
# dpkg-source (dpkg-dev), make and the mingw-w64 compilers.
set -euo pipefail

prefix=$(realpath -m "$1")
triple=x86_64-w64-mingw32
version=$(dpkg-query -W -f='${source:Version}' libdeflate-dev 2>/dev/null) || {
    echo "libdeflate-dev is not installed: its version is the one to build" >&2
    exit 1
}
if [ "$(cat "$prefix/version" 2>/dev/null)" = "$version" ]; then
    echo "libdeflate $version for $triple is in $prefix"
    exit 0
fi

work="$prefix.work"
rm -rf "$work" "$prefix"
mkdir -p "$work/lists/partial" "$work/cache/archives/partial"
# shellcheck disable=SC1091
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
    "http://deb.debian.org/debian $codename main" >"$work/sources.list"
apt_options=(-q -o "Dir::Etc::SourceList=$work/sources.list" -o Dir::Etc::SourceParts=/nonexistent
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache"
             -o Debug::NoLocking=1 -o APT::Sandbox::User="$(id -un)")
apt-get "${apt_options[@]}" update
(cd "$work" && apt-get "${apt_options[@]}" source --download-only "libdeflate=$version")
(cd "$work" && dpkg-source -x ./*.dsc source)

make -C "$work/source" -j "$(nproc)" CC="$triple-gcc-posix" AR="$triple-ar" libdeflatestatic.lib
mkdir -p "$prefix/include" "$prefix/lib" "$prefix/share/libdeflate"
cp "$work/source/libdeflate.h" "$prefix/include/"
cp "$work/source/libdeflatestatic.lib" "$prefix/lib/libdeflate.a"
cp "$work/source/COPYING" "$prefix/share/libdeflate/COPYING"
echo "$version" >"$prefix/version"
rm -rf "$work"
echo "libdeflate $version for $triple is in $prefix"
