#include "archive_operand.h"

#include "arguments.h"
#include "exit_status.h"
#include "messages.h"
#include "system.h"

#include <ekzip/ekzip.h>

#include <cstdio>

namespace ekzip::cli {

namespace {

// Copies every byte from one stream to another; false when a read or a
// write failed.
bool CopyStream(std::FILE* from, std::FILE* to) {
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0)
        if (std::fwrite(buffer, 1, got, to) != got)
            return false;
    return !std::ferror(from) && std::fflush(to) == 0;
}

} // namespace

ArchiveOperand::ArchiveOperand(const std::string& typed, Use use)
    : use_(use), stream_(typed == "-") {
    if (!stream_) {
        path_ = typed;
        return;
    }
    if (use == Use::kWrite && IsStdoutTerminal())
        throw UsageError("an archive is not written to a terminal; redirect standard output");
    UseBinaryStandardStreams();
    path_ = CreatePrivateTempFile();
    if (path_.empty())
        throw UsageError("no temporary file can be made to hold the archive of '-'");
}

std::string ArchiveOperand::shown() const {
    if (!stream_)
        return path_;
    return use_ == Use::kRead ? "(standard input)" : "(standard output)";
}

ArchiveOperand::~ArchiveOperand() {
    if (stream_)
        std::remove(path_.c_str());
}

bool ArchiveOperand::Receive() {
    if (!stream_)
        return true;
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    bool copied = file && CopyStream(stdin, file);
    if (file && std::fclose(file) != 0)
        copied = false;
    if (!copied)
        PrintMessage("(standard input): cannot be kept in " + path_ +
                     " for reading (is the disk full?)");
    return copied;
}

bool ArchiveOperand::Deliver() {
    if (!stream_)
        return true;
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    bool copied = file && CopyStream(file, stdout);
    if (file)
        std::fclose(file);
    if (!copied)
        PrintMessage("(standard output): the archive could not be written to it");
    return copied;
}

int ArchiveOperand::Open() {
    const std::string archive = shown();
    if (!stream_ && !IsFile(archive)) {
        PrintMessage(archive + ": no such archive");
        return kExitFailure;
    }
    if (!Receive())
        return kExitFailure;
    if (!ekzip::IsEkZipArchive(path_.c_str())) {
        PrintMessage(archive + ": not an EkZip archive");
        return kExitFileError;
    }
    return kExitSuccess;
}

} // namespace ekzip::cli
