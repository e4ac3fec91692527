# Registers the tests of one test program with CTest, one CTest test a suite (run as
# `program --gtest_filter=Suite.*`). Starting a test program and the embedded engine in it costs
# more than most tests do: one process a test spent more than half of the suite's time starting.
#
# A suite's tests that need the loopback server (".../Server", or a suite named "...ServerTest",
# also as the typed suite "...ServerTest/<Type>")
# form a group of their own, named "<Suite>/Server" (or the suite's name), so that
# `ctest -R /Server$` and the "server" label still select them. Without a configured server every
# test of such a group skips, and CTest reports the group as skipped.
#
# Run as a script after the program is built:
#   cmake -D TEST_PROGRAM=... -D TEST_AREA=db -D GROUPS_FILE=... -D WORKING_DIRECTORY=... -P DiscoverTestGroups.cmake
# The file written defines the CTest tests and the lists test_<area>_local and test_<area>_server
# of their names, for the labels and the environment set afterwards.

cmake_minimum_required(VERSION 3.22)

foreach(required TEST_PROGRAM TEST_AREA GROUPS_FILE WORKING_DIRECTORY)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "DiscoverTestGroups.cmake needs -D ${required}=...")
  endif()
endforeach()

# Listing starts no database; a sanitizer build must not fail it for memory the libraries keep.
set(ENV{ASAN_OPTIONS} "detect_leaks=0")
execute_process(COMMAND "${TEST_PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result
  TIMEOUT 120)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${TEST_PROGRAM} failed (${result}):\n${listing}${listing_errors}")
endif()

# "Suite." lines, then "  Test" lines; parameter comments ("  # GetParam() = ...") are dropped
# first, since they may hold any character.
string(REGEX REPLACE " +#[^\n]*" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(local_suites)
set(server_suites)
set(suite)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
  elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
    set(test "${CMAKE_MATCH_1}")
    if(test MATCHES "^DISABLED_" OR suite MATCHES "(^|/)DISABLED_")
      continue()
    endif()
    if(suite MATCHES "ServerTest(/[A-Za-z0-9_]+)?$" OR test MATCHES "/Server$")
      list(APPEND server_suites "${suite}")
    else()
      list(APPEND local_suites "${suite}")
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES local_suites)
list(REMOVE_DUPLICATES server_suites)

set(script "# Written by DiscoverTestGroups.cmake from the listing of ${TEST_PROGRAM}.\n")
string(APPEND script "set(test_${TEST_AREA}_local)\nset(test_${TEST_AREA}_server)\n")
foreach(suite IN LISTS local_suites)
  # A suite with tests on both backends keeps its server tests for the server group.
  set(filter "${suite}.*")
  if(suite IN_LIST server_suites)
    string(APPEND filter "-${suite}.*/Server")
  endif()
  string(APPEND script
    "add_test([==[${suite}]==] [==[${TEST_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${suite}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==])\n"
    "list(APPEND test_${TEST_AREA}_local [==[${suite}]==])\n")
endforeach()
foreach(suite IN LISTS server_suites)
  if(suite MATCHES "ServerTest(/[A-Za-z0-9_]+)?$")
    set(name "${suite}")
    set(filter "${suite}.*")
  else()
    set(name "${suite}/Server")
    set(filter "${suite}.*/Server")
  endif()
  string(APPEND script
    "add_test([==[${name}]==] [==[${TEST_PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]\n"
    "  SKIP_REGULAR_EXPRESSION [==[no test server configured \\(KIVO_TEST_SERVER\\)]==])\n"
    "list(APPEND test_${TEST_AREA}_server [==[${name}]==])\n")
endforeach()
file(WRITE "${GROUPS_FILE}" "${script}")
