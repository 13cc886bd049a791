# The DLLs that every mingw-w64 program of the build loads besides the
# system's own: the compiler's runtimes and the target's zlib1.dll.
# Sets EKZIP_MINGW_RUNTIME_DLLS to their full paths; the compiler knows them.
set(EKZIP_MINGW_RUNTIME_DLLS "")
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll zlib1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                  OUTPUT_VARIABLE dll_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${dll_path}")
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know where ${dll} is")
  endif()
  file(REAL_PATH ${dll_path} dll_path)
  list(APPEND EKZIP_MINGW_RUNTIME_DLLS ${dll_path})
endforeach()
