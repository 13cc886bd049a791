// The file-error cause of a Windows error code.
#pragma once

#include "platform/platform.h"

namespace ekzip::platform {

FileCause CauseOfWindowsError(unsigned long error_code);
// A FileError from GetLastError().
FileError LastErrorFailure();

} // namespace ekzip::platform
