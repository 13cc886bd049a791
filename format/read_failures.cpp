/*
 * Turns the results of header reads, inflation and chunk ordering into short texts.
 * PayloadFailureText holds the fixed wording for a payload, and DescribePayloadFailure starts from
 * it and adds numbers from the header and the outcome. Payloads cut short and read errors have
 * functions of their own, which the wider ones call, so a read error reads the same whether a
 * header or a payload met it. An empty text means there is no failure to tell.
 */
#include "format/read_failures.h"

#include <ekzip/platform/file_cause.h>

namespace ekzip::format {

const char* PayloadFailureText(InflateStatus status) {
    switch (status) {
    case InflateStatus::kExact:
        return "";
    case InflateStatus::kDamaged:
        return "payload does not inflate";
    case InflateStatus::kShort:
        return "payload inflates to fewer bytes than its header says";
    case InflateStatus::kLong:
        return "payload inflates to more bytes than its header says";
    case InflateStatus::kUnbacked:
        return "header declares more bytes than its payload can hold";
    case InflateStatus::kCutShort:
        return kPayloadCutShort;
    case InflateStatus::kReadError:
        return kReadError;
    case InflateStatus::kNoMemory:
        return "not enough memory to inflate its payload";
    case InflateStatus::kSinkRefused:
        return "its bytes could not be written out";
    }
    // Every case above returns, so only a status outside them gets here.
    return "its payload cannot be read";
}

std::string DescribeReadError(const platform::FileError& error) {
    return std::string(kReadError) + ": " + platform::FileCauseWords(error.cause) + " (cause " +
           std::to_string(error.cause) + ")";
}

std::string DescribePayloadCutShort(const EntryHeader& header, uint64_t remaining) {
    return std::string(kPayloadCutShort) + " (" + std::to_string(header.compressed_length) +
           " bytes declared, " + std::to_string(remaining) + " left)";
}

std::string DescribePayloadFailure(const EntryHeader& header, const InflateOutcome& outcome,
                                   uint64_t remaining) {
    std::string text = PayloadFailureText(outcome.status);
    switch (outcome.status) {
    case InflateStatus::kCutShort:
        // Both this and text start with kPayloadCutShort, so the wording agrees with or without
        // numbers.
        return DescribePayloadCutShort(header, remaining);
    case InflateStatus::kReadError:
        return DescribeReadError(outcome.read_error);
    case InflateStatus::kUnbacked:
        return text + " (" + std::to_string(header.length) + " declared, " +
               std::to_string(header.compressed_length) + " compressed)";
    case InflateStatus::kDamaged:
        return text + " (zlib code " + std::to_string(outcome.zlib_code) + ")";
    case InflateStatus::kShort:
        // With 10 bytes made of 25 declared, the text ends in "(10 of 25)".
        return text + " (" + std::to_string(outcome.produced) + " of " +
               std::to_string(header.length) + ")";
    // The remaining statuses go without numbers, and kExact stays empty.
    default:
        return text;
    }
}

std::string DescribeHeaderFailure(HeaderRead read, const EntryHeader& header,
                                  const ArchiveReader& reader) {
    switch (read) {
    case HeaderRead::kCutShort:
        return kHeaderCutShort;
    case HeaderRead::kDamaged:
        return std::string("damaged header: ") + header.damage;
    case HeaderRead::kReadError:
        // When the reader holds no error, a default FileError stands in, so the text still names a
        // cause.
        return DescribeReadError(reader.ReadError().value_or(platform::FileError{}));
    // Neither of these is a failure, so both go on to the empty text.
    case HeaderRead::kEntry:
    case HeaderRead::kEnd:
        break;
    }
    return std::string();
}

std::string DescribeMisplacedChunk(ChunkSequence::Step step, int index) {
    using Step = ChunkSequence::Step;
    if (step == Step::kBreaksFile)
        return "chunk " + std::to_string(index) + " is out of order";
    if (step == Step::kStray)
        return "chunk " + std::to_string(index) + " follows no earlier chunk of its file";
    return std::string();
}

const char* OpenFileLostText(HeaderRead read) {
    // Any result but kReadError counts as damage, a header cut short included.
    return read == HeaderRead::kReadError ? "the archive cannot be read after its last chunk"
                                          : "the archive is damaged after its last chunk";
}

} // namespace ekzip::format
