// The framework's file-error cause for a Windows error code.
#pragma once

#include "platform/platform.h"

namespace ekzip::platform {

int CauseOfWindowsError(unsigned long error_code);
// A FileError from GetLastError().
FileError LastErrorFailure();

} // namespace ekzip::platform
