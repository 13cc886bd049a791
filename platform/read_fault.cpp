// The tests' failing disk, shared by both backends: positioned reads of one
// file fail from a chosen offset on, as reads of a bad sector do.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace ekzip::platform {

namespace {

std::atomic<bool> any_fault{false}; // keeps the common case to one load
std::mutex fault_mutex;
std::string fault_path;
uint64_t fault_offset = 0;
std::vector<FileHandle> faulty; // few: only while a test sets the fault

} // namespace

void NoteFileOpened(const std::string& path, FileHandle file) {
    if (!any_fault.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(fault_mutex);
    if (path == fault_path && std::find(faulty.begin(), faulty.end(), file) == faulty.end())
        faulty.push_back(file);
}

void NoteFileClosed(FileHandle file) {
    if (!any_fault.load(std::memory_order_acquire))
        return;
    std::lock_guard<std::mutex> lock(fault_mutex);
    faulty.erase(std::remove(faulty.begin(), faulty.end(), file), faulty.end());
}

bool ReadFaultFor(FileHandle file, uint64_t offset, size_t& count, FileError& error) {
    if (!any_fault.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> lock(fault_mutex);
    if (std::find(faulty.begin(), faulty.end(), file) == faulty.end())
        return false;
    if (offset >= fault_offset) {
        error = {kHardIO, 0};
        return true;
    }
    count = static_cast<size_t>(std::min<uint64_t>(count, fault_offset - offset));
    return false;
}

void SetReadFailureForTesting(const std::string& path, uint64_t from_offset) {
    std::lock_guard<std::mutex> lock(fault_mutex);
    fault_path = path;
    fault_offset = from_offset;
    faulty.clear();
    any_fault.store(!path.empty(), std::memory_order_release);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
