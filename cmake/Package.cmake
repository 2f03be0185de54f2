# `cpack -G DEB` in the build folder makes a Debian package of the system-wide layout
# (Install.cmake), for /usr. Its run-time dependencies come from dpkg-shlibdeps, which reads
# them off the libraries the program links; dpkg-dev provides it.
set(CPACK_PACKAGE_NAME lexomir)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Veltrano)
set(CPACK_PACKAGE_CONTACT "Veltrano <lexomir@veltrano.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.veltrano.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for dictionaries of words and expressions")
# Wrapped as Debian's package tools show it: lines under 80 columns, an empty line between
# paragraphs.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "Lexomir keeps a dictionary of words, each with its meaning, synonyms and"
    "antonyms, and of expressions, each with an explanation. Type the first"
    "letters of a word to find it, press Enter to read its entry, and add, edit"
    "and delete words and expressions; every change goes to the dictionary file"
    "at once, through a temporary file, so a failed write never leaves a"
    "dictionary half written."
    ""
    "Dictionaries are plain text files of name=value lines in the Windows-1251"
    "code page, which other programs can read and write too. The interface is in"
    "Russian. Each user gets a dictionary folder of their own, which starts with"
    "a sample dictionary of Russian words, and any other dictionary file opens"
    "from the menu, from the command line or from a file manager.")
set(CPACK_STRIP_FILES ON)
if(NOT WIN32)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_INSTALL_PREFIX /usr)
    # The desktop entry names the program by its path under the packaged prefix, not under the
    # folder where CPack stages the files.
    set(CPACK_SET_DESTDIR ON)
endif()

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows need a platform plugin, which no library dependency brings in.
set(CPACK_DEBIAN_PACKAGE_DEPENDS qt6-qpa-plugins)
# Qt's own Russian texts for the open-file dialog; without them it speaks English. A font that
# draws stress marks over Cyrillic vowels (Nimbus Sans), which DejaVu Sans does not. The Russian
# and English spelling dictionaries, which the entry dialogs check with by default.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-translations-l10n, fonts-urw-base35, hunspell-ru, hunspell-en-us")

# What a Debian package carries besides the program: the copyright file, the changelog and the
# lintian overrides. They are installed on every Linux install, so that `cmake --install`
# lays out the same tree that the package holds.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    include(${CMAKE_CURRENT_LIST_DIR}/DebianDocs.cmake)
endif()

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
endif()

include(CPack)
