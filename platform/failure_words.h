// Words for a failed opening by its cause code alone, for when the system's
// own error says no more; shared by both backends.
#pragma once

namespace ekzip::platform {

const char* WordsForCause(int cause);

} // namespace ekzip::platform
