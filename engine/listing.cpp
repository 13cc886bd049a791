// Listing an archive for the caller: one record per stored file, as the
// host's list of records or streamed with its chunks summed.
#include "format/listing.h"
#include "engine/ekzip_engine.h"
#include "engine/stored_files.h"
#include "framework/exceptions.h"
#include "platform/platform.h"

#include <new>
#include <optional>

int CekZipEngine::GetZipFileAttributes(
    CList<CekZipFileAttribute, CekZipFileAttribute&>& records) try {
    records.RemoveAll();
    if (!IsExistingFile(ZipFile))
        return 0;
    return ekzip::format::ListArchive(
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
    std::optional<StoredFile> open; // the file whose chunks are being read
    auto hand_over = [&] {
        if (open) {
            visit(*open);
            ++count;
            open.reset();
        }
    };
    format::WalkEntryHeaders(
        archive, [&](const format::EntryHeader& header, const format::ChunkRef& chunk, bool whole) {
            if (chunk.index == 0) {
                hand_over();
                open.emplace();
                open->entry_name = chunk.base;
            } else if (!open || open->entry_name != chunk.base) {
                return;
            }
            // A file whose bytes are not all there is damage, not a stored file.
            if (!whole) {
                open.reset();
                return;
            }
            open->length += header.length;
            open->compressed_length += header.compressed_length;
            ++open->chunks;
        });
    hand_over();
    return count;
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

} // namespace ekzip
