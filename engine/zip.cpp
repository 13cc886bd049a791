// Zip: clears the way for the archive, then hands over to the writer.

#include "engine/engine_extension.h"
#include "framework/memory_guard.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/hard_close_call.h>
#include <ekzip/framework/ui.h>

namespace {

// Cuts an existing archive to length 0, what an empty list leaves of it; a
// failure is ignored.
void EmptyFile(const CString& path) {
    ekzip::platform::FileError ignored;
    ekzip::platform::FileHandle file = ekzip::platform::OpenFile(
        path.str(), ekzip::platform::Access::kWrite, ekzip::platform::Share::kDenyNone,
        ekzip::platform::Creation::kCreateAlways, ignored);
    if (file != ekzip::platform::kNoFile)
        ekzip::platform::CloseFile(file);
}

} // namespace

int CekZipEngine::Zip() {
    return ekzip::framework::WithFrameworkMemoryException([this] {
        ftHardClose();
        // An archive written to an output has no file to ask about or make.
        if (extension_->archive_output) {
            if (FileList.IsEmpty())
                return 1;
            if (Mode & ModeRelativePaths)
                CommonPath = GetCommonPath(FileList);
            return DoZip2();
        }
        const bool exists = IsExistingFile(ZipFile) != 0;
        if (exists) {
            if (Mode & ModeAskOverwrite) {
                CString question;
                question.Format("The zip file %s already exists. Do you want to overwrite it?",
                                ZipFile.GetString());
                if (AfxMessageBox(question, MB_YESNO) == IDNO)
                    return 1;
            }
        } else {
            CString parent = GetParentDir(ZipFile);
            if (!parent.IsEmpty() && !ekzip::platform::PathExists(parent.str()))
                CreateDir(parent);
        }
        // The writer replaces the archive only once the new one is whole; an
        // empty list leaves an existing archive empty.
        if (FileList.IsEmpty()) {
            if (exists)
                EmptyFile(ZipFile);
            return 1;
        }
        if (Mode & ModeRelativePaths)
            CommonPath = GetCommonPath(FileList);
        return DoZip2();
    });
}
