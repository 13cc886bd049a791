# Checks the exported symbols of the built library:
#   cmake -DLIBRARY=<libekzip.so|ekzip.dll> -DDUMP=<nm|objdump> -DFILT=<c++filt>
#         -P CheckExports.cmake
# The shared object's dynamic symbols (nm -D) or the DLL's export table
# (objdump -p) must hold every name below, nothing of the internal layers
# and none of the tests' hooks and counters, whose names end in ForTesting.

cmake_minimum_required(VERSION 3.25)

# Every member of the exported class, public and protected, and the flat
# functions. @DeleteFile@ is DeleteFileA on Windows, whose headers rename it.
set(required
  "CekZipEngine::CekZipEngine(int)"
  "CekZipEngine::CekZipEngine(CString, int)"
  "CekZipEngine::~CekZipEngine()"
  "CekZipEngine::SetZipFile(CString)"
  "CekZipEngine::SetMode(int)"
  "CekZipEngine::GetMode() const"
  "CekZipEngine::GetErrors() const"
  "CekZipEngine::GetFileList()"
  "CekZipEngine::GetFilesCount() const"
  "CekZipEngine::AddFile(CStringList const&)"
  "CekZipEngine::AddFile(CString, int)"
  "CekZipEngine::@DeleteFile@(CStringList const&)"
  "CekZipEngine::@DeleteFile@(CString, int)"
  "CekZipEngine::IsFileInList(CString)"
  "CekZipEngine::Zip()"
  "CekZipEngine::Unzip(CString)"
  "CekZipEngine::GetZipFileAttributes(CList<CekZipFileAttribute, CekZipFileAttribute&>&)"
  "CekZipEngine::AddSingleFile(CString)"
  "CekZipEngine::DeleteSingleFile(CString)"
  "CekZipEngine::ParseFileString(CString, CStringList&, int)"
  "CekZipEngine::WalkFolder(CString, CStringList&, CString, int)"
  "CekZipEngine::MatchCriteria(CString, CString)"
  "CekZipEngine::IsExistingFile(CString)"
  "CekZipEngine::GetFileSize(CString)"
  "CekZipEngine::GetParentDir(CString)"
  "CekZipEngine::CreateDir(CString)"
  "CekZipEngine::GetTempDir()"
  "CekZipEngine::GetCommonPath(CStringList const&)"
  "CekZipEngine::DoZip2()"
  "CekZipEngine::DoUnzip2(CString)"
  "CekZipEngine::DoZip1()"
  "CekZipEngine::DoUnzip1(CString)"
  "CekZipEngine::UnCompressData(CString)"
  "ekzipengine_ezp_szp"
  "ekzipengine_unezp_unszp"
  "ekzipengine_delete_zipfiles"
  "ekzipengine_file_opendg"
  "ekzipengine_msgbx"
  "ekzipengine_trimright"
  "ekzip::RemovePendingArchive()")

# Namespaces that stay inside the library.
set(forbidden "ekzip::platform" "ekzip::format")

foreach(var LIBRARY DUMP FILT)
  if(NOT ${var})
    message(FATAL_ERROR "CheckExports.cmake needs -D${var}=...")
  endif()
endforeach()

# The dump goes through the demangler as a whole: it rewrites the symbol
# names and leaves the rest of each line alone.
if(LIBRARY MATCHES "\\.dll$")
  set(delete_file DeleteFileA)
  set(dump_command ${DUMP} -p ${LIBRARY})
else()
  set(delete_file DeleteFile)
  set(dump_command ${DUMP} -D --defined-only ${LIBRARY})
endif()
execute_process(COMMAND ${dump_command} COMMAND ${FILT} OUTPUT_VARIABLE dump
                RESULTS_VARIABLE results)
if(NOT results MATCHES "^0;0$")
  message(FATAL_ERROR "${DUMP} or ${FILT} could not read ${LIBRARY} (${results})")
endif()

if(LIBRARY MATCHES "\\.dll$")
  # The names follow the heading of the name pointer table, one per line:
  #   [  12] CekZipEngine::Zip()
  string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${LIBRARY} has no export table")
  endif()
  string(SUBSTRING "${dump}" ${at} -1 dump)
  string(REGEX MATCHALL "\n[ \t]*\\[[ 0-9]+\\] [^\n]+" exported "${dump}")
  list(TRANSFORM exported REPLACE "^\n[ \t]*\\[[ 0-9]+\\] " "")
else()
  # One defined symbol a line: address, type letter, name.
  string(REGEX MATCHALL "[^\n]+" exported "${dump}")
  list(TRANSFORM exported REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "")
endif()

set(problems "")
foreach(name IN LISTS required)
  string(REPLACE "@DeleteFile@" ${delete_file} name "${name}")
  if(NOT name IN_LIST exported)
    string(APPEND problems "  missing: ${name}\n")
  endif()
endforeach()
foreach(symbol IN LISTS exported)
  if(symbol MATCHES "ForTesting")
    string(APPEND problems "  test-only: ${symbol}\n")
  endif()
  foreach(namespace IN LISTS forbidden)
    string(FIND "${symbol}" "${namespace}::" at)
    if(NOT at EQUAL -1)
      string(APPEND problems "  internal: ${symbol}\n")
    endif()
  endforeach()
endforeach()

list(LENGTH exported count)
if(problems)
  message(FATAL_ERROR "${LIBRARY} exports ${count} symbols, not as it should:\n${problems}")
endif()
message(STATUS "${LIBRARY}: ${count} exported symbols, all required ones present")
