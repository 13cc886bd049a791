/*
 * Holds one path and its cause under a mutex; an atomic flag spares lookups the lock while no
 * fault is set.
 */
#include "platform/path_fault.h"

#if defined(EKZIP_TEST_HOOKS)

namespace ekzip::platform {

void PathFault::Set(const std::string& path, int cause) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = path;
    cause_ = cause;
    any_.store(!path.empty(), std::memory_order_release);
}

bool PathFault::For(const std::string& path, FileError& error) {
    if (!Any())
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // Exact comparison of bytes: another spelling of the same file does not fail.
    if (path != path_)
        return false;
    error = {cause_, 0};
    return true;
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
