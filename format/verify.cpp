// Verify: reads an archive as the extractor does, inflates every payload in
// memory and compares it with its header. Nothing is written anywhere.

#include "format/verify.h"

#include "format/archive_reader.h"
#include "format/codec.h"
#include "format/entry.h"
#include "format/payload_bounds.h"
#include "platform/platform.h"

#include <new>
#include <vector>

namespace ekzip {

namespace {

using format::EntryHeader;

void AddProblem(VerifyReport& report, const std::string& name, std::string reason) {
    report.problems.push_back({name, std::move(reason)});
}

// Checks one entry with both numbers non-zero and leaves the reader after
// its payload. Returns false when reading cannot go on past it.
bool CheckPayload(format::ArchiveReader& reader, const EntryHeader& header,
                  std::vector<unsigned char>& compressed, std::vector<unsigned char>& inflated,
                  VerifyReport& report) {
    const std::string& name = header.name;
    switch (
        format::CheckPayloadBacking(header.length, header.compressed_length, reader.Remaining())) {
    case format::PayloadBacking::kPayloadCutShort:
        AddProblem(report, name,
                   "payload cut short: " + std::to_string(header.compressed_length) +
                       " bytes declared, " + std::to_string(reader.Remaining()) + " left");
        return false;
    case format::PayloadBacking::kLengthTooLarge:
        AddProblem(report, name,
                   "declared length " + std::to_string(header.length) + " cannot come from " +
                       std::to_string(header.compressed_length) + " compressed bytes");
        reader.Skip(header.compressed_length);
        return true;
    case format::PayloadBacking::kBacked:
        break;
    }
    uint32_t capacity = 0;
    try {
        compressed.resize(header.compressed_length);
        // One byte more than declared tells a stream that runs long.
        inflated.resize(static_cast<size_t>(header.length) + 1);
        capacity = header.length < UINT32_MAX ? header.length + 1 : header.length;
    } catch (const std::bad_alloc&) {
        AddProblem(report, name, "not enough memory to check this entry");
        reader.Skip(header.compressed_length);
        return true;
    }
    reader.Read(compressed.data(), header.compressed_length);
    CekZipComp comp;
    uint32_t produced = 0;
    int result = DecompressBlock(comp, inflated.data(), capacity, compressed.data(),
                                 header.compressed_length, &produced);
    if (result == Z_BUF_ERROR && produced > header.length)
        AddProblem(report, name,
                   "inflates to more than the " + std::to_string(header.length) +
                       " bytes its header says");
    else if (result != Z_OK)
        AddProblem(report, name,
                   "payload does not inflate (zlib code " + std::to_string(result) + ")");
    else if (produced != header.length)
        AddProblem(report, name,
                   "inflates to " + std::to_string(produced) + " bytes, header says " +
                       std::to_string(header.length));
    return true;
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
    std::vector<unsigned char> compressed;
    std::vector<unsigned char> inflated;

    EntryHeader header;
    for (;;) {
        format::HeaderRead read = reader.ReadEntryHeader(header);
        if (read == format::HeaderRead::kCutShort)
            AddProblem(report, header.name, "header cut short by the end of the file");
        if (read != format::HeaderRead::kEntry)
            break;
        ++report.entries;
        format::ChunkRef chunk = format::SplitChunkName(header.name);
        if (chunk.index == 0)
            ++report.files;
        if (header.name_cut)
            AddProblem(report, header.name.substr(0, 64) + "...", "name too long");

        bool go_on = true;
        if (header.length != 0 && header.compressed_length != 0) {
            report.bytes += header.length;
            go_on = CheckPayload(reader, header, compressed, inflated, report);
        } else if (header.length != 0 || header.compressed_length != 0) {
            // Read as empty, as extraction does, though the header disagrees.
            AddProblem(report, header.name,
                       "one of length " + std::to_string(header.length) +
                           " and compressed length " + std::to_string(header.compressed_length) +
                           " is 0");
        }
        if (!go_on || reader.Position() == archive_size)
            break;
    }
    return report;
}

} // namespace ekzip
