// FileListIndex: a count of the engine's file list entries by path key
// (platform/path_key.h), so that membership and removal need no pass over
// the whole list. The list stays the one record of order and content; the
// index only mirrors it, by the hash of each key and the entry that holds
// the text, never a copy of the text itself: a list of many files is not
// held twice.
#pragma once

#include <ekzip/framework/collections.h>
#include <ekzip/framework/cstring.h>

#include <string>
#include <unordered_map>

namespace ekzip::packing {

// Whether two paths name the same list entry: one path by
// platform::SamePathKey, each text up to its first NUL as CString compares.
bool SamePath(const CString& a, const CString& b);

class FileListIndex {
public:
    // Whether the list holds an entry equal to the path (SamePath).
    bool Contains(const CStringList& list, const CString& path);
    // Appends the path at the tail of the list.
    void Append(CStringList& list, const CString& path);
    // Removes the first entry equal to the path; false when there is none.
    bool RemoveFirst(CStringList& list, const CString& path);

private:
    struct Slot {
        POSITION first;   // the first entry with this key, in list order
        size_t count = 0; // how many entries have this key
    };
    using Slots = std::unordered_multimap<size_t, Slot>;

    // The slot of path's key, hashed as hash; end() when there is none.
    Slots::iterator Find(const CStringList& list, const CString& path, size_t hash);
    // Rebuilds the slots when the list was changed behind the index's back.
    void Refresh(const CStringList& list);
    void Rebuild(const CStringList& list);
    // The entry after from (itself excluded) equal to path; null if none.
    static POSITION FindNext(const CStringList& list, POSITION from, const CString& path);

    Slots slots_;                     // by the hash of their key
    unsigned long long revision_ = 0; // the list's revision the slots describe
    bool valid_ = false;
};

} // namespace ekzip::packing
