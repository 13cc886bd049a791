/*
 * Answers membership and removal by path through a hash map that holds, for each key, the first
 * list position and the number of entries. Each public operation first calls Refresh, which
 * rebuilds the map if the list's revision has moved on. Append and RemoveFirst then change list
 * and map together and record the new revision.
 */
#include "engine/file_list_index.h"

#include "framework/exceptions.h"
#include "platform/platform.h"

#include <new>

namespace ekzip {

bool SamePath(const CString& a, const CString& b) {
    if (platform::kCaseSensitivePaths)
        return a.Compare(b) == 0;
    return a.CompareNoCase(b) == 0;
}

std::string FileListIndex::KeyOf(const CString& path) {
    std::string key = path.GetString(); // up to the first NUL, as CString compares
    if (!platform::kCaseSensitivePaths)
        platform::FoldToUpper(key); // CompareNoCase compares these upper-case forms
    return key;
}

bool FileListIndex::Contains(const CStringList& list, const CString& path) {
    Refresh(list);
    return slots_.find(KeyOf(path)) != slots_.end();
}

void FileListIndex::Append(CStringList& list, const CString& path) {
    Refresh(list);
    POSITION pos = list.AddTail(path);
    try {
        // try_emplace leaves an existing slot alone, so a duplicate keeps the earlier position and
        // only raises the count.
        Slot& slot = slots_.try_emplace(KeyOf(path), Slot{pos, 0}).first->second;
        ++slot.count;
    } catch (const std::bad_alloc&) {
        valid_ = false; // the entry is listed but not counted: rebuild next time
        AfxThrowMemoryException();
    }
    // Takes over the revision of the index's own change; otherwise the next call would rebuild
    // everything.
    revision_ = list.GetRevision();
}

bool FileListIndex::RemoveFirst(CStringList& list, const CString& path) {
    Refresh(list);
    auto found = slots_.find(KeyOf(path));
    if (found == slots_.end())
        return false;
    Slot& slot = found->second;
    POSITION pos = slot.first;
    // For the list A, B, A, removing A lowers the count to 1 and moves first to the third entry.
    // This precedes RemoveAt because FindNext starts walking from pos.
    if (--slot.count == 0)
        slots_.erase(found);
    else
        slot.first = FindNext(list, pos, found->first);
    list.RemoveAt(pos);
    revision_ = list.GetRevision();
    return true;
}

void FileListIndex::Refresh(const CStringList& list) {
    if (valid_ && revision_ == list.GetRevision())
        return;
    try {
        Rebuild(list);
    } catch (const std::bad_alloc&) {
        // A half-built map must not be used, so it is emptied and marked for rebuilding.
        slots_.clear();
        valid_ = false;
        AfxThrowMemoryException();
    }
}

void FileListIndex::Rebuild(const CStringList& list) {
    slots_.clear();
    slots_.reserve(static_cast<size_t>(list.GetCount()));
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // GetNext advances pos, so the entry's own position is saved beforehand.
        POSITION here = pos;
        Slot& slot = slots_.try_emplace(KeyOf(list.GetNext(pos)), Slot{here, 0}).first->second;
        ++slot.count;
    }
    revision_ = list.GetRevision();
    valid_ = true;
}

POSITION FileListIndex::FindNext(const CStringList& list, POSITION from, const std::string& key) {
    POSITION pos = from;
    list.GetNext(pos);
    while (pos) {
        POSITION here = pos;
        if (KeyOf(list.GetNext(pos)) == key)
            return here;
    }
    return nullptr;
}

} // namespace ekzip
