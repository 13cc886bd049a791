#include "host/cek_string.h"

#include <atomic>

namespace {

std::atomic<unsigned long long> strings_destroyed{0};
std::atomic<unsigned long long> lists_destroyed{0};

// What GetTextAt hands out for an index outside the list.
char empty_text[1] = "";

} // namespace

CekString::~CekString() {
    ++strings_destroyed;
}

CStrList::~CStrList() {
    ++lists_destroyed;
}

char* CStrList::GetTextAt(int index, unsigned long long* size) {
    if (index < 0 || index >= GetCount()) {
        empty_text[0] = '\0'; // a caller may have written into it
        if (size)
            *size = 0;
        return empty_text;
    }
    std::string& item = items_[static_cast<size_t>(index)];
    if (size)
        *size = item.size();
    return item.data();
}

namespace ekzip {

unsigned long long HostStringsDestroyed() {
    return strings_destroyed.load();
}

unsigned long long HostListsDestroyed() {
    return lists_destroyed.load();
}

} // namespace ekzip
