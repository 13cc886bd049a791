#include "platform/replacing.h"

#include "platform/characters.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace ekzip::platform {

namespace {

// Longer than any path the systems open in one call (PATH_MAX, or the
// Windows limit of the long form).
char pending_path[0x8000];
std::atomic<bool> pending{false};

constexpr size_t kLimitedPathLength = 259;

size_t NameStart(const std::string& path) {
    size_t last = FindLastOf(path, kHasDrives ? "/\\:" : "/");
    return last == kNotFound ? 0 : last + 1;
}

} // namespace

std::string ReplacementPath(const std::string& final_path, uint32_t random) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random));
    size_t name_start = NameStart(final_path);
    std::string folder = final_path.substr(0, name_start);
    std::string named =
        folder + "." + final_path.substr(name_start) + "." + digits + kReplacementSuffix;
    if (kHasDrives && named.size() > kLimitedPathLength)
        return folder + "." + digits + kReplacementSuffix;
    return named;
}

void SetPendingReplacement(const char* path) {
    pending.store(false);
    if (!path || std::strlen(path) >= sizeof pending_path)
        return; // a path no system opens in one call is not ours
    std::strcpy(pending_path, path);
    pending.store(true);
}

bool RemovePendingReplacement() {
    if (!pending.exchange(false))
        return false;
    return RemoveFileFromSignal(pending_path);
}

} // namespace ekzip::platform
