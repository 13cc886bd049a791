/*
 * Finds an earlier listed file with an equal place key by hash, remaking its name from the list,
 * so positions in taken_ must stay valid between calls.
 */
#include "packing/stored_entry_names.h"

namespace ekzip::packing {

const CString* StoredEntryNames::Earlier(const CStringList& list, POSITION position,
                                         const std::string& entry_name) {
    keys_.Clear();
    const size_t key = keys_.Add(entry_name);
    const size_t hash = keys_.Hash(key);
    for (auto [at, end] = taken_.equal_range(hash); at != end; ++at) {
        const CString& earlier = list.GetAt(at->second);
        const size_t earlier_key = keys_.Add(name_of_(earlier));
        // Different names can share a hash, so the key texts decide.
        if (keys_.Text(earlier_key) == keys_.Text(key))
            return &earlier;
    }
    taken_.emplace(hash, position);
    return nullptr;
}

} // namespace ekzip::packing
