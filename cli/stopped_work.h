// What stopped a command, told in one line and turned into the exit
// status: a file error, running out of memory, or anything else that left
// the library or the tool, so that the tool never ends by an uncaught
// exception.
#pragma once

#include <exception>

namespace ekzip::cli {

// Tells what stopped is (a thrown CFileException*, CMemoryException*, any
// other framework exception, std::bad_alloc, any other exception) and
// returns kExitFileError.
int ReportStoppedWork(std::exception_ptr stopped);

} // namespace ekzip::cli
