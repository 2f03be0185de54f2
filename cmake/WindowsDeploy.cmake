# The Windows install: beside lexomir.exe, every DLL that it and its Qt plugins load apart from
# the system's own (Qt's and the MinGW runtime's), the plugins themselves (the windows platform;
# the image formats, for the JPEG About picture; the styles, for the native look) and Qt's
# Russian texts for the standard dialogs. The DLLs are found at install time by reading the
# import tables, so nothing is listed by hand and nothing the program needs is forgotten.

# lexomir.com, the console's way into the program, beside it.
install(TARGETS lexomir_console RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Qt's plugins are imported targets of the top directory once find_package(Qt6) has run.
get_directory_property(lexomir_imported DIRECTORY ${PROJECT_SOURCE_DIR} IMPORTED_TARGETS)
set(lexomir_plugin_files)
foreach(target IN LISTS lexomir_imported)
    get_target_property(type ${target} QT_PLUGIN_TYPE)
    # printsupport: the system's printers for «Печать…».
    if(NOT type MATCHES "^(platforms|imageformats|styles|printsupport)$")
        continue()
    endif()
    # Of the platforms only the real one: offscreen and minimal serve tests.
    if(type STREQUAL "platforms" AND NOT target STREQUAL "Qt6::QWindowsIntegrationPlugin")
        continue()
    endif()
    install(FILES $<TARGET_FILE:${target}> DESTINATION ${CMAKE_INSTALL_BINDIR}/${type})
    list(APPEND lexomir_plugin_files "$<TARGET_FILE:${target}>")
endforeach()
if(NOT lexomir_plugin_files)
    message(WARNING "No Qt plugins found to install: the program will not start")
endif()

# The MinGW runtime DLLs (libstdc++, libgcc, winpthread) lie beside the cross compiler's files.
get_filename_component(lexomir_mingw_bin "${CMAKE_CXX_COMPILER}" DIRECTORY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE lexomir_libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libwinpthread-1.dll
    OUTPUT_VARIABLE lexomir_winpthread OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(lexomir_libstdcxx_dir "${lexomir_libstdcxx}" DIRECTORY)
get_filename_component(lexomir_winpthread_dir "${lexomir_winpthread}" DIRECTORY)
set(lexomir_dll_dirs "$<TARGET_FILE_DIR:Qt6::Core>" "${lexomir_libstdcxx_dir}"
    "${lexomir_winpthread_dir}" "${lexomir_mingw_bin}")
# Libraries of other projects built for MinGW (LEXOMIR_WIN_EXTRA_PREFIXES of the build script)
# come in through CMAKE_PREFIX_PATH; whatever the program loads from them is copied too.
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
    list(APPEND lexomir_dll_dirs "${prefix}/bin")
endforeach()
if(CMAKE_FIND_ROOT_PATH)
    foreach(root IN LISTS CMAKE_FIND_ROOT_PATH)
        list(APPEND lexomir_dll_dirs "${root}/bin" "${root}/lib")
    endforeach()
endif()

# The generator expressions are known only here; the search itself is a script of its own.
install(CODE "
    set(lexomir_deploy_program \"$<TARGET_FILE:lexomir>\")
    set(lexomir_deploy_plugins \"${lexomir_plugin_files}\")
    set(lexomir_deploy_dirs \"${lexomir_dll_dirs}\")
    set(lexomir_deploy_objdump \"${CMAKE_OBJDUMP}\")
    set(lexomir_deploy_strip \"${CMAKE_STRIP}\")
    set(lexomir_deploy_bindir \"${CMAKE_INSTALL_BINDIR}\")
")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/WindowsDeployDlls.cmake)

find_file(LEXOMIR_QTBASE_RU qtbase_ru.qm
    PATHS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}" /usr/share/qt6/translations
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(LEXOMIR_QTBASE_RU)
    install(FILES ${LEXOMIR_QTBASE_RU} DESTINATION ${CMAKE_INSTALL_BINDIR}/translations)
else()
    message(WARNING "qtbase_ru.qm not found: the standard dialogs will speak English")
endif()

# Data files of other projects beside the program (a spell checker's dictionaries, say), as
# SOURCE=DEST pairs, DEST relative to the program's folder; see tools/windows-build.sh.
set(LEXOMIR_WIN_EXTRA_DATA "" CACHE STRING
    "SOURCE=DEST pairs of data files or folders to install beside the program")
foreach(pair IN LISTS LEXOMIR_WIN_EXTRA_DATA)
    if(NOT pair MATCHES "^([^=]+)=(.*)$")
        message(FATAL_ERROR "LEXOMIR_WIN_EXTRA_DATA: \"${pair}\" is not SOURCE=DEST")
    endif()
    set(source "${CMAKE_MATCH_1}")
    set(destination "${CMAKE_INSTALL_BINDIR}/${CMAKE_MATCH_2}")
    if(IS_DIRECTORY "${source}")
        install(DIRECTORY "${source}/" DESTINATION "${destination}")
    elseif(EXISTS "${source}")
        install(FILES "${source}" DESTINATION "${destination}")
    else()
        message(FATAL_ERROR "LEXOMIR_WIN_EXTRA_DATA: ${source} does not exist")
    endif()
endforeach()

# The portable copy carries its settings file beside the program: while it is there, the copy
# keeps the remembered dictionary in it, not in the registry value of an installed copy.
file(WRITE ${PROJECT_BINARY_DIR}/portable/lexomir.ini "")
install(FILES ${PROJECT_BINARY_DIR}/portable/lexomir.ini DESTINATION ${CMAKE_INSTALL_BINDIR}
    COMPONENT portable EXCLUDE_FROM_ALL)
