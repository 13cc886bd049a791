#include "platform/open_faults.h"

#include <atomic>
#include <mutex>

namespace ekzip::platform {

namespace {

std::atomic<bool> any_fault{false}; // keeps the common case to one load
std::mutex fault_mutex;
std::string fault_path;
int fault_cause = 0;

} // namespace

bool OpenFaultFor(const std::string& path, FileError& error) {
    if (!any_fault.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(fault_mutex);
    if (path != fault_path)
        return false;
    error = {fault_cause, 0};
    return true;
}

void SetOpenFailureForTesting(const std::string& path, int cause) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    fault_path = path;
    fault_cause = cause;
    any_fault.store(!path.empty(), std::memory_order_release);
}

} // namespace ekzip::platform
