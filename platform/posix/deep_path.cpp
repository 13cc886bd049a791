/*
 * Walks a path of PATH_MAX bytes or more by opening folder after folder until what is left fits
 * one call. The constructor does the walk, closing each folder once the next has been opened from
 * it, and the destructor closes the last. Only a reference to the caller's string is kept, so that
 * string must outlive the object.
 */
#include "platform/posix/deep_path.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC; // search right alone will do
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

} // namespace

DeepPath::DeepPath(const std::string& path) : path_(path), folder_(AT_FDCWD) {
    if (path.size() < PATH_MAX)
        return;
    if (path[0] == '/' && (folder_ = open("/", kFolderFlags)) < 0) {
        folder_ = AT_FDCWD;
        ok_ = false;
        return;
    }
    // openat ignores its folder when the name starts with a slash, so each part must begin past
    // the separators.
    SkipSeparators();
    while (path.size() - rest_ >= PATH_MAX) {
        // The longest part that ends at a separator and fits one call.
        size_t cut = path.rfind('/', rest_ + PATH_MAX - 1);
        if (cut == std::string::npos || cut <= rest_) {
            errno = ENAMETOOLONG; // one name longer than any call takes
            ok_ = false;
            return;
        }
        int next = openat(folder_, path.substr(rest_, cut - rest_).c_str(), kFolderFlags);
        int saved = errno;
        if (folder_ != AT_FDCWD)
            close(folder_);
        errno = saved;
        // After a failure AT_FDCWD keeps the destructor from closing the same descriptor again.
        folder_ = next < 0 ? AT_FDCWD : next;
        if (next < 0) {
            ok_ = false;
            return;
        }
        rest_ = cut;
        SkipSeparators();
    }
}

void DeepPath::SkipSeparators() {
    while (rest_ < path_.size() && path_[rest_] == '/')
        ++rest_;
}

DeepPath::~DeepPath() {
    if (folder_ != AT_FDCWD)
        close(folder_);
}

} // namespace ekzip::platform
