# `cmake --install build --prefix DIR` lays out a program that runs where it lands:
#   DIR/bin/lexomir                 the program
#   DIR/bin/Dict/main.dic           the sample dictionary; the program looks for "Dict" beside itself
#   DIR/share/icons/hicolor/NxN/apps/lexomir.png and DIR/share/applications/lexomir.desktop
#                                   on freedesktop systems
include(GNUInstallDirs)

# Nothing of ours is a shared library, and Qt from the distribution lives in the system library
# path, so the installed program needs no RPATH: drop the $ORIGIN entries that Qt's project setup
# adds. A Qt from elsewhere gets its folder recorded, so the program still finds it.
set_target_properties(lexomir PROPERTIES INSTALL_RPATH "" INSTALL_RPATH_USE_LINK_PATH TRUE)

install(TARGETS lexomir RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/Dict/main.dic DESTINATION ${CMAKE_INSTALL_BINDIR}/Dict)

if(UNIX AND NOT APPLE)
    foreach(size 16 32 48 64 128 256)
        install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/lexomir-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME lexomir.png)
    endforeach()

    install(FILES ${PROJECT_SOURCE_DIR}/resources/lexomir.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

    # The entry in the source tree says "Exec=lexomir", right when bin is on PATH. The installed
    # copy names the program by its full path instead, so the menu starts it from any prefix.
    # The prefix is known only now (--prefix), hence the rewrite at install time.
    string(CONFIGURE [=[
        set(bindir "@CMAKE_INSTALL_BINDIR@")
        set(entry "@CMAKE_INSTALL_DATADIR@/applications/lexomir.desktop")
        if(NOT IS_ABSOLUTE "${bindir}")
            set(bindir "${CMAKE_INSTALL_PREFIX}/${bindir}")
        endif()
        if(NOT IS_ABSOLUTE "${entry}")
            set(entry "${CMAKE_INSTALL_PREFIX}/${entry}")
        endif()
        # Quoted as the desktop entry format wants it: \ " ` $ escaped inside the quotes, then
        # every backslash doubled once more for the key file, and % doubled for Exec.
        set(program "${bindir}/lexomir")
        string(REPLACE "\\" "\\\\\\\\" program "${program}")
        string(REPLACE "\"" "\\\\\"" program "${program}")
        string(REPLACE "`" "\\\\`" program "${program}")
        string(REPLACE "$" "\\\\$" program "${program}")
        string(REPLACE "%" "%%" program "${program}")
        file(READ "$ENV{DESTDIR}${entry}" text)
        string(REGEX MATCH "\nExec=[^\n]*" exec_line "${text}")
        string(REPLACE "${exec_line}" "\nExec=\"${program}\"" text "${text}")
        file(WRITE "$ENV{DESTDIR}${entry}" "${text}")
    ]=] rewrite_exec @ONLY)
    install(CODE "${rewrite_exec}")
endif()
