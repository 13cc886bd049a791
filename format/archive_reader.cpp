#include "format/archive_reader.h"

#include "format/entry.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ekzip::format {

namespace {

#if defined(EKZIP_FUZZING)
constexpr size_t kBufferSize = 64; // headers and payloads straddle refills
#else
constexpr size_t kBufferSize = 0x10000;
#endif
constexpr size_t kReadAfterJump = 0x2000;
// Once redundant leading zeros are dropped, a number line's value is settled
// by its first few characters (sign and digits saturate long before this),
// so a longer line changes nothing.

// The white space that atoi skips before a number.
bool IsAtoiBlank(int ch) {
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// A zero that follows a leading zero adds nothing to the value; dropping it
// keeps a long run of zeros from pushing the digits past the kept length.
bool IsRedundantZero(const std::string& kept, int ch) {
    if (ch != '0')
        return false;
    size_t sign = !kept.empty() && (kept[0] == '+' || kept[0] == '-') ? 1 : 0;
    return kept.size() == sign + 1 && kept[sign] == '0';
}

// A number as the writer prints it: 1 to 10 digits, no leading zero but in
// "0" itself, and a value that 32 bits hold.
bool ParsePlainNumber(std::string_view line, uint32_t& value) {
    if (line.empty() || line.size() > 10 || (line[0] == '0' && line.size() > 1))
        return false;
    uint64_t parsed = 0;
    for (char ch : line) {
        if (ch < '0' || ch > '9')
            return false;
        parsed = parsed * 10 + static_cast<uint64_t>(ch - '0');
    }
    if (parsed > UINT32_MAX)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// What makes a complete header damage, or null when it is sound.
const char* HeaderDamage(std::string_view name, bool length_plain, bool compressed_plain,
                         const EntryHeader& header) {
    if (!length_plain || !compressed_plain)
        return "a number line is not a plain decimal number";
    if ((header.length == 0) != (header.compressed_length == 0))
        return "one of its two numbers is 0 and the other is not";
    if (HasControlCharacter(name))
        return "its name holds a control character";
    return nullptr;
}

} // namespace

ArchiveReader::ArchiveReader(const std::string& path) {
    // Had before the file is opened: a constructor that throws later would
    // leave the file open, its destructor never run.
    buffer_.resize(kBufferSize);
    platform::FileError error;
    platform::FileHandle file =
        platform::OpenFile(path, platform::Access::kRead, platform::Share::kDenyNone,
                           platform::Creation::kOpenExisting, error);
    if (file == platform::kNoFile)
        return;
    uint64_t length = 0;
    if (!platform::GetFileLength(file, length, error)) {
        platform::CloseFile(file);
        return;
    }
    file_ = file;
    length_ = length;
}

ArchiveReader::~ArchiveReader() {
    if (file_ != platform::kNoFile)
        platform::CloseFile(file_);
}

std::optional<platform::FileId> ArchiveReader::Identity() const {
    if (file_ == platform::kNoFile)
        return std::nullopt;
    return platform::GetOpenFileId(file_);
}

size_t ArchiveReader::ReadFromSystem(void* dest, size_t count) {
    return ReadAt(position_, dest, count);
}

std::optional<platform::FileError> ArchiveReader::ReadError() const {
    if (failed_at_.load(std::memory_order_acquire) == UINT64_MAX)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(read_error_mutex_);
    return read_error_;
}

void ArchiveReader::NoteReadError(uint64_t offset, const platform::FileError& error) const {
    std::lock_guard<std::mutex> lock(read_error_mutex_);
    if (offset >= failed_at_.load(std::memory_order_relaxed))
        return; // a failure nearer the start is the one that ends the file
    read_error_ = error;
    failed_at_.store(offset, std::memory_order_release);
}

size_t ArchiveReader::ReadAt(uint64_t offset, void* dest, size_t count) const {
    const uint64_t failed_at = failed_at_.load(std::memory_order_acquire);
    if (file_ == platform::kNoFile || offset >= length_ || offset >= failed_at)
        return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, failed_at - offset));
    auto* out = static_cast<unsigned char*>(dest);
    size_t copied = 0;
    while (copied < count) {
        platform::FileError error;
        size_t done = 0;
        if (!platform::ReadFileAt(file_, offset + copied, out + copied, count - copied, done,
                                  error)) {
            NoteReadError(offset + copied, error);
            break;
        }
        if (done == 0)
            break;
        copied += done;
    }
    return copied;
}

bool ArchiveReader::Refill() {
    // Past a payload that runs beyond the buffer, a header is all that is
    // surely wanted: a walk that passes over payloads reads little else,
    // and a run of small entries after it comes in the next full refill.
    const bool jumped = position_ > buffer_start_ + buffer_fill_;
    const size_t want = jumped ? std::min(kReadAfterJump, buffer_.size()) : buffer_.size();
    buffer_start_ = position_;
    buffer_fill_ = ReadFromSystem(buffer_.data(), want);
    return buffer_fill_ > 0;
}

int ArchiveReader::ReadByte() {
    if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_fill_) {
        if (!Refill())
            return kEndOfFile;
    }
    int byte = buffer_[static_cast<size_t>(position_ - buffer_start_)];
    ++position_;
    return byte;
}

size_t ArchiveReader::Read(void* dest, size_t count) {
    auto* out = static_cast<unsigned char*>(dest);
    size_t copied = 0;
    while (copied < count) {
        if (position_ >= buffer_start_ && position_ < buffer_start_ + buffer_fill_) {
            size_t offset = static_cast<size_t>(position_ - buffer_start_);
            size_t run = std::min(count - copied, buffer_fill_ - offset);
            std::memcpy(out + copied, buffer_.data() + offset, run);
            copied += run;
            position_ += run;
            continue;
        }
        // Large runs go straight from the file to the caller.
        if (count - copied >= buffer_.size()) {
            size_t done = ReadFromSystem(out + copied, count - copied);
            if (done == 0)
                break;
            copied += done;
            position_ += done;
            continue;
        }
        if (!Refill())
            break;
    }
    return copied;
}

void ArchiveReader::Skip(uint64_t count) {
    position_ = count > UINT64_MAX - position_ ? UINT64_MAX : position_ + count;
}

bool ArchiveReader::ReadLine(std::string& line, size_t max_kept, bool number, bool& cut,
                             bool& read_any) {
    line.clear();
    if (!number)
        return ReadPlainLine(line, max_kept, cut, read_any);
    for (;;) {
        int ch = ReadByte();
        if (ch == kEndOfFile)
            return false;
        read_any = true;
        if (ch == '\n')
            return true;
        if (number && ((line.empty() && IsAtoiBlank(ch)) || IsRedundantZero(line, ch)))
            continue;
        if (line.size() < max_kept)
            line += static_cast<char>(ch);
        else
            cut = true;
    }
}

// A line kept as it is, taken from the buffer a run at a time.
bool ArchiveReader::ReadPlainLine(std::string& line, size_t max_kept, bool& cut, bool& read_any) {
    for (;;) {
        if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_fill_) {
            if (!Refill())
                return false;
        }
        const unsigned char* from = buffer_.data() + (position_ - buffer_start_);
        const size_t available = static_cast<size_t>(buffer_start_ + buffer_fill_ - position_);
        const auto* end = static_cast<const unsigned char*>(std::memchr(from, '\n', available));
        const size_t run = end ? static_cast<size_t>(end - from) : available;
        read_any = true;
        const size_t kept = std::min(run, max_kept - std::min(max_kept, line.size()));
        line.append(reinterpret_cast<const char*>(from), kept);
        if (kept < run)
            cut = true;
        position_ += run;
        if (end) {
            ++position_; // the line feed
            return true;
        }
    }
}

// A header's three lines when all of them lie in the buffered bytes, within
// the lengths that are kept whole; false otherwise, and nothing is taken.
bool ArchiveReader::TakeBufferedHeader(std::string_view& name, std::string_view& length,
                                       std::string_view& compressed) {
    if (position_ < buffer_start_ || position_ >= buffer_start_ + buffer_fill_)
        return false;
    const char* from = reinterpret_cast<const char*>(buffer_.data()) + (position_ - buffer_start_);
    const char* end = reinterpret_cast<const char*>(buffer_.data()) + buffer_fill_;
    std::string_view* lines[] = {&name, &length, &compressed};
    const size_t kept[] = {kMaxKeptNameLength, kMaxKeptNumberLength, kMaxKeptNumberLength};
    const char* at = from;
    for (size_t i = 0; i < 3; ++i) {
        const auto* feed = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
        if (!feed || size_t(feed - at) > kept[i])
            return false;
        *lines[i] = std::string_view(at, size_t(feed - at));
        at = feed + 1;
    }
    position_ += uint64_t(at - from);
    return true;
}

HeaderRead ArchiveReader::ReadEntryHeader(EntryHeader& header) {
    const HeaderRead read = ReadHeaderLines(header);
    if ((read == HeaderRead::kEnd || read == HeaderRead::kCutShort) && ReadError())
        return HeaderRead::kReadError;
    return read;
}

HeaderRead ArchiveReader::ReadHeaderLines(EntryHeader& header) {
    // Reset field by field: the name keeps its room for the next header.
    header.length = 0;
    header.compressed_length = 0;
    header.name_cut = false;
    header.damage = "";
    // Most headers lie whole in the buffer: taken from there, as the line
    // reads below would take them, without copying the number lines.
    std::string_view name;
    std::string_view length;
    std::string_view compressed;
    if (TakeBufferedHeader(name, length, compressed)) {
        header.name.assign(name);
        const bool length_plain = ParsePlainNumber(length, header.length);
        const bool compressed_plain = ParsePlainNumber(compressed, header.compressed_length);
        // Checked in the read buffer, which the line search just went over,
        // not in the name's copy.
        if (const char* damage = HeaderDamage(name, length_plain, compressed_plain, header)) {
            header.damage = damage;
            return HeaderRead::kDamaged;
        }
        return HeaderRead::kEntry;
    }
    bool read_any = false;
    bool number_cut = false;
    if (!ReadLine(header.name, kMaxKeptNameLength, false, header.name_cut, read_any))
        return read_any ? HeaderRead::kCutShort : HeaderRead::kEnd;
    std::string length_line;
    std::string compressed_line;
    if (!ReadLine(length_line, kMaxKeptNumberLength, false, number_cut, read_any) ||
        !ReadLine(compressed_line, kMaxKeptNumberLength, false, number_cut, read_any))
        return HeaderRead::kCutShort;
    bool length_plain = !number_cut && ParsePlainNumber(length_line, header.length);
    bool compressed_plain =
        !number_cut && ParsePlainNumber(compressed_line, header.compressed_length);
    if (const char* damage = HeaderDamage(header.name, length_plain, compressed_plain, header)) {
        header.damage = damage;
        return HeaderRead::kDamaged;
    }
    return HeaderRead::kEntry;
}

uint64_t ArchiveSize(const std::string& path) {
    return platform::GetFileSize64(path).value_or(0);
}

} // namespace ekzip::format
