#!/usr/bin/env bash
# Cross-builds Lexomir for 64-bit Windows on Debian bookworm, runs the whole
# test suite under Wine and makes the installer and the portable zip.
#
#   tools/windows-build.sh [build-folder]      (default: build-win)
#
# Qt 6.4.2 for MinGW is built once from Debian's own qt6-base source into a
# cache outside the checkout ($LEXOMIR_WIN_CACHE, default
# ~/.cache/lexomir); later runs take it from there.  Set LEXOMIR_WIN_STAGE to
# stop early: "qt" (only the cached Qt and GoogleTest), "build", "test".
set -euo pipefail

# All in one function, read whole before it runs, so that editing this file meanwhile cannot
# change a run that has started.
main() {

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$here/build-win}")
cache=${LEXOMIR_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/lexomir}
qt_version=6.4.2
qt_prefix=${LEXOMIR_WIN_QT:-$cache/qt-$qt_version-mingw}
gtest_prefix=${LEXOMIR_WIN_GTEST:-$cache/googletest-mingw}
stage=${LEXOMIR_WIN_STAGE:-all}
jobs=${JOBS:-$(nproc)}
toolchain=$here/cmake/mingw-w64-x86_64.cmake
triple=x86_64-w64-mingw32

say() { printf '\n== %s\n' "$*"; }
started=$(date +%s)
elapsed() { local s=$(( $(date +%s) - started )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

# --- packages -------------------------------------------------------------
# libz-mingw-w64-dev: zlib for the exports, linked statically into the program.
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 nsis googletest
          qt6-base-dev qt6-base-dev-tools qt6-translations-l10n cmake ninja-build
          dpkg-dev xvfb xauth imagemagick zip)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    say "installing ${missing[*]}"
    sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# --- Qt for MinGW, once ---------------------------------------------------
# Everything Qt's configure is given; the build folder is named by a hash of
# it, because configure re-run in an old folder keeps the old features.
qt_flags=(
    -xplatform win32-g++ -qt-host-path /usr
    -release -shared -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
    -no-feature-vulkan -no-feature-direct2d
    # MinGW's headers lack what DirectWrite 3 needs.
    -no-feature-directwrite3
    # Debian's source drops the Wintab headers the windows plugin wants.
    -no-feature-tabletevent
    # Bundled third-party code; the offscreen plugin needs FreeType.
    -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre -qt-harfbuzz
    -qt-doubleconversion -qt-freetype
)
qt_cmake_flags=(
    -DCMAKE_TOOLCHAIN_FILE="$toolchain"
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
)

fetch_qt_source() {
    # A private sources list and apt state, so the machine's apt setup
    # stays as it is.
    local apt=$cache/apt
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/sources.list.d" "$cache/src"
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main" \
        > "$apt/sources.list"
    local opts=(-o APT::Sandbox::User=root
                -o Dir::Etc::sourcelist="$apt/sources.list"
                -o Dir::Etc::sourceparts="$apt/sources.list.d"
                -o Dir::State::Lists="$apt/lists"
                -o Dir::Cache="$apt/cache")
    apt-get "${opts[@]}" update
    (cd "$cache/src" && apt-get "${opts[@]}" source qt6-base)
}

# A stamp written after the install says the cached Qt is whole; a build that was cut short
# leaves none and is resumed in its build folder.
qt_stamp=$qt_prefix/.lexomir-built
if [ ! -f "$qt_stamp" ]; then
    qt_src=$(ls -d "$cache"/src/qt6-base-$qt_version*/ 2>/dev/null | head -1 || true)
    if [ -z "$qt_src" ] || [ ! -x "$qt_src/configure" ]; then
        say "fetching the qt6-base $qt_version source"
        fetch_qt_source
        qt_src=$(ls -d "$cache"/src/qt6-base-$qt_version*/ | head -1)
    fi
    hash=$(printf '%s\n' "${qt_flags[@]}" "${qt_cmake_flags[@]}" "$qt_prefix" | sha1sum | cut -c1-10)
    qt_build=$cache/qt-build-$hash
    say "building Qt $qt_version for MinGW in $qt_build (log: $qt_build/build.log)"
    mkdir -p "$qt_build"
    log=$qt_build/build.log
    if [ ! -f "$qt_build/CMakeCache.txt" ]; then
        (cd "$qt_build" && "$qt_src/configure" -prefix "$qt_prefix" "${qt_flags[@]}" \
            -- "${qt_cmake_flags[@]}") >"$log" 2>&1 ||
            { tail -30 "$log"; echo "Qt's configure failed, see $log" >&2; exit 1; }
    fi
    cmake --build "$qt_build" --parallel "$jobs" >>"$log" 2>&1 ||
        { tail -30 "$log"; echo "the Qt build failed, see $log" >&2; exit 1; }
    cmake --install "$qt_build" >>"$log" 2>&1 ||
        { tail -30 "$log"; echo "the Qt install failed, see $log" >&2; exit 1; }
    touch "$qt_stamp"
    say "Qt ready after $(elapsed)"
fi

# Qt for Windows finds no system fonts for the offscreen platform of the tests: it looks in its
# own lib/fonts. And Qt's Russian texts of the standard dialogs, which the widget tests check,
# come from Debian's qt6-translations-l10n (the same Qt version).
mkdir -p "$qt_prefix/lib/fonts" "$qt_prefix/translations"
[ -n "$(ls "$qt_prefix/lib/fonts")" ] || cp /usr/share/fonts/truetype/dejavu/DejaVuSans*.ttf "$qt_prefix/lib/fonts/"
for qm in qtbase_ru.qm qt_ru.qm; do
    [ -f "$qt_prefix/translations/$qm" ] || cp "/usr/share/qt6/translations/$qm" "$qt_prefix/translations/"
done

# --- GoogleTest for MinGW, once, from Debian's googletest source ----------
if [ ! -f "$gtest_prefix/lib/cmake/GTest/GTestConfig.cmake" ]; then
    say "building GoogleTest for MinGW"
    rm -rf "$cache/googletest-build"
    cmake -S /usr/src/googletest -B "$cache/googletest-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_GMOCK=OFF -Dgtest_force_shared_crt=ON >/dev/null
    cmake --build "$cache/googletest-build" --parallel "$jobs" >/dev/null
    cmake --install "$cache/googletest-build" >/dev/null
fi

# --- Hunspell for MinGW, once, and the dictionaries the program carries -----
# The library from Debian's hunspell source (static, see tools/windows-hunspell.sh); the Russian
# and English dictionaries from Debian's packages, which the install puts beside the program.
hunspell_prefix=$("$here/tools/windows-hunspell.sh" "$cache")
for p in hunspell-ru hunspell-en-us; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || {
        say "installing $p"
        sudo=; [ "$(id -u)" = 0 ] || sudo=sudo
        $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$p"
    }
done
export LEXOMIR_WIN_EXTRA_PREFIXES="$hunspell_prefix${LEXOMIR_WIN_EXTRA_PREFIXES:+:$LEXOMIR_WIN_EXTRA_PREFIXES}"
[ "$stage" = qt ] && exit 0

# --- Lexomir --------------------------------------------------------------
say "building Lexomir for Windows in $build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$qt_prefix;$gtest_prefix;$hunspell_prefix" \
    -DQt6_DIR="$qt_prefix/lib/cmake/Qt6" -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    "${launcher[@]}" >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --parallel "$jobs"
say "built after $(elapsed)"
[ "$stage" = build ] && exit 0

# --- Wine -----------------------------------------------------------------
export PATH="$PATH:/usr/lib/wine"
wine=$(command -v wine64 || command -v wine)
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their install dialogs would wait for ever.
export WINEDLLOVERRIDES="mscoree,mshtml="
winpath() { printf 'Z:%s' "${1//\//\\}"; }
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "making a private Wine prefix in $WINEPREFIX"
    "$wine" wineboot --init >/dev/null 2>&1
    wineserver -w
fi
# The Qt and MinGW runtime DLLs for the programs of the build tree.
libstdcxx=$(dirname "$(${triple}-g++-posix -print-file-name=libstdc++-6.dll)")
winpthread=$(dirname "$(${triple}-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="$(winpath "$qt_prefix/bin");$(winpath "$libstdcxx");$(winpath "$winpthread")"

# --- every test, under Wine -----------------------------------------------
# Each test program runs once (a Wine start costs seconds), all at the same time; the
# widget tests choose the offscreen platform themselves.
say "running the tests under Wine"
results=$build/wine-results
rm -rf "$results" && mkdir -p "$results"
pids=()
for t in store_tests ui_tests widget_tests; do
    # qt_standard_project_setup() puts every program of the build into its top folder on
    # Windows, beside the DLLs they share.
    ( cd "$build" && "$wine" "$t.exe" --gtest_output="xml:$(winpath "$results/$t.xml")" \
        >"$results/$t.log" 2>&1 ) &
    pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
python3 - "$results" <<'PY'
import sys, glob, xml.etree.ElementTree as ET
total = fail = skip = 0
for f in sorted(glob.glob(sys.argv[1] + "/*.xml")):
    root = ET.parse(f).getroot()
    for case in root.iter("testcase"):
        name = case.get("classname") + "." + case.get("name")
        total += 1
        if case.find("failure") is not None:
            fail += 1
            print("FAILED ", name)
        elif case.find("skipped") is not None or case.get("result") == "skipped":
            skip += 1
            s = case.find("skipped")
            print("skipped", name, "-", (s.get("message") if s is not None else "").strip().splitlines()[-1:])
print(f"tests under Wine: {total} run, {total - fail - skip} passed, {skip} skipped, {fail} failed")
PY
for t in store_tests ui_tests widget_tests; do
    [ -f "$results/$t.xml" ] || { echo "$t did not finish: see $results/$t.log"; failed=1; }
done
grep -h '^\[  FAILED  \]' "$results"/*.log || true
say "tests done after $(elapsed)"
[ "$failed" = 0 ] || { echo "tests failed under Wine (logs in $results)" >&2; exit 1; }
[ "$stage" = test ] && exit 0

# --- installer and portable zip -------------------------------------------
say "making the installer and the portable zip"
(cd "$build" && cpack -G NSIS >/dev/null && cpack -G ZIP >/dev/null)
installer=$build/lexomir-$(sed -n 's/^project(Lexomir VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")-win64.exe
ls -l "$installer" "${installer%.exe}-portable.zip"

# --- the installer, silently, under Wine ----------------------------------
say "installing under Wine"
program_dir="$WINEPREFIX/drive_c/Program Files/Veltrano Lexomir"
user_dict="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/AppData/Roaming/Veltrano/Lexomir/Dict"
rm -rf "$(dirname "$user_dict")"
"$wine" "$installer" /S
# Wine's own desktop process can outlive the installer; it has nothing to finish.
timeout 60 wineserver -w || wineserver -k
[ -f "$program_dir/lexomir.exe" ] || { echo "the installer put no lexomir.exe in $program_dir" >&2; exit 1; }

# Started with the windows platform in a Wine desktop of its own (which draws the frames) on a
# virtual X server; the main window must show the sample dictionary from the user's folder.
# Without the build's WINEPATH, so that it runs on the DLLs the installer put beside it.
shot=$build/main-window-windows.png
(
    unset WINEPATH
    xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        "$1" explorer /desktop=lexomir,1024x768 "C:\\Program Files\\Veltrano Lexomir\\lexomir.exe" &
        for i in $(seq 120); do
            xdotool search --name "Wine desktop" >/dev/null 2>&1 && break
            sleep 1
        done
        sleep 10
        import -window root "$2"
        # Файл → Выход, so the close remembers the dictionary in the registry.
        xdotool search --name "Wine desktop" windowfocus --sync key ctrl+x >/dev/null 2>&1 || true
        sleep 3
        timeout 60 wineserver -w || wineserver -k' _ "$wine" "$shot"
) || true
echo "screenshot: $shot"
cmp "$here/Dict/main.dic" "$user_dict/main.dic" ||
    { echo "the first start did not copy the sample into $user_dict" >&2; exit 1; }
ls "$user_dict"
"$wine" reg query 'HKCU\Software\Veltrano\Lexomir' /v LastDict | tr -d '\r' | grep LastDict

say "uninstalling under Wine"
"$wine" "C:\\Program Files\\Veltrano Lexomir\\Uninstall.exe" /S
sleep 2
timeout 60 wineserver -w || wineserver -k
if [ -e "$program_dir" ]; then
    echo "left behind under Program Files:" >&2; find "$program_dir" >&2; exit 1
fi
say "done after $(elapsed): $installer"
}

main "$@"
