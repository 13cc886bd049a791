/*
 * Copies text by its length, so NULs inside it survive.
 */
#include "host/returned_text.h"

#include <ekzip/framework/exceptions.h>

#include <cstring>
#include <new>

namespace ekzip::host {

char* NewTextCopy(const CString& text) {
    size_t length = static_cast<size_t>(text.GetLength());
    // A failed nothrow new gives null, which becomes the framework's exception instead of
    // std::bad_alloc.
    char* copy = new (std::nothrow) char[length + 1];
    if (!copy)
        AfxThrowMemoryException();
    std::memcpy(copy, text.GetString(), length);
    copy[length] = '\0';
    return copy;
}

} // namespace ekzip::host
