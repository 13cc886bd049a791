// The tests' failing rename, shared by both backends: the step that gives a
// new file its final name fails, as it does when another program holds the
// old file or a network share goes away.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include "platform/replacing.h"

#include <atomic>
#include <mutex>

namespace ekzip::platform {

namespace {

std::atomic<bool> any_fault{false}; // keeps the common case to one load
std::mutex fault_mutex;
std::string fault_path;
int fault_cause = 0;

} // namespace

bool RenameFaultFor(const std::string& final_path, FileError& error) {
    if (!any_fault.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(fault_mutex);
    if (final_path != fault_path)
        return false;
    error = {fault_cause, 0};
    return true;
}

bool RenameFaultFor(const OpenFolder& folder, const std::string& name, FileError& error) {
    if (!any_fault.load(std::memory_order_acquire))
        return false;
    return RenameFaultFor(PathBelow(folder, name), error);
}

void SetRenameFailureForTesting(const std::string& path, int cause) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    fault_path = path;
    fault_cause = cause;
    any_fault.store(!path.empty(), std::memory_order_release);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
