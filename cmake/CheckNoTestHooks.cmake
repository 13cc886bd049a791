# Checks whether a library holds the tests' hooks and counters:
#   cmake -DLIBRARY=<libekzip.so|ekzip.dll> -DDUMP=<nm|objdump>
#         [-DEXPECT=present] -P CheckNoTestHooks.cmake
# Every function that the tests call to set a fault or read a count ends in
# ForTesting (platform/test_hooks.h, host/test_counters.h). A library built
# for shipping names none in its whole symbol table, local names included;
# with EXPECT=present, as a test build's library, it must name some. The
# table has to show the library's internal names at all (StartThread), so
# that a stripped library cannot pass.

cmake_minimum_required(VERSION 3.25)

foreach(var LIBRARY DUMP)
  if(NOT ${var})
    message(FATAL_ERROR "CheckNoTestHooks.cmake needs -D${var}=...")
  endif()
endforeach()

if(LIBRARY MATCHES "\\.dll$")
  set(dump_command ${DUMP} -t ${LIBRARY})
else()
  set(dump_command ${DUMP} ${LIBRARY})
endif()
execute_process(COMMAND ${dump_command} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${DUMP} could not read ${LIBRARY} (${failed})")
endif()
if(NOT dump MATCHES "StartThread")
  message(FATAL_ERROR "${LIBRARY} has no table of its internal symbols to check")
endif()

# Mangled names carry the identifiers as written.
string(REGEX MATCHALL "[A-Za-z0-9_]*ForTesting[A-Za-z0-9_]*" hooks "${dump}")
list(REMOVE_DUPLICATES hooks)
list(LENGTH hooks count)
if(EXPECT STREQUAL "present")
  if(count EQUAL 0)
    message(FATAL_ERROR "${LIBRARY} holds no test hook, though its build has them")
  endif()
  message(STATUS "${LIBRARY}: ${count} test hooks, as its build has them")
elseif(count GREATER 0)
  list(JOIN hooks "\n  " listed)
  message(FATAL_ERROR "${LIBRARY} holds ${count} test hooks:\n  ${listed}")
else()
  message(STATUS "${LIBRARY}: no test hooks")
endif()
