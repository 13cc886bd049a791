#include "platform/platform.h"

#include <sys/mman.h>
#include <unistd.h>

namespace ekzip::platform {

namespace {

size_t WholePages(size_t bytes) {
    static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}

} // namespace

void* AllocatePages(size_t bytes) {
    void* block = mmap(nullptr, WholePages(bytes ? bytes : 1), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

void ShrinkPages(void* block, size_t old_bytes, size_t bytes) {
    size_t kept = WholePages(bytes ? bytes : 1);
    size_t had = WholePages(old_bytes ? old_bytes : 1);
    if (kept < had)
        munmap(static_cast<char*>(block) + kept, had - kept);
}

void FreePages(void* block, size_t bytes) {
    if (block)
        munmap(block, WholePages(bytes ? bytes : 1));
}

} // namespace ekzip::platform
