# cmake -DREPO_DIR=... -DWORK_DIR=... -DGENERATOR=... -P SampleSeedRun.cmake
#
# Builds a small project that seeds its build tree from a sample with the same rule as the
# program's build, then plays a user who added words to the build tree's copy and a pull that
# brought a newer sample: the user's words must survive every later build, and a clean.

cmake_minimum_required(VERSION 3.21)

function(fail what)
  message(FATAL_ERROR "${what}")
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    fail("${ARGN} failed (${code}):\n${out}")
  endif()
endfunction()

function(expect_bytes file expected what)
  if(NOT EXISTS "${file}")
    fail("${what}: ${file} is missing")
  endif()
  file(READ "${file}" actual HEX)
  string(HEX "${expected}" wanted)
  if(NOT actual STREQUAL wanted)
    fail("${what}: ${file} holds ${actual}, expected ${wanted}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(source "${WORK_DIR}/source")
set(build "${WORK_DIR}/build")
file(MAKE_DIRECTORY "${source}/Dict")
file(WRITE "${source}/CMakeLists.txt" "
cmake_minimum_required(VERSION 3.21)
project(SeedProbe LANGUAGES NONE)
include(\"${REPO_DIR}/cmake/SampleDict.cmake\")
lexomir_seed_file(sample_dict \${CMAKE_CURRENT_SOURCE_DIR}/Dict/main.dic
  \${CMAKE_CURRENT_BINARY_DIR}/Dict/main.dic)
")
set(sample_v1 "кот= \r\nкотDesc=зверь;\r\n")
set(sample_v2 "кот= \r\nкотDesc=зверь;\r\nпёс= \r\n")
set(users "кот= \r\nкотDesc=зверь;\r\nаист= \r\n")
file(WRITE "${source}/Dict/main.dic" "${sample_v1}")
set(copy "${build}/Dict/main.dic")

run(${CMAKE_COMMAND} -S "${source}" -B "${build}" -G "${GENERATOR}")
run(${CMAKE_COMMAND} --build "${build}")
expect_bytes("${copy}" "${sample_v1}" "the first build did not copy the sample")

# The user adds a word through the program; then a pull brings a newer sample.
file(WRITE "${copy}" "${users}")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
file(WRITE "${source}/Dict/main.dic" "${sample_v2}")
file(TOUCH "${source}/Dict/main.dic")
run(${CMAKE_COMMAND} --build "${build}")
expect_bytes("${copy}" "${users}" "a build after a newer sample replaced the user's words")
run(${CMAKE_COMMAND} --build "${build}")
expect_bytes("${copy}" "${users}" "a second build replaced the user's words")
run(${CMAKE_COMMAND} --build "${build}" --target clean)
run(${CMAKE_COMMAND} --build "${build}")
expect_bytes("${copy}" "${users}" "a clean and a build replaced the user's words")

# A dictionary deleted by the user comes back as the sample is now.
file(REMOVE "${copy}")
run(${CMAKE_COMMAND} --build "${build}")
expect_bytes("${copy}" "${sample_v2}" "a build did not bring a deleted copy back")
file(GLOB leftovers "${build}/Dict/*.part")
if(leftovers)
  fail("the copy left partial files: ${leftovers}")
endif()

# The step itself, as a build calls it: a file already there is never touched.
file(WRITE "${WORK_DIR}/own.dic" "${users}")
run(${CMAKE_COMMAND} -DSOURCE=${source}/Dict/main.dic -DDESTINATION=${WORK_DIR}/own.dic
    -P "${REPO_DIR}/cmake/CopyIfMissing.cmake")
expect_bytes("${WORK_DIR}/own.dic" "${users}" "the copy step replaced an existing file")
file(REMOVE_RECURSE "${WORK_DIR}")
