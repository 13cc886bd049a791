// CekZipFileAttribute: one record of an archive's listing, a plain 528-byte
// record that callers read directly and copy by value.
#pragma once

#include <cstdint>

struct CekZipFileAttribute {
    char FileName[260];        // the entry's name without folders, NUL-terminated
    char EntryName[260];       // the entry's stored name without a chunk suffix
    uint32_t Length;           // bytes the entry holds before compression
    uint32_t CompressedLength; // payload bytes after the header
};

static_assert(sizeof(CekZipFileAttribute) == 528, "the record's layout is fixed");
