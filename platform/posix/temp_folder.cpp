#include "platform/fuzz_guard.h"
#include "platform/platform.h"

#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

std::string TempBase() {
    const char* from_environment = std::getenv("TMPDIR");
    std::string base = from_environment && *from_environment == '/' ? from_environment : "/tmp";
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base == "/" ? std::string() : base;
}

// Only a real folder of the user's own that nobody else may enter is safe
// for copies of the user's files; anything else may have been planted.
bool IsPrivateFolder(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & 077) == 0;
}

// A fresh folder for this process, made once, when the fixed name cannot be
// trusted.
std::string ProcessFolder(const std::string& prefix) {
    static std::mutex guard;
    static std::string made;
    std::lock_guard<std::mutex> lock(guard);
    if (made.empty() || !IsPrivateFolder(made)) {
        std::string pattern = prefix + "-XXXXXX";
        GuardFuzzWrite(pattern, false);
        made = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    return made;
}

} // namespace

std::string GetTempFolder() {
    std::string fixed = TempBase() + "/ekzip-" + std::to_string(geteuid());
    GuardFuzzWrite(fixed, false);
    mkdir(fixed.c_str(), 0700);
    if (IsPrivateFolder(fixed))
        return fixed + '/';
    std::string fallback = ProcessFolder(fixed);
    return fallback.empty() ? std::string() : fallback + '/';
}

} // namespace ekzip::platform
