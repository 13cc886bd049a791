# Writes the manual page ekzip.1 from the tool's own help texts, so the two
# never disagree:
#   cmake -DEKZIP=<ekzip program> -DOUTPUT=<ekzip.1> -DVERSION=<x.y.z> -P EkzipManPage.cmake
# The overview becomes DESCRIPTION; every command that it names and that
# "ekzip help COMMAND" explains gets a section of COMMANDS.
cmake_minimum_required(VERSION 3.25)

foreach(var EKZIP OUTPUT VERSION)
  if(NOT ${var})
    message(FATAL_ERROR "EkzipManPage.cmake needs -D${var}=...")
  endif()
endforeach()

function(help out)
  execute_process(COMMAND ${EKZIP} ${ARGN} OUTPUT_VARIABLE text RESULT_VARIABLE failed
                  ERROR_QUIET)
  set(${out} "${text}" PARENT_SCOPE)
  set(${out}_failed "${failed}" PARENT_SCOPE)
endfunction()

# Help text as roff, kept as it is laid out: backslashes and minus signs
# escaped, a leading dot or quote made plain text.
function(as_roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  string(REGEX REPLACE "\n+$" "" text "${text}")
  set(${out} ".nf\n${text}\n.fi\n" PARENT_SCOPE)
endfunction()

help(overview --help)
if(overview_failed)
  message(FATAL_ERROR "${EKZIP} --help failed (${overview_failed})")
endif()
string(REGEX MATCH "^Usage: ([^\n]*)" usage "${overview}")
string(REPLACE "-" "\\-" synopsis "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^Usage: [^\n]*\n\n?" "" description "${overview}")

set(commands "")
string(REGEX MATCHALL "\n  [a-z]+ " candidates "${overview}")
foreach(candidate IN LISTS candidates)
  string(STRIP "${candidate}" command)
  if(NOT command IN_LIST commands)
    help(text help ${command})
    if(NOT text_failed AND text MATCHES "^Usage: ekzip ${command}")
      list(APPEND commands ${command})
    endif()
  endif()
endforeach()
if(NOT commands)
  message(FATAL_ERROR "${EKZIP} --help names no command that help explains")
endif()

as_roff(description "${description}")
set(page ".TH EKZIP 1 \"\" \"ekzip ${VERSION}\" \"User Commands\"
.SH NAME
ekzip \\- pack, restore, list and check archives
.SH SYNOPSIS
.B ${synopsis}
.SH DESCRIPTION
${description}.SH COMMANDS
")
foreach(command IN LISTS commands)
  help(text help ${command})
  string(REGEX MATCH "^Usage: ([^\n]*)" usage "${text}")
  string(REPLACE "-" "\\-" usage "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^Usage: [^\n]*\n\n?" "" body "${text}")
  as_roff(body "${body}")
  string(APPEND page ".SS \"${command}\"\n.B ${usage}\n.PP\n${body}")
endforeach()
file(WRITE ${OUTPUT} "${page}")
