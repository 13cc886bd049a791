#include <ekzip/engine/ekzip_engine.h>

#include "engine/engine_extension.h"
#include "format/path_split.h"
#include "framework/memory_guard.h"
#include "packing/left_out.h"
#include "platform/platform.h"

namespace {

bool NamesFolder(const CString& path) {
    uint32_t attributes = ekzip::platform::GetAttributes(path.str());
    return attributes != ekzip::platform::kInvalidAttributes &&
           (attributes & ekzip::platform::kDirectoryAttribute) != 0;
}

} // namespace

// Each member gives its caller the framework's memory exception, never the
// standard library's, when a list or a walk runs out of memory.
void CekZipEngine::AddFile(const CStringList& paths) {
    ekzip::framework::WithFrameworkMemoryException([&] {
        for (POSITION pos = paths.GetHeadPosition(); pos;)
            AddSingleFile(paths.GetNext(pos));
    });
}

void CekZipEngine::AddFile(CString file_string, int recurse) {
    ekzip::framework::WithFrameworkMemoryException([&] {
        CStringList found;
        ParseFileString(file_string, found, recurse);
        // A folder named without its trailing separator is a pattern that
        // matches no file inside it: the selection is empty, and a program is
        // told why, since Zip will find nothing to do.
        if (found.IsEmpty() && NamesFolder(file_string))
            ekzip::packing::ReportNote(file_string,
                                       "a folder selects its files only with a trailing separator");
        // Each found path leaves as it joins the list, so that a large tree
        // is not held twice.
        while (!found.IsEmpty()) {
            AddSingleFile(found.GetHead());
            found.RemoveAt(found.GetHeadPosition());
        }
    });
}

void CekZipEngine::DeleteFile(const CStringList& paths) {
    ekzip::framework::WithFrameworkMemoryException([&] {
        for (POSITION pos = paths.GetHeadPosition(); pos;)
            DeleteSingleFile(paths.GetNext(pos));
    });
}

void CekZipEngine::DeleteFile(CString file_string, int recurse) {
    ekzip::framework::WithFrameworkMemoryException([&] {
        CStringList found;
        ParseFileString(file_string, found, recurse);
        for (POSITION pos = found.GetHeadPosition(); pos;)
            DeleteSingleFile(found.GetNext(pos));
    });
}

int CekZipEngine::IsFileInList(CString path) {
    return extension_->index.Contains(FileList, path) ? 1 : 0;
}

// An archive never lists itself, and no path is listed twice.
void CekZipEngine::AddSingleFile(CString path) {
    if (IsFileInList(path) || ekzip::packing::SamePath(path, ZipFile))
        return;
    extension_->index.Append(FileList, path);
}

void CekZipEngine::DeleteSingleFile(CString path) {
    extension_->index.RemoveFirst(FileList, path);
}

// Splits the file string into a folder and a pattern for its last component
// and walks the folder. An existing file stands for itself unless the walk
// recurses, when it becomes a pattern for the whole tree below its folder.
void CekZipEngine::ParseFileString(CString file_string, CStringList& paths, int recurse) {
    if (IsExistingFile(file_string) && recurse == 0) {
        paths.AddTail(file_string);
        return;
    }
    paths.RemoveAll();
    file_string.TrimRight();

    ekzip::format::PathParts parts = ekzip::format::SplitNativePath(file_string.str());
    CString folder(parts.drive + parts.folder);
    folder.TrimRight(ekzip::platform::kPathSeparator);
    CString pattern(parts.name + parts.extension);

    if (folder.IsEmpty())
        folder = CString(ekzip::platform::GetCurrentFolder());
    if (folder.IsEmpty())
        return; // without a current folder there is nowhere to look
    WalkFolder(folder, paths, pattern, recurse);
}
