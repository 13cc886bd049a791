# Checks the manifest that the built DLL carries:
#   cmake -DLIBRARY=<ekzip.dll> -DWINDRES=<x86_64-w64-mingw32-windres>
#         -P CheckManifest.cmake
# windres reads the DLL's resources back as a resource script; the manifest
# must be resource 2 of type 24 (RT_MANIFEST), the one the system reads for a
# DLL, and declare the three settings below.

cmake_minimum_required(VERSION 3.25)

foreach(var LIBRARY WINDRES)
  if(NOT ${var})
    message(FATAL_ERROR "CheckManifest.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${WINDRES} -i ${LIBRARY} -O rc
                OUTPUT_VARIABLE script RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${WINDRES} cannot read the resources of ${LIBRARY}: ${errors}")
endif()

# The resource's data is a run of quoted lines between BEGIN and END.
if(NOT script MATCHES "\n2 24 [^\n]*\nBEGIN\n([^\n]*\n)*END")
  message(FATAL_ERROR "${LIBRARY} has no resource 2 of type RT_MANIFEST:\n${script}")
endif()
string(REGEX MATCH "\n2 24 [^\n]*\nBEGIN\n(([^\n]*\n)*)END" block "${script}")
set(manifest "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) *\"" "" manifest "${manifest}")
string(REGEX REPLACE "\\\\n\"(\n|$)" " " manifest "${manifest}")
string(REPLACE "\"\"" "\"" manifest "${manifest}")

# Each declaration as a pattern over the manifest's text, with what it means.
set(declarations
  "<assemblyIdentity[^>]*name=\"Microsoft.Windows.Common-Controls\"[^>]*version=\"6[.][0-9.]*\""
  "common controls version 6"
  "<requestedExecutionLevel[^>]*level=\"asInvoker\""
  "execution level asInvoker"
  "<dpiAware[^>]*>[ ]*true[ ]*</dpiAware>"
  "aware of the display's resolution")
set(missing "")
while(declarations)
  list(POP_FRONT declarations pattern meaning)
  if(NOT manifest MATCHES "${pattern}")
    list(APPEND missing "${meaning}")
  endif()
endwhile()
if(missing)
  list(JOIN missing ", " missing)
  message(FATAL_ERROR "the manifest of ${LIBRARY} does not declare: ${missing}\n${manifest}")
endif()
message(STATUS "the manifest of ${LIBRARY} declares all three settings")
