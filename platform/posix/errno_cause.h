// The file-error cause of a POSIX errno value.
#pragma once

#include "platform/platform.h"

namespace ekzip::platform {

FileCause CauseOfErrno(int error_number);
// A FileError from the current errno.
FileError ErrnoFailure();

} // namespace ekzip::platform
