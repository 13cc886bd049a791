/*
 * Answers whether a path is in a string list without walking the list, through a hash index that
 * keeps, for each distinct path, the position of its first entry and the number of entries equal
 * to it. Lookups, appends and removals first go through Refresh, which rebuilds the index when the
 * list's revision is not the one last seen. Append and RemoveFirst then change list and index
 * together and take over the new revision, so their own changes cost no rebuild.
 */
#include "packing/file_list_index.h"

#include "platform/path_key.h"
#include <ekzip/framework/exceptions.h>

#include <new>
#include <string_view>

namespace ekzip::packing {

namespace {

// CString compares its text up to the first NUL, and so does the index.
std::string_view TextOf(const CString& path) {
    return path.GetString();
}

// Equal for two paths when SamePath holds for them.
size_t HashOf(const CString& path) {
    return platform::PathKeyHash(TextOf(path));
}

} // namespace

bool SamePath(const CString& a, const CString& b) {
    return platform::SamePathKey(TextOf(a), TextOf(b));
}

FileListIndex::Slots::iterator FileListIndex::Find(const CStringList& list, const CString& path,
                                                   size_t hash) {
    // Different paths can share a hash, so each candidate is compared with the list entry its slot
    // points to.
    auto [at, end] = slots_.equal_range(hash);
    for (; at != end; ++at)
        if (SamePath(list.GetAt(at->second.first), path))
            return at;
    return slots_.end();
}

bool FileListIndex::Contains(const CStringList& list, const CString& path) {
    Refresh(list);
    return Find(list, path, HashOf(path)) != slots_.end();
}

void FileListIndex::Append(CStringList& list, const CString& path) {
    Refresh(list);
    const size_t hash = HashOf(path);
    auto found = Find(list, path, hash);
    POSITION pos = list.AddTail(path);
    try {
        if (found == slots_.end())
            found = slots_.emplace(hash, Slot{pos, 0});
        ++found->second.count;
    } catch (const std::bad_alloc&) {
        valid_ = false; // the entry is listed but not counted: rebuild next time
        AfxThrowMemoryException();
    }
    revision_ = list.GetRevision();
}

bool FileListIndex::RemoveFirst(CStringList& list, const CString& path) {
    Refresh(list);
    auto found = Find(list, path, HashOf(path));
    if (found == slots_.end())
        return false;
    Slot& slot = found->second;
    POSITION pos = slot.first;
    // For A, B, A, removing A lowers its count from 2 to 1 and moves first to the third entry. The
    // search starts at pos, so it has to run before RemoveAt.
    if (--slot.count == 0)
        slots_.erase(found);
    else
        slot.first = FindNext(list, pos, path);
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
        // A half-filled index would miss entries, so it is dropped and the next call rebuilds it.
        slots_.clear();
        valid_ = false;
        AfxThrowMemoryException();
    }
}

void FileListIndex::Rebuild(const CStringList& list) {
    slots_.clear();
    slots_.reserve(static_cast<size_t>(list.GetCount()));
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        POSITION here = pos;
        const CString& path = list.GetNext(pos);
        const size_t hash = HashOf(path);
        auto found = Find(list, path, hash);
        // Only the first entry of a path sets the position; later equal ones just raise the count.
        if (found == slots_.end())
            found = slots_.emplace(hash, Slot{here, 0});
        ++found->second.count;
    }
    revision_ = list.GetRevision();
    valid_ = true;
}

POSITION FileListIndex::FindNext(const CStringList& list, POSITION from, const CString& path) {
    POSITION pos = from;
    list.GetNext(pos);
    while (pos) {
        POSITION here = pos;
        if (SamePath(list.GetNext(pos), path))
            return here;
    }
    return nullptr;
}

} // namespace ekzip::packing
