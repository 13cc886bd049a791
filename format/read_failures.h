// How an archive fails to read, in words: one text for each failure, which
// every reader (verify, the listing, extraction, the stored files' reads)
// reports the same, so a person meets one wording for one fault.
#pragma once

#include "format/archive_reader.h"
#include "format/chunk_sequence.h"
#include "format/entry_inflater.h"

#include <cstdint>
#include <string>

namespace ekzip::format {

constexpr char kHeaderCutShort[] = "header cut short by the end of the archive";
constexpr char kPayloadCutShort[] = "payload cut short by the end of the archive";
constexpr char kReadError[] = "read error";

// A payload's failure in a few words: what the outcome is, without numbers.
const char* PayloadFailureText(InflateStatus status);
// The same with what the entry's numbers and the outcome add: the bytes
// declared and left of a payload cut short, zlib's code, the length made.
// remaining is what the archive held after the header.
std::string DescribePayloadFailure(const EntryHeader& header, const InflateOutcome& outcome,
                                   uint64_t remaining);
// A payload that runs past the end of the archive, with the bytes declared
// and the bytes left.
std::string DescribePayloadCutShort(const EntryHeader& header, uint64_t remaining);
// Why reading ended at a header that is not an entry's: cut short, damaged
// (with what is wrong), or a read error (with its cause); empty at the end.
std::string DescribeHeaderFailure(HeaderRead read, const EntryHeader& header,
                                  const ArchiveReader& reader);
// "read error: " and the cause in words and number.
std::string DescribeReadError(const platform::FileError& error);
// A chunk that cannot go where it belongs (step kBreaksFile or kStray),
// named by its index; empty for a chunk in its place.
std::string DescribeMisplacedChunk(ChunkSequence::Step step, int index);
// Why a file whose chunks were still coming is lost when reading ended at
// a header that is not an entry's.
const char* OpenFileLostText(HeaderRead read);

} // namespace ekzip::format
