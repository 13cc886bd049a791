#include "archive_operand.h"
#include "arguments.h"
#include "commands.h"
#include "exit_status.h"
#include "file_spec.h"
#include "help.h"
#include "list_row.h"
#include "messages.h"
#include "printable.h"
#include "system.h"

#include <ekzip/ekzip.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace ekzip::cli {

namespace {

constexpr OptionDef kOptions[] = {
    {'h', "help", false}, {'v', "verbose", false}, {0, "json", false}};

// text at out; returns its end.
char* PutText(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// What the table shows: nothing saved is 0.0%, also for a file that grew,
// rather than a share such as -400.0% that says little of a 2-byte file. A
// file that did not shrink (small and stored files mostly) is that at
// once, without the division.
char* PutShownSavedPercent(char* out, uint64_t length, uint64_t compressed) {
    if (compressed >= length)
        return PutText(out, "   0.0");
    return PutPercent(out, std::max(SavedPercent(length, compressed), 0.0));
}

// Rows are made into a block of the listing's own, written to stdout a
// block at a time: one call for many rows. Whatever is written to the
// terminal besides them must wait for Flush.
class Listing {
public:
    Listing(bool verbose, bool json) : verbose_(verbose), json_(json) {
        block_.reserve(kBlockSize + 1024);
    }
    // Rows made before a failure still go out, ahead of its message.
    ~Listing() { Flush(); }
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;

    void Begin() {
        if (json_)
            return;
        block_ += verbose_ ? "      Length    Compressed    Ratio  Chunks  Name\n"
                           : "      Length    Compressed    Ratio  Name\n";
        Rule();
    }

    void File(const ekzip::StoredFile& file) {
        ++files_;
        length_ += file.length;
        compressed_ += file.compressed_length;
        if (json_) {
            const std::string name = NativeName(file.entry_name);
            std::printf("{\"name\":%s,\"length\":%" PRIu64 ",\"compressed\":%" PRIu64
                        ",\"ratio\":%.1f,\"chunks\":%" PRIu32 "}\n",
                        JsonString(name).c_str(), file.length, file.compressed_length,
                        SavedPercent(file.length, file.compressed_length), file.chunks);
            return;
        }
        // The stored name with the system's separator, shown printable,
        // made straight into the row.
        StartRow(file.length, file.compressed_length,
                 verbose_ ? std::to_string(file.chunks) : std::string());
        AppendShownName(block_, file.entry_name);
        EndRow();
    }

    // Whether damage or a failed read ended the walk before the archive's end.
    void End(bool damaged, bool read_failed) {
        if (!json_) {
            Rule();
            std::string count = std::to_string(files_) + (files_ == 1 ? " file" : " files");
            if (read_failed)
                count += " (listing incomplete: the archive could not be read)";
            else if (damaged)
                count += " (listing incomplete: the archive is damaged)";
            Row(length_, compressed_, "", count);
        }
        Flush();
        std::fflush(stdout);
    }

    // Hands the rows made so far to stdout's buffer (a message flushes that
    // before it is written, so both keep their order in one stream).
    void Flush() {
        std::fwrite(block_.data(), 1, block_.size(), stdout);
        block_.clear();
    }

private:
    // What a block holds before it is written, about a thousand rows.
    static constexpr size_t kBlockSize = 64u << 10;

    void Rule() {
        block_ += verbose_ ? "------------  ------------  -------  ------  ----\n"
                           : "------------  ------------  -------  ----\n";
    }

    void Row(uint64_t length, uint64_t compressed, std::string_view chunks, std::string_view name) {
        StartRow(length, compressed, chunks);
        block_ += name;
        EndRow();
    }

    // The columns before the name, made in a room of their own and added
    // to the block at once: one append for the row's numbers, not eight.
    void StartRow(uint64_t length, uint64_t compressed, std::string_view chunks) {
        char columns[4 * kFieldRoom];
        char* at = PutNumber(columns, length, 12);
        at = PutText(at, "  ");
        at = PutNumber(at, compressed, 12);
        at = PutText(at, "  ");
        at = PutShownSavedPercent(at, length, compressed);
        at = PutText(at, "%  ");
        if (verbose_) {
            at = PutRight(at, chunks, 6);
            at = PutText(at, "  ");
        }
        block_.append(columns, static_cast<size_t>(at - columns));
    }

    void EndRow() {
        block_ += '\n';
        if (block_.size() >= kBlockSize)
            Flush();
    }

    bool verbose_;
    bool json_;
    uint64_t files_ = 0;
    uint64_t length_ = 0;
    uint64_t compressed_ = 0;
    std::string block_; // rows not yet written
};

// While it is installed, every event the library reports is told after
// the rows made before it, as the walk found them.
class RowsBeforeMessages : public ekzip::EventListener {
public:
    explicit RowsBeforeMessages(Listing& listing)
        : listing_(listing), next_(ekzip::SetEventListener(this)) {}
    ~RowsBeforeMessages() override { ekzip::SetEventListener(next_); }
    RowsBeforeMessages(const RowsBeforeMessages&) = delete;
    RowsBeforeMessages& operator=(const RowsBeforeMessages&) = delete;

    void OnEvent(const ekzip::Event& event) override {
        listing_.Flush();
        if (next_)
            next_->OnEvent(event);
    }

private:
    Listing& listing_;
    ekzip::EventListener* next_;
};

} // namespace

int RunList(const Arguments& args, TerminalUi&, EventLog& events) {
    ParsedArguments parsed = ParseArguments(args, kOptions);
    if (parsed.Has("help"))
        return PrintCommandHelp("list");
    if (parsed.operands.size() != 1)
        throw UsageError("list takes one ARCHIVE");
    ArchiveOperand operand(parsed.operands[0], ArchiveOperand::Use::kRead);
    const std::string archive = operand.shown();
    events.SetArchive(archive);
    // The listing cannot tell a missing archive from an empty one.
    if (int status = operand.Open(); status != kExitSuccess)
        return status;

    Listing listing(parsed.Has("verbose"), parsed.Has("json"));
    listing.Begin();
    {
        RowsBeforeMessages in_order(listing);
        ekzip::ListStoredFiles(operand.path().c_str(),
                               [&listing](const ekzip::StoredFile& file) { listing.File(file); });
    }
    // Damage is told as an event, naming the entry, as verify names it.
    listing.End(events.damaged() > 0, events.read_failures() > 0);
    if (events.read_failures() > 0)
        return kExitFileError;
    return events.damaged() == 0 ? kExitSuccess : kExitFailure;
}

} // namespace ekzip::cli
