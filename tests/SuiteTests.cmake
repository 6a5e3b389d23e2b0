# Run after a test program is built (cmake -D PARAMS=... -D TEST_EXECUTABLE=... -P SuiteTests.cmake): lists its
# tests and writes one CTest test per test suite, which runs that suite's tests in one process. A process per test
# would spend most of the suite's CPU time starting up (some 180 shared libraries, several times that under the
# sanitizers), and a suite's tests are written to share a process as gtest runs them.
include(${PARAMS})

set(list_args --gtest_list_tests)
if(TEST_FILTER)
  list(APPEND list_args --gtest_filter=${TEST_FILTER})
endif()
execute_process(COMMAND ${TEST_EXECUTOR} ${TEST_EXECUTABLE} ${list_args}
  WORKING_DIRECTORY ${TEST_WORKING_DIR}
  TIMEOUT 60
  OUTPUT_VARIABLE output
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${CTEST_FILE})
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${result}):\n${output}\n${errors}")
endif()

# gtest's listing: "Suite." (parameterised: "Prefix/Suite."), then "  Test" lines; "  # ..." notes may follow both.
string(REPLACE ";" "" output "${output}")
string(REPLACE "\n" ";" lines "${output}")
set(suites)
set(suite "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite ${CMAKE_MATCH_1})
    list(APPEND suites ${suite})
    string(MAKE_C_IDENTIFIER "${suite}" key)
    set(tests_${key})
  elseif(suite AND line MATCHES "^  ([^ #][^ ]*)")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(APPEND tests_${key} "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

set(script "")
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  if(NOT tests_${key})
    continue()
  endif()
  list(JOIN tests_${key} ":" filter)
  set(command)
  # A suite that needs a session of its own runs inside the wrapper that starts it, and shows as skipped in CTest's
  # report when a test of it could not run there.
  list(FIND SESSION_SUITES "${suite}" session)
  set(properties "")
  if(NOT session EQUAL -1)
    string(APPEND command " [==[${SESSION_WRAPPER}]==]")
    set(properties " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  endif()
  foreach(arg IN LISTS TEST_EXECUTOR)
    string(APPEND command " [==[${arg}]==]")
  endforeach()
  string(APPEND script "add_test([==[${suite}]==]${command} [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIR}]==]${properties})\n")
endforeach()
file(WRITE ${CTEST_FILE} "${script}")
