// Verify: reads an archive as the extractor does, inflates every payload as a
// stream into nothing and compares it with its header. Nothing is written
// anywhere. It shares with extraction the header rule, the chunk sequence,
// the name rule and the inflater, so it finds sound exactly what extraction
// can restore whole.

#include <ekzip/format/verify.h>

#include "format/archive_reader.h"
#include "format/chunk_sequence.h"
#include "format/entry.h"
#include "format/entry_inflater.h"
#include "format/read_failures.h"
#include "format/restored_places.h"
#include "platform/platform.h"
#include "reading/entry_walk.h"
#include <ekzip/framework/exceptions.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace ekzip {

namespace {

using format::EntryHeader;
using format::InflateStatus;

void AddProblem(VerifyReport& report, const std::string& name, std::string reason,
                int cause = platform::kNoCause) {
    report.problems.push_back({name, std::move(reason), cause});
}

// What an entry's name tells its check, worked out ahead of the entry's
// turn.
struct ParsedEntryName {
    size_t base_length = 0; // the file's entry name: this many bytes of the name
    int index = 0;
    bool chunked = false;
    // Why the file that a chunk index 0 starts cannot be restored, or null.
    const char* refusal = nullptr;
    size_t place = 0; // the file's key among the run's places, without refusal
};

// The parsed names of a run of entries, with the keys of their places.
class ParsedEntryNames : public reading::HeaderAnalysis {
public:
    void Add(const EntryHeader& header) override {
        const format::ChunkRefView chunk = format::SplitChunkNameView(header.name);
        ParsedEntryName entry;
        entry.base_length = chunk.base.size();
        entry.index = chunk.index;
        entry.chunked = chunk.chunked;
        if (chunk.index == 0) {
            // The strictest form of the rule: with relative paths.
            entry.refusal =
                header.name_cut ? "name too long" : format::EntryNameRefusal(chunk.base, true);
            if (!entry.refusal)
                entry.place = places_.Add(chunk.base);
        }
        names_.push_back(entry);
    }

    void Clear() override {
        names_.clear();
        places_.Clear();
    }

    size_t Count() const { return names_.size(); }
    const ParsedEntryName& Name(size_t index) const { return names_[index]; }
    const format::PlaceKeys& Places() const { return places_; }

private:
    std::vector<ParsedEntryName> names_;
    format::PlaceKeys places_;
};

// Why the entry cannot take its place in a file, or empty when it can.
std::string PlaceProblem(format::ChunkSequence::Step step, const ParsedEntryName& name) {
    if (step == format::ChunkSequence::Step::kStartsFile && name.refusal)
        return name.refusal;
    return format::DescribeMisplacedChunk(step, name.index);
}

// The check of each entry, in archive order, once its payload's outcome is
// known: its place in its file, its name, its payload; false when reading
// cannot go on.
class EntryChecker {
public:
    // archive_length bounds how many files the archive can name.
    EntryChecker(VerifyReport& report, uint64_t archive_length) : report_(report) {
        places_.Reserve(size_t(std::min<uint64_t>(archive_length / kSmallestEntry, SIZE_MAX)));
    }

    bool Check(const EntryHeader& header, const ParsedEntryNames& names, size_t index,
               const format::InflateOutcome& outcome, uint64_t remaining) {
        ++report_.entries;
        const ParsedEntryName& name = names.Name(index);
        if (name.index == 0)
            ++report_.files;
        const format::ChunkRefView chunk{std::string_view(header.name).substr(0, name.base_length),
                                         name.index, name.chunked};
        format::ChunkSequence::Step step = sequence_.Next(chunk);
        std::string problem = PlaceProblem(step, name);
        if (problem.empty() && step == format::ChunkSequence::Step::kStartsFile) {
            if (const char* taken = places_.Claim(names.Places(), name.place))
                problem = taken;
        }
        // The later chunks of a file found unsound go nowhere; only their
        // own damage is told.
        if (!problem.empty()) {
            AddProblem(report_,
                       header.name.size() > 64 ? header.name.substr(0, 64) + "..." : header.name,
                       problem);
            if (step == format::ChunkSequence::Step::kStartsFile)
                sequence_.GiveUpFile();
        }
        if (header.length == 0)
            return true;
        report_.bytes += header.length;
        if (outcome.status != InflateStatus::kExact) {
            AddProblem(report_, header.name,
                       format::DescribePayloadFailure(header, outcome, remaining),
                       outcome.read_error.cause);
            sequence_.GiveUpFile();
        }
        return !format::EndsReading(outcome.status);
    }

    // Readies what checking entry index of names will look up, a few
    // entries ahead of the one checked: the sets of places are larger than
    // the caches.
    void Prefetch(const ParsedEntryNames& names, size_t index) const {
        if (index >= names.Count())
            return;
        const ParsedEntryName& name = names.Name(index);
        if (name.index == 0 && !name.refusal)
            places_.Prefetch(names.Places(), name.place);
    }

    // Checks an entry whose name was not parsed ahead.
    bool CheckUnparsed(const EntryHeader& header, const format::InflateOutcome& outcome,
                       uint64_t remaining) {
        alone_.Clear();
        alone_.Add(header);
        return Check(header, alone_, 0, outcome, remaining);
    }

private:
    // The fewest bytes of an entry: a name of one byte and two numbers of
    // one digit, each on its line.
    static constexpr uint64_t kSmallestEntry = 6;

    VerifyReport& report_;
    format::ChunkSequence sequence_;
    format::RestoredPlaces places_;
    ParsedEntryNames alone_;
};

void AddHeaderProblem(VerifyReport& report, format::HeaderRead read, const EntryHeader& header,
                      const format::ArchiveReader& reader) {
    if (read == format::HeaderRead::kEntry || read == format::HeaderRead::kEnd)
        return;
    const int cause = read == format::HeaderRead::kReadError ? reader.ReadError()->cause : 0;
    AddProblem(report, header.name, format::DescribeHeaderFailure(read, header, reader), cause);
}

// How many entries ahead of the one checked its run's places are readied.
constexpr size_t kPrefetchAhead = 16;

const format::InflateSink kIntoNothing = [](const unsigned char*, size_t) { return true; };

// Hands each entry, in archive order, to the checker.
class CheckingTaker : public reading::EntryTaker {
public:
    CheckingTaker(const format::ArchiveReader& reader, EntryChecker& checker)
        : reader_(reader), checker_(checker) {}

    std::unique_ptr<reading::HeaderAnalysis> NewAnalysis() const override {
        return std::make_unique<ParsedEntryNames>();
    }

    // The checker is this walk's alone, and the report is read only once
    // the walk is over.
    bool TakesOnWorkers() const override { return true; }

    bool TakeWithOutcome(const EntryHeader& header, uint64_t remaining,
                         const format::InflateOutcome& outcome, const unsigned char*, size_t,
                         const reading::HeaderAnalysis* analysis, size_t index) override {
        // A worker short of memory for the whole entry is not the entry's
        // outcome: it is inflated again here, with the buffers one thread
        // would have, so that it fails for memory only where one thread would.
        if (outcome.status == InflateStatus::kNoMemory)
            return Check(header, remaining, InflateAgain(header, remaining), analysis, index);
        return Check(header, remaining, outcome, analysis, index);
    }

    bool TakeFromReader(format::ArchiveReader& reader, const EntryHeader& header,
                        uint64_t remaining) override {
        return checker_.CheckUnparsed(
            header, format::InflateEntry(reader, header, compressed_, inflated_, kIntoNothing),
            remaining);
    }

private:
    bool Check(const EntryHeader& header, uint64_t remaining, const format::InflateOutcome& checked,
               const reading::HeaderAnalysis* analysis, size_t index) {
        if (!analysis)
            return checker_.CheckUnparsed(header, checked, remaining);
        const auto& names = static_cast<const ParsedEntryNames&>(*analysis);
        if (index == 0)
            for (size_t ahead = 0; ahead < kPrefetchAhead; ++ahead)
                checker_.Prefetch(names, ahead);
        checker_.Prefetch(names, index + kPrefetchAhead);
        return checker_.Check(header, names, index, checked, remaining);
    }

    // With positioned reads, which leave the walk's position alone and may
    // be made on any thread; one check runs at a time, so the buffers are
    // this check's alone.
    format::InflateOutcome InflateAgain(const EntryHeader& header, uint64_t remaining) {
        return format::InflateEntryAt(reader_, reader_.Length() - remaining, header, compressed_,
                                      inflated_, kIntoNothing);
    }

    const format::ArchiveReader& reader_;
    EntryChecker& checker_;
    format::InflateBuffer compressed_;
    format::InflateBuffer inflated_;
};

// On several threads the payloads that the format inflates whole are
// inflated on workers, and what each entry's header alone tells is worked
// out there too; the checks stay in archive order, so the report is the
// one-thread report.
void VerifyEntries(format::ArchiveReader& reader, VerifyReport& report, unsigned threads) {
    EntryChecker checker(report, reader.Length());
    CheckingTaker taker(reader, checker);
    reading::EntryWalk walk;
    // The calling thread, which walks the headers and checks every entry,
    // is one of the threads asked for.
    walk.threads = threads;
    walk.archive_end = reader.Length();
    EntryHeader header;
    format::HeaderRead read = reading::WalkEntries(reader, walk, taker, header);
    AddHeaderProblem(report, read, header, reader);
}

} // namespace

VerifyReport VerifyArchive(const char* path) {
    return VerifyArchive(path, 1);
}

VerifyReport VerifyArchive(const char* path, unsigned threads) try {
    VerifyReport report;
    std::string archive = path ? path : "";
    uint32_t attributes = platform::GetAttributes(archive);
    if (attributes == platform::kInvalidAttributes ||
        (attributes & platform::kDirectoryAttribute) != 0)
        return report;
    format::ArchiveReader reader(archive);
    report.opened = reader.IsOpen();
    if (!report.opened)
        return report;
    if (threads == 0)
        threads = platform::UsableProcessorCount();
    VerifyEntries(reader, report, threads);
    return report;
} catch (const std::bad_alloc&) {
    AfxThrowMemoryException(); // out of memory as the framework tells it
}

bool IsEkZipArchive(const char* path) {
    std::string archive = path ? path : "";
    format::ArchiveReader reader(archive);
    if (!reader.IsOpen())
        return false;
    if (reader.Length() == 0)
        return true; // the archive of an empty list
    EntryHeader header;
    return reader.ReadEntryHeader(header) == format::HeaderRead::kEntry;
}

} // namespace ekzip
