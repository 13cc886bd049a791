// The tests' failing close, shared by both backends: a file written while
// the fault is set fails when it is closed, as a late write-back error on a
// network or quota-limited file system makes it fail.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace ekzip::platform {

namespace {

std::atomic<int> close_fault_cause{kNoCause};
std::mutex written_mutex;
std::vector<FileHandle> written; // few: only while a test sets the fault

} // namespace

void NoteFileWritten(FileHandle file) {
    if (close_fault_cause.load(std::memory_order_relaxed) == kNoCause)
        return;
    std::lock_guard<std::mutex> lock(written_mutex);
    if (std::find(written.begin(), written.end(), file) == written.end())
        written.push_back(file);
}

bool CloseFaultFor(FileHandle file, FileError& error) {
    const int cause = close_fault_cause.load(std::memory_order_relaxed);
    if (cause == kNoCause)
        return false;
    std::lock_guard<std::mutex> lock(written_mutex);
    auto at = std::find(written.begin(), written.end(), file);
    if (at == written.end())
        return false;
    written.erase(at);
    error = {cause, 0};
    return true;
}

void SetCloseFailureForTesting(int cause) {
    std::lock_guard<std::mutex> lock(written_mutex);
    written.clear();
    close_fault_cause.store(cause, std::memory_order_relaxed);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
