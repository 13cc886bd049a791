// A few MiB of mixed files for the benchmarks: text that deflates well,
// random bytes that do not, runs of zeros and many small files. Made once
// for the whole run and removed at its end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace ekzip::bench {

namespace fs = std::filesystem;

// Binary mode keeps each line feed a single byte on every platform, so the file holds exactly
// bytes.size() bytes.
inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whole words are added until size is reached, then the tail is cut: for size 8, "basis " and
// "link " make 11 characters, cut to "basis li".
inline std::string TextLike(size_t size, std::mt19937& generator) {
    static const char* const kWords[] = {"cost ",  "basis ", "model ", "link ", "setup ",
                                         "sheet ", "value ", "row\n",  "1234 ", "0.5 "};
    std::string text;
    while (text.size() < size)
        text += kWords[generator() % 10];
    text.resize(size);
    return text;
}

inline std::string Random(size_t size, std::mt19937& generator) {
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

class MixedFiles {
public:
    MixedFiles() {
        root_ = fs::temp_directory_path() /
                ("ekzip-bench-zip-" + std::to_string(std::random_device{}()));
        // Makes root_ on the way; Add creates no folders, so this must come first.
        fs::create_directories(root_ / "small");
        // The fixed seed repeats the same contents in every run; each call draws from the one
        // generator, so reordering the Add calls changes them.
        std::mt19937 generator(42);
        // In 1 MiB pieces this is three full ones and a last of 1000 bytes.
        Add("text.txt", TextLike(3 * 1048576 + 1000, generator));
        Add("random.bin", Random(2 * 1048576 + 77, generator));
        Add("zeros.dat", std::string(1048576 + 5, '\0'));
        // Sizes climb from 2000 to 3990 bytes, 599,000 in all.
        for (int i = 0; i < 200; ++i)
            Add("small/file" + std::to_string(i) + ".txt", TextLike(2000 + i * 10, generator));
    }
    ~MixedFiles() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const std::vector<std::string>& paths() const { return paths_; }
    uint64_t bytes() const { return bytes_; }
    // Lies under root_, so the destructor removes it too, but not in paths_, so it is never packed
    // into itself.
    std::string Archive() const { return (root_ / "out.ezp").string(); }

private:
    void Add(const std::string& name, const std::string& content) {
        fs::path path = root_ / fs::path(name).make_preferred();
        WriteBytes(path, content);
        paths_.push_back(path.string());
        bytes_ += content.size();
    }

    fs::path root_;
    std::vector<std::string> paths_;
    uint64_t bytes_ = 0;
};

inline const MixedFiles& SharedFiles() {
    static MixedFiles files;
    return files;
}

} // namespace ekzip::bench
