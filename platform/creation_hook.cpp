// The tests' pause inside the making of an archive's replacement, right
// after the file exists, where an interruption may fall.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <atomic>
#include <mutex>
#include <utility>

namespace ekzip::platform {

namespace {

std::atomic<bool> any_hook{false}; // keeps every other creation to one load
std::mutex hook_mutex;
std::string hook_path;
void (*hook_function)(void*) = nullptr;
void* hook_context = nullptr;

} // namespace

void RunReplacementCreatedHook(const std::string& final_path) {
    if (!any_hook.load(std::memory_order_acquire))
        return;
    void (*hook)(void*) = nullptr;
    void* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(hook_mutex);
        if (final_path != hook_path || !hook_function)
            return;
        std::swap(hook, hook_function); // once only
        context = hook_context;
        any_hook.store(false, std::memory_order_release);
    }
    hook(context);
}

void SetReplacementCreatedHookForTesting(const std::string& final_path, void (*hook)(void*),
                                         void* context) {
    std::lock_guard<std::mutex> lock(hook_mutex);
    hook_path = final_path;
    hook_function = final_path.empty() ? nullptr : hook;
    hook_context = context;
    any_hook.store(hook_function != nullptr, std::memory_order_release);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
