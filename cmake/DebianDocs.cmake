# /usr/share/doc/lexomir holds the copyright file (machine-readable, DEP-5) and the changelog,
# compressed as Debian's tools compress it (gzip -9n: best compression, no name or time stamp,
# so the same sources give the same bytes). The changelog's version is the package's.
set(PACKAGE_VERSION "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in
    ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
lexomir_gzip(${PROJECT_BINARY_DIR}/debian/changelog changelog.Debian changelog_gz)
add_custom_target(debian_changelog ALL DEPENDS ${changelog_gz})

install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/copyright ${changelog_gz}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lexomir)
# Each tag that lintian still reports, with the reason it does not apply here.
install(FILES ${PROJECT_SOURCE_DIR}/resources/debian/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME lexomir)
