#include "packing/match_criteria.h"
#include <ekzip/engine/ekzip_engine.h>

#include "platform/characters.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

constexpr char kSep = ekzip::platform::kPathSeparator;

// Windows builds the common prefix in a buffer of the platform's path limit
// (260 characters with its terminator). Elsewhere paths may be longer, so
// the prefix has no limit there.
constexpr size_t kCommonPrefixRoom =
    ekzip::platform::kHasDrives ? 259 : std::numeric_limits<size_t>::max();

} // namespace

int CekZipEngine::IsExistingFile(CString path) {
    uint32_t attributes = ekzip::platform::GetAttributes(path.str());
    if (attributes == ekzip::platform::kInvalidAttributes)
        return 0;
    return (attributes & ekzip::platform::kDirectoryAttribute) ? 0 : 1;
}

unsigned long CekZipEngine::GetFileSize(CString path) {
    return ekzip::platform::GetFileSize32(path.str());
}

CString CekZipEngine::GetParentDir(CString path) {
    path.TrimRight(kSep);
    int last = path.ReverseFind(kSep);
    if (last < 0)
        return CString();
    return path.Left(last);
}

// Creates the folder after every missing folder above it, from the top down.
// Folders made before a deeper level fails stay.
int CekZipEngine::CreateDir(CString path) {
    using ekzip::platform::MakeDirResult;
    if (path.IsEmpty())
        return 0; // no parent left: the climb ends here
    if (ekzip::platform::PathExists(path.str()))
        return 1;
    MakeDirResult made = ekzip::platform::MakeDirectory(path.str());
    if (made == MakeDirResult::kCreated)
        return 1;
    if (made != MakeDirResult::kParentMissing || !CreateDir(GetParentDir(path)))
        return 0;
    return ekzip::platform::MakeDirectory(path.str()) == MakeDirResult::kCreated ? 1 : 0;
}

CString CekZipEngine::GetTempDir() {
    CString folder(ekzip::platform::GetTempFolder());
    folder.TrimRight(kSep);
    return folder;
}

// The longest text that begins every entry, cut back to a whole folder: at a
// separator that is a character of its own, never a trail byte.
CString CekZipEngine::GetCommonPath(const CStringList& paths) {
    if (paths.IsEmpty())
        return CString();
    const std::string& first = paths.GetHead().str();
    if (ekzip::platform::FindCharacter(first, kSep) == ekzip::platform::kNotFound)
        return CString();
    size_t common = std::min(first.size(), kCommonPrefixRoom);
    for (POSITION pos = paths.GetHeadPosition(); pos && common > 0;) {
        const std::string& entry = paths.GetNext(pos).str();
        size_t limit = std::min(common, entry.size());
        size_t same = 0;
        while (same < limit && entry[same] == first[same])
            ++same;
        common = same;
    }
    if (common == 0)
        return CString();
    size_t last = ekzip::platform::FindLastCharacter(first, kSep, common);
    if (last == ekzip::platform::kNotFound)
        return CString();
    return CString(first.substr(0, last));
}

int CekZipEngine::MatchCriteria(CString name, CString pattern) {
    return ekzip::packing::MatchName(name, pattern) ? 1 : 0;
}
