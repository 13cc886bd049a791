// Opening a listed file for the archive writers: with no writer beside it,
// and under ModeCopyLocked from a copy when another program holds the file.
#pragma once

#include "platform/platform.h"
#include <ekzip/framework/cfile.h>
#include <ekzip/framework/cstring.h>

namespace ekzip::packing {

// How a listed file is opened to be packed: exclusively where sharing binds
// every opener; where it is an advisory lock, under a shared one, so that
// other readers (another pack of the same tree, a program's shared lock)
// never make the file count as locked, while a writer's exclusive lock does.
constexpr UINT kListedFileOpening =
    CFile::modeRead | (platform::kAdvisorySharing ? CFile::shareDenyWrite : CFile::shareCompat);

// Opens path for reading as kListedFileOpening says. When that fails and
// copy_locked is set, the file is copied into the folder copy_folder()
// names, under its own file name and replacing a file of that name there,
// and the copy is opened instead; the copy stays. copy_folder is asked only
// then, and when it names no folder no copy is made: it would land in the
// root. On failure, failure holds the cause code and the system's error of
// the last failed opening.
template <class CopyFolder>
bool OpenListedFile(const CString& path, bool copy_locked, CopyFolder copy_folder, CFile& source,
                    platform::FileError& failure) {
    CFileException error;
    if (source.Open(path, kListedFileOpening, &error))
        return true;
    failure = {error.m_cause, error.m_lOsError};
    if (!copy_locked)
        return false;
    CString folder = copy_folder();
    if (folder.IsEmpty())
        return false;
    CString copy = folder + platform::kPathSeparator + source.GetFileName();
    if (!platform::CopyFileReplacing(path.str(), copy.str()))
        return false;
    CFileException copy_error;
    if (source.Open(copy, kListedFileOpening, &copy_error))
        return true;
    failure = {copy_error.m_cause, copy_error.m_lOsError};
    return false;
}

} // namespace ekzip::packing
