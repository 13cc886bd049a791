// The tests' failing rename, shared by both backends: the step that gives a
// new file its final name fails, as it does when another program holds the
// old file or a network share goes away.
#pragma once

#include "platform/platform.h"

#include <string>

namespace ekzip::platform {

// Whether a test asked the file that is to take this final path to fail;
// error then holds the cause it chose.
bool RenameFaultFor(const std::string& final_path, FileError& error);
// The same for the file that is to take name in folder; the path is made
// only while a fault is set.
bool RenameFaultFor(const OpenFolder& folder, const std::string& name, FileError& error);

} // namespace ekzip::platform
