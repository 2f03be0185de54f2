#!/usr/bin/env bash
# Cross-builds Lexomir for 64-bit Windows on Debian bookworm, runs the whole
# test suite under Wine and makes the installer and the portable zip.
#
#   tools/windows-build.sh [build-folder]      (default: build-win)
#
# Qt 6.4.2 for MinGW is built once from Debian's own qt6-base source into a
# cache outside the checkout ($LEXOMIR_WIN_CACHE, default
# ~/.cache/lexomir); later runs take it from there.  Set LEXOMIR_WIN_STAGE to
# stop early: "deps" (only the Debian packages it needs), "qt" (only the cached
# Qt and GoogleTest), "build", "test".
#
# The tests run through CTest, with Wine as the emulator of the cross build:
# afterwards `ctest --test-dir build-win` runs them again the same way.
#
# Libraries of other projects for the installer (a spell checker's DLL and its
# dictionaries, say): build or unpack them for MinGW into a prefix of their own
# and name it in LEXOMIR_WIN_EXTRA_PREFIXES (several separated by ":"). Each
# prefix is searched by find_package, its bin/ is on the tests' WINEPATH, and
# the install copies any DLL of it that the program loads (found from the
# import tables, as Qt's are). Data files for beside the program go in
# LEXOMIR_WIN_EXTRA_DATA as SOURCE=DEST pairs separated by ":" (DEST relative
# to the program's folder, e.g. /opt/hunspell-dicts=dictionaries).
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
# Everything the script and the tests under Wine call, each named here: xdotool
# closes the installed program, and fonts-wine gives Wine's own windows their
# look (Wine only recommends it). libz-mingw-w64-dev: zlib for the exports,
# linked statically into the program. poppler-utils: the PDF export's test reads
# the file with the pdftotext of this system, which Wine starts for it.
# python3 runs the console test and reads CTest's results.
packages=(g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 fonts-wine nsis
          googletest
          qt6-base-dev qt6-base-dev-tools qt6-translations-l10n cmake ninja-build
          dpkg-dev xvfb xauth xdotool imagemagick zip unzip bc python3 poppler-utils)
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
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' ||
        { echo "the package $p is still missing" >&2; exit 1; }
done
[ "$stage" = deps ] && exit 0

# --- Qt for MinGW, once ---------------------------------------------------
# Everything Qt's configure is given; the build folder is named by a hash of
# it, because configure re-run in an old folder keeps the old features.
qt_flags=(
    -xplatform win32-g++ -qt-host-path /usr
    -release -shared -nomake examples -nomake tests
    -no-opengl -no-dbus -no-icu
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
    -no-feature-vulkan -no-feature-direct2d
    # MinGW's headers lack what DirectWrite 3 needs. Without Direct2D, Qt 6.4 builds no
    # DirectWrite font engine, which its print support would link to: GDI's fonts throughout.
    -no-feature-directwrite3 -no-feature-directwrite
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

# A stamp written after the install says the cached Qt is whole, and with which flags it was
# built: a build that was cut short leaves none and is resumed in its build folder, and a Qt of
# other flags (an older checkout's) is built anew.
qt_stamp=$qt_prefix/.lexomir-built
hash=$(printf '%s\n' "${qt_flags[@]}" "${qt_cmake_flags[@]}" "$qt_prefix" | sha1sum | cut -c1-10)
if [ "$(cat "$qt_stamp" 2>/dev/null)" != "$hash" ]; then
    qt_src=$(ls -d "$cache"/src/qt6-base-$qt_version*/ 2>/dev/null | head -1 || true)
    if [ -z "$qt_src" ] || [ ! -x "$qt_src/configure" ]; then
        say "fetching the qt6-base $qt_version source"
        fetch_qt_source
        qt_src=$(ls -d "$cache"/src/qt6-base-$qt_version*/ | head -1)
    fi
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
    # Nothing of a Qt of other flags stays beside the new one.
    rm -rf "$qt_prefix"
    cmake --install "$qt_build" >>"$log" 2>&1 ||
        { tail -30 "$log"; echo "the Qt install failed, see $log" >&2; exit 1; }
    echo "$hash" >"$qt_stamp"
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

# --- Wine -----------------------------------------------------------------
# Every Wine call of this script and of CTest goes through one small program in
# the build folder, so that `ctest --test-dir` later runs the tests the same way.
export PATH="$PATH:/usr/lib/wine"
wine=$(command -v wine64 || command -v wine)
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their install dialogs would wait for ever.
# No menu builder: the installer's shortcuts stay inside the private prefix instead of landing
# in this machine's own menus, where no uninstall would remove them.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
winpath() { printf 'Z:%s' "${1//\//\\}"; }
IFS=: read -r -a extra_prefixes <<<"${LEXOMIR_WIN_EXTRA_PREFIXES:-}"
IFS=: read -r -a extra_data <<<"${LEXOMIR_WIN_EXTRA_DATA:-}"
# The Qt and MinGW runtime DLLs (and those of the extra prefixes) for the programs of the
# build tree.
libstdcxx=$(dirname "$(${triple}-g++-posix -print-file-name=libstdc++-6.dll)")
winpthread=$(dirname "$(${triple}-g++-posix -print-file-name=libwinpthread-1.dll)")
winepath_dirs="$(winpath "$qt_prefix/bin");$(winpath "$libstdcxx");$(winpath "$winpthread")"
for prefix in "${extra_prefixes[@]}"; do
    [ -n "$prefix" ] && winepath_dirs+=";$(winpath "$prefix/bin")"
done
export WINEPATH=$winepath_dirs
mkdir -p "$build"
# write_wine_runner FILE DLL-PATH: a small program that runs a Windows program in the private
# prefix, with DLL-PATH (Windows folders, ";" between) as the DLLs' search path.
write_wine_runner() {
    cat >"$1" <<EOF
#!/bin/sh
# Runs a Windows program in this build's private Wine prefix.
export WINEPREFIX='$WINEPREFIX' WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES='$WINEDLLOVERRIDES'
export WINEPATH='$2'
# On a terminal (the console test), Wine's console host draws on it directly.
if [ -t 0 ] && [ -t 1 ]; then exec '$wine' "\$@"; fi
# Wine's console host for the program can outlive it, holding whatever it was given as
# output: handed CTest's pipe, it would keep CTest waiting after the program ended. It gets
# files, which are passed on once the program is done.
out=\$(mktemp) err=\$(mktemp)
'$wine' "\$@" >"\$out" 2>"\$err" </dev/null
code=\$?
cat "\$out"; cat "\$err" >&2
rm -f "\$out" "\$err"
exit \$code
EOF
    chmod +x "$1"
}
# The tests' emulator, with the build's DLLs; and one for the installed program, which runs on
# the DLLs that the installer laid beside it.
run_wine=$build/wine-run
write_wine_runner "$run_wine" "$winepath_dirs"
run_wine_installed=$build/wine-run-installed
write_wine_runner "$run_wine_installed" ""

# --- Lexomir --------------------------------------------------------------
say "building Lexomir for Windows in $build"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
prefix_path="$qt_prefix;$gtest_prefix"
for prefix in "${extra_prefixes[@]}"; do [ -n "$prefix" ] && prefix_path+=";$prefix"; done
extra_data_list=$(IFS=';'; echo "${extra_data[*]}")
configure_log=$build/configure.log
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_PREFIX_PATH="$prefix_path" \
    -DQt6_DIR="$qt_prefix/lib/cmake/Qt6" -DGTest_DIR="$gtest_prefix/lib/cmake/GTest" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$run_wine" \
    -DLEXOMIR_WIN_EXTRA_DATA="$extra_data_list" \
    "${launcher[@]}" >"$configure_log" 2>&1 || { cat "$configure_log"; exit 1; }
cmake --build "$build" --parallel "$jobs"
say "built after $(elapsed)"
[ "$stage" = build ] && exit 0

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "making a private Wine prefix in $WINEPREFIX"
    "$run_wine" wineboot --init >/dev/null 2>&1
    wineserver -w
fi

# --- every test, under Wine, through CTest --------------------------------
# The widget tests choose the offscreen platform themselves. One wineserver stays up for the
# whole run, so that each test's start is cheap.
say "running the tests under Wine"
results=$build/wine-results
rm -rf "$results" && mkdir -p "$results"
wineserver -p 2>/dev/null || true  # already running is as good
failed=0
ctest --test-dir "$build" --parallel "$jobs" --output-on-failure --timeout 600 \
    --output-junit "$results/ctest.xml" >"$results/ctest.log" 2>&1 || failed=1
wineserver -k || true
# Why each test was skipped, in the test's own words: GoogleTest's lines after "Skipped".
python3 - "$results/ctest.xml" <<'PY' || true
import sys, xml.etree.ElementTree as ET
for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
    if case.find("skipped") is None and case.get("status") not in ("notrun", "disabled"):
        continue
    out = (case.findtext("system-out") or "").splitlines()
    reason = ""
    for i, line in enumerate(out):
        if line.rstrip().endswith(": Skipped"):
            words = []
            for more in out[i + 1:]:
                if more.startswith("[") or not more.strip() or more.startswith("Google Test trace"):
                    break
                words.append(more.strip())
            reason = " ".join(words)
            break
    print("skipped", case.get("name"), "-", reason or "(no reason given)")
PY
# CTest's closing lines: the count, then the failures by name.
sed -n '/tests passed\|tests failed/,$p' "$results/ctest.log"
say "tests done after $(elapsed)"
[ "$failed" = 0 ] || { echo "tests failed under Wine (log: $results/ctest.log)" >&2; exit 1; }
[ "$stage" = test ] && exit 0

# --- installer and portable zip -------------------------------------------
say "making the installer and the portable zip"
(cd "$build" && cpack -G NSIS >"$results/cpack-nsis.log" 2>&1 && cpack -G ZIP >"$results/cpack-zip.log" 2>&1) ||
    { tail -30 "$results"/cpack-*.log; echo "cpack failed (logs in $results)" >&2; exit 1; }
installer=$build/lexomir-$(sed -n 's/^project(Lexomir VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")-win64.exe
portable_zip=${installer%.exe}-portable.zip
ls -l "$installer" "$portable_zip"
# The portable copy keeps its setting beside itself.
unzip -l "$portable_zip" | grep -qE '(^|[ /])lexomir\.ini$' ||
    { echo "the portable zip has no lexomir.ini beside the program" >&2; exit 1; }

# Everything of the program's folder from the other folders of the script runs without the
# build's WINEPATH, on the DLLs the installer put beside it.
unset WINEPATH
program_win='C:\Program Files\Veltrano Lexomir'
program_exe="$program_win\\lexomir.exe"
uninstaller="$program_win\\Uninstall.exe"

# --- the installer, silently, under Wine ----------------------------------
say "installing under Wine"
program_dir="$WINEPREFIX/drive_c/Program Files/Veltrano Lexomir"
user_dict="$WINEPREFIX/drive_c/users/${USER:-$(id -un)}/AppData/Roaming/Veltrano/Lexomir/Dict"
rm -rf "$(dirname "$user_dict")"
"$wine" reg delete 'HKCU\Software\Veltrano' /f >/dev/null 2>&1 || true
"$wine" "$installer" /S
# Wine's own desktop process can outlive the installer; it has nothing to finish.
timeout 60 wineserver -w || wineserver -k
[ -f "$program_dir/lexomir.exe" ] || { echo "the installer put no lexomir.exe in $program_dir" >&2; exit 1; }

# What ships carries no debug sections.
for dll in libstdc++-6.dll Qt6Core.dll Qt6Gui.dll Qt6Widgets.dll; do
    if ${triple}-objdump -h "$program_dir/$dll" | grep -q '\.debug_'; then
        echo "$dll is installed with its debug sections" >&2; exit 1
    fi
    printf '%-16s %6.2f MB\n' "$dll" "$(echo "scale=2; $(stat -c %s "$program_dir/$dll") / 1048576" | bc)"
done

# The .dic file type opens in the program (a silent install is for the whole machine).
"$wine" reg query 'HKLM\Software\Classes\Veltrano.Lexomir.dic\shell\open\command' /ve |
    tr -d '\r' | tee "$results/dic-association.txt" | grep -qF "$program_exe" ||
    { cat "$results/dic-association.txt"; echo "no .dic association after the install" >&2; exit 1; }
"$wine" reg query 'HKLM\Software\Classes\.dic' /ve | tr -d '\r' | grep -q 'Veltrano.Lexomir.dic' ||
    { echo ".dic does not open in the program" >&2; exit 1; }

# What ships, stripped: the sizes a download and a disk see.
for file in lexomir.exe lexomir.com; do
    printf '%-16s %6.2f MB\n' "$file" "$(echo "scale=2; $(stat -c %s "$program_dir/$file") / 1048576" | bc)"
done

# --help typed into cmd beside the installed program, as the build tree's console test does it:
# in order before the next prompt (lexomir.com runs the program and waits), readable in a console
# whose code page has no Cyrillic, with the program's exit code, and in UTF-8 into a file.
say "--help in a console"
python3 "$here/tests/program/console_cmd_wine.py" "$run_wine_installed" "$program_dir" \
    "$results/console" >"$results/console.txt" 2>&1 ||
    { cat "$results/console.txt"; echo "--help in a console of the installed copy failed" >&2; exit 1; }
tail -5 "$results/console.txt"
timeout 60 wineserver -w || true

# Started with the windows platform in a Wine desktop of its own (which draws the frames) on a
# virtual X server; the main window must show the sample dictionary from the user's folder.
# While it runs, the uninstaller must refuse and remove nothing: the silent one with a non-zero
# exit code, the interactive one with a box that says so and offers Retry and Cancel (Retry while
# the program still runs asks again). The checks start once the program holds its running mark,
# so that none of them meets a program still on its way up.
say "uninstalling while the program runs"
probe=$build/desktop_probe.exe
(cd "$program_dir" && find . -type f | sort) >"$results/files-installed.txt"
shot=$build/main-window-windows.png
rm -f "$results"/uninstall-*.code "$results"/uninstall-box-*.txt
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    wine=$1 shot=$2 results=$3 exe=$4 uninstaller=$5 program_win=$6 probe=$7
    "$wine" explorer /desktop=lexomir,1024x768 "$exe" &
    "$wine" "$probe" wait-running 300 >"$results/running.txt"
    for i in $(seq 120); do
        xdotool search --name "Wine desktop" >/dev/null 2>&1 && break
        sleep 1
    done
    sleep 5
    import -window root "$shot"
    # In place (_?=), so that it is waited for and its exit code is its own, not that of the
    # stub that starts a copy in %TEMP% and ends at once. NSIS sees the option only after a
    # blank and takes the rest of the line as the folder, unquoted: Wine quotes a word with
    # blanks, so the folder goes as the words between its blanks.
    read -r -a in_place <<<"_?=$program_win"
    "$wine" "$uninstaller" /S "${in_place[@]}"
    echo $? >"$results/uninstall-silent.code"
    timeout 600 "$wine" "$uninstaller" "${in_place[@]}" &
    uninstall=$!
    running="is running|сейчас запущена"
    "$wine" "$probe" answer-box 300 "$running" retry >"$results/uninstall-box-1.txt" &&
        "$wine" "$probe" answer-box 300 "$running" cancel >"$results/uninstall-box-2.txt" ||
        kill $uninstall
    wait $uninstall
    echo $? >"$results/uninstall-interactive.code"
    # Файл → Выход, so the close remembers the dictionary in the registry.
    xdotool search --name "Wine desktop" windowfocus --sync key ctrl+x >/dev/null 2>&1 || true
    sleep 3
    timeout 60 wineserver -w || wineserver -k' _ "$wine" "$shot" "$results" "$program_exe" \
    "$uninstaller" "$program_win" "$probe"
grep -q 'running: yes' "$results/running.txt" ||
    { echo "the installed program did not start (no running mark)" >&2; exit 1; }
echo "screenshot: $shot"
cmp "$here/Dict/main.dic" "$user_dict/main.dic" ||
    { echo "the first start did not copy the sample into $user_dict" >&2; exit 1; }
ls "$user_dict"
for kind in silent interactive; do
    code=$(cat "$results/uninstall-$kind.code")
    [ "$code" != 0 ] ||
        { echo "the $kind uninstall while the program ran reported success" >&2; exit 1; }
    echo "$kind uninstall while the program runs: refused, exit code $code"
done
for n in 1 2; do
    sed 's/^/  /' "$results/uninstall-box-$n.txt"
done
grep -q '^buttons: cancel retry$' "$results/uninstall-box-1.txt" &&
    grep -q '^pressed: retry$' "$results/uninstall-box-1.txt" &&
    grep -q '^pressed: cancel$' "$results/uninstall-box-2.txt" ||
    { echo "the interactive uninstall did not offer Retry and Cancel, twice" >&2; exit 1; }
(cd "$program_dir" && find . -type f | sort) >"$results/files-after-refusals.txt"
cmp -s "$results/files-installed.txt" "$results/files-after-refusals.txt" ||
    { diff "$results/files-installed.txt" "$results/files-after-refusals.txt" >&2
      echo "an uninstall refused while the program ran removed files" >&2; exit 1; }
"$wine" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltrano Lexomir' \
    >/dev/null 2>&1 || { echo "a refused uninstall removed the uninstall entry" >&2; exit 1; }
echo "every file ($(wc -l <"$results/files-installed.txt")) and the uninstall entry are still there"
# The remembered dictionary, as the user reads it in the registry: backslashes.
"$wine" reg query 'HKCU\Software\Veltrano\Lexomir' /v LastDict | tr -d '\r' | grep LastDict |
    tee "$results/lastdict.txt"
grep -q 'C:\\users\\.*\\Dict\\main\.dic' "$results/lastdict.txt" ||
    { echo "LastDict does not name the dictionary with the system's separators" >&2; exit 1; }

say "uninstalling under Wine"
[ ! -e "$program_dir/Uninstall.exe" ] || "$wine" "$uninstaller" /S
sleep 2
timeout 60 wineserver -w || wineserver -k
if [ -e "$program_dir" ]; then
    echo "left behind under Program Files:" >&2; find "$program_dir" >&2; exit 1
fi
for key in 'HKLM\Software\Classes\Veltrano.Lexomir.dic' 'HKLM\Software\Classes\.dic' \
           'HKLM\Software\Veltrano'; do
    if "$wine" reg query "$key" >/dev/null 2>&1; then
        echo "the uninstall left the registry key $key" >&2; exit 1
    fi
done
say "done after $(elapsed): $installer ($(du -k "$installer" | cut -f1) KB)"
}

main "$@"
