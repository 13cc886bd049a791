// Stored files removed from an archive by copying the others' entries as
// they are stored, through the same replace-by-rename as Zip.
#include "format/archive_reader.h"
#include "format/chunk_sequence.h"
#include "format/entry.h"
#include "format/read_failures.h"
#include "packing/archive_replacement.h"
#include "reading/entry_walk.h"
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

// Copies each kept file's entries as they are stored, header and payload,
// as the walk of the headers comes to them; stops, with a problem, where
// the archive turns out damaged.
class KeptEntriesCopy : public reading::HeaderTaker {
public:
    KeptEntriesCopy(const format::ArchiveReader& reader, const std::string& archive,
                    const std::function<bool(const char*)>& removed, StoredFilesRemoval& result,
                    CFile& to)
        : reader_(reader), archive_(archive), removed_(removed), result_(result), to_(to),
          buffer_(kCopyBlock) {}

    bool TakeWithOutcome(const EntryHeader& header, uint64_t remaining,
                         const format::InflateOutcome& outcome, const unsigned char*, size_t,
                         const reading::HeaderAnalysis*, size_t) override {
        // Entries lie end to end: this one starts where the last one ended.
        const uint64_t begin = next_begin_;
        const uint64_t payload_begin = reader_.Length() - remaining;
        if (outcome.status == format::InflateStatus::kCutShort)
            return Fail(header, format::DescribePayloadCutShort(header, remaining));
        const uint64_t end = payload_begin + header.compressed_length;
        next_begin_ = end;
        const format::ChunkRef chunk = format::SplitChunkName(header.name);
        const Step step = sequence_.Next(chunk);
        if (step == Step::kStartsFile) {
            removing_ = removed_ && removed_(chunk.base.c_str());
            ++(removing_ ? result_.removed : result_.kept);
        } else if (step != Step::kContinues) {
            return Fail(header, format::DescribeMisplacedChunk(step, chunk.index));
        }
        if (removing_)
            return true;
        const uint64_t reached = CopyRange(reader_, archive_, begin, end, to_, buffer_);
        if (reached != end)
            return Fail(header, DescribeCopyCutShort(header, payload_begin, reached));
        return true;
    }

    bool failed() const { return failed_; }

private:
    bool Fail(const EntryHeader& header, std::string reason) {
        result_.problems.push_back({header.name, std::move(reason)});
        failed_ = true;
        return false;
    }

    const format::ArchiveReader& reader_;
    const std::string& archive_;
    const std::function<bool(const char*)>& removed_;
    StoredFilesRemoval& result_;
    CFile& to_;
    std::vector<unsigned char> buffer_;
    format::ChunkSequence sequence_;
    bool removing_ = false;
    uint64_t next_begin_ = 0;
    bool failed_ = false;
};

// The copy itself; false, with a problem, when the archive turned out
// damaged on the way (it changed since it was checked).
bool CopyKept(const std::string& archive, const std::function<bool(const char*)>& removed,
              StoredFilesRemoval& result, CFile& to) {
    format::ArchiveReader reader(archive);
    if (!reader.IsOpen()) {
        result.opened = false;
        return false;
    }
    KeptEntriesCopy copy(reader, archive, removed, result, to);
    reading::EntryWalk walk;
    walk.archive_end = reader.Length();
    walk.skip_payloads = true;
    EntryHeader header;
    const HeaderRead read = reading::WalkEntries(reader, walk, copy, header);
    if (copy.failed())
        return false;
    if (read == HeaderRead::kEntry || read == HeaderRead::kEnd)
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
    // A read the system refused is no damage of the archive: it leaves as
    // the file error it is, as one during the copy does.
    for (const VerifyProblem& problem : check.problems)
        if (problem.cause != platform::kNoCause)
            AfxThrowFileException(problem.cause, -1, archive.c_str());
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
