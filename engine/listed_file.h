// Opening a listed file for the archive writers: with exclusive access, and
// under ModeCopyLocked from a copy when another program holds the file.
#pragma once

#include "framework/cfile.h"
#include "framework/cstring.h"
#include "platform/platform.h"

namespace ekzip::engine {

// Opens path for reading with exclusive access. When that fails and
// copy_locked is set, the file is copied into the folder copy_folder()
// names, under its own file name and replacing a file of that name there,
// and the copy is opened instead; the copy stays. copy_folder is asked only
// then. On failure cause receives the cause code of the last failed opening.
template <class CopyFolder>
bool OpenListedFile(const CString& path, bool copy_locked, CopyFolder copy_folder, CFile& source,
                    int& cause) {
    CFileException error;
    if (source.Open(path, CFile::modeRead, &error))
        return true;
    cause = error.m_cause;
    if (!copy_locked)
        return false;
    CString copy = copy_folder() + platform::kPathSeparator + source.GetFileName();
    if (!platform::CopyFileReplacing(path.str(), copy.str()))
        return false;
    CFileException copy_error;
    if (source.Open(copy, CFile::modeRead, &copy_error))
        return true;
    cause = copy_error.m_cause;
    return false;
}

} // namespace ekzip::engine
