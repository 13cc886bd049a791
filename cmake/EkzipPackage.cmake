# What the packages hold beyond the library's install rules, and the
# packages themselves. On Linux, cpack -G DEB gives three Debian packages, one
# per install component: libekzip0 (component "library": the shared library),
# libekzip-dev ("development": headers, the link-time name, the CMake package
# and ekzip.pc) and ekzip ("tool": the command, its manual page and bash
# completion), each with its copyright file and changelog. Configure with
# -DCMAKE_INSTALL_PREFIX=/usr so that the library lands in the multiarch
# folder. A Windows build gives cpack -G ZIP: everything in one zip, whose
# bin/ also holds the runtime DLLs that the tool and the library load.

set(EKZIP_MAINTAINER "EkZip developers <maintainers@ekzip.dev>"
    CACHE STRING "Who maintains the packages: a name and a mail address")

find_program(EKZIP_GZIP gzip)

# ekzip_gzip(INPUT OUTPUT): OUTPUT is INPUT compressed as Debian wants it,
# at the highest level and without a time stamp, so packages are reproducible.
function(ekzip_gzip input output)
  if(NOT EKZIP_GZIP)
    message(FATAL_ERROR "packaging needs gzip")
  endif()
  add_custom_command(OUTPUT ${output}
                     COMMAND sh -c "'${EKZIP_GZIP}' -9n < '${input}' > '${output}'"
                     DEPENDS ${input} VERBATIM)
endfunction()

if(TARGET ekzip_cli AND NOT CMAKE_CROSSCOMPILING)
  # The manual page is written from the tool's own help texts.
  set(EKZIP_MAN_PAGE ${CMAKE_BINARY_DIR}/ekzip.1)
  add_custom_command(OUTPUT ${EKZIP_MAN_PAGE}
                     COMMAND ${CMAKE_COMMAND} -DEKZIP=$<TARGET_FILE:ekzip_cli>
                             -DOUTPUT=${EKZIP_MAN_PAGE} -DVERSION=${PROJECT_VERSION}
                             -P ${CMAKE_CURRENT_LIST_DIR}/EkzipManPage.cmake
                     DEPENDS ekzip_cli ${CMAKE_CURRENT_LIST_DIR}/EkzipManPage.cmake
                     COMMENT "Writing the manual page ekzip.1")
  ekzip_gzip(${EKZIP_MAN_PAGE} ${EKZIP_MAN_PAGE}.gz)
  add_custom_target(ekzip_man_page ALL DEPENDS ${EKZIP_MAN_PAGE} ${EKZIP_MAN_PAGE}.gz)
  install(FILES ${EKZIP_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/ekzip-completion.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ekzip
          COMPONENT tool)
endif()

if(MINGW)
  # The runtime DLLs ship stripped: the compiler's own copies carry their
  # debugging sections (libstdc++ is twelve times its stripped size).
  include(${CMAKE_CURRENT_LIST_DIR}/EkzipMingwRuntime.cmake)
  set(stripped_dlls "")
  foreach(dll IN LISTS EKZIP_MINGW_RUNTIME_DLLS)
    cmake_path(GET dll FILENAME name)
    set(stripped ${CMAKE_BINARY_DIR}/runtime-dlls/${name})
    add_custom_command(OUTPUT ${stripped}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/runtime-dlls
                       COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${stripped} ${dll}
                       DEPENDS ${dll} VERBATIM)
    list(APPEND stripped_dlls ${stripped})
  endforeach()
  add_custom_target(ekzip_runtime_dlls ALL DEPENDS ${stripped_dlls})
  install(FILES ${stripped_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT library)
  # libdeflate is linked into the DLL, whose copies carry its terms.
  set(libdeflate_terms ${EKZIP_LIBDEFLATE_INCLUDE_DIR}/../share/libdeflate/COPYING)
  if(EKZIP_HAVE_LIBDEFLATE AND EXISTS ${libdeflate_terms})
    install(FILES ${libdeflate_terms} DESTINATION . RENAME libdeflate-COPYING.txt
            COMPONENT library)
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/windows-readme.txt DESTINATION . RENAME README.txt
          COMPONENT library)
endif()

set(CPACK_PACKAGE_NAME ekzip)
set(CPACK_PACKAGE_VENDOR "EkZip")
set(CPACK_PACKAGE_CONTACT "${EKZIP_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "archive library and command-line tool")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# Programs and libraries ship stripped; the build folder keeps them whole.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL library development tool)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${EKZIP_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://ekzip.dev")
  # Depends comes from the libraries that each package's programs load
  # (dpkg-shlibdeps), and libekzip0 declares its SONAME (shlibs) for them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # The tool's own library is found in the build, and its package named below.
  if(CMAKE_LIBRARY_OUTPUT_DIRECTORY)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
  else()
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
  endif()

  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libekzip0)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
  set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "archive library for packing project folders
 EkZip packs the files of a project into one compressed archive, restores
 them and lists what an archive holds. This package holds the shared
 library.")

  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libekzip-dev)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_ARCHITECTURE_INDEPENDENT OFF)
  set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libekzip0 (= ${PROJECT_VERSION}), zlib1g-dev")
  set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION "archive library for packing project folders (development files)
 EkZip packs the files of a project into one compressed archive, restores
 them and lists what an archive holds. This package holds the C++ headers,
 the link-time library name, a CMake package and a pkg-config file.")

  set(CPACK_DEBIAN_TOOL_PACKAGE_NAME ekzip)
  set(CPACK_DEBIAN_TOOL_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_TOOL_PACKAGE_DEPENDS "libekzip0 (= ${PROJECT_VERSION})")
  set(CPACK_COMPONENT_TOOL_DESCRIPTION "command-line tool for EkZip archives
 EkZip packs the files of a project into one compressed archive, restores
 them and lists what an archive holds. This package holds the ekzip
 command, its manual page and bash completion.")

  # Each package's copyright file and changelog, as Debian's policy asks.
  set(component_packages "library=libekzip0" "development=libekzip-dev" "tool=ekzip")
  foreach(pair IN LISTS component_packages)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 component)
    list(GET pair 1 EKZIP_DEB_PACKAGE)
    set(docs ${CMAKE_BINARY_DIR}/debian/${EKZIP_DEB_PACKAGE})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${docs}/copyright @ONLY)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${docs}/changelog @ONLY)
    ekzip_gzip(${docs}/changelog ${docs}/changelog.gz)
    add_custom_target(ekzip_deb_docs_${component} ALL DEPENDS ${docs}/changelog.gz)
    install(FILES ${docs}/copyright ${docs}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${EKZIP_DEB_PACKAGE} COMPONENT ${component})
  endforeach()
endif()
include(CPack)
