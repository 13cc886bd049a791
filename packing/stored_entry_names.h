// The entry names an archive is written with, as a restore tells their files
// apart (format/restored_places.h): a listed file whose name would restore
// to the file of an earlier one is left out, since no restore keeps both.
#pragma once

#include "format/restored_places.h"
#include <ekzip/framework/collections.h>
#include <ekzip/framework/cstring.h>

#include <functional>
#include <string>
#include <unordered_map>

namespace ekzip::packing {

class StoredEntryNames {
public:
    using NameOf = std::function<std::string(const CString& path)>;
    // name_of gives a listed path's entry name, as the writer makes it.
    explicit StoredEntryNames(NameOf name_of) : name_of_(std::move(name_of)) {}

    // The earlier listed file of list whose entry name restores to the same
    // file as entry_name, or null; then the file at position takes the name.
    const CString* Earlier(const CStringList& list, POSITION position,
                           const std::string& entry_name);

private:
    NameOf name_of_;
    format::PlaceKeys keys_;
    // The files that took a name, by the hash of its key: an earlier name
    // is made again on the rare equal hash, so that no name is held twice.
    std::unordered_multimap<size_t, POSITION> taken_;
};

} // namespace ekzip::packing
