// The one-core floor for the archive format, for bench/compare to measure
// the tool against: only the work the format itself asks for, on one core.
//
//   one_core_limit pack ARCHIVE FOLDER    every file below FOLDER, in the
//                                         walk's order, as 1 MiB pieces
//   one_core_limit unpack ARCHIVE FOLDER  restores into an empty FOLDER
//   one_core_limit check ARCHIVE          inflates every entry, writes nothing
//   one_core_limit walk ARCHIVE           reads every header, seeking past
//                                         each payload, and counts the files
//
// Packing walks folders in byte order of names, names entries by FOLDER as
// typed and the path below it, with backslashes ("proj\doc\b.txt"; from
// "." just "doc\b.txt"), and compresses each piece with one deflate call
// at level 6 (deflateReset between pieces gives the same bytes as a fresh
// stream), so its archive is the tool's, byte for byte. Per file it makes
// one open and one fstat; the archive is written in large blocks. It talks
// to the system directly: it measures the floor of a Linux machine.
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t kPieceSize = 0x100000;
constexpr size_t kBlockSize = 4 << 20; // the archive is read and written in blocks of this

[[noreturn]] void Fail(const std::string& what) {
    std::fprintf(stderr, "one_core_limit: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

[[noreturn]] void FailFormat(const std::string& what) {
    std::fprintf(stderr, "one_core_limit: %s\n", what.c_str());
    std::exit(1);
}

void WriteAll(int fd, const unsigned char* data, size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            Fail("write");
        data += done;
        size -= static_cast<size_t>(done);
    }
}

size_t ReadUpTo(int fd, unsigned char* into, size_t count) {
    size_t done = 0;
    while (done < count) {
        ssize_t got = read(fd, into + done, count - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail("read");
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// ---- packing ----

class Packer {
public:
    explicit Packer(int archive) : archive_(archive), input_(kPieceSize) {
        output_.resize(compressBound(kPieceSize));
        block_.reserve(kBlockSize + output_.size() + 4096);
        std::memset(&stream_, 0, sizeof stream_);
        if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK)
            FailFormat("deflateInit failed");
    }
    ~Packer() { deflateEnd(&stream_); }

    void PackFile(int dir_fd, const char* leaf, const std::string& entry_name) {
        int fd = openat(dir_fd, leaf, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            Fail("open " + entry_name);
        struct stat info;
        if (fstat(fd, &info) != 0)
            Fail("fstat " + entry_name);
        uint64_t length = static_cast<uint64_t>(info.st_size);
        if (length == 0)
            Append(entry_name, 0, 0);
        for (uint32_t index = 0; length > 0; ++index) {
            uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(length, kPieceSize));
            if (ReadUpTo(fd, input_.data(), piece) != piece)
                FailFormat(entry_name + " shrank while it was read");
            bool whole = index == 0 && piece == length;
            Append(whole ? entry_name : entry_name + "##" + std::to_string(index) + "##", piece,
                   Compress(piece));
            length -= piece;
        }
        close(fd);
    }

    void Finish() {
        WriteAll(archive_, block_.data(), block_.size());
        block_.clear();
    }

private:
    uint32_t Compress(uint32_t piece) {
        deflateReset(&stream_);
        stream_.next_in = input_.data();
        stream_.avail_in = piece;
        stream_.next_out = output_.data();
        stream_.avail_out = static_cast<uInt>(output_.size());
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
            FailFormat("deflate did not finish a piece");
        return static_cast<uint32_t>(stream_.total_out);
    }

    void Append(const std::string& name, uint32_t length, uint32_t compressed) {
        std::string header =
            name + '\n' + std::to_string(length) + '\n' + std::to_string(compressed) + '\n';
        block_.insert(block_.end(), header.begin(), header.end());
        block_.insert(block_.end(), output_.data(), output_.data() + compressed);
        if (block_.size() >= kBlockSize)
            Finish();
    }

    int archive_;
    z_stream stream_;
    std::vector<unsigned char> input_;
    std::vector<unsigned char> output_;
    std::vector<unsigned char> block_;
};

bool IsFolder(int dir_fd, const dirent* entry) {
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return entry->d_type == DT_DIR;
    struct stat info;
    return fstatat(dir_fd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Depth first, names in byte order, files and folders mixed, as the tool walks.
void PackFolder(Packer& packer, int dir_fd, const std::string& prefix) {
    DIR* dir = fdopendir(dir_fd);
    if (!dir)
        Fail("opendir " + prefix);
    struct Found {
        std::string name;
        bool folder;
    };
    std::vector<Found> found;
    while (const dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            found.push_back({entry->d_name, IsFolder(dir_fd, entry)});
    }
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.name < b.name; });
    for (const Found& item : found) {
        if (item.folder) {
            int child = openat(dir_fd, item.name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (child < 0)
                Fail("open " + prefix + item.name);
            PackFolder(packer, child, prefix + item.name + '\\');
        } else {
            packer.PackFile(dir_fd, item.name.c_str(), prefix + item.name);
        }
    }
    closedir(dir);
}

// The folder as typed, less trailing separators, with backslashes: what the
// tool stores before the path below it. "." stores nothing.
std::string EntryPrefix(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder == ".")
        return "";
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder + '\\';
}

int Pack(const char* archive_path, const char* folder) {
    int archive = open(archive_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (archive < 0)
        Fail(std::string("create ") + archive_path);
    int top = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        Fail(std::string("open ") + folder);
    Packer packer(archive);
    PackFolder(packer, top, EntryPrefix(folder));
    packer.Finish();
    if (close(archive) != 0)
        Fail("close archive");
    return 0;
}

// ---- reading ----

class BlockReader {
public:
    explicit BlockReader(const char* path, size_t block = kBlockSize) : buffer_(block) {
        fd_ = open(path, O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            Fail(std::string("open ") + path);
    }
    ~BlockReader() { close(fd_); }

    // At least count bytes from the position on, or fewer at the end of the file.
    size_t Fill(size_t count) {
        if (end_ - start_ >= count)
            return end_ - start_;
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        start_ = 0;
        if (buffer_.size() < count)
            buffer_.resize(count);
        end_ += ReadUpTo(fd_, buffer_.data() + end_, buffer_.size() - end_);
        return end_;
    }
    const unsigned char* Data() const { return buffer_.data() + start_; }
    void Skip(size_t count) { start_ += count; }
    // Moves count bytes on, seeking past what the buffer does not hold.
    void Seek(uint64_t count) {
        if (count <= end_ - start_) {
            start_ += count;
            return;
        }
        if (lseek(fd_, static_cast<off_t>(count - (end_ - start_)), SEEK_CUR) < 0)
            Fail("lseek");
        start_ = end_ = 0;
    }

    // One header line without its line feed; false at the end of the file.
    bool Line(std::string& line) {
        for (;;) {
            const unsigned char* at = Data();
            const void* feed = std::memchr(at, '\n', end_ - start_);
            if (feed) {
                size_t length = static_cast<const unsigned char*>(feed) - at;
                line.assign(reinterpret_cast<const char*>(at), length);
                Skip(length + 1);
                return true;
            }
            size_t before = end_ - start_;
            if (Fill(before + 1) == before)
                return false;
        }
    }

private:
    int fd_;
    std::vector<unsigned char> buffer_;
    size_t start_ = 0;
    size_t end_ = 0;
};

// Restores into a folder, keeping the last file open while its chunks come.
class Restorer {
public:
    explicit Restorer(std::string folder) : folder_(std::move(folder)) {}
    ~Restorer() { CloseOpen(); }

    void Write(const std::string& name, const unsigned char* data, size_t size) {
        std::string base = name;
        bool chunk = name.size() >= 2 && name.compare(name.size() - 2, 2, "##") == 0;
        if (chunk)
            base = name.substr(0, name.find("##"));
        if (!chunk || base != open_name_)
            OpenNew(base);
        WriteAll(fd_, data, size);
    }

private:
    void OpenNew(const std::string& name) {
        CloseOpen();
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        // Only for archives of a benchmark corpus, but never outside the folder.
        if (relative.empty() || relative.front() == '/' ||
            ("/" + relative + "/").find("/../") != std::string::npos)
            FailFormat("refusing entry name " + name);
        std::string path = folder_ + '/' + relative;
        MakeParents(path);
        // A new file in an empty folder: no O_TRUNC, nothing to cut.
        fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ < 0)
            Fail("create " + path);
        open_name_ = name;
    }

    // Every folder between the restore folder and the file, once per folder run.
    void MakeParents(const std::string& path) {
        std::string parent = path.substr(0, path.rfind('/'));
        if (parent == made_ || parent.size() <= folder_.size())
            return;
        for (size_t slash = parent.find('/', folder_.size() + 1);;
             slash = parent.find('/', slash + 1)) {
            if (mkdir(parent.substr(0, slash).c_str(), 0755) != 0 && errno != EEXIST)
                Fail("mkdir " + parent);
            if (slash == std::string::npos)
                break;
        }
        made_ = parent;
    }

    void CloseOpen() {
        if (fd_ >= 0 && close(fd_) != 0)
            Fail("close " + open_name_);
        fd_ = -1;
        open_name_.clear();
    }

    std::string folder_;
    std::string made_;
    std::string open_name_;
    int fd_ = -1;
};

int Inflate(const char* archive_path, Restorer* restorer) {
    BlockReader reader(archive_path);
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    if (inflateInit(&stream) != Z_OK)
        FailFormat("inflateInit failed");
    std::vector<unsigned char> output(kPieceSize);
    std::string name, length_line, compressed_line;
    while (reader.Line(name)) {
        if (!reader.Line(length_line) || !reader.Line(compressed_line))
            FailFormat("archive cut short in a header");
        size_t length = std::strtoul(length_line.c_str(), nullptr, 10);
        size_t compressed = std::strtoul(compressed_line.c_str(), nullptr, 10);
        if (length > output.size())
            output.resize(length);
        if (reader.Fill(compressed) < compressed)
            FailFormat("archive cut short in " + name);
        if (compressed > 0) {
            inflateReset(&stream);
            stream.next_in = const_cast<unsigned char*>(reader.Data());
            stream.avail_in = static_cast<uInt>(compressed);
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(length);
            if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != length)
                FailFormat("damaged entry " + name);
        }
        reader.Skip(compressed);
        if (restorer)
            restorer->Write(name, output.data(), length);
    }
    inflateEnd(&stream);
    return 0;
}

// What a listing cannot do without: every header read, every payload passed
// over, each file (an entry that is not a later chunk) counted. Blocks are
// small, as a walk that seeks reads little after each seek.
int Walk(const char* archive_path) {
    constexpr size_t kWalkBlock = 64 << 10;
    BlockReader reader(archive_path, kWalkBlock);
    std::string name, length_line, compressed_line;
    uint64_t files = 0;
    while (reader.Line(name)) {
        if (!reader.Line(length_line) || !reader.Line(compressed_line))
            FailFormat("archive cut short in a header");
        // A chunk is "name##index##"; its file starts at index 0.
        const bool chunk = name.size() >= 2 && name.compare(name.size() - 2, 2, "##") == 0;
        if (!chunk || name.compare(name.find("##"), std::string::npos, "##0##") == 0)
            ++files;
        reader.Seek(std::strtoull(compressed_line.c_str(), nullptr, 10));
    }
    std::printf("%llu files\n", static_cast<unsigned long long>(files));
    return 0;
}

int Unpack(const char* archive_path, const char* folder) {
    if (mkdir(folder, 0755) != 0 && errno != EEXIST)
        Fail(std::string("mkdir ") + folder);
    Restorer restorer(folder);
    return Inflate(archive_path, &restorer);
}

} // namespace

int main(int argc, char** argv) {
    std::string command = argc > 1 ? argv[1] : "";
    if (command == "pack" && argc == 4)
        return Pack(argv[2], argv[3]);
    if (command == "unpack" && argc == 4)
        return Unpack(argv[2], argv[3]);
    if (command == "check" && argc == 3)
        return Inflate(argv[2], nullptr);
    if (command == "walk" && argc == 3)
        return Walk(argv[2]);
    std::fprintf(stderr, "usage: one_core_limit pack|unpack ARCHIVE FOLDER | check|walk ARCHIVE\n");
    return 2;
}
