#include "platform/platform.h"
#include "platform/test_hooks.h"

#include "platform/win32/windows_api.h"

namespace ekzip::platform {

// Zero-filled movable global memory, locked for as long as the block lives.
void* AllocateZeroed(size_t bytes) {
    if (!AllocationAllowed(bytes))
        return nullptr;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!handle)
        return nullptr;
    void* block = GlobalLock(handle);
    if (!block)
        GlobalFree(handle);
    return block;
}

void FreeBlock(void* block) {
    if (!block)
        return;
    HGLOBAL handle = GlobalHandle(block);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

} // namespace ekzip::platform
