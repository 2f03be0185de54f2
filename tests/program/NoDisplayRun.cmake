# cmake -DPROGRAM=... -DWORK_DIR=... -P NoDisplayRun.cmake
#
# Starts the program as from a terminal with no graphical session: it must say in Russian what
# it needs and how to run it, and end with 2, rather than let Qt abort; --help and --version
# still answer.

cmake_minimum_required(VERSION 3.21)

function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}/config" "${WORK_DIR}/data")
# Should the program start after all, it must not reach the real user's settings.
set(no_display ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
    --unset=WAYLAND_SOCKET --unset=QT_QPA_PLATFORM
    XDG_CONFIG_HOME=${WORK_DIR}/config XDG_DATA_HOME=${WORK_DIR}/data)

# name | extra environment | arguments | exit code | a regex of stdout | a regex of stderr
set(cases
  "nothing|||2|^$|нужен графический дисплей, а его нет"
  "an unknown option||--bogus|2|^$|нужен графический дисплей"
  "a display that cannot be reached|DISPLAY=:987||2|^$|подключиться к нему не удалось \\(DISPLAY=:987\\)"
  "help||--help|0|Использование: lexomir|^$"
  "version||--version|0|Veltrano Lexomir, версия|^$"
)
foreach(row IN LISTS cases)
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 extra)
  list(GET fields 2 arguments)
  list(GET fields 3 code)
  list(GET fields 4 out_regex)
  list(GET fields 5 err_regex)
  set(command ${no_display})
  if(extra)
    list(APPEND command ${extra})
  endif()
  list(APPEND command "${PROGRAM}")
  if(arguments)
    list(APPEND command ${arguments})
  endif()
  execute_process(COMMAND ${command} RESULT_VARIABLE result OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 30)
  if(NOT "${result}" STREQUAL "${code}")
    fail("${name}: exit ${result}, expected ${code}\nstdout: ${out}\nstderr: ${err}")
  endif()
  if(NOT out MATCHES "${out_regex}")
    fail("${name}: stdout does not match ${out_regex}:\n${out}")
  endif()
  if(NOT err MATCHES "${err_regex}")
    fail("${name}: stderr does not match ${err_regex}:\n${err}")
  endif()
  if(code EQUAL 2)
    # How to run it, with the program as it was called.
    foreach(way "xvfb-run ${PROGRAM}" "QT_QPA_PLATFORM=offscreen ${PROGRAM}")
      string(FIND "${err}" "${way}" at)
      if(at LESS 0)
        fail("${name}: stderr does not say `${way}`:\n${err}")
      endif()
    endforeach()
    if(err MATCHES "Aborted|failed to start because" AND NOT err MATCHES "Сообщение Qt")
      fail("${name}: Qt's own abort came through:\n${err}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")
