# Run by `cmake --install` of a Windows build (see WindowsDeploy.cmake): copies beside the
# program every DLL that it and its plugins load, apart from the system's own.
#
# CMake reads the import tables with objdump and gives the names in lower case, as Windows
# treats them, but this machine's file names keep their case (Qt6Core.dll): such a name is
# matched against the folders here, and what it names is read in turn for what it loads.
cmake_policy(VERSION 3.25)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_PLATFORM windows+pe)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_TOOL objdump)
set(CMAKE_GET_RUNTIME_DEPENDENCIES_COMMAND "${lexomir_deploy_objdump}")

set(by_lower_name)
foreach(dir IN LISTS lexomir_deploy_dirs)
    file(GLOB dlls "${dir}/*.dll" "${dir}/*.DLL")
    foreach(dll IN LISTS dlls)
        get_filename_component(name "${dll}" NAME)
        string(TOLOWER "${name}" lower)
        if(NOT DEFINED "dll_${lower}")
            set("dll_${lower}" "${dll}")
        endif()
    endforeach()
endforeach()

set(libraries ${lexomir_deploy_plugins})
set(found)
# Each round reads what the last one found; Qt loads nothing deeper than a few levels.
foreach(round RANGE 20)
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES "${lexomir_deploy_program}"
        LIBRARIES ${libraries}
        DIRECTORIES ${lexomir_deploy_dirs}
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
        RESOLVED_DEPENDENCIES_VAR resolved
        UNRESOLVED_DEPENDENCIES_VAR unresolved)
    set(more)
    foreach(name IN LISTS unresolved)
        string(TOLOWER "${name}" lower)
        # What no folder here holds is the system's own (kernel32.dll and the like).
        if(DEFINED "dll_${lower}" AND NOT "${dll_${lower}}" IN_LIST found)
            list(APPEND more "${dll_${lower}}")
        endif()
    endforeach()
    if(NOT more)
        break()
    endif()
    list(APPEND found ${more})
    list(APPEND libraries ${more})
endforeach()

file(INSTALL ${resolved} ${found} DESTINATION "${CMAKE_INSTALL_PREFIX}/${lexomir_deploy_bindir}")

# What ships carries no debug sections: MinGW's libstdc++ alone shrinks from 24 MB to 2, Qt's
# libraries by a third. Everything of the program's folder, plugins too, as installed.
if(lexomir_deploy_strip)
    file(GLOB_RECURSE shipped
        "${CMAKE_INSTALL_PREFIX}/${lexomir_deploy_bindir}/*.dll"
        "${CMAKE_INSTALL_PREFIX}/${lexomir_deploy_bindir}/*.exe"
        "${CMAKE_INSTALL_PREFIX}/${lexomir_deploy_bindir}/*.com")
    foreach(binary IN LISTS shipped)
        execute_process(COMMAND "${lexomir_deploy_strip}" --strip-unneeded "${binary}"
            RESULT_VARIABLE result ERROR_VARIABLE error)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "strip of ${binary} failed: ${error}")
        endif()
    endforeach()
else()
    message(WARNING "No strip tool: the installed DLLs keep their debug sections")
endif()
