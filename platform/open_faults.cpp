// The opens that tests make fail or change files on purpose, shared by both
// backends.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <atomic>
#include <mutex>
#include <utility>

namespace ekzip::platform {

namespace {

std::atomic<bool> any_fault{false}; // keeps the common case to one load
std::mutex fault_mutex;
std::string fault_path;
int fault_cause = 0;

std::atomic<bool> any_hook{false};
std::string hook_path;
void (*hook_function)(void*) = nullptr;
void* hook_context = nullptr;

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

void RunOpenedHook(const std::string& path) {
    if (!any_hook.load(std::memory_order_acquire))
        return;
    void (*hook)(void*) = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(fault_mutex);
        if (path != hook_path || !hook_function)
            return;
        std::swap(hook, hook_function); // once only
        context = hook_context;
        any_hook.store(false, std::memory_order_release);
    }
    hook(context);
}

void SetOpenedHookForTesting(const std::string& path, void (*hook)(void*), void* context) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    hook_path = path;
    hook_function = path.empty() ? nullptr : hook;
    hook_context = context;
    any_hook.store(hook_function != nullptr, std::memory_order_release);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
