// The budget that tests put on writes to simulate a full disk, shared by
// both backends.
#pragma once

#include <cstddef>

namespace ekzip::platform {

// How many of count bytes may still be written, taken from the budget; all
// of them when there is none.
size_t WritableBytes(size_t count);

} // namespace ekzip::platform
