// The opens that tests make fail or change files on purpose, shared by both
// backends.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include "platform/path_fault.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace ekzip::platform {

namespace {

PathFault open_fault;

std::atomic<bool> any_hook{false}; // keeps the common case to one load
std::mutex hook_mutex;
std::string hook_path;
void (*hook_function)(void*) = nullptr;
void* hook_context = nullptr;

} // namespace

bool OpenFaultFor(const std::string& path, FileError& error) {
    return open_fault.For(path, error);
}

void SetOpenFailureForTesting(const std::string& path, int cause) {
    open_fault.Set(path, cause);
}

void RunOpenedHook(const std::string& path) {
    if (!any_hook.load(std::memory_order_acquire))
        return;
    void (*hook)(void*) = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(hook_mutex);
        if (path != hook_path || !hook_function)
            return;
        std::swap(hook, hook_function); // once only
        context = hook_context;
        any_hook.store(false, std::memory_order_release);
    }
    hook(context);
}

void SetOpenedHookForTesting(const std::string& path, void (*hook)(void*), void* context) {
    std::lock_guard<std::mutex> lock(hook_mutex);
    hook_path = path;
    hook_function = path.empty() ? nullptr : hook;
    hook_context = context;
    any_hook.store(hook_function != nullptr, std::memory_order_release);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
