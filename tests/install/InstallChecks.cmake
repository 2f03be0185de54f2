# Checks shared by the install tests.

function(fail)
    string(JOIN "" message ${ARGN})
    message(FATAL_ERROR "${message}")
endfunction()

# A dictionary goes over byte for byte: Windows-1251 text with CR LF must not be touched.
function(expect_same_bytes original copy)
    file(SHA256 "${original}" original_hash)
    file(SHA256 "${copy}" copy_hash)
    if(NOT original_hash STREQUAL copy_hash)
        fail("${copy} differs from ${original}")
    endif()
endfunction()

# What every install lays out under `prefix`, for a program that the menu entry names as
# `entry_program`: the program, the sample dictionary in the data folder, the menu entry, the
# AppStream metadata, the file type, the icons, the manual page and the documents of the package.
function(expect_system_layout prefix entry_program)
    set(entry "${prefix}/share/applications/lexomir.desktop")
    set(sample "${prefix}/share/lexomir/Dict/main.dic")
    set(expected "${prefix}/bin/lexomir" "${sample}" "${entry}"
        "${prefix}/share/metainfo/example.veltrano.lexomir.metainfo.xml"
        "${prefix}/share/mime/packages/lexomir.xml")
    foreach(size 16 32 48 64 128 256)
        list(APPEND expected "${prefix}/share/icons/hicolor/${size}x${size}/apps/lexomir.png")
    endforeach()
    if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
        set(manual "${prefix}/share/man/man1/lexomir.1.gz")
        set(manual_ru "${prefix}/share/man/ru/man1/lexomir.1.gz")
        set(changelog "${prefix}/share/doc/lexomir/changelog.Debian.gz")
        list(APPEND expected "${manual}" "${manual_ru}" "${changelog}" "${prefix}/share/doc/lexomir/copyright")
    endif()
    foreach(file IN LISTS expected)
        if(NOT EXISTS "${file}")
            fail("not installed: ${file}")
        endif()
    endforeach()
    expect_same_bytes("${SAMPLE_DICT}" "${sample}")
    # The second sample, in UTF-8, beside the first.
    get_filename_component(samples "${SAMPLE_DICT}" DIRECTORY)
    expect_same_bytes("${samples}/languages.dic" "${prefix}/share/lexomir/Dict/languages.dic")
    if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Linux")
        # gzip -9n: the header holds no name and no time, and says "best compression".
        foreach(file "${manual}" "${manual_ru}" "${changelog}")
            file(READ "${file}" header LIMIT 10 HEX)
            if(NOT header STREQUAL "1f8b0800000000000203")
                fail("${file} is not compressed as gzip -9n would; its header is ${header}")
            endif()
        endforeach()
    endif()

    # The metainfo names the version the build was made as.
    file(STRINGS "${prefix}/share/metainfo/example.veltrano.lexomir.metainfo.xml" releases
        REGEX "<release ")
    if(NOT releases MATCHES "version=\"${VERSION}\"")
        fail("the metainfo should name release ${VERSION}, it says: ${releases}")
    endif()

    # The menu entry starts the installed program wherever it landed, and a file manager hands
    # it the file to open.
    # The program's name stands bare: xdg-open's own reader of desktop entries would take
    # quotes for part of it.
    file(STRINGS "${entry}" exec_lines REGEX "^Exec=")
    if(NOT exec_lines STREQUAL "Exec=${entry_program} %f")
        fail("the desktop entry should start ${entry_program}, it says: ${exec_lines}")
    endif()
endfunction()
