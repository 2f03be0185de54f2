#!/usr/bin/env bash
# Builds libhunspell for 64-bit Windows (MinGW-w64, static) once, from Debian's
# own hunspell source, into a cache, and prints the prefix it is in; later runs
# print the cached one. tools/windows-build.sh calls it; the program links the
# library statically, so there is no DLL of it to ship.
#
#   tools/windows-hunspell.sh [cache-folder]   (default: ~/.cache/lexomir)
set -euo pipefail

main() {
cache=${1:-${LEXOMIR_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lexomir}}
version=1.7.1
prefix=$cache/hunspell-$version-mingw
triple=x86_64-w64-mingw32
stamp=$prefix/.lexomir-built
if [ -f "$stamp" ]; then
    echo "$prefix"
    return
fi

# The source, through a private sources list and apt state as for Qt, so the
# machine's apt setup stays as it is.
src=$(ls -d "$cache"/src/hunspell-$version*/ 2>/dev/null | head -1 || true)
if [ -z "$src" ] || [ ! -x "$src/configure" ]; then
    echo "== fetching the hunspell $version source" >&2
    local apt=$cache/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$cache/src"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
        > "$apt/sources.list"
    local opts=(-o APT::Sandbox::User=root
                -o Dir::Etc::sourcelist="$apt/sources.list"
                -o Dir::Etc::sourceparts="$apt/sources.list.d"
                -o Dir::State::Lists="$apt/lists"
                -o Dir::Cache="$apt/cache")
    apt-get "${opts[@]}" update >&2
    (cd "$cache/src" && apt-get "${opts[@]}" source hunspell) >&2
    src=$(ls -d "$cache"/src/hunspell-$version*/ | head -1)
fi

echo "== building hunspell $version for MinGW into $prefix" >&2
build=$cache/hunspell-build
rm -rf "$build" && mkdir -p "$build"
log=$build/build.log
# Only the library: the command-line tools would want a Windows readline and ncurses.
(
    cd "$build"
    CC=$triple-gcc-posix CXX=$triple-g++-posix "$src/configure" --host=$triple \
        --prefix="$prefix" --disable-shared --enable-static --disable-nls \
        --without-ui --without-readline
    make -C src/hunspell -j"${JOBS:-$(nproc)}"
    rm -rf "$prefix"
    make -C src/hunspell install
) >"$log" 2>&1 || { tail -30 "$log" >&2; echo "the hunspell build failed, see $log" >&2; exit 1; }
touch "$stamp"
echo "$prefix"
}

main "$@"
