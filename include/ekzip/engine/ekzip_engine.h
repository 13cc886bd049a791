// CekZipEngine: one archive and the jobs done on it. Name the archive, set
// the mode word, fill the file list with AddFile and DeleteFile, then Zip,
// Unzip into a folder, or list the entries with GetZipFileAttributes.
#pragma once

#include "../format/zip_file_attribute.h"
#include "../framework/cobject.h"
#include "../framework/collections.h"
#include "../framework/cstring.h"
#include "../framework/ekzip_export.h"

// Bits of the mode word.
enum : int {
    ModeAskOverwrite = 1,  // ask before replacing an existing archive
    ModeShowMessages = 2,  // show errors and warnings in message boxes
    ModeRelativePaths = 4, // keep folders relative to the common folder
    ModeCopyLocked = 8,    // pack a copy of a file another program holds open
    ModeSyncArchive = 16,  // put a new archive on the disk before it replaces the old one
};

// The most bytes of one file that one archive entry holds.
constexpr unsigned long ChunkSize = 0x100000;

namespace ekzip {
struct EngineExtension;
struct EngineAccess;
} // namespace ekzip

class EKZIP_API CekZipEngine : public CObject {
public:
    explicit CekZipEngine(int mode = 7);
    CekZipEngine(CString zip_file, int mode);
    ~CekZipEngine() override;
    CekZipEngine(const CekZipEngine&) = delete;
    CekZipEngine& operator=(const CekZipEngine&) = delete;

    void SetZipFile(CString zip_file);
    void SetMode(int mode);
    int GetMode() const;
    int GetErrors() const;
    CStringList& GetFileList();
    int GetFilesCount() const;

    // File selection.
    void AddFile(const CStringList& paths);
    void AddFile(CString file_string, int recurse);
    void DeleteFile(const CStringList& paths);
    void DeleteFile(CString file_string, int recurse);
    int IsFileInList(CString path);

    // Writes the archive from the file list; 1 on success, 0 when memory ran
    // out. A file error on the archive itself leaves as CFileException*.
    int Zip();
    // Restores the archive into a folder; 1 when every entry was restored.
    int Unzip(CString target);
    // Lists the archive's entries, one record per stored file; returns the
    // number of records.
    int GetZipFileAttributes(CList<CekZipFileAttribute, CekZipFileAttribute&>& records);

protected:
    void AddSingleFile(CString path);
    void DeleteSingleFile(CString path);
    void ParseFileString(CString file_string, CStringList& paths, int recurse);
    void WalkFolder(CString folder, CStringList& paths, CString pattern, int recurse);
    int MatchCriteria(CString name, CString pattern);

    int IsExistingFile(CString path);
    unsigned long GetFileSize(CString path);
    CString GetParentDir(CString path);
    int CreateDir(CString path);
    CString GetTempDir();
    CString GetCommonPath(const CStringList& paths);

    int DoZip2();
    void DoUnzip2(CString target);

    // The legacy single-stream format.
    int DoZip1();
    void DoUnzip1(CString target);
    void UnCompressData(CString target);

    CStringList FileList;
    CString ZipFile;
    CString CommonPath;
    int Mode;
    int Errors;

private:
    friend struct ekzip::EngineAccess;
    // Everything beyond the fields above: the index that keeps membership
    // tests of FileList fast and the choices of engine_options.h. Owned by
    // the engine; one pointer, so the class's layout stays as it was.
    ekzip::EngineExtension* extension_;
};
