// Stored files removed from an archive by copying the others' entries as
// they are stored, through the same replace-by-rename as Zip.
#include "format/archive_reader.h"
#include "format/chunk_sequence.h"
#include "format/entry.h"
#include "format/read_failures.h"
#include "packing/archive_replacement.h"
#include <ekzip/engine/stored_files.h>
#include <ekzip/format/verify.h>
#include <ekzip/framework/exceptions.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace ekzip {

namespace {

using format::EntryHeader;
using format::HeaderRead;
using Step = format::ChunkSequence::Step;

constexpr size_t kCopyBlock = 0x100000;

// Copies the archive's bytes from begin to end into the replacement and
// returns the offset it reached: end, or less where the archive now ends
// (it was cut short since it was checked). A read the system refuses leaves
// as CFileException* naming the archive, with the system's cause.
uint64_t CopyRange(const format::ArchiveReader& reader, const std::string& archive, uint64_t begin,
                   uint64_t end, CFile& to, std::vector<unsigned char>& buffer) {
    while (begin < end) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(end - begin, buffer.size()));
        const size_t got = reader.ReadAt(begin, buffer.data(), want);
        if (got != want) {
            if (const std::optional<platform::FileError> error = reader.ReadError())
                AfxThrowFileException(error->cause, error->os_error, archive.c_str());
            return begin + got;
        }
        to.Write(buffer.data(), static_cast<UINT>(got));
        begin += got;
    }
    return begin;
}

// What is wrong with an entry whose copy ended at reached, short of its end.
std::string DescribeCopyCutShort(const EntryHeader& header, uint64_t payload_begin,
                                 uint64_t reached) {
    if (reached < payload_begin)
        return format::kHeaderCutShort;
    return format::DescribePayloadCutShort(header, reached - payload_begin);
}

// The copy itself; false, with a problem, when the archive turned out
// damaged on the way (it changed since it was checked).
bool CopyKept(const std::string& archive, const std::function<bool(const char*)>& removed,
              StoredFilesRemoval& result, CFile& to) {
    format::ArchiveReader reader(archive);
    if (!reader.IsOpen()) {
        result.opened = false;
        return false;
    }
    std::vector<unsigned char> buffer(kCopyBlock);
    format::ChunkSequence sequence;
    bool removing = false;
    EntryHeader header;
    HeaderRead read = HeaderRead::kEntry;
    for (;;) {
        const uint64_t begin = reader.Position();
        if ((read = reader.ReadEntryHeader(header)) != HeaderRead::kEntry)
            break;
        if (header.compressed_length > reader.Remaining()) {
            result.problems.push_back(
                {header.name, format::DescribePayloadCutShort(header, reader.Remaining())});
            return false;
        }
        reader.Skip(header.compressed_length);
        const format::ChunkRef chunk = format::SplitChunkName(header.name);
        const Step step = sequence.Next(chunk);
        if (step == Step::kStartsFile) {
            removing = removed && removed(chunk.base.c_str());
            ++(removing ? result.removed : result.kept);
        } else if (step != Step::kContinues) {
            result.problems.push_back(
                {header.name, format::DescribeMisplacedChunk(step, chunk.index)});
            return false;
        }
        if (removing)
            continue;
        const uint64_t end = reader.Position();
        const uint64_t reached = CopyRange(reader, archive, begin, end, to, buffer);
        if (reached != end) {
            result.problems.push_back(
                {header.name,
                 DescribeCopyCutShort(header, end - header.compressed_length, reached)});
            return false;
        }
    }
    if (read == HeaderRead::kEnd)
        return true;
    result.problems.push_back({header.name, format::DescribeHeaderFailure(read, header, reader)});
    return false;
}

} // namespace

StoredFilesRemoval RemoveStoredFiles(const char* path,
                                     const std::function<bool(const char* entry_name)>& removed,
                                     bool sync) try {
    StoredFilesRemoval result;
    const std::string archive = path ? path : "";
    // Damage is refused before anything is written: a copy would keep it,
    // and the files after it would be lost.
    const VerifyReport check = VerifyArchive(archive.c_str());
    result.opened = check.opened;
    if (!check.ok()) {
        for (const VerifyProblem& problem : check.problems)
            result.problems.push_back({problem.entry_name, problem.reason});
        return result;
    }
    packing::ArchiveReplacement replacement(CString(archive.c_str()));
    if (!CopyKept(archive, removed, result, replacement.file()) || result.removed == 0)
        return result; // the replacement is removed, the archive as it was
    // The reader is closed by now, so that the rename may replace the file.
    replacement.Commit(sync);
    result.written = true;
    return result;
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

} // namespace ekzip
