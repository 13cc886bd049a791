// The engine's members reach their callers with the framework's exceptions
// only: the standard library's bad_alloc, from a string or a vector deep in
// the work, becomes the framework's memory exception at the member's edge.
#pragma once

#include <ekzip/framework/exceptions.h>

#include <new>

namespace ekzip::framework {

template <class Work> decltype(auto) WithFrameworkMemoryException(Work&& work) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

} // namespace ekzip::framework
