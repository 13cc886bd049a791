// Listing an archive for the caller: one record per stored file.
#include "format/listing.h"
#include "engine/ekzip_engine.h"

int CekZipEngine::GetZipFileAttributes(CList<CekZipFileAttribute, CekZipFileAttribute&>& records) {
    records.RemoveAll();
    if (!IsExistingFile(ZipFile))
        return 0;
    return ekzip::format::ListArchive(
        ZipFile.str(), [&records](CekZipFileAttribute& record) { records.AddTail(record); });
}
