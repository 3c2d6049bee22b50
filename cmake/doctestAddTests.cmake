# Test discovery of a doctest program after each link (in place of the one doctest's CMake module
# brings; the top-level list points doctest_discover_tests here). It writes CTEST_FILE with one
# CTest case per doctest test case, labelled with its test suite, from a single run of the
# program: "--list-test-cases --reporters=suites" (tests/test_main.cpp) names each case with its
# suite. A program without that reporter is asked once per case for its suite, as before; that
# costs a start of the program, under the sanitizers and the test wrapper, per case.
#
# Called by the POST_BUILD command of doctest_discover_tests, with the same -D variables as the
# module's own script: TEST_EXECUTABLE, TEST_EXECUTOR, TEST_WORKING_DIR, TEST_SPEC,
# TEST_EXTRA_ARGS, TEST_PROPERTIES, TEST_ADD_LABELS, TEST_PREFIX, TEST_SUFFIX, TEST_LIST,
# TEST_JUNIT_OUTPUT_DIR and CTEST_FILE.

set(script "")

function(add_command name)
  set(args "")
  foreach(arg ${ARGN})
    if(arg MATCHES "[^-./:a-zA-Z0-9_]")
      string(APPEND args " [==[${arg}]==]")
    else()
      string(APPEND args " ${arg}")
    endif()
  endforeach()
  set(script "${script}${name}(${args})\n" PARENT_SCOPE)
endfunction()

function(run_program out)
  execute_process(COMMAND ${TEST_EXECUTOR} "${TEST_EXECUTABLE}" ${ARGN}
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result
                  WORKING_DIRECTORY "${TEST_WORKING_DIR}")
  set(${out} "${output}" PARENT_SCOPE)
  set(${out}_result "${result}" PARENT_SCOPE)
  set(${out}_errors "${errors}" PARENT_SCOPE)
endfunction()

# The console reporter's lines that are not test names.
function(drop_banner out)
  set(kept "")
  foreach(line ${ARGN})
    if(NOT line STREQUAL "===============================================================================" AND
       NOT line MATCHES "^\\[doctest\\] ")
      list(APPEND kept "${line}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

if(NOT EXISTS "${TEST_EXECUTABLE}")
  message(FATAL_ERROR "Specified test executable '${TEST_EXECUTABLE}' does not exist")
endif()
set(spec "")
if("${TEST_SPEC}" MATCHES ".")
  set(spec "--test-case=${TEST_SPEC}")
endif()

# Each suite is kept as "s:<suite>": an empty suite would vanish from a CMake list.
set(names "")
set(suites "")
run_program(listing ${spec} --list-test-cases --reporters=suites)
if(listing_result EQUAL 0)
  string(REPLACE "\n" ";" lines "${listing}")
  foreach(line ${lines})
    if(line MATCHES "^([^\t]*)\t(.+)$")
      list(APPEND suites "s:${CMAKE_MATCH_1}")
      list(APPEND names "${CMAKE_MATCH_2}")
    endif()
  endforeach()
else()
  run_program(listing ${spec} --list-test-cases)
  if(NOT listing_result EQUAL 0)
    message(FATAL_ERROR "Error running test executable '${TEST_EXECUTABLE}':\n"
                        "  Result: ${listing_result}\n  Output: ${listing}\n${listing_errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  drop_banner(names ${lines})
  foreach(name ${names})
    set(suite "")
    if(TEST_ADD_LABELS)
      run_program(found "--test-case=${name}" --list-test-suites)
      if(NOT found_result EQUAL 0)
        message(FATAL_ERROR "Error running test executable '${TEST_EXECUTABLE}':\n"
                            "  Result: ${found_result}\n  Output: ${found}\n${found_errors}")
      endif()
      string(REPLACE "\n" ";" found "${found}")
      drop_banner(suite ${found})
    endif()
    list(APPEND suites "s:${suite}")
  endforeach()
endif()

set(tests "")
list(LENGTH names count)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    list(GET names ${index} name)
    list(GET suites ${index} suite)
    string(SUBSTRING "${suite}" 2 -1 suite)
    set(labels "")
    if(TEST_ADD_LABELS AND NOT "${suite}" STREQUAL "")
      set(labels LABELS "${suite}")
    endif()
    set(junit "")
    if(NOT "${TEST_JUNIT_OUTPUT_DIR}" STREQUAL "")
      string(REGEX REPLACE "[/\\:\"|<>]" "-" file_name "${name}")
      set(junit "--reporters=junit" "--out=${TEST_JUNIT_OUTPUT_DIR}/${TEST_PREFIX}${file_name}${TEST_SUFFIX}.xml")
    endif()
    # A comma would split doctest's filter in two: it is escaped.
    string(REPLACE "," "\\," filter "${name}")
    set(test "${TEST_PREFIX}${name}${TEST_SUFFIX}")
    add_command(add_test "${test}" ${TEST_EXECUTOR} "${TEST_EXECUTABLE}" "--test-case=${filter}" ${junit} ${TEST_EXTRA_ARGS})
    add_command(set_tests_properties "${test}" PROPERTIES WORKING_DIRECTORY "${TEST_WORKING_DIR}" ${TEST_PROPERTIES} ${labels})
    list(APPEND tests "${test}")
  endforeach()
endif()

add_command(set ${TEST_LIST} ${tests})
file(WRITE "${CTEST_FILE}" "${script}")
