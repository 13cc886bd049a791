# Builds the consumer against the library as a user receives it and runs it
# (under the emulator in a cross build): installed into a scratch prefix, or,
# with -DPACKAGE=DEB|ZIP, made into that package by cpack and unpacked, whose
# own ekzip tool then packs and lists an archive too. Called by ctest with
# -DBUILD_DIR, -DSOURCE_DIR, -DWORK_DIR, -DGENERATOR and optionally -DCONFIG,
# -DTOOLCHAIN, -DCXX, -DSANITIZE, -DEMULATOR, -DEXE_SUFFIX, and for a package
# -DPACKAGE, -DCPACK, -DLIBDIR, -DPROJECT_ROOT (the source tree), -DOBJDUMP (for
# ZIP) and -DNM (for DEB).
cmake_minimum_required(VERSION 3.25)

set(expected "mode 8, files 1, zip 1, entries 1, first hello.txt")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed)
  if(failed)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${failed}): ${command}")
  endif()
endfunction()

# expect_files ROOT PATH...: every PATH exists under ROOT.
function(expect_files root)
  foreach(path IN LISTS ARGN)
    if(NOT EXISTS ${root}/${path} AND NOT IS_SYMLINK ${root}/${path})
      message(FATAL_ERROR "the package lacks ${path}")
    endif()
  endforeach()
endfunction()

# lint_debs DEB...: lintian passes every package (its errors fail the test;
# its warnings are shown).
function(lint_debs)
  find_program(LINTIAN lintian REQUIRED)
  foreach(deb IN LISTS ARGN)
    execute_process(COMMAND ${LINTIAN} --tag-display-limit 0 ${deb}
                    OUTPUT_VARIABLE report ERROR_VARIABLE ignored RESULT_VARIABLE ignored)
    message(STATUS "lintian ${deb}:\n${report}")
    if(report MATCHES "(^|\n)E: ")
      message(FATAL_ERROR "lintian reports errors in ${deb}")
    endif()
  endforeach()
endfunction()

# expect_no_test_hooks LIBRARY DUMP: the library built for a package holds
# none of the tests' hooks and counters.
function(expect_no_test_hooks library dump)
  run(${CMAKE_COMMAND} -DLIBRARY=${library} -DDUMP=${dump}
      -P ${PROJECT_ROOT}/cmake/CheckNoTestHooks.cmake)
endfunction()

# unpack_package: makes the package with cpack and unpacks it; sets prefix
# to the folder that holds its bin/, include/ and lib/. Both packages come
# from a build of the source as it ships, optimized and without the tests
# and their hooks; the Debian ones from a packager's build installed under
# /usr, so that the library lands in the multiarch folder.
macro(unpack_package)
  file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)
  if(PACKAGE STREQUAL "DEB")
    set(deb_build ${WORK_DIR}/deb-build)
    run(${CMAKE_COMMAND} -S ${PROJECT_ROOT} -B ${deb_build} -G ${GENERATOR}
        -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX})
    run(${CMAKE_COMMAND} --build ${deb_build})
    expect_no_test_hooks(${deb_build}/libekzip.so ${NM})
    run(${CMAKE_COMMAND} -E chdir ${deb_build} ${CPACK} -G DEB -B ${WORK_DIR}/package)
    file(GLOB made ${WORK_DIR}/package/*.deb)
    list(TRANSFORM made REPLACE ".*/([^/_]+)_[^/]*$" "\\1" OUTPUT_VARIABLE names)
    list(SORT names)
    if(NOT names STREQUAL "ekzip;libekzip-dev;libekzip0")
      message(FATAL_ERROR "cpack -G DEB made ${made}, not ekzip, libekzip0 and libekzip-dev")
    endif()
    lint_debs(${made})
    foreach(deb IN LISTS made)
      run(dpkg-deb -x ${deb} ${WORK_DIR}/unpacked)
    endforeach()
    set(prefix ${WORK_DIR}/unpacked/usr)
    file(STRINGS ${deb_build}/CMakeCache.txt libdir REGEX "^CMAKE_INSTALL_LIBDIR:")
    string(REGEX REPLACE "^[^=]*=" "" LIBDIR "${libdir}")
    if(NOT LIBDIR MATCHES "^lib/.+-linux-gnu")
      message(FATAL_ERROR "the packages put the library in ${LIBDIR}, not the multiarch folder")
    endif()
  else()
    set(zip_build ${WORK_DIR}/zip-build)
    # The package is built with the libdeflate of the build under test.
    set(libdeflate "")
    if(HAVE_LIBDEFLATE)
      set(libdeflate -DEKZIP_LIBDEFLATE_INCLUDE_DIR=${LIBDEFLATE_INCLUDE_DIR}
                     -DEKZIP_LIBDEFLATE_LIBRARY=${LIBDEFLATE_LIBRARY})
    endif()
    run(${CMAKE_COMMAND} -S ${PROJECT_ROOT} -B ${zip_build} -G ${GENERATOR}
        -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release ${libdeflate})
    run(${CMAKE_COMMAND} --build ${zip_build})
    expect_no_test_hooks(${zip_build}/bin/ekzip.dll ${OBJDUMP})
    run(${CMAKE_COMMAND} -E chdir ${zip_build} ${CPACK} -G ${PACKAGE} -B ${WORK_DIR}/package)
    file(GLOB made ${WORK_DIR}/package/*.zip)
    list(LENGTH made count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "cpack -G ${PACKAGE} made ${count} packages: ${made}")
    endif()
    run(${CMAKE_COMMAND} -E chdir ${WORK_DIR}/unpacked ${CMAKE_COMMAND} -E tar xf ${made})
    file(GLOB prefix ${WORK_DIR}/unpacked/*)
  endif()
  message(STATUS "unpacked ${made} into ${prefix}")
endmacro()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/run)

if(NOT CONFIG)
  set(CONFIG Debug)
endif()
if(PACKAGE)
  unpack_package()
else()
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} --config ${CONFIG})
endif()

if(PACKAGE STREQUAL "DEB")
  # The library under its SONAME with the link-time name beside it.
  expect_files(${prefix} bin/ekzip share/man/man1/ekzip.1.gz share/bash-completion/completions/ekzip
               share/doc/ekzip/copyright share/doc/libekzip0/changelog.gz
               ${LIBDIR}/libekzip.so ${LIBDIR}/libekzip.so.0 include/ekzip/ekzip.h
               ${LIBDIR}/cmake/ekzip/ekzipConfig.cmake ${LIBDIR}/pkgconfig/ekzip.pc)
  file(READ_SYMLINK ${prefix}/${LIBDIR}/libekzip.so.0 target)
  if(NOT IS_SYMLINK ${prefix}/${LIBDIR}/libekzip.so OR NOT target MATCHES "^libekzip\\.so\\.0\\.")
    message(FATAL_ERROR "libekzip.so.0 links to '${target}', not to the versioned library")
  endif()
elseif(PACKAGE STREQUAL "ZIP")
  expect_files(${prefix} bin/ekzip.exe bin/ekzip.dll ${LIBDIR}/ekzip.dll.a include/ekzip/ekzip.h
               ${LIBDIR}/cmake/ekzip/ekzipConfig.cmake bin/libstdc++-6.dll bin/libgcc_s_seh-1.dll
               bin/libwinpthread-1.dll bin/zlib1.dll LICENSE README.txt)
  if(HAVE_LIBDEFLATE)
    expect_files(${prefix} libdeflate-COPYING.txt)
  endif()
  # Every program and DLL ships without its debugging sections.
  file(GLOB binaries ${prefix}/bin/*.dll ${prefix}/bin/*.exe)
  foreach(binary IN LISTS binaries)
    execute_process(COMMAND ${OBJDUMP} -h ${binary} OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
    if(failed OR sections MATCHES "\\.debug_")
      message(FATAL_ERROR "${binary} is not stripped (objdump ${failed})")
    endif()
  endforeach()
endif()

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
  # The installed DLL is found before the build's own copy; a package's bin/
  # is all there is, so the package alone must hold every DLL it needs.
  set(ENV{WINEPATH} "Z:${prefix}/bin")
  if(PACKAGE)
    # Wine has a zlib1.dll of its own, which its own DLLs need too: that the
    # package holds one is shown by the file check above.
    set(ENV{EKZIP_WINEPATH_ALONE} 1)
  endif()
endif()
set(programs ${WORK_DIR}/build/consumer${EXE_SUFFIX})
if(EXISTS ${WORK_DIR}/build/consumer_pc${EXE_SUFFIX})
  list(APPEND programs ${WORK_DIR}/build/consumer_pc${EXE_SUFFIX})
endif()
foreach(program IN LISTS programs)
  file(WRITE ${WORK_DIR}/run/hello.txt "Hello from the consumer.\n")
  file(REMOVE ${WORK_DIR}/run/demo.ekz)
  execute_process(COMMAND ${EMULATOR} ${program} demo.ekz hello.txt
                  WORKING_DIRECTORY ${WORK_DIR}/run
                  OUTPUT_VARIABLE output OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(failed OR NOT output STREQUAL expected)
    message(FATAL_ERROR "${program} (exit ${failed}) printed\n  ${output}\ninstead of\n  ${expected}")
  endif()
  message(STATUS "${program}: ${output}")
endforeach()

if(NOT PACKAGE)
  return()
endif()
# The packaged tool, started from where it was unpacked, with nothing of the
# build on its search paths.
set(ENV{WINEPATH} "")
if(PACKAGE STREQUAL "DEB")
  # Installed, the library is in a folder the loader searches; unpacked, it
  # has to be told.
  set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
endif()
set(tool ${prefix}/bin/ekzip${EXE_SUFFIX})
file(REMOVE ${WORK_DIR}/run/demo.ekz)
foreach(step "zip;-q;demo.ekz;hello.txt" "list;demo.ekz")
  execute_process(COMMAND ${EMULATOR} ${tool} ${step} WORKING_DIRECTORY ${WORK_DIR}/run
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "the packaged ekzip ${step} failed (${failed}):\n${output}${errors}")
  endif()
endforeach()
if(NOT output MATCHES "hello\\.txt")
  message(FATAL_ERROR "the packaged ekzip lists\n${output}\nwithout hello.txt")
endif()
message(STATUS "the packaged tool packed and listed hello.txt")

if(PACKAGE STREQUAL "DEB")
  # The manual page renders without complaints, and the completion offers a
  # command's options from its help.
  execute_process(COMMAND sh -c "gzip -dc '${prefix}/share/man/man1/ekzip.1.gz' | groff -man -Tutf8 -ww -z"
                  ERROR_VARIABLE warnings RESULT_VARIABLE failed)
  if(failed OR warnings)
    message(FATAL_ERROR "ekzip.1 does not render cleanly (${failed}):\n${warnings}")
  endif()
  set(complete "source /usr/share/bash-completion/bash_completion
source '${prefix}/share/bash-completion/completions/ekzip'
PATH='${prefix}/bin':$PATH
COMP_WORDS=(ekzip zip --rec) COMP_CWORD=2 COMP_LINE='ekzip zip --rec' COMP_POINT=15
_ekzip ekzip --rec zip
echo \"\${COMPREPLY[*]}\"")
  execute_process(COMMAND bash -c "${complete}" OUTPUT_VARIABLE offered
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT offered STREQUAL "--recurse")
    message(FATAL_ERROR "bash completion of 'ekzip zip --rec' offered '${offered}' (${failed})")
  endif()
  # After unzip's -d only folders are offered.
  file(MAKE_DIRECTORY ${WORK_DIR}/run/target)
  set(complete "source /usr/share/bash-completion/bash_completion
source '${prefix}/share/bash-completion/completions/ekzip'
cd '${WORK_DIR}/run'
COMP_WORDS=(ekzip unzip demo.ekz -d '') COMP_CWORD=4 COMP_LINE='ekzip unzip demo.ekz -d ' COMP_POINT=24
_ekzip ekzip '' -d
echo \"\${COMPREPLY[*]}\"")
  execute_process(COMMAND bash -c "${complete}" OUTPUT_VARIABLE folders
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(failed OR NOT folders STREQUAL "target")
    message(FATAL_ERROR "bash completion after 'ekzip unzip demo.ekz -d' offered '${folders}' (${failed})")
  endif()
  message(STATUS "ekzip.1 renders; completion offers ${offered}, and ${folders} after -d")
endif()
