# What the packages hold beyond the library's install rules, and the
# packages themselves: cpack -G DEB gives one Debian package (the tool with
# its manual page and bash completion, the library, headers, CMake package
# and ekzip.pc); a Windows build gives cpack -G ZIP, whose bin/ also holds the
# runtime DLLs that the tool and the library load.

if(TARGET ekzip_cli AND NOT CMAKE_CROSSCOMPILING)
  # The manual page is written from the tool's own help texts.
  set(EKZIP_MAN_PAGE ${CMAKE_BINARY_DIR}/ekzip.1)
  add_custom_command(OUTPUT ${EKZIP_MAN_PAGE}
                     COMMAND ${CMAKE_COMMAND} -DEKZIP=$<TARGET_FILE:ekzip_cli>
                             -DOUTPUT=${EKZIP_MAN_PAGE} -DVERSION=${PROJECT_VERSION}
                             -P ${CMAKE_CURRENT_LIST_DIR}/EkzipManPage.cmake
                     DEPENDS ekzip_cli ${CMAKE_CURRENT_LIST_DIR}/EkzipManPage.cmake
                     COMMENT "Writing the manual page ekzip.1")
  add_custom_target(ekzip_man_page ALL DEPENDS ${EKZIP_MAN_PAGE})
  install(FILES ${EKZIP_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT runtime)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/ekzip-completion.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ekzip
          COMPONENT runtime)
endif()

if(MINGW)
  include(${CMAKE_CURRENT_LIST_DIR}/EkzipMingwRuntime.cmake)
  install(FILES ${EKZIP_MINGW_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

set(CPACK_PACKAGE_NAME ekzip)
set(CPACK_PACKAGE_VENDOR "EkZip")
set(CPACK_PACKAGE_CONTACT "EkZip developers <ekzip@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive library and command-line tool")
set(CPACK_PACKAGE_DESCRIPTION
    "EkZip packs the files of a project into one compressed archive and restores
them. This package holds the ekzip command, the shared library libekzip, its
C++ headers, a CMake package and a pkg-config file.")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends comes from the libraries that the programs load (dpkg-shlibdeps),
  # and the package declares the library's SONAME for those who link it.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
endif()
include(CPack)
