# Runs the sanitizer probe with each of its faults (with the settings of the tests in the
# environment) and fails unless each one ends it with the sanitizers' exit status and a report that
# names the fault, and a run without a fault passes.
#   cmake -D PROBE=... -D EXIT_STATUS=86 -P SanitizerTest.cmake

cmake_minimum_required(VERSION 3.22)

foreach(required PROBE EXIT_STATUS)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "SanitizerTest.cmake needs -D ${required}=...")
  endif()
endforeach()

# Runs the probe with `fault`; its report must match `report` (a regular expression).
function(expect_caught fault report)
  execute_process(COMMAND "${PROBE}" ${fault} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
    TIMEOUT 60)
  if(NOT status STREQUAL "${EXIT_STATUS}" OR NOT err MATCHES "${report}")
    message(SEND_ERROR "${fault}: status ${status} (expected ${EXIT_STATUS}), report expected: ${report}\n${out}${err}")
  else()
    message(STATUS "${fault}: status ${status}, reported")
  endif()
endfunction()

expect_caught(use-after-free "ERROR: AddressSanitizer: heap-use-after-free")
# The object-size check of UndefinedBehaviorSanitizer may see it before AddressSanitizer does.
expect_caught(heap-overflow "ERROR: AddressSanitizer: heap-buffer-overflow|runtime error: load of address .* with insufficient space")
expect_caught(leak "ERROR: LeakSanitizer: detected memory leaks")
expect_caught(signed-overflow "runtime error: signed integer overflow")
expect_caught(shift "runtime error: shift exponent")
expect_caught(returned-local "ERROR: AddressSanitizer: stack-use-after-return")
expect_caught(float-cast "runtime error: .* is outside the range of representable values")

execute_process(COMMAND "${PROBE}" none RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(SEND_ERROR "none: status ${status} (expected 0)\n${out}${err}")
endif()
