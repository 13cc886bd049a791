// Text handed to the host: a new array that the host frees with delete[].
#pragma once

#include <ekzip/framework/cstring.h>

namespace ekzip::host {

// A new NUL-terminated copy of text, never null; throws the framework's
// out-of-memory exception when the array cannot be had.
char* NewTextCopy(const CString& text);

} // namespace ekzip::host
