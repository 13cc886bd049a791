# Runs the cross build's Windows programs under Wine. A wrapper script in the
# build tree gives them a private prefix and the folders of the runtime DLLs,
# and serves as the emulator through which ctest starts every executable.
find_program(EKZIP_WINE NAMES wine wine64 REQUIRED)
find_program(EKZIP_WINESERVER NAMES wineserver wineserver64 PATHS /usr/lib/wine REQUIRED)

set(EKZIP_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)

include(${CMAKE_CURRENT_LIST_DIR}/EkzipMingwRuntime.cmake)
set(ekzip_dll_dirs ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
foreach(dll_path IN LISTS EKZIP_MINGW_RUNTIME_DLLS)
  get_filename_component(dll_dir ${dll_path} DIRECTORY)
  list(APPEND ekzip_dll_dirs ${dll_dir})
endforeach()
list(REMOVE_DUPLICATES ekzip_dll_dirs)

# Wine reads WINEPATH as Windows paths; its drive Z: is the Unix root.
set(EKZIP_WINEPATH "")
foreach(dir IN LISTS ekzip_dll_dirs)
  string(APPEND EKZIP_WINEPATH "Z:${dir};")
endforeach()
string(REGEX REPLACE ";$" "" EKZIP_WINEPATH "${EKZIP_WINEPATH}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)

# Tests that run under Wine require this fixture, so the slow first start of
# the prefix is not charged to a real test's time limit.
set(EKZIP_WINE_FIXTURE wine_prefix)
