# Run by CTest: build the Debian package with CPack and check it with lintian (when LINTIAN
# names it: no tag may remain but those overridden with a reason), unpack it into a scratch root,
# validate the desktop entry and the AppStream metadata there, read the manual page, ask the
# program for its version, register the file type as the system's triggers would and ask which
# program opens it, make the unpacked tree read-only and start the installed program in it as an
# ordinary user, the way it runs after a system-wide install:
#   - on a first start it copies the sample into the user's own dictionary folder, opens it, and
#     "Добавить" writes there;
#   - a "Dict" beside the program that the user cannot write to is copied into the user's
#     folder, and the user is told so once;
#   - when the user's folder cannot be made (a read-only home), a message names the folder and
#     the program opens all the same;
# and nothing under the installed tree changes.
# Run as root, the program runs as the user nobody (setpriv); run by an ordinary user, as that
# user.

include(${CMAKE_CURRENT_LIST_DIR}/InstallChecks.cmake)

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("${what} failed (${result}):\n${output}")
    endif()
endfunction()

# The user the program runs as.
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
set(as_user)
if(uid EQUAL 0)
    set(as_user setpriv --reuid=65534 --regid=65534 --clear-groups)
endif()

# The scratch folder must be reachable by the user nobody, which a build folder inside a
# private home is not. One per build folder and per user running the tests, so that neither
# meets a folder of the other's that it cannot clear.
string(SHA256 tag "${BINARY_DIR}")
string(SUBSTRING "${tag}" 0 12 tag)
set(work "/tmp/lexomir-package-${tag}-${uid}")
if(EXISTS "${work}")
    run("clearing the previous run" chmod -R u+w "${work}")
    file(REMOVE_RECURSE "${work}")
endif()
file(MAKE_DIRECTORY "${work}")
file(CHMOD "${work}" DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The package.
set(config_option)
if(CONFIG)
    set(config_option -C "${CONFIG}")
endif()
execute_process(
    COMMAND "${CPACK}" -G DEB -B "${work}/package" ${config_option}
    WORKING_DIRECTORY "${BINARY_DIR}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    fail("cpack -G DEB failed (${result}):\n${output}")
endif()
file(GLOB packages "${work}/package/lexomir_*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
    fail("expected one lexomir_*.deb, cpack made: ${packages}\n${output}")
endif()

# Its dependencies: what dpkg-shlibdeps read off the program, and the platform plugin.
execute_process(COMMAND dpkg-deb -f "${packages}" Depends
    RESULT_VARIABLE result OUTPUT_VARIABLE depends ERROR_VARIABLE depends)
foreach(package libqt6widgets6 libc6 qt6-qpa-plugins)
    if(NOT depends MATCHES "(^|[ ,])${package}([ ,(]|\n|$)")
        fail("the package should depend on ${package}; Depends: ${depends}")
    endif()
endforeach()

# Debian's own checks, at their strictest. Every tag counts, and an overridden one only with the
# reason the override file gives.
if(LINTIAN)
    execute_process(
        COMMAND "${LINTIAN}" -i -I -E --pedantic --fail-on error,warning,info,pedantic,experimental
            "${packages}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    message(STATUS "lintian -i -I -E --pedantic:\n${output}")
    if(NOT result EQUAL 0)
        fail("lintian found fault with the package (${result}):\n${output}")
    endif()
else()
    message(STATUS "lintian is not installed: the package is not checked with it")
endif()

set(root "${work}/root")
run("dpkg-deb -x" dpkg-deb -x "${packages}" "${root}")

set(program "${root}/usr/bin/lexomir")
expect_system_layout("${root}/usr" lexomir)
if(EXISTS "${root}/usr/bin/Dict")
    fail("the package puts a Dict folder beside the program")
endif()

# The validators a software centre and a desktop run, without the network.
run("desktop-file-validate" "${DESKTOP_FILE_VALIDATE}"
    "${root}/usr/share/applications/lexomir.desktop")
run("appstreamcli validate-tree" "${APPSTREAMCLI}" validate-tree --no-net "${root}")

# The manual page reads without a complaint from groff.
execute_process(
    COMMAND env MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l -P cat
        "${root}/usr/share/man/man1/lexomir.1.gz"
    RESULT_VARIABLE result OUTPUT_VARIABLE manual ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT manual MATCHES "lexomir - editor for")
    fail("man -l lexomir.1.gz failed (${result}):\n${warnings}\n${manual}")
endif()
execute_process(
    COMMAND env MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l -P cat
        "${root}/usr/share/man/ru/man1/lexomir.1.gz"
    RESULT_VARIABLE result OUTPUT_VARIABLE manual ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "" OR NOT manual MATCHES "lexomir - редактор словарей")
    fail("man -l ru/man1/lexomir.1.gz failed (${result}):\n${warnings}\n${manual}")
endif()

# --version and --help answer on a terminal without a display, and the version is the package's.
execute_process(COMMAND dpkg-deb -f "${packages}" Version
    OUTPUT_VARIABLE package_version OUTPUT_STRIP_TRAILING_WHITESPACE)
string(REGEX REPLACE "-[^-]*$" "" upstream_version "${package_version}")
foreach(option --version --help)
    execute_process(
        COMMAND env -i PATH=/usr/bin:/bin LANG=C.UTF-8 "${root}/usr/bin/lexomir" ${option}
        TIMEOUT 30 RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
        fail("lexomir ${option} ended with ${result}:\n${output}${errors}")
    endif()
    set(answer_${option} "${output}")
endforeach()
if(NOT answer_--version STREQUAL "Veltrano Lexomir, версия ${upstream_version}\n")
    fail("lexomir --version should name version ${upstream_version}; it said: ${answer_--version}")
endif()
if(NOT answer_--help MATCHES "^Использование: lexomir .*--version")
    fail("lexomir --help said: ${answer_--help}")
endif()

# The file type and its program, as the triggers of shared-mime-info and desktop-file-utils
# register them when the package is installed, and as a file manager then finds them.
run("update-mime-database" update-mime-database "${root}/usr/share/mime")
run("update-desktop-database" update-desktop-database "${root}/usr/share/applications")
# A dictionary is told by its content, never by the name alone: Hunspell's word lists are *.dic
# too, and a name pattern would be taken before any content.
file(STRINGS "${root}/usr/share/mime/globs2" globs REGEX ":application/x-lexomir-dictionary:")
if(globs)
    fail("no file name should make a file a dictionary; globs2 says: ${globs}")
endif()
file(STRINGS "${root}/usr/share/mime/subclasses" parents
    REGEX "^application/x-lexomir-dictionary ")
if(NOT parents STREQUAL "application/x-lexomir-dictionary text/plain")
    fail("a dictionary should be a kind of plain text; subclasses says: ${parents}")
endif()
file(MAKE_DIRECTORY "${work}/xdg-home")
execute_process(
    COMMAND env -i PATH=/usr/bin:/bin "HOME=${work}/xdg-home"
        "XDG_DATA_DIRS=${root}/usr/share" "XDG_CONFIG_DIRS=${work}/xdg-home"
        xdg-mime query default application/x-lexomir-dictionary
    RESULT_VARIABLE result OUTPUT_VARIABLE handler ERROR_VARIABLE handler)
if(NOT result EQUAL 0 OR NOT handler STREQUAL "lexomir.desktop\n")
    fail("xdg-mime should name lexomir.desktop for a dictionary (${result}): ${handler}")
endif()
# What the desktop then takes a file for, the system's own types beside ours: a dictionary by its
# lines, whatever its name; a Hunspell word list (hunspell-ru) and a plain text named *.dic stay
# plain text.
file(MAKE_DIRECTORY "${work}/types")
file(WRITE "${work}/types/main.dic" "дом= \r\nдомDesc=здание;\r\n")
file(WRITE "${work}/types/expressions only" "идтиVir=шагать;\r\n")
file(WRITE "${work}/types/notes.dic" "просто текст\n")
foreach(case
        "${work}/types/main.dic=application/x-lexomir-dictionary"
        "${work}/types/expressions only=application/x-lexomir-dictionary"
        "${work}/types/notes.dic=text/plain"
        "/usr/share/hunspell/ru_RU.dic=text/plain")
    string(REGEX MATCH "^(.*)=([^=]*)$" _ "${case}")
    set(file "${CMAKE_MATCH_1}")
    set(expected "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${file}")
        fail("${file} is missing: tools/install-deps.sh installs hunspell-ru for this check")
    endif()
    execute_process(
        COMMAND env -i PATH=/usr/bin:/bin "HOME=${work}/xdg-home"
            "XDG_DATA_DIRS=${root}/usr/share:/usr/share" "XDG_CONFIG_DIRS=${work}/xdg-home"
            xdg-mime query filetype "${file}"
        RESULT_VARIABLE result OUTPUT_VARIABLE type ERROR_VARIABLE type)
    if(NOT result EQUAL 0 OR NOT type STREQUAL "${expected}\n")
        fail("xdg-mime query filetype ${file} should answer ${expected}, it said (${result}): "
             "${type}")
    endif()
endforeach()

# The probe that drives the program; outside the installed tree.
file(COPY "${PLUGIN_DIR}/generic" DESTINATION "${work}/plugins")

# Everything under the installed tree: every path with its kind and, for files, its content.
function(snapshot out)
    file(GLOB_RECURSE paths LIST_DIRECTORIES true "${root}/*")
    list(SORT paths)
    set(lines)
    foreach(path IN LISTS paths)
        if(IS_DIRECTORY "${path}")
            list(APPEND lines "${path} folder")
        else()
            file(SHA256 "${path}" hash)
            list(APPEND lines "${path} ${hash}")
        endif()
    endforeach()
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# A home and a runtime folder that belong to the user the program runs as.
function(make_home name)
    file(MAKE_DIRECTORY "${work}/${name}" "${work}/${name}-runtime")
    file(CHMOD "${work}/${name}-runtime" DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    if(uid EQUAL 0)
        run("chown" chown 65534:65534 "${work}/${name}" "${work}/${name}-runtime")
    endif()
endfunction()

# Starts the installed program with a clean environment; ARGN adds variables. Leaves what the
# probe reported in `output`, starting with a newline so every line can be matched alike.
function(start_program home)
    execute_process(
        COMMAND ${as_user} env -i
            "HOME=${work}/${home}"
            "XDG_RUNTIME_DIR=${work}/${home}-runtime"
            "PATH=/usr/bin:/bin"
            "LANG=C.UTF-8"
            "QT_QPA_PLATFORM=offscreen"
            "QT_PLUGIN_PATH=${work}/plugins"
            "QT_QPA_GENERIC_PLUGINS=lexomirprobe"
            ${ARGN}
            "${program}"
        WORKING_DIRECTORY "${work}"
        TIMEOUT 60
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
    message(STATUS "the installed program (home ${home}) reported:\n${output}${errors}")
    if(NOT result EQUAL 0)
        fail("the installed program (home ${home}) ended with ${result}")
    endif()
    set(output "\n${output}" PARENT_SCOPE)
endfunction()

function(expect_line pattern why)
    if(NOT output MATCHES "\n${pattern}")
        fail("${why}; the probe reported:${output}")
    endif()
endfunction()

function(expect_no_box)
    if(output MATCHES "\nbox: ([^\n]*)")
        fail("the installed program showed an error box: ${CMAKE_MATCH_1}")
    endif()
endfunction()

# Windows-1251 bytes of the word, as the dictionary stores it, in hex.
set(word "лексомир")
set(word_line_hex "ebe5eaf1eeece8f03d200d0a") # "лексомир= " CR LF
file(SIZE "${SAMPLE_DICT}" sample_size)

# A user's dictionary file: it must be the sample with the added word's line after it.
function(expect_sample_plus_word file)
    if(NOT EXISTS "${file}")
        fail("no dictionary at ${file}")
    endif()
    file(READ "${file}" head LIMIT ${sample_size} HEX)
    file(READ "${SAMPLE_DICT}" sample_hex HEX)
    file(READ "${file}" tail OFFSET ${sample_size} HEX)
    if(NOT head STREQUAL sample_hex OR NOT tail STREQUAL word_line_hex)
        fail("${file} should be the sample followed by the line of «${word}»; it ends in ${tail}")
    endif()
endfunction()

set(user_dict_path ".local/share/Veltrano/Lexomir/Dict")

# The installed tree is read-only from here on, for root's sake too: root could write anyway.
run("chmod" chmod -R a-w "${root}")
snapshot(before)

# First start after a system-wide install: the sample copied, opened, and a word added there.
make_home(home)
start_program(home "LEXOMIR_PROBE_ADD_WORD=${word}")
expect_no_box()
# The window icon carries every size that the package puts into the icon theme.
file(GLOB icon_folders RELATIVE "${root}/usr/share/icons/hicolor"
    "${root}/usr/share/icons/hicolor/*/apps/lexomir.png")
list(TRANSFORM icon_folders REPLACE "/apps/lexomir.png$" "")
list(SORT icon_folders)
string(REGEX MATCH "\nicon: ([^\n]*)" icon_line "${output}")
string(REPLACE " " ";" icon_sizes "${CMAKE_MATCH_1}")
list(SORT icon_sizes)
if(NOT icon_sizes STREQUAL icon_folders)
    fail("the window icon has the sizes ${icon_sizes}; the package installs ${icon_folders}")
endif()
expect_line("status: Словарь: main\\.dic \\|" "the status bar does not name main.dic")
expect_line("added: ${word}\n" "the word was not added")
expect_sample_plus_word("${work}/home/${user_dict_path}/main.dic")
get_filename_component(samples "${SAMPLE_DICT}" DIRECTORY)
expect_same_bytes("${samples}/languages.dic" "${work}/home/${user_dict_path}/languages.dic")
snapshot(after)
if(NOT before STREQUAL after)
    fail("the installed tree changed:\nbefore: ${before}\nafter: ${after}")
endif()

# A dictionary opened from a file manager: xdg-open finds the program through the file's type and
# the desktop entry. Outside GNOME, KDE and their kin it reads the entry with its own parser, as in
# a session that names no desktop or names LXDE (with no pcmanfm, LXDE's own opener, it falls back
# to the same parser); there it tells the file's type with `mimetype` from libfile-mimeinfo-perl,
# which xdg-utils recommends. The unpacked /usr/bin stands first on PATH, where an installed
# program would be.
find_program(XDG_OPEN xdg-open)
find_program(MIMETYPE mimetype)
if(XDG_OPEN AND MIMETYPE)
    make_home(home-xdg)
    set(opened "${work}/home-xdg/Словарь для xdg-open.dic")
    file(WRITE "${opened}" "открыт= \r\n")
    if(uid EQUAL 0)
        run("chown" chown 65534:65534 "${opened}")
    endif()
    foreach(desktop "" LXDE)
        set(session)
        if(desktop)
            set(session "XDG_CURRENT_DESKTOP=${desktop}")
        endif()
        execute_process(
            COMMAND ${as_user} env -i
                "HOME=${work}/home-xdg"
                "XDG_RUNTIME_DIR=${work}/home-xdg-runtime"
                "XDG_DATA_DIRS=${root}/usr/share"
                "XDG_CONFIG_DIRS=${work}/home-xdg"
                "PATH=${root}/usr/bin:/usr/bin:/bin"
                "LANG=C.UTF-8"
                "DISPLAY=:0"
                "QT_QPA_PLATFORM=offscreen"
                "QT_PLUGIN_PATH=${work}/plugins"
                "QT_QPA_GENERIC_PLUGINS=lexomirprobe"
                ${session}
                "${XDG_OPEN}" "${opened}"
            WORKING_DIRECTORY "${work}"
            TIMEOUT 60
            RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
        message(STATUS "xdg-open (desktop '${desktop}') reported:\n${output}${errors}")
        if(NOT result EQUAL 0)
            fail("xdg-open (desktop '${desktop}') could not open a dictionary (${result}):\n"
                 "${output}${errors}")
        endif()
        set(output "\n${output}")
        expect_line("status: Словарь: Словарь для xdg-open\\.dic \\|"
            "xdg-open (desktop '${desktop}') did not start the program on the dictionary")
        expect_line("words: 1\n" "the dictionary that xdg-open handed over was not shown")
        expect_no_box()
    endforeach()
else()
    message(STATUS "xdg-open or mimetype (libfile-mimeinfo-perl) is missing: "
        "the file manager's way in is not checked")
endif()

# A read-only "Dict" beside the program (a portable copy on a locked stick) is not the
# dictionary folder: its dictionaries are copied into the user's, the window opens on main.dic
# there, and the user is told once where the copies went; a dictionary the user has already is
# never replaced.
run("chmod" chmod u+w "${root}/usr/bin")
file(MAKE_DIRECTORY "${root}/usr/bin/Dict")
file(WRITE "${root}/usr/bin/Dict/main.dic" "one= \r\n")
file(WRITE "${root}/usr/bin/Dict/more.dic" "two= \r\n")
run("chmod" chmod -R a-w "${root}")
snapshot(before)
make_home(home-beside)
start_program(home-beside "LEXOMIR_PROBE_ADD_WORD=${word}")
string(REPLACE "." "\\." beside_folder "${root}/usr/bin/Dict")
string(REPLACE "+" "\\+" beside_folder "${beside_folder}")
expect_line("box: [^\n]*«${beside_folder}»[^\n]*только для чтения"
    "no notice named the read-only folder beside the program")
expect_line("status: Словарь: main\\.dic \\|" "the status bar does not name main.dic")
expect_line("words: 1\n" "the copy of the portable main.dic was not opened")
expect_line("added: ${word}\n" "the word was not added beside a read-only Dict")
file(READ "${work}/home-beside/${user_dict_path}/main.dic" copied HEX)
if(NOT copied STREQUAL "6f6e653d200d0a${word_line_hex}")
    fail("the user's main.dic should be the portable one plus the word; it is ${copied}")
endif()
file(READ "${work}/home-beside/${user_dict_path}/more.dic" copied HEX)
if(NOT copied STREQUAL "74776f3d200d0a") # "two= " CR LF
    fail("more.dic beside the program was not copied: ${copied}")
endif()
snapshot(after)
if(NOT before STREQUAL after)
    fail("the installed tree changed:\nbefore: ${before}\nafter: ${after}")
endif()
# The next start says nothing more and keeps the user's own copy.
start_program(home-beside)
expect_no_box()
file(READ "${work}/home-beside/${user_dict_path}/main.dic" copied HEX)
if(NOT copied STREQUAL "6f6e653d200d0a${word_line_hex}")
    fail("a second start replaced the user's main.dic: ${copied}")
endif()

# A home the user cannot write to: the message names the folder, and the window opens.
make_home(home-locked)
run("chmod" chmod a-w "${work}/home-locked")
start_program(home-locked)
string(REPLACE "+" "\\+" locked_folder "${work}/home-locked/${user_dict_path}")
string(REPLACE "." "\\." locked_folder "${locked_folder}")
expect_line("box: [^\n]*«${locked_folder}»" "no error box named the folder that could not be made")
expect_line("status: Словарь:  \\|" "the program should open with no dictionary")

run("clearing up" chmod -R u+w "${work}")
file(REMOVE_RECURSE "${work}")
