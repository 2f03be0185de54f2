# `cmake --install build --prefix DIR` lays out a program for the whole machine:
#   DIR/bin/lexomir                 the program
#   DIR/share/lexomir/Dict/main.dic the sample dictionary, copied into each user's own
#                                   dictionary folder on the user's first start, and beside
#                                   it languages.dic, the second sample (UTF-8), copied with it
#   DIR/share/icons/hicolor/NxN/apps/lexomir.png, DIR/share/applications/lexomir.desktop,
#   DIR/share/metainfo/example.veltrano.lexomir.metainfo.xml and
#   DIR/share/mime/packages/lexomir.xml (the dictionary file type)
#                                   on freedesktop systems
#   DIR/share/man/man1/lexomir.1.gz, DIR/share/man/ru/man1/lexomir.1.gz and DIR/share/doc/lexomir (copyright, changelog) on Linux
# Adding `--component portable` puts DIR/bin/Dict/main.dic (and languages.dic) beside the program as well: a copy
# that runs where it lands, in a folder of one's own, and keeps its dictionaries there.
#
# On Windows the program, its DLLs and Qt's plugins sit at the top of DIR, as Windows programs
# have them (so the portable Dict is DIR/Dict; the top CMakeLists.txt sets that before anything
# reads the install folders); see WindowsDeploy.cmake.

# Nothing of ours is a shared library, and Qt from the distribution lives in the system library
# path, so the installed program needs no RPATH: drop the $ORIGIN entries that Qt's project setup
# adds. A Qt from elsewhere gets its folder recorded, so the program still finds it.
set_target_properties(lexomir PROPERTIES INSTALL_RPATH "" INSTALL_RPATH_USE_LINK_PATH TRUE)

install(TARGETS lexomir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/Dict/main.dic ${PROJECT_SOURCE_DIR}/Dict/languages.dic
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lexomir/Dict)
install(FILES ${PROJECT_SOURCE_DIR}/Dict/main.dic ${PROJECT_SOURCE_DIR}/Dict/languages.dic
    DESTINATION ${CMAKE_INSTALL_BINDIR}/Dict COMPONENT portable EXCLUDE_FROM_ALL)

if(UNIX AND NOT APPLE)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lexomir-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME lexomir.png)
    endforeach()

    install(FILES ${PROJECT_SOURCE_DIR}/resources/lexomir.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    # The metainfo carries the version, filled in from project() by configure_file.
    configure_file(${PROJECT_SOURCE_DIR}/resources/example.veltrano.lexomir.metainfo.xml.in
        ${PROJECT_BINARY_DIR}/example.veltrano.lexomir.metainfo.xml @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/example.veltrano.lexomir.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/lexomir-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME lexomir.xml)

    # The entry in the source tree says "Exec=lexomir %f", right when bin is on PATH, as /usr/bin
    # always is: a program there keeps that bare name. Elsewhere the installed copy names the
    # program by its full path, so the menu starts it from any prefix; the prefix is known only
    # now (--prefix), hence the rewrite at install time. The path goes in bare whenever the
    # desktop entry format lets it: xdg-open's own reader (generic, LXDE and window-manager-only
    # sessions) takes the first word of Exec as it stands, quotes and all.
    string(CONFIGURE [=[
        set(bindir "@CMAKE_INSTALL_BINDIR@")
        set(entry "@CMAKE_INSTALL_DATADIR@/applications/lexomir.desktop")
        if(NOT IS_ABSOLUTE "${bindir}")
            set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
        endif()
        if(NOT IS_ABSOLUTE "${entry}")
            set(entry "${CMAKE_INSTALL_PREFIX}/${entry}")
        endif()
        cmake_path(NORMAL_PATH bindir)
        string(REGEX REPLACE "(.)/$" "\\1" bindir "${bindir}")
        set(program "${bindir}/lexomir")
        if(bindir STREQUAL "/usr/bin")
            set(program "lexomir")
        elseif(NOT program MATCHES "^[A-Za-z0-9_./+,:-]+$")
            # Quoted as the desktop entry format wants it: \ " ` $ escaped inside the quotes,
            # then every backslash doubled once more for the key file, and % doubled for Exec.
            string(REPLACE "\\" "\\\\\\\\" program "${program}")
            string(REPLACE "\"" "\\\\\"" program "${program}")
            string(REPLACE "`" "\\\\`" program "${program}")
            string(REPLACE "$" "\\\\$" program "${program}")
            string(REPLACE "%" "%%" program "${program}")
            set(program "\"${program}\"")
        endif()
        file(READ "$ENV{DESTDIR}${entry}" text)
        string(REGEX MATCH "\nExec=[^\n]*" exec_line "${text}")
        # The field codes after the program's name (%f) stay as they are.
        string(REGEX REPLACE "^\nExec=[^ ]*" "" arguments "${exec_line}")
        string(REPLACE "${exec_line}" "\nExec=${program}${arguments}" text "${text}")
        file(WRITE "$ENV{DESTDIR}${entry}" "${text}")
    ]=] rewrite_exec @ONLY)
    install(CODE "${rewrite_exec}")
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # `source` compressed as Debian's tools compress it (gzip -9n: best compression, no name or
    # time stamp in the header, so the same source gives the same bytes), into `name`.gz in the
    # build folder, whose path goes to `out`.
    find_program(GZIP gzip REQUIRED)
    function(lexomir_gzip source name out)
        set(gz_dir ${PROJECT_BINARY_DIR}/gz)
        add_custom_command(OUTPUT ${gz_dir}/${name}.gz
            COMMAND ${CMAKE_COMMAND} -E copy ${source} ${gz_dir}/${name}
            COMMAND ${GZIP} -9nf ${gz_dir}/${name}
            DEPENDS ${source}
            VERBATIM)
        set(${out} ${gz_dir}/${name}.gz PARENT_SCOPE)
    endfunction()

    lexomir_gzip(${PROJECT_SOURCE_DIR}/resources/lexomir.1 lexomir.1 manual_gz)
    # The Russian page, the language of the program's windows, where man finds it for ru_*.
    lexomir_gzip(${PROJECT_SOURCE_DIR}/man/ru/man1/lexomir.1 lexomir.ru.1 manual_ru_gz)
    add_custom_target(manual ALL DEPENDS ${manual_gz} ${manual_ru_gz})
    install(FILES ${manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${manual_ru_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1 RENAME lexomir.1.gz)

    # A stripped install (cpack, `cmake --install --strip`) also drops what the compiler and
    # the linker noted in the program, as Debian's own packages do.
    string(CONFIGURE [=[
        if(CMAKE_INSTALL_DO_STRIP)
            set(program "@CMAKE_INSTALL_BINDIR@/$<TARGET_FILE_NAME:lexomir>")
            if(NOT IS_ABSOLUTE "${program}")
                set(program "${CMAKE_INSTALL_PREFIX}/${program}")
            endif()
            execute_process(COMMAND "@CMAKE_STRIP@" --remove-section=.comment
                --remove-section=.note "$ENV{DESTDIR}${program}" RESULT_VARIABLE result)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "strip of ${program} failed (${result})")
            endif()
        endif()
    ]=] strip_notes @ONLY)
    install(CODE "${strip_notes}")
endif()

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/WindowsDeploy.cmake)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
