#include <ekzip/host/cek_string.h>

#include "host/test_counters.h"

namespace {

// What GetTextAt hands out for an index outside the list.
char empty_text[1] = "";

} // namespace

CekString::~CekString() {
    ekzip::NoteHostStringDestroyed();
}

CStrList::~CStrList() {
    ekzip::NoteHostListDestroyed();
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
