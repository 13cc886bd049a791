// Listing an archive for the caller: one record per stored file, as the
// host's list of records or streamed with its chunks summed.
#include "platform/platform.h"
#include "reading/entry_listing.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/stored_files.h>
#include <ekzip/framework/exceptions.h>

#include <new>

int CekZipEngine::GetZipFileAttributes(
    CList<CekZipFileAttribute, CekZipFileAttribute&>& records) try {
    records.RemoveAll();
    if (!IsExistingFile(ZipFile))
        return 0;
    return ekzip::reading::ListArchive(
        ZipFile.str(), [&records](CekZipFileAttribute& record) { records.AddTail(record); });
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

namespace ekzip {

uint64_t ListStoredFiles(const char* path,
                         const std::function<void(const StoredFile&)>& visit) try {
    const std::string archive = path ? path : "";
    uint32_t attributes = platform::GetAttributes(archive);
    if (attributes == platform::kInvalidAttributes || (attributes & platform::kDirectoryAttribute))
        return 0;
    uint64_t count = 0;
    // The file whose chunks are being read, when open; one record serves
    // every file, so that its name's room is reused.
    StoredFile file;
    bool open = false;
    auto visit_open_file = [&] {
        if (open) {
            visit(file);
            ++count;
            open = false;
        }
    };
    reading::WalkEntryHeaders(archive, [&](const format::EntryHeader& header,
                                           const format::ChunkRefView& chunk, bool whole) {
        if (chunk.index == 0) {
            visit_open_file();
            open = true;
            file.entry_name.assign(chunk.base);
            file.length = 0;
            file.compressed_length = 0;
            file.chunks = 0;
        } else if (!open || file.entry_name != chunk.base) {
            return;
        }
        // A file whose bytes are not all there is damage, not a stored file.
        if (!whole) {
            open = false;
            return;
        }
        file.length += header.length;
        file.compressed_length += header.compressed_length;
        ++file.chunks;
    });
    visit_open_file();
    return count;
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

} // namespace ekzip
