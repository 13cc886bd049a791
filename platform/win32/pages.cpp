#include "platform/platform.h"

#include "platform/win32/windows_api.h"

namespace ekzip::platform {

namespace {

size_t WholePages(size_t bytes) {
    static const size_t page = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<size_t>(info.dwPageSize);
    }();
    return (bytes + page - 1) / page * page;
}

} // namespace

void* AllocatePages(size_t bytes) {
    return VirtualAlloc(nullptr, bytes ? bytes : 1, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// The tail's pages are decommitted: their memory goes back to the system,
// the address range stays reserved until the whole block is released.
void ShrinkPages(void* block, size_t old_bytes, size_t bytes) {
    size_t kept = WholePages(bytes ? bytes : 1);
    size_t had = WholePages(old_bytes ? old_bytes : 1);
    if (kept < had)
        VirtualFree(static_cast<char*>(block) + kept, had - kept, MEM_DECOMMIT);
}

void FreePages(void* block, size_t) {
    if (block)
        VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace ekzip::platform
