// The framework's file-error cause for a POSIX errno value.
#pragma once

#include "platform/platform.h"

namespace ekzip::platform {

int CauseOfErrno(int error_number);
// A FileError from the current errno.
FileError ErrnoFailure();

} // namespace ekzip::platform
