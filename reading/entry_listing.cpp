#include "reading/entry_listing.h"

#include "format/archive_reader.h"
#include "format/entry.h"
#include "format/path_split.h"
#include "format/read_failures.h"
#include "framework/run_messages.h"
#include "reading/entry_walk.h"

#include <cstring>
#include <string>

namespace ekzip::reading {

namespace {

// Copies text into a name field; a name too long for it keeps its first
// 259 characters, so every field stays zero-terminated.
void CopyNameField(char (&field)[260], const std::string& text) {
    size_t count = text.size() < sizeof field - 1 ? text.size() : sizeof field - 1;
    std::memcpy(field, text.data(), count);
    field[count] = '\0';
}

CekZipFileAttribute MakeRecord(const std::string& base, const format::EntryHeader& header) {
    CekZipFileAttribute record;
    std::memset(&record, 0, sizeof record);
    format::PathParts parts = format::SplitEntryName(base);
    CopyNameField(record.FileName, parts.name + parts.extension);
    CopyNameField(record.EntryName, base);
    record.Length = header.length;
    record.CompressedLength = header.compressed_length;
    return record;
}

} // namespace

namespace {

// Hands each header to the visit, its payload passed over; the one whose
// payload is cut short is the last, and is told as damage.
class HeaderVisitor : public HeaderTaker {
public:
    explicit HeaderVisitor(const HeaderVisit& visit) : visit_(visit) {}

    bool TakeWithOutcome(const format::EntryHeader& header, uint64_t remaining,
                         const format::InflateOutcome& outcome, const unsigned char*, size_t,
                         const HeaderAnalysis*, size_t) override {
        const bool whole = outcome.status != format::InflateStatus::kCutShort;
        visit_(header, format::SplitChunkNameView(header.name), whole);
        if (!whole)
            framework::ReportDamage(header.name,
                                    format::DescribePayloadCutShort(header, remaining));
        return whole;
    }

private:
    const HeaderVisit& visit_;
};

} // namespace

void WalkEntryHeaders(const std::string& archive_path, const HeaderVisit& visit) {
    format::ArchiveReader reader(archive_path);
    HeaderVisitor visitor(visit);
    EntryWalk walk;
    walk.archive_end = format::ArchiveSize(archive_path);
    walk.skip_payloads = true;
    format::EntryHeader header;
    const format::HeaderRead read = WalkEntries(reader, walk, visitor, header);
    // The walk ends at damage, as every reader's does, and tells it.
    if (read == format::HeaderRead::kReadError)
        framework::ReportDamage(header.name, format::kReadError, reader.ReadError()->cause);
    else if (read == format::HeaderRead::kDamaged || read == format::HeaderRead::kCutShort)
        framework::ReportDamage(header.name, format::DescribeHeaderFailure(read, header, reader));
}

int ListArchive(const std::string& archive_path,
                const std::function<void(CekZipFileAttribute&)>& add) {
    int count = 0;
    WalkEntryHeaders(archive_path, [&](const format::EntryHeader& header,
                                       const format::ChunkRefView& chunk, bool) {
        if (chunk.index != 0)
            return;
        CekZipFileAttribute record = MakeRecord(std::string(chunk.base), header);
        add(record);
        ++count;
    });
    return count;
}

} // namespace ekzip::reading
