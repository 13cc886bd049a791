// The opens that tests make fail or change files on purpose, shared by both
// backends.
#pragma once

#include "platform/platform.h"

#include <string>

namespace ekzip::platform {

// Whether a test asked opens of this path to fail; error then holds the
// cause it chose.
bool OpenFaultFor(const std::string& path, FileError& error);

// Runs the hook a test set for this path, once, after the path was opened.
void RunOpenedHook(const std::string& path);

} // namespace ekzip::platform
