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
#include "reading/entry_pipeline.h"
#include <ekzip/framework/exceptions.h>

#include <algorithm>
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

// What an entry's header alone tells its judge, worked out ahead of the
// entry's turn.
struct EntryFacts {
    size_t base_length = 0; // the file's entry name: this many bytes of the name
    int index = 0;
    bool chunked = false;
    // Why the file that a chunk index 0 starts cannot be restored, or null.
    const char* refusal = nullptr;
    size_t place = 0; // the file's key among the notes' places, without refusal
};

// The facts of a run of entries, with the keys of their places.
class EntryFactsNotes : public reading::EntryNotes {
public:
    void Add(const EntryHeader& header) override {
        const format::ChunkRefView chunk = format::SplitChunkNameView(header.name);
        EntryFacts entry;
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
        facts_.push_back(entry);
    }

    void Clear() override {
        facts_.clear();
        places_.Clear();
    }

    size_t Count() const { return facts_.size(); }
    const EntryFacts& Facts(size_t note) const { return facts_[note]; }
    const format::PlaceKeys& Places() const { return places_; }

private:
    std::vector<EntryFacts> facts_;
    format::PlaceKeys places_;
};

// Why the entry cannot take its place in a file, or empty when it can.
std::string PlaceProblem(format::ChunkSequence::Step step, const EntryFacts& facts) {
    if (step == format::ChunkSequence::Step::kStartsFile && facts.refusal)
        return facts.refusal;
    return format::DescribeMisplacedChunk(step, facts.index);
}

// The walk's judgement of one entry, in archive order, once its payload's
// outcome is known; false when reading cannot go on.
class EntryJudge {
public:
    explicit EntryJudge(VerifyReport& report) : report_(report) {}

    bool Judge(const EntryHeader& header, const EntryFactsNotes& notes, size_t note,
               const format::InflateOutcome& outcome, uint64_t remaining) {
        ++report_.entries;
        const EntryFacts& facts = notes.Facts(note);
        if (facts.index == 0)
            ++report_.files;
        const format::ChunkRefView chunk{std::string_view(header.name).substr(0, facts.base_length),
                                         facts.index, facts.chunked};
        format::ChunkSequence::Step step = sequence_.Next(chunk);
        std::string problem = PlaceProblem(step, facts);
        if (problem.empty() && step == format::ChunkSequence::Step::kStartsFile) {
            if (const char* taken = places_.Claim(notes.Places(), facts.place))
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

    // Readies what judging note of notes will look up, a few entries ahead
    // of the one judged: the sets of places are larger than the caches.
    void Prefetch(const EntryFactsNotes& notes, size_t note) const {
        if (note >= notes.Count())
            return;
        const EntryFacts& facts = notes.Facts(note);
        if (facts.index == 0 && !facts.refusal)
            places_.Prefetch(notes.Places(), facts.place);
    }

    // Judges an entry whose facts were not made ahead.
    bool JudgeAlone(const EntryHeader& header, const format::InflateOutcome& outcome,
                    uint64_t remaining) {
        alone_.Clear();
        alone_.Add(header);
        return Judge(header, alone_, 0, outcome, remaining);
    }

private:
    VerifyReport& report_;
    format::ChunkSequence sequence_;
    format::RestoredPlaces places_;
    EntryFactsNotes alone_;
};

void AddHeaderProblem(VerifyReport& report, format::HeaderRead read, const EntryHeader& header,
                      const format::ArchiveReader& reader) {
    if (read == format::HeaderRead::kEntry || read == format::HeaderRead::kEnd)
        return;
    const int cause = read == format::HeaderRead::kReadError ? reader.ReadError()->cause : 0;
    AddProblem(report, header.name, format::DescribeHeaderFailure(read, header, reader), cause);
}

// How many entries ahead of the one judged its run's places are readied.
constexpr size_t kPrefetchAhead = 16;

const format::InflateSink kIntoNothing = [](const unsigned char*, size_t) { return true; };

void VerifySerially(format::ArchiveReader& reader, VerifyReport& report) {
    const uint64_t archive_size = reader.Length();
    format::InflateBuffer compressed;
    format::InflateBuffer inflated;
    EntryJudge judge(report);
    EntryHeader header;
    format::HeaderRead read;
    while ((read = reader.ReadEntryHeader(header)) == format::HeaderRead::kEntry) {
        const uint64_t remaining = reader.Remaining();
        format::InflateOutcome outcome;
        if (header.length != 0)
            outcome = format::InflateEntry(reader, header, compressed, inflated, kIntoNothing);
        if (!judge.JudgeAlone(header, outcome, remaining) || reader.Position() == archive_size)
            return;
    }
    AddHeaderProblem(report, read, header, reader);
}

// Hands each entry, in archive order, to the judge.
class JudgingTaker : public reading::EntryTaker {
public:
    explicit JudgingTaker(EntryJudge& judge) : judge_(judge) {}

    std::unique_ptr<reading::EntryNotes> NewNotes() const override {
        return std::make_unique<EntryFactsNotes>();
    }

    bool TakeSettled(const EntryHeader& header, uint64_t remaining,
                     const format::InflateOutcome& outcome, const unsigned char*, size_t,
                     const reading::EntryNotes* notes, size_t note) override {
        const auto& facts = static_cast<const EntryFactsNotes&>(*notes);
        if (note == 0)
            for (size_t ahead = 0; ahead < kPrefetchAhead; ++ahead)
                judge_.Prefetch(facts, ahead);
        judge_.Prefetch(facts, note + kPrefetchAhead);
        return judge_.Judge(header, facts, note, outcome, remaining);
    }

    bool TakeInPlace(format::ArchiveReader& reader, const EntryHeader& header,
                     uint64_t remaining) override {
        return judge_.JudgeAlone(
            header, format::InflateEntry(reader, header, compressed_, inflated_, kIntoNothing),
            remaining);
    }

private:
    EntryJudge& judge_;
    format::InflateBuffer compressed_;
    format::InflateBuffer inflated_;
};

// The payloads that the format inflates whole are inflated on workers, and
// what each entry's header alone tells is worked out there too; the
// judgement stays in archive order, so the report is the one-thread report.
void VerifyInParallel(format::ArchiveReader& reader, VerifyReport& report, unsigned threads) {
    EntryJudge judge(report);
    JudgingTaker taker(judge);
    reading::EntryWalk walk;
    // The calling thread, which walks the headers and judges every entry,
    // is one of the threads asked for.
    walk.threads = threads;
    walk.archive_end = reader.Length();
    EntryHeader header;
    format::HeaderRead read = reading::ReadEntriesInOrder(reader, walk, taker, header);
    if (read != format::HeaderRead::kEntry)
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
    if (threads > 1)
        VerifyInParallel(reader, report, threads);
    else
        VerifySerially(reader, report);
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
