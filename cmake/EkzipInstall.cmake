# Installation: the library, the public headers (include/ekzip/, in the
# same layout, since they include each other relatively), a CMake package
# (find_package(ekzip CONFIG), target ekzip::ekzip) and ekzip.pc.

install(DIRECTORY ${CMAKE_SOURCE_DIR}/include/ekzip DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development FILES_MATCHING PATTERN "*.h")

install(TARGETS ekzip EXPORT ekzipTargets
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT development
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)

set(EKZIP_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ekzip)
install(EXPORT ekzipTargets NAMESPACE ekzip:: DESTINATION ${EKZIP_CMAKE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ekzipConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/ekzipConfig.cmake
                              INSTALL_DESTINATION ${EKZIP_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/ekzipConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/ekzipConfig.cmake ${CMAKE_BINARY_DIR}/ekzipConfigVersion.cmake
        DESTINATION ${EKZIP_CMAKE_DIR} COMPONENT development)

# ekzip.pc finds the prefix from its own place, so the installed tree can be
# moved or installed with --prefix after configuring.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}" OR IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(EKZIP_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  set(EKZIP_PC_LIBDIR ${CMAKE_INSTALL_FULL_LIBDIR})
  set(EKZIP_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
  file(RELATIVE_PATH up /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(EKZIP_PC_PREFIX "\${pcfiledir}/${up}")
  set(EKZIP_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
  set(EKZIP_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/ekzip.pc.in ${CMAKE_BINARY_DIR}/ekzip.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/ekzip.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT development)
