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

// Discarded pages of a private anonymous mapping read as zero when touched
// again: nothing to do to reuse them.
void DiscardPages(void* block, size_t bytes, size_t from) {
    size_t start = WholePages(from);
    size_t end = WholePages(bytes ? bytes : 1);
    if (start < end)
        madvise(static_cast<char*>(block) + start, end - start, MADV_DONTNEED);
}

bool ReusePages(void*, size_t) {
    return true;
}

void FreePages(void* block, size_t bytes) {
    if (block)
        munmap(block, WholePages(bytes ? bytes : 1));
}

} // namespace ekzip::platform
