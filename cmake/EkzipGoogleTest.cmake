# GoogleTest for every test program of the build. Natively the installed
# package serves; a cross build compiles Debian's sources for the target and
# answers later find_package(GTest) calls with those targets.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(EKZIP_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${EKZIP_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

get_directory_property(EKZIP_GOOGLETEST_VERSION DIRECTORY ${EKZIP_GOOGLETEST_SOURCE}
                       DEFINITION GOOGLETEST_VERSION)
# find_package looks in the redirects folder before anything else.
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
     "# GTest::gtest, GTest::gmock and their main libraries come from the build.\n")
file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config-version.cmake
     "set(PACKAGE_VERSION ${EKZIP_GOOGLETEST_VERSION})\nset(PACKAGE_VERSION_COMPATIBLE TRUE)\n")
