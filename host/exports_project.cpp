// The project archive exports: packing a project folder as a project
// archive (ezp) or a folder archive (szp), unpacking one, and deleting the
// files that archives list.
//
// Each export makes the library's module state current for its whole call;
// the guards give the host's state back, and end the wait cursor, on every
// way out, an exception from the engine included.
#include <ekzip/host/exports.h>

#include "host/ekzip_app.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/framework/exceptions.h>
#include <ekzip/framework/module_state.h>

#include <algorithm>
#include <new>

namespace {

constexpr char kSep = ekzip::platform::kPathSeparator;
const char kCostBasisWorkbook[] = "Cost Basis Sheet.xlsx";
const char kModelLinkWorkbook[] = "ModelLinkSetup.xlsx";
const char kProjectExtension[] = "ezp";
const char kFolderExtension[] = "szp";

enum : int { kProjectArchive = 1, kFolderArchive = 2 };

// folder, the separator and name. Paths are formatted to their full length:
// a long one is used whole, never cut into another path.
CString InFolder(const char* folder, const char* name) {
    CString path;
    path.Format("%s%c%s", folder, kSep, name);
    return path;
}

// How many names the host's count takes from its list: a count larger than
// the list selects nothing beyond it. A missing name would otherwise leave
// the bare folder, which selects, or takes out, all of its files.
int NamesInList(CStrList& names, int name_count) {
    return std::min(name_count, names.GetCount());
}

// The listed files and the two workbooks, and nothing else. Both kinds of
// archive are put on the disk before they replace the old ones: the host
// deletes the files they hold once they are written.
int PackProject(const CString& zip_file, const CString& folder, CStrList& names, int name_count,
                int recurse) {
    CekZipEngine engine(zip_file, ModeShowMessages | ModeCopyLocked | ModeSyncArchive);
    ekzip::SetPreviousArchive(engine, zip_file); // what did not change is not compressed again
    for (int i = 0; i < NamesInList(names, name_count); ++i)
        engine.AddFile(InFolder(folder, names.GetTextAt(i, nullptr)), recurse);
    engine.AddFile(InFolder(folder, kCostBasisWorkbook), recurse);
    engine.AddFile(InFolder(folder, kModelLinkWorkbook), recurse);
    return engine.Zip();
}

// The folder less the listed names, lock files, archives of both kinds and
// the workbooks; then the whole output subfolder, whatever was taken out.
int PackFolder(const CString& zip_file, const CString& folder, CStrList& names, int name_count,
               int recurse) {
    CekZipEngine engine(zip_file,
                        ModeShowMessages | ModeRelativePaths | ModeCopyLocked | ModeSyncArchive);
    ekzip::SetPreviousArchive(engine, zip_file);
    engine.AddFile(InFolder(folder, "*"), recurse);
    for (int i = 0; i < NamesInList(names, name_count); ++i)
        engine.DeleteFile(InFolder(folder, names.GetTextAt(i, nullptr)), recurse);
    engine.DeleteFile(InFolder(folder, "*.lck"), recurse);
    CString pattern;
    pattern.Format("%s%c*.%s", folder.GetString(), kSep, kProjectExtension);
    engine.DeleteFile(pattern, recurse);
    pattern.Format("%s%c*.%s", folder.GetString(), kSep, kFolderExtension);
    engine.DeleteFile(pattern, recurse);
    engine.DeleteFile(InFolder(folder, kCostBasisWorkbook), recurse);
    engine.DeleteFile(InFolder(folder, kModelLinkWorkbook), recurse);
    CString output;
    output.Format("%s%coutput%c*.*", folder.GetString(), kSep, kSep);
    engine.AddFile(output, 1);
    return engine.Zip();
}

// Deletes folder + separator + the file name of every entry the archive
// lists. File names carry no folders, so only files directly in the folder
// are touched.
void DeleteListedFiles(const CString& archive, const char* folder) {
    if (!ekzip::platform::PathExists(archive.str()))
        return;
    CekZipEngine engine(archive, 0);
    CList<CekZipFileAttribute, CekZipFileAttribute&> records;
    engine.GetZipFileAttributes(records);
    for (POSITION pos = records.GetHeadPosition(); pos;)
        ekzip::platform::RemoveFile(InFolder(folder, records.GetNext(pos).FileName).str());
}

} // namespace

int ekzipengine_ezp_szp(CekString zip_file, CekString project_folder, CStrList names,
                        int name_count, int recurse, int type) try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CEkZipWaitCursor wait;
    const CString archive(zip_file.Text());
    const CString folder(project_folder.Text());
    switch (type) {
    case kProjectArchive:
        return PackProject(archive, folder, names, name_count, recurse);
    case kFolderArchive:
        return PackFolder(archive, folder, names, name_count, recurse);
    default:
        return 1; // nothing to pack
    }
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

void ekzipengine_unezp_unszp(CekString zip_file, CekString target, int type) try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CekZipEngine engine(CString(zip_file.Text()), type == kProjectArchive
                                                      ? ModeShowMessages
                                                      : ModeShowMessages | ModeRelativePaths);
    // The archive goes only once everything in it was restored.
    if (engine.Unzip(CString(target.Text())) == 1)
        ekzip::platform::RemoveFile(zip_file.Text());
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

void ekzipengine_delete_zipfiles(CekString zip_file, const char* project_folder,
                                 const char* szp_base_name) try {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    if (!project_folder)
        return; // no folder to delete from
    DeleteListedFiles(CString(zip_file.Text()), project_folder);
    if (!szp_base_name)
        return;
    CString folder_archive;
    folder_archive.Format("%s%c%s.%s", project_folder, kSep, szp_base_name, kFolderExtension);
    DeleteListedFiles(folder_archive, project_folder);
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}
