// The ARCHIVE operand: a path, or "-" for a standard stream. The engine
// reads and writes files, so a stream is kept in a private temporary file
// for the length of the command: standard input is copied into it before
// reading, and what zip wrote is copied to standard output afterwards. The
// archive is thus read by exactly the rules and limits of a file.
#pragma once

#include <string>

namespace ekzip::cli {

class ArchiveOperand {
public:
    enum class Use { kRead, kWrite };

    // Throws UsageError when "-" would write an archive to a terminal.
    ArchiveOperand(const std::string& typed, Use use);
    ~ArchiveOperand();
    ArchiveOperand(const ArchiveOperand&) = delete;
    ArchiveOperand& operator=(const ArchiveOperand&) = delete;

    bool is_stream() const { return stream_; }
    // The file the engine works on.
    const std::string& path() const { return path_; }
    // How messages name the archive.
    std::string shown() const;

    // For reading: copies standard input into the file; false, with a
    // message, when that failed. Nothing to do for a path.
    bool Receive();
    // For writing: copies the written file to standard output; false, with
    // a message, when that failed. Nothing to do for a path.
    bool Deliver();

    // For reading: checks that the archive exists, receives standard input,
    // and checks that what it holds is an EkZip archive. kExitSuccess, or
    // the exit status after a message naming the archive.
    int Open();

private:
    Use use_;
    bool stream_;
    std::string path_;
};

} // namespace ekzip::cli
