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
#include "platform/platform.h"

#include <string>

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

// Checks the payload of an entry with data; false when reading cannot go on.
bool CheckPayload(format::ArchiveReader& reader, const EntryHeader& header,
                  format::InflateBuffer& compressed, format::InflateBuffer& inflated,
                  VerifyReport& report, bool& failed) {
    report.bytes += header.length;
    const uint64_t remaining = reader.Remaining();
    format::InflateOutcome outcome = format::InflateEntry(
        reader, header, compressed, inflated, [](const unsigned char*, size_t) { return true; });
    failed = outcome.status != InflateStatus::kExact;
    if (failed)
        AddProblem(report, header.name, PayloadProblem(header, outcome, remaining));
    return outcome.status != InflateStatus::kCutShort;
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

} // namespace

VerifyReport VerifyArchive(const char* path) {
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
    const uint64_t archive_size = reader.Length();
    format::InflateBuffer compressed;
    format::InflateBuffer inflated;
    format::ChunkSequence sequence;

    EntryHeader header;
    for (;;) {
        format::HeaderRead read = reader.ReadEntryHeader(header);
        if (read == format::HeaderRead::kCutShort)
            AddProblem(report, header.name, "header cut short by the end of the file");
        if (read == format::HeaderRead::kDamaged)
            AddProblem(report, header.name, std::string("damaged header: ") + header.damage);
        if (read != format::HeaderRead::kEntry)
            break;
        ++report.entries;
        format::ChunkRef chunk = format::SplitChunkName(header.name);
        if (chunk.index == 0)
            ++report.files;
        format::ChunkSequence::Step step = sequence.Next(chunk);
        std::string problem = PlaceProblem(step, chunk, header);
        // The later chunks of a file found unsound go nowhere; only their
        // own damage is told.
        if (!problem.empty()) {
            AddProblem(report,
                       header.name.size() > 64 ? header.name.substr(0, 64) + "..." : header.name,
                       problem);
            if (step == format::ChunkSequence::Step::kStartsFile)
                sequence.GiveUpFile();
        }

        bool go_on = true;
        if (header.length != 0) {
            bool failed = false;
            go_on = CheckPayload(reader, header, compressed, inflated, report, failed);
            if (failed)
                sequence.GiveUpFile();
        }
        if (!go_on || reader.Position() == archive_size)
            break;
    }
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
