# Runs the host guide's worked example in an empty folder and compares what
# it prints with the guide's text block, so that the guide shows what the
# program does.
#   cmake -DPROGRAM=... -DEMULATOR=... -DGUIDE=... -DWORK_DIR=... -P run_example.cmake
include(${CMAKE_CURRENT_LIST_DIR}/guide_blocks.cmake)
guide_blocks(${GUIDE} "## A worked example" text expected)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
                WORKING_DIRECTORY ${WORK_DIR}
                OUTPUT_VARIABLE printed ERROR_VARIABLE errors RESULT_VARIABLE status)
# A Windows program ends its lines with CR LF.
string(REPLACE "\r" "" printed "${printed}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the example exited with ${status}:\n${printed}\n${errors}")
endif()
if(NOT printed STREQUAL expected)
  message(FATAL_ERROR "the example printed\n${printed}\nwhere the guide shows\n${expected}")
endif()
message(STATUS "the example printed what the guide shows")
