# On Linux the program is built with the hardening that Debian's dpkg-buildflags gives its own
# packages (with every hardening feature asked for: stack protector, fortified C library calls,
# relocations made read-only and bound at start), so that what the tests and benchmarks run is
# what the Debian package ships. Only those flags are taken: the optimisation and the debug
# information stay the build type's. `-DLEXOMIR_HARDENING=OFF` builds without them.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()
option(LEXOMIR_HARDENING "Build with the hardening flags of Debian's dpkg-buildflags" ON)
if(NOT LEXOMIR_HARDENING)
    return()
endif()
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT DPKG_BUILDFLAGS)
    message(STATUS "dpkg-buildflags not found (dpkg-dev): building without its hardening flags")
    return()
endif()

# The hardening flags among what dpkg-buildflags gives for `kind` (CPPFLAGS, CXXFLAGS, LDFLAGS).
# PIE is left to the compiler's default and to Qt, which wants -fPIC rather than -fPIE.
function(lexomir_hardening_flags kind out)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
            "${DPKG_BUILDFLAGS}" --get ${kind}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${result})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags INCLUDE REGEX
        "^(-fstack-protector|-fstack-clash-protection|-fcf-protection|-mbranch-protection|-D_FORTIFY_SOURCE=|-Wformat|-Werror=format-security|-Wl,-z,(relro|now)$)")
    set(${out} "${flags}" PARENT_SCOPE)
endfunction()

lexomir_hardening_flags(CPPFLAGS hardening_cppflags)
lexomir_hardening_flags(CXXFLAGS hardening_cxxflags)
lexomir_hardening_flags(LDFLAGS hardening_ldflags)
# The C library's fortified calls need the optimiser; a Debug build would only warn about them.
foreach(flag IN LISTS hardening_cppflags)
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
endforeach()
add_compile_options(${hardening_cxxflags})
add_link_options(${hardening_ldflags})
message(STATUS "Hardening: ${hardening_cppflags} ${hardening_cxxflags} ${hardening_ldflags}")
