// For the calls made relative to an open folder: the fuzz build's fence,
// checked where the folder really is.
#pragma once

#include "platform/fuzz_guard.h"
#include "platform/platform.h"

#include <string>

#if defined(EKZIP_FUZZING)
#include <climits>
#include <cstdio>
#include <unistd.h>
#endif

namespace ekzip::platform {

// Checks name in folder against the fuzz fence: the folder's place is what
// the system says its descriptor names, not the path it was opened by.
inline void GuardFolderWrite([[maybe_unused]] const OpenFolder& folder,
                             [[maybe_unused]] const std::string& name) {
#if defined(EKZIP_FUZZING)
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", static_cast<int>(folder.handle()));
    char real[PATH_MAX];
    ssize_t length = readlink(link, real, sizeof real - 1);
    if (length > 0)
        GuardFuzzWrite(std::string(real, static_cast<size_t>(length)) + "/" + name, false);
#endif
}

} // namespace ekzip::platform
