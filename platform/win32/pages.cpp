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

// Decommitted pages give their memory back; the addresses stay reserved
// for the block until it is released.
void DiscardPages(void* block, size_t bytes, size_t from) {
    size_t start = WholePages(from);
    size_t end = WholePages(bytes ? bytes : 1);
    if (start < end)
        VirtualFree(static_cast<char*>(block) + start, end - start, MEM_DECOMMIT);
}

bool ReusePages(void* block, size_t bytes) {
    return VirtualAlloc(block, bytes ? bytes : 1, MEM_COMMIT, PAGE_READWRITE) != nullptr;
}

void FreePages(void* block, size_t) {
    if (block)
        VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace ekzip::platform
