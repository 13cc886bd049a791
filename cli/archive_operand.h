// The ARCHIVE operand: a path, or "-" for a standard stream. zip writes the
// archive to standard output as its entries are made, through the engine's
// archive output. The readers take a file, so standard input is copied into
// a private temporary file before reading, which is removed when the command
// ends, also by an interruption: the archive is then read by exactly the
// rules and limits of a file.
#pragma once

#include <ekzip/ekzip.h>

#include <string>

namespace ekzip::cli {

// kExitSuccess when an archive file stands at the path and can be opened
// for reading; else the exit status of a file error, after a message that
// names it ("no such archive", "cannot be read").
int CheckArchiveFile(const std::string& path);

class ArchiveOperand {
public:
    enum class Use { kRead, kWrite };

    // Throws UsageError when "-" would write an archive to a terminal, or
    // when no temporary file can be made to hold the archive read.
    ArchiveOperand(const std::string& typed, Use use);
    ~ArchiveOperand();
    ArchiveOperand(const ArchiveOperand&) = delete;
    ArchiveOperand& operator=(const ArchiveOperand&) = delete;

    bool is_stream() const { return stream_; }
    // The file the engine works on; for writing to a stream, how the engine
    // names it.
    const std::string& path() const { return path_; }
    // How messages name the archive.
    std::string shown() const;

    // For writing to a stream: where the engine writes the archive.
    static ekzip::ArchiveOutput StandardOutput();

    // For reading: checks that the archive exists, receives standard input,
    // and checks that what it holds is an EkZip archive. kExitSuccess, or
    // the exit status after a message naming the archive.
    int Open();

private:
    // Copies standard input into the file; kExitSuccess, or the exit status
    // after a message.
    int Receive();

    Use use_;
    bool stream_;
    std::string path_;
};

} // namespace ekzip::cli
