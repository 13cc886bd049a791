// Stored files removed from an archive by copying the others' entries as
// they are stored, through the same replace-by-rename as Zip.
#include "engine/archive_replacement.h"
#include "engine/stored_files.h"
#include "format/archive_reader.h"
#include "format/chunk_sequence.h"
#include "format/entry.h"
#include "format/read_failures.h"
#include "format/verify.h"
#include "framework/exceptions.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace ekzip {

namespace {

using format::EntryHeader;
using format::HeaderRead;
using Step = format::ChunkSequence::Step;

constexpr size_t kCopyBlock = 0x100000;

// Copies the archive's bytes from begin to end into the replacement.
void CopyRange(const format::ArchiveReader& reader, uint64_t begin, uint64_t end, CFile& to,
               std::vector<unsigned char>& buffer) {
    while (begin < end) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(end - begin, buffer.size()));
        const size_t got = reader.ReadAt(begin, buffer.data(), want);
        if (got != want)
            AfxThrowFileException(CFileException::endOfFile, 0, to.GetFilePath().GetString());
        to.Write(buffer.data(), static_cast<UINT>(got));
        begin += got;
    }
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
            result.problems.push_back({header.name, "chunk out of its place"});
            return false;
        }
        if (!removing)
            CopyRange(reader, begin, reader.Position(), to, buffer);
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
    engine::ArchiveReplacement replacement(CString(archive.c_str()));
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
