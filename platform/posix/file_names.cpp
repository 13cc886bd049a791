#include "platform/platform.h"

#include "platform/path_key.h"

namespace ekzip::platform {

// Names are bytes here: two names are one only when they are equal, and
// every name is a file's.
void AppendComparedName(std::string& key, std::string_view part) {
    AppendPathKey(key, part);
}

bool IsDeviceName(std::string_view) {
    return false;
}

} // namespace ekzip::platform
