// The opens that tests make fail on purpose, shared by both backends.
#pragma once

#include "platform/platform.h"

#include <string>

namespace ekzip::platform {

// Whether a test asked opens of this path to fail; error then holds the
// cause it chose.
bool OpenFaultFor(const std::string& path, FileError& error);

} // namespace ekzip::platform
