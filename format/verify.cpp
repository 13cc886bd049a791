// Verify: reads an archive as the extractor does, inflates every payload as a
// stream into nothing and compares it with its header. Nothing is written
// anywhere. It shares with extraction the header rule, the chunk sequence,
// the name rule and the inflater, so it finds sound exactly what extraction
// can restore whole.

#include "format/verify.h"

#include "format/archive_reader.h"
#include "format/chunk_sequence.h"
#include "format/entry.h"
#include "format/entry_inflater.h"
#include "format/entry_pipeline.h"
#include "format/path_split.h"
#include "platform/characters.h"
#include "platform/platform.h"

#include <algorithm>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace ekzip {

namespace {

using format::EntryHeader;
using format::InflateStatus;

void AddProblem(VerifyReport& report, const std::string& name, std::string reason) {
    report.problems.push_back({name, std::move(reason)});
}

std::string PayloadProblem(const EntryHeader& header, const format::InflateOutcome& outcome,
                           uint64_t remaining) {
    const std::string length = std::to_string(header.length);
    switch (outcome.status) {
    case InflateStatus::kCutShort:
        return "payload cut short: " + std::to_string(header.compressed_length) +
               " bytes declared, " + std::to_string(remaining) + " left";
    case InflateStatus::kUnbacked:
        return "declared length " + length + " cannot come from " +
               std::to_string(header.compressed_length) + " compressed bytes";
    case InflateStatus::kDamaged:
        return "payload does not inflate (zlib code " + std::to_string(outcome.zlib_code) + ")";
    case InflateStatus::kShort:
        return "inflates to " + std::to_string(outcome.produced) + " bytes, header says " + length;
    case InflateStatus::kLong:
        return "inflates to more than the " + length + " bytes its header says";
    case InflateStatus::kNoMemory:
        return "not enough memory to check this entry";
    default:
        return std::string();
    }
}

// Why the entry cannot take its place in a file, or empty when it can.
std::string PlaceProblem(format::ChunkSequence::Step step, const format::ChunkRef& chunk,
                         const EntryHeader& header) {
    using Step = format::ChunkSequence::Step;
    if (step == Step::kBreaksFile)
        return "chunk " + std::to_string(chunk.index) + " is out of order";
    if (step == Step::kStray)
        return "chunk " + std::to_string(chunk.index) + " follows no earlier chunk of its file";
    if (step == Step::kStartsFile && header.name_cut)
        return "name too long";
    if (step == Step::kStartsFile) {
        // The strictest form of the rule: with relative paths.
        if (const char* refusal = format::EntryNameRefusal(chunk.base, true))
            return refusal;
    }
    return std::string();
}

// The files and folders that restoring the entries so far would make, so
// that a name that one entry makes a file and another a folder is found:
// extraction can restore only the first of the two.
class RestoredPlaces {
public:
    // Takes the file an entry restores (relative paths); why it cannot be
    // restored beside the earlier ones, or empty.
    std::string Claim(const std::string& base) {
        format::PathParts parts = format::SplitEntryName(base);
        // The folders as one key ("a/b/"), and where each of them ends in it.
        std::string path;
        std::vector<size_t> folder_ends;
        size_t start = 0;
        while (start <= parts.folder.size()) {
            size_t end = platform::FindFirstOf(parts.folder, "\\/", start);
            if (end == platform::kNotFound)
                end = parts.folder.size();
            std::string component = parts.folder.substr(start, end - start);
            if (!component.empty() && component != ".") {
                path += Key(component) + '/';
                folder_ends.push_back(path.size());
            }
            start = end + 1;
        }
        const size_t folders_length = path.size();
        path += Key(parts.name + parts.extension);
        path += '/';
        const bool is_folder = folders_.count(path) != 0;
        path.pop_back();
        if (is_folder)
            return "its name is a folder of an earlier entry";
        // A folder is kept only with all its parents, and only while no file
        // has its name: a known folder settles all the folders above it.
        if (folders_length != 0 && folders_.count(path.substr(0, folders_length)) == 0) {
            for (size_t end : folder_ends)
                if (files_.count(path.substr(0, end - 1)))
                    return "a folder of its name is a file of an earlier entry";
            for (size_t end : folder_ends)
                folders_.insert(path.substr(0, end));
        }
        files_.insert(std::move(path));
        return std::string();
    }

private:
    // Names as the system tells files apart: without case on Windows.
    static std::string Key(std::string name) {
        if (!platform::kCaseSensitivePaths)
            platform::FoldToUpper(name);
        return name;
    }

    std::unordered_set<std::string> files_;
    std::unordered_set<std::string> folders_;
};

// The walk's judgement of one entry, in archive order, once its payload's
// outcome is known; false when reading cannot go on.
class EntryJudge {
public:
    explicit EntryJudge(VerifyReport& report) : report_(report) {}

    bool Judge(const EntryHeader& header, const format::InflateOutcome& outcome,
               uint64_t remaining) {
        ++report_.entries;
        format::ChunkRef chunk = format::SplitChunkName(header.name);
        if (chunk.index == 0)
            ++report_.files;
        format::ChunkSequence::Step step = sequence_.Next(chunk);
        std::string problem = PlaceProblem(step, chunk, header);
        if (problem.empty() && step == format::ChunkSequence::Step::kStartsFile)
            problem = places_.Claim(chunk.base);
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
            AddProblem(report_, header.name, PayloadProblem(header, outcome, remaining));
            sequence_.GiveUpFile();
        }
        return outcome.status != InflateStatus::kCutShort;
    }

private:
    VerifyReport& report_;
    format::ChunkSequence sequence_;
    RestoredPlaces places_;
};

void AddHeaderProblem(VerifyReport& report, format::HeaderRead read, const EntryHeader& header) {
    if (read == format::HeaderRead::kCutShort)
        AddProblem(report, header.name, "header cut short by the end of the file");
    if (read == format::HeaderRead::kDamaged)
        AddProblem(report, header.name, std::string("damaged header: ") + header.damage);
}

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
        if (!judge.Judge(header, outcome, remaining) || reader.Position() == archive_size)
            return;
    }
    AddHeaderProblem(report, read, header);
}

// Hands each entry, in archive order, to the judge.
class JudgingTaker : public format::EntryTaker {
public:
    explicit JudgingTaker(EntryJudge& judge) : judge_(judge) {}

    bool TakeSettled(const EntryHeader& header, uint64_t remaining,
                     const format::InflateOutcome& outcome, const unsigned char*, size_t) override {
        return judge_.Judge(header, outcome, remaining);
    }

    bool TakeInPlace(format::ArchiveReader& reader, const EntryHeader& header,
                     uint64_t remaining) override {
        return judge_.Judge(
            header, format::InflateEntry(reader, header, compressed_, inflated_, kIntoNothing),
            remaining);
    }

private:
    EntryJudge& judge_;
    format::InflateBuffer compressed_;
    format::InflateBuffer inflated_;
};

// The payloads that the format inflates whole are inflated on workers; the
// judgement stays in archive order, so the report is the one-thread report.
void VerifyInParallel(format::ArchiveReader& reader, VerifyReport& report, unsigned threads) {
    EntryJudge judge(report);
    JudgingTaker taker(judge);
    format::EntryWalk walk;
    walk.threads = threads;
    walk.archive_end = reader.Length();
    EntryHeader header;
    format::HeaderRead read = format::ReadEntriesInOrder(reader, walk, taker, header);
    if (read != format::HeaderRead::kEntry)
        AddHeaderProblem(report, read, header);
}

} // namespace

VerifyReport VerifyArchive(const char* path) {
    return VerifyArchive(path, 1);
}

VerifyReport VerifyArchive(const char* path, unsigned threads) {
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
        threads = std::max(1u, std::thread::hardware_concurrency());
    if (threads > 1)
        VerifyInParallel(reader, report, threads);
    else
        VerifySerially(reader, report);
    return report;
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
