# libhunspell, as Lexomir::Hunspell: through pkg-config where the system has it (Debian's
# libhunspell-dev), else by its header and library under CMAKE_PREFIX_PATH (the MinGW build that
# tools/windows-build.sh makes from Debian's hunspell source, a static library).
find_package(PkgConfig QUIET)
if(PKG_CONFIG_FOUND AND NOT CMAKE_CROSSCOMPILING)
  pkg_check_modules(HUNSPELL QUIET IMPORTED_TARGET hunspell)
endif()
if(TARGET PkgConfig::HUNSPELL)
  add_library(Lexomir::Hunspell ALIAS PkgConfig::HUNSPELL)
else()
  # The prefixes named first as they are: a cross build's sysroot would otherwise be put in
  # front of them.
  find_path(HUNSPELL_INCLUDE_DIR hunspell.hxx PATHS ${CMAKE_PREFIX_PATH}
            PATH_SUFFIXES include/hunspell NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_path(HUNSPELL_INCLUDE_DIR hunspell.hxx PATH_SUFFIXES hunspell)
  find_library(HUNSPELL_LIBRARY NAMES hunspell-1.7 hunspell PATHS ${CMAKE_PREFIX_PATH}
               PATH_SUFFIXES lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  find_library(HUNSPELL_LIBRARY NAMES hunspell-1.7 hunspell)
  if(NOT HUNSPELL_INCLUDE_DIR OR NOT HUNSPELL_LIBRARY)
    message(FATAL_ERROR "libhunspell not found: install libhunspell-dev (tools/install-deps.sh), "
                        "or add its prefix to CMAKE_PREFIX_PATH")
  endif()
  add_library(Lexomir::Hunspell UNKNOWN IMPORTED)
  set_target_properties(Lexomir::Hunspell PROPERTIES
    IMPORTED_LOCATION ${HUNSPELL_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${HUNSPELL_INCLUDE_DIR})
  if(HUNSPELL_LIBRARY MATCHES "\\.a$")
    # A static library: its header must not ask for the DLL's imports.
    set_property(TARGET Lexomir::Hunspell PROPERTY INTERFACE_COMPILE_DEFINITIONS HUNSPELL_STATIC)
  endif()
endif()

# On Windows no system folder holds Hunspell dictionaries: the program reads them from "hunspell"
# beside itself, so the install puts the Russian and English ones there, with their licences,
# and the build tree gets them too, for the tests under Wine. They come from Debian's
# hunspell-ru and hunspell-en-us (or LEXOMIR_HUNSPELL_DICTS).
if(WIN32)
  set(LEXOMIR_HUNSPELL_DICTS /usr/share/hunspell CACHE PATH
      "Folder of the Hunspell dictionaries the Windows program carries")
  set(lexomir_hunspell_files)
  foreach(code ru_RU en_US)
    foreach(ext aff dic)
      set(file ${LEXOMIR_HUNSPELL_DICTS}/${code}.${ext})
      if(EXISTS ${file})
        list(APPEND lexomir_hunspell_files ${file})
      else()
        message(WARNING "${file} not found: the Windows program will not check that language "
                        "(install hunspell-ru and hunspell-en-us)")
      endif()
    endforeach()
  endforeach()
  if(lexomir_hunspell_files)
    file(COPY ${lexomir_hunspell_files} DESTINATION ${PROJECT_BINARY_DIR}/hunspell)
    install(FILES ${lexomir_hunspell_files} DESTINATION ${CMAKE_INSTALL_BINDIR}/hunspell)
  endif()
  foreach(package hunspell-ru hunspell-en-us)
    if(EXISTS /usr/share/doc/${package}/copyright)
      install(FILES /usr/share/doc/${package}/copyright DESTINATION ${CMAKE_INSTALL_BINDIR}/hunspell
              RENAME ${package}.copyright.txt)
    endif()
  endforeach()
endif()
