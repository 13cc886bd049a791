// The bytes of stored files handed to the caller in archive order, nothing
// written to the disk: the readers' walk, the chunk sequence and the
// inflater, with a caller's output in place of the files.
#include "format/archive_reader.h"
#include "format/chunk_sequence.h"
#include "format/entry.h"
#include "format/entry_inflater.h"
#include "format/inflate_buffer.h"
#include "format/read_failures.h"
#include "platform/platform.h"
#include "reading/entry_walk.h"
#include <ekzip/engine/stored_files.h>
#include <ekzip/framework/exceptions.h>

#include <new>
#include <vector>

namespace ekzip {

namespace {

using format::EntryHeader;
using format::HeaderRead;
using format::InflateStatus;
using Step = format::ChunkSequence::Step;

// What the walk of the archive hands over: which file is open, whether it
// is wanted and still whole.
class StoredBytesTaker : public reading::EntryTaker {
public:
    StoredBytesTaker(const std::function<bool(const char*)>& wanted,
                     const std::function<bool(const void*, size_t)>& take,
                     StoredBytesReport& report)
        : wanted_(wanted), take_(take), report_(report) {}

    // An entry whose payload is empty, or found impossible or cut short
    // from its header, and passed over.
    bool TakeWithOutcome(const EntryHeader& header, uint64_t remaining,
                         const format::InflateOutcome& outcome, const unsigned char*, size_t,
                         const reading::HeaderAnalysis*, size_t) override {
        if (!Place(header) || outcome.status == InflateStatus::kExact) {
            if (outcome.status != InflateStatus::kCutShort)
                return true;
            Fail(header, format::DescribePayloadCutShort(header, remaining));
            return false;
        }
        return Failed(header, outcome, remaining);
    }

    bool TakeFromReader(format::ArchiveReader& reader, const EntryHeader& header,
                        uint64_t) override {
        if (!Place(header)) {
            reader.Skip(header.compressed_length);
            return true;
        }
        return Inflate(reader, header);
    }

    // The file open when the walk ended counts if it was whole.
    void FinishFile() {
        if (open_ && whole_)
            ++report_.files;
        open_ = false;
    }

    void Fail(const EntryHeader& header, std::string reason) {
        report_.problems.push_back({header.name, std::move(reason)});
    }

private:
    // Places the entry in its file; true when its bytes go to the output.
    bool Place(const EntryHeader& header) {
        const format::ChunkRef chunk = format::SplitChunkName(header.name);
        const Step step = sequence_.Next(chunk);
        if (step == Step::kStartsFile) {
            FinishFile();
            open_ = !header.name_cut && (!wanted_ || wanted_(chunk.base.c_str()));
            whole_ = true;
            if (header.name_cut)
                Fail(header, "name too long");
        } else if (step == Step::kStray) {
            if (!wanted_ || wanted_(chunk.base.c_str()))
                Fail(header, format::DescribeMisplacedChunk(step, chunk.index));
        } else if (step == Step::kBreaksFile && open_ && whole_) {
            Fail(header, format::DescribeMisplacedChunk(step, chunk.index));
            whole_ = false;
        }
        return open_ && whole_ && step != Step::kStray;
    }

    bool Inflate(format::ArchiveReader& reader, const EntryHeader& header) {
        // An entry held whole hands over nothing until it is found exact.
        const bool hold = format::FitsInMemory(header);
        held_.clear();
        auto sink = [&](const unsigned char* bytes, size_t count) {
            if (!hold)
                return take_(bytes, count);
            held_.insert(held_.end(), bytes, bytes + count);
            return true;
        };
        const uint64_t remaining = reader.Remaining();
        format::InflateOutcome outcome =
            format::InflateEntry(reader, header, compressed_, inflated_, sink);
        if (outcome.status == InflateStatus::kExact && hold && !held_.empty() &&
            !take_(held_.data(), held_.size()))
            outcome.status = InflateStatus::kSinkRefused;
        if (outcome.status == InflateStatus::kExact)
            return true;
        return Failed(header, outcome, remaining);
    }

    // The file of a wanted entry whose payload failed is no longer whole.
    bool Failed(const EntryHeader& header, const format::InflateOutcome& outcome,
                uint64_t remaining) {
        Fail(header, format::DescribePayloadFailure(header, outcome, remaining));
        whole_ = false;
        sequence_.GiveUpFile();
        return !format::EndsReading(outcome.status) &&
               outcome.status != InflateStatus::kSinkRefused;
    }

    const std::function<bool(const char*)>& wanted_;
    const std::function<bool(const void*, size_t)>& take_;
    StoredBytesReport& report_;
    format::ChunkSequence sequence_;
    format::InflateBuffer compressed_;
    format::InflateBuffer inflated_;
    std::vector<unsigned char> held_;
    bool open_ = false;  // the file of the last entry of index 0 is wanted
    bool whole_ = false; // and every byte of it so far was handed over
};

} // namespace

StoredBytesReport
ReadStoredFiles(const char* path, const std::function<bool(const char* entry_name)>& wanted,
                const std::function<bool(const void* bytes, size_t count)>& take) try {
    StoredBytesReport report;
    const std::string archive = path ? path : "";
    uint32_t attributes = platform::GetAttributes(archive);
    if (attributes == platform::kInvalidAttributes || (attributes & platform::kDirectoryAttribute))
        return report;
    format::ArchiveReader reader(archive);
    if (!reader.IsOpen())
        return report;
    report.opened = true;
    StoredBytesTaker taker(wanted, take, report);
    reading::EntryWalk walk;
    walk.archive_end = reader.Length();
    EntryHeader header;
    const HeaderRead read = reading::WalkEntries(reader, walk, taker, header);
    if (read != HeaderRead::kEntry && read != HeaderRead::kEnd)
        taker.Fail(header, format::DescribeHeaderFailure(read, header, reader));
    taker.FinishFile();
    return report;
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

} // namespace ekzip
