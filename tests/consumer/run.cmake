# Installs the build into a scratch prefix, builds the consumer against it
# and runs it (under the emulator in a cross build). Called by ctest with
# -DBUILD_DIR, -DSOURCE_DIR, -DWORK_DIR, -DGENERATOR and optionally -DCONFIG,
# -DTOOLCHAIN, -DCXX, -DSANITIZE, -DEMULATOR, -DEXE_SUFFIX.
cmake_minimum_required(VERSION 3.25)

set(expected "mode 8, files 1, zip 1, entries 1, first hello.txt")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${failed}): ${command}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

if(NOT CONFIG)
  set(CONFIG Debug)
endif()
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})

set(configure -S ${SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
              -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=${CONFIG})
if(TOOLCHAIN)
  list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
elseif(CXX)
  list(APPEND configure -DCMAKE_CXX_COMPILER=${CXX})
endif()
if(SANITIZE)
  # A library built with sanitizers needs their runtimes in the program too.
  list(APPEND configure "-DCMAKE_CXX_FLAGS=-fsanitize=${SANITIZE}"
                        "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=${SANITIZE}")
endif()
run(${CMAKE_COMMAND} ${configure})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

if(EMULATOR)
  # The installed DLL is found before the build's own copy.
  set(ENV{WINEPATH} "Z:${prefix}/bin")
endif()
set(programs consumer)
if(EXISTS ${WORK_DIR}/build/consumer_pc${EXE_SUFFIX})
  list(APPEND programs consumer_pc)
endif()
foreach(program IN LISTS programs)
  file(WRITE ${WORK_DIR}/run/hello.txt "Hello from the consumer.\n")
  file(REMOVE ${WORK_DIR}/run/demo.ekz)
  execute_process(COMMAND ${EMULATOR} ${WORK_DIR}/build/${program}${EXE_SUFFIX} demo.ekz hello.txt
                  WORKING_DIRECTORY ${WORK_DIR}/run
                  OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(failed OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${program} (exit ${failed}) printed\n  ${output}\ninstead of\n  ${expected}")
  endif()
  message(STATUS "${program}: ${output}")
endforeach()
