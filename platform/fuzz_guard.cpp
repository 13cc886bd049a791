#include "platform/fuzz_guard.h"

#if defined(EKZIP_FUZZING)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace ekzip::platform {

namespace {

namespace fs = std::filesystem;

std::mutex root_mutex;
fs::path scratch_root; // canonical; empty while no harness fences us in

// Where the system will act for this path. The file itself may not exist
// yet, so its folder is resolved (realpath of the part that exists, the rest
// read as written, which no link can bend); a link at the path is followed
// only for operations that follow it. A path the system cannot resolve is
// taken as written.
fs::path Resolve(const std::string& text, bool follow_last) {
    std::error_code error;
    fs::path path = fs::absolute(fs::path(text), error);
    if (error)
        return fs::path(text).lexically_normal();
    for (int hops = 0; follow_last && hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            break;
        fs::path target = fs::read_symlink(path, error);
        if (error)
            break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") {
        fs::path whole = fs::weakly_canonical(path, error);
        return error ? path.lexically_normal() : whole;
    }
    fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    return (error ? path.parent_path().lexically_normal() : folder) / name;
}

// Compares whole components, so that root-other is not taken for root.
bool IsBelow(const fs::path& path, const fs::path& root) {
    return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

} // namespace

void SetFuzzScratchRoot(const std::string& root) {
    std::lock_guard<std::mutex> lock(root_mutex);
    std::error_code error;
    scratch_root = root.empty() ? fs::path() : fs::canonical(root, error);
    if (error) {
        std::fprintf(stderr, "fuzz guard: cannot resolve the scratch folder %s\n", root.c_str());
        std::abort();
    }
}

void GuardFuzzWrite(const std::string& path, bool follow_last) {
    std::lock_guard<std::mutex> lock(root_mutex);
    if (scratch_root.empty())
        return;
    fs::path resolved = Resolve(path, follow_last);
    if (IsBelow(resolved, scratch_root))
        return;
    std::fprintf(stderr, "fuzz guard: %s (as %s) lies outside the scratch folder %s\n",
                 path.c_str(), resolved.string().c_str(), scratch_root.string().c_str());
    std::abort();
}

} // namespace ekzip::platform

#else

namespace ekzip::platform {

void SetFuzzScratchRoot(const std::string&) {}

} // namespace ekzip::platform

#endif
