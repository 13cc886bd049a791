// The ceiling that tests put on zero-filled blocks, shared by both backends.
#pragma once

#include <cstddef>

namespace ekzip::platform {

// Whether a block of this size may be handed out under the test ceiling.
bool AllocationAllowed(size_t bytes);

} // namespace ekzip::platform
