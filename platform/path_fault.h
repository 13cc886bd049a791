// One path and the cause that an operation on it fails with, set by a test
// and asked by the library on any thread: the tests' failing open and their
// failing rename each keep one. Only in builds with EKZIP_TEST_HOOKS.
#pragma once

#if defined(EKZIP_TEST_HOOKS)

#include "platform/platform.h"

#include <atomic>
#include <mutex>
#include <string>

namespace ekzip::platform {

class PathFault {
public:
    // From now on the operation on exactly this path fails with cause; an
    // empty path removes the fault.
    void Set(const std::string& path, int cause);
    // Whether the operation on path fails, and how.
    bool For(const std::string& path, FileError& error);
    // Whether a fault is set at all: one load, for the common case and for
    // callers that would have to make the path first.
    bool Any() const { return any_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> any_{false};
    std::mutex mutex_;
    std::string path_;
    int cause_ = kNoCause;
};

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
