/*
 * Turns the typed archive operand into a path the engine can open, whether it names a file or is
 * "-". The constructor settles that path: the typed text, a display name for output, or a new
 * temporary file for input. For reading, Open must succeed before the path is used, because
 * Receive fills the temporary file only then. The destructor deletes that file, so the object has
 * to outlive the reading.
 */
#include "archive_operand.h"

#include "arguments.h"
#include "exit_status.h"
#include "interrupt.h"
#include "messages.h"
#include "system.h"

#include <cstdio>

namespace ekzip::cli {

namespace {

// Copies every byte from one stream to another; false when a read or a
// write failed. copied counts what was read.
bool CopyStream(std::FILE* from, std::FILE* to, uint64_t& copied) {
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, from)) > 0) {
        copied += got;
        if (std::fwrite(buffer, 1, got, to) != got)
            return false;
    }
    // fread returns 0 both at the end and on an error, and ferror tells them apart. The flush
    // makes bytes still buffered fail here, while the result can be reported.
    return !std::ferror(from) && std::fflush(to) == 0;
}

} // namespace

int CheckArchiveFile(const std::string& path) {
    if (!IsFile(path)) {
        PrintMessage(path + ": no such archive");
        return kExitFileError;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        PrintMessage(path + ": cannot be read");
        return kExitFileError;
    }
    std::fclose(file);
    return kExitSuccess;
}

ArchiveOperand::ArchiveOperand(const std::string& typed, Use use)
    : use_(use), stream_(typed == "-") {
    if (!stream_) {
        path_ = typed;
        return;
    }
    UseBinaryStandardStreams();
    if (use == Use::kWrite) {
        if (IsStdoutTerminal())
            throw UsageError("an archive is not written to a terminal; redirect standard output");
        path_ = shown();
        return;
    }
    // A throw from the constructor skips the destructor, which is harmless here since an empty
    // path leaves no file to remove.
    path_ = CreatePrivateTempFile(RemoveOnInterrupt);
    if (path_.empty())
        throw UsageError("no temporary file can be made to hold the archive of '-'");
}

std::string ArchiveOperand::shown() const {
    if (!stream_)
        return path_;
    return use_ == Use::kRead ? "(standard input)" : "(standard output)";
}

ArchiveOperand::~ArchiveOperand() {
    // A typed path is the user's own archive and the output path a mere display name, so neither
    // may be deleted.
    if (!stream_ || use_ == Use::kWrite)
        return;
    // Removed before it is forgotten, so that an interruption in between
    // finds nothing left to remove rather than leaving it.
    std::remove(path_.c_str());
    RemoveOnInterrupt(nullptr);
}

ekzip::ArchiveOutput ArchiveOperand::StandardOutput() {
    return [](const void* bytes, size_t count) { return WriteToStdout(bytes, count); };
}

int ArchiveOperand::Receive() {
    if (!stream_)
        return kExitSuccess;
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    uint64_t received = 0;
    bool copied = file && CopyStream(stdin, file, received);
    // Closed after a failed copy too; a close that fails counts as a failed copy.
    if (file && std::fclose(file) != 0)
        copied = false;
    if (!copied) {
        PrintMessage("(standard input): cannot be kept in " + path_ +
                     " for reading (is the disk full?)");
        return kExitFailure;
    }
    // An empty pipe is most often a command before it that failed.
    if (received == 0) {
        PrintMessage("no archive on standard input");
        return kExitFileError;
    }
    return kExitSuccess;
}

int ArchiveOperand::Open() {
    const std::string archive = shown();
    if (!stream_) {
        if (int status = CheckArchiveFile(archive); status != kExitSuccess)
            return status;
    }
    if (int status = Receive(); status != kExitSuccess)
        return status;
    if (!ekzip::IsEkZipArchive(path_.c_str())) {
        PrintMessage(archive + ": not an EkZip archive");
        return kExitFileError;
    }
    return kExitSuccess;
}

} // namespace ekzip::cli
