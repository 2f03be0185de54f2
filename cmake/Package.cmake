# `cpack -G DEB` in the build folder makes a Debian package of the system-wide layout
# (Install.cmake), for /usr. Its run-time dependencies come from dpkg-shlibdeps, which reads
# them off the libraries the program links; dpkg-dev provides it.
set(CPACK_PACKAGE_NAME lexomir)
set(CPACK_PACKAGE_VENDOR Veltrano)
set(CPACK_PACKAGE_CONTACT "Veltrano <lexomir@veltrano.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.veltrano.example/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor for dictionaries of words and expressions")
set(CPACK_PACKAGE_DESCRIPTION
    "Lexomir keeps a dictionary of words, each with its meaning, synonyms and antonyms, and of "
    "expressions, each with an explanation, in plain Windows-1251 text files. Its interface is "
    "in Russian. Each user gets a dictionary folder of their own, which starts with a sample "
    "dictionary of Russian words.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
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
# Qt's own Russian texts for the open-file dialog; without them it speaks English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackage.cmake)
endif()

include(CPack)
