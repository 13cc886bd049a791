// CekZipFileAttribute: one record of an archive's listing, a plain 528-byte
// record that callers read directly and copy by value.
#pragma once

#include "../framework/collections.h"

#include <cstdint>

struct CekZipFileAttribute {
    char FileName[260];        // the entry's name without folders, NUL-terminated
    char EntryName[260];       // the entry's stored name without a chunk suffix
    uint32_t Length;           // bytes the entry holds before compression
    uint32_t CompressedLength; // payload bytes after the header
};

static_assert(sizeof(CekZipFileAttribute) == 528, "the record's layout is fixed");

// A stored list of records is loaded with the last byte of each name field
// forced to NUL, so that a name read as a C string stays inside its record
// whatever the stored bytes hold.
template <>
inline void SerializeElements<CekZipFileAttribute>(CArchive& ar, CekZipFileAttribute* elements,
                                                   INT_PTR count) {
    for (INT_PTR i = 0; i < count; ++i) {
        if (ar.IsStoring()) {
            ar.Write(&elements[i], sizeof(CekZipFileAttribute));
            continue;
        }
        ar.ReadExact(&elements[i], sizeof(CekZipFileAttribute));
        elements[i].FileName[sizeof elements[i].FileName - 1] = '\0';
        elements[i].EntryName[sizeof elements[i].EntryName - 1] = '\0';
    }
}
