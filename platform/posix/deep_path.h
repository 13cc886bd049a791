// Paths longer than the system takes in one call (PATH_MAX): the folders on
// the way are opened one after another, a part of the path at a time, and
// the call is made relative to the last of them (openat, fstatat). Shorter
// paths are used as they are.
#pragma once

#include <string>

namespace ekzip::platform {

class DeepPath {
public:
    explicit DeepPath(const std::string& path);
    ~DeepPath();
    DeepPath(const DeepPath&) = delete;
    DeepPath& operator=(const DeepPath&) = delete;

    // False when a folder on the way could not be opened; errno tells why.
    bool ok() const { return ok_; }
    // The folder the rest is relative to: AT_FDCWD for a short path.
    int folder() const { return folder_; }
    // What is left of the path below folder().
    const char* rest() const { return path_.c_str() + rest_; }

private:
    void SkipSeparators();

    const std::string& path_;
    int folder_;
    size_t rest_ = 0;
    bool ok_ = true;
};

} // namespace ekzip::platform
