# Run by CTest: install the build into a fresh prefix with the portable component, check the
# layout, start the installed program on the offscreen platform with its settings in a scratch
# folder, and check that it opened the dictionary beside it and remembered that dictionary when
# its window closed.

include(${CMAKE_CURRENT_LIST_DIR}/InstallChecks.cmake)

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

set(config_option)
if(CONFIG)
    set(config_option --config "${CONFIG}")
endif()
foreach(component_option "" "--component;portable")
    execute_process(
        COMMAND "${CMAKE_COMMAND}" --install "${BINARY_DIR}" --prefix "${prefix}" ${config_option}
            ${component_option}
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("cmake --install ${component_option} failed (${result}):\n${output}")
    endif()
endforeach()

# The layout: the portable component adds the dictionary beside the program.
set(program "${prefix}/bin/lexomir")
set(dictionary "${prefix}/bin/Dict/main.dic")
set(entry "${prefix}/share/applications/lexomir.desktop")
expect_system_layout("${prefix}" "${program}")
if(NOT EXISTS "${dictionary}")
    fail("not installed: ${dictionary}")
endif()
expect_same_bytes("${SAMPLE_DICT}" "${dictionary}")
get_filename_component(samples "${SAMPLE_DICT}" DIRECTORY)
expect_same_bytes("${samples}/languages.dic" "${prefix}/bin/Dict/languages.dic")
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${entry}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT result EQUAL 0)
        fail("desktop-file-validate rejects ${entry}:\n${output}")
    endif()
endif()

# The run. Every per-user folder points into the scratch folder, so the real user's settings
# are neither read nor written; the probe closes the window once the program is up.
set(home "${WORK_DIR}/home")
set(config "${WORK_DIR}/config")
set(runtime "${WORK_DIR}/runtime")
file(MAKE_DIRECTORY "${home}" "${config}" "${runtime}")
file(CHMOD "${runtime}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env
        "HOME=${home}"
        "XDG_CONFIG_HOME=${config}"
        "XDG_DATA_HOME=${home}/.local/share"
        "XDG_CACHE_HOME=${home}/.cache"
        "XDG_RUNTIME_DIR=${runtime}"
        "QT_QPA_PLATFORM=offscreen"
        "QT_PLUGIN_PATH=${PLUGIN_DIR}"
        "QT_QPA_GENERIC_PLUGINS=lexomirprobe"
        "${program}"
    WORKING_DIRECTORY "${WORK_DIR}"
    TIMEOUT 60
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "the installed program reported:\n${output}${errors}")
set(output "\n${output}")
if(NOT result EQUAL 0)
    fail("the installed program ended with ${result}")
endif()
if(output MATCHES "\nbox: ([^\n]*)")
    fail("the installed program showed an error box: ${CMAKE_MATCH_1}")
endif()
if(NOT output MATCHES "\nstatus: Словарь: main\\.dic \\|")
    fail("the status bar does not name main.dic")
endif()
foreach(list words expressions)
    if(NOT output MATCHES "\n${list}: ([0-9]+)")
        fail("the installed program reported no ${list}")
    endif()
    if(CMAKE_MATCH_1 EQUAL 0)
        fail("the installed program lists no ${list}")
    endif()
endforeach()

if(NOT output MATCHES "\nicon: [^\n]*32x32")
    fail("the main window lacks its 32 by 32 icon")
endif()
if(NOT output MATCHES "\nabout: 124x74")
    fail("the About picture does not decode to 124 by 74")
endif()

# Closing the window remembered the dictionary it found beside the installed program.
set(settings "${config}/Veltrano/Lexomir.conf")
if(NOT EXISTS "${settings}")
    fail("the program wrote no settings at ${settings}")
endif()
file(REAL_PATH "${dictionary}" dictionary)
file(STRINGS "${settings}" last REGEX "^LastDict=")
if(NOT last STREQUAL "LastDict=${dictionary}")
    file(READ "${settings}" text)
    fail("LastDict should be ${dictionary}; the settings say:\n${text}")
endif()
