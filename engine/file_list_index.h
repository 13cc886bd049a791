// FileListIndex: a count of the engine's file list entries by path key, so
// that membership and removal need no pass over the whole list. The list
// stays the one record of order and content; the index only mirrors it.
#pragma once

#include "framework/collections.h"
#include "framework/cstring.h"

#include <string>
#include <unordered_map>

namespace ekzip {

// Whether two paths name the same list entry: exactly the same text where
// file names are case-sensitive, the same text up to case elsewhere.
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

    // Two paths have the same key exactly when SamePath holds for them.
    static std::string KeyOf(const CString& path);
    // Rebuilds the slots when the list was changed behind the index's back.
    void Refresh(const CStringList& list);
    void Rebuild(const CStringList& list);
    // The entry after from (itself excluded) whose key is key; null if none.
    static POSITION FindNext(const CStringList& list, POSITION from, const std::string& key);

    std::unordered_map<std::string, Slot> slots_;
    unsigned long long revision_ = 0; // the list's revision the slots describe
    bool valid_ = false;
};

} // namespace ekzip
