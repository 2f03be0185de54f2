#!/usr/bin/env bash
# Installs the Debian packages that building and testing Lexomir needs, and
# only those that are missing, so that a machine that has them all needs no
# network at all.
set -euo pipefail

# qt6-qpa-plugins holds the desktop platform plugins the program needs to show
# its window; the fonts give the windows (and the widget tests) real text;
# qt6-translations-l10n puts Qt's own dialogs (Open) into Russian; fonts-urw-base35
# gives a font that draws stress marks over Cyrillic vowels, which DejaVu Sans
# lifts off them.
# The package test builds the Debian package (dpkg-dev for dpkg-shlibdeps and
# dpkg-buildflags, and file, which CPack uses to find the programs to read),
# checks it (lintian), validates its menu entry and AppStream metadata
# (desktop-file-utils, appstream), reads its manual page (man-db), and registers
# its file type and asks for the program that opens it (shared-mime-info,
# xdg-utils), and opens a dictionary through xdg-open as a session without a
# desktop of its own does (libfile-mimeinfo-perl tells the file's type there),
# and asks what type a Hunspell word list is (hunspell-ru's ru_RU.dic).
# The screen reader's test runs the program under Xvfb on a private session
# bus with the accessibility registry (xvfb, dbus, at-spi2-core), reads its
# windows through python3-pyatspi and types with xdotool, with a Russian layout
# beside the English one set by setxkbmap (x11-xkb-utils). The placement test of
# the search and check windows runs the program under Xvfb too (xauth for the
# xvfb-run that the program's own message suggests), reads the windows back with xwininfo and xprop (x11-utils), and
# does it again under a window manager (openbox). CI checks the sources against
# .clang-format with clang-format-14: another version formats a few cases
# differently. The entry dialogs check spelling through libhunspell with the
# system's Russian and English Hunspell dictionaries (the tests make their own).
# The PDF export's test reads the file back with pdftotext and pdffonts
# (poppler-utils); fonts-dejavu-extra holds a font with the letters of the
# mathematical alphabets, which the test's fallback to Qt's engine draws.
packages=(cmake make g++ pkg-config qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
          libgtest-dev fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35 qt6-translations-l10n
          dpkg-dev file desktop-file-utils appstream
          lintian man-db shared-mime-info xdg-utils libfile-mimeinfo-perl hunspell-ru
          xvfb xauth dbus at-spi2-core python3-pyatspi xdotool x11-utils x11-xkb-utils openbox
          clang-format-14 libhunspell-dev hunspell-ru hunspell-en-us
          zlib1g-dev sdcv stardict-tools python3-pyglossary libmythes-dev poppler-utils)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
