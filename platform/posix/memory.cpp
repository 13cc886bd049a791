/*
 * Hands out zeroed heap blocks and frees them.
 */
#include "platform/platform.h"
#include "platform/test_hooks.h"

#include <cstdlib>

namespace ekzip::platform {

void* AllocateZeroed(size_t bytes) {
    if (!AllocationAllowed(bytes))
        return nullptr;
    // calloc may return null for zero bytes, which would look like a failure.
    return std::calloc(1, bytes ? bytes : 1);
}

void FreeBlock(void* block) {
    std::free(block);
}

} // namespace ekzip::platform
