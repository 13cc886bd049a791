// The compressed file: what Write stores comes back from Read in order and
// unchanged, and a damaged or cut-short file never reads as a sound one.
#include "format/compressed_file.h"

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using ekzip::format::CompressedFile;
using ekzip::testing::ReadFile;
using ekzip::testing::ScratchDir;
using ekzip::testing::WriteFile;

constexpr UINT kCreate = CFile::modeCreate | CFile::modeWrite;

void WriteInPieces(const std::string& path, const std::string& content,
                   const std::vector<size_t>& pieces) {
    CompressedFile file(path.c_str(), kCreate);
    size_t done = 0;
    for (size_t i = 0; done < content.size(); ++i) {
        size_t piece = std::min(pieces[i % pieces.size()], content.size() - done);
        file.Write(content.data() + done, static_cast<UINT>(piece));
        done += piece;
    }
    file.Close();
}

// The whole content in reads of read_size bytes, or nothing when reading
// threw a file error (cause then holds its cause).
std::optional<std::string> ReadAll(const std::string& path, UINT read_size, int* cause = nullptr) {
    try {
        CompressedFile file(path.c_str(), CFile::modeRead);
        std::string content;
        std::vector<char> buffer(read_size);
        while (UINT got = file.Read(buffer.data(), read_size))
            content.append(buffer.data(), got);
        EXPECT_EQ(file.Read(buffer.data(), read_size), 0u); // the end stays the end
        file.Close();
        return content;
    } catch (CFileException* error) {
        if (cause)
            *cause = error->m_cause;
        error->Delete();
        return std::nullopt;
    }
}

TEST(CompressedFile, ReadReturnsWhatWriteStored) {
    ScratchDir scratch;
    const std::string path = scratch / "stream.bin";
    // Poorly compressible bytes over several buffers, written and read in
    // pieces that do not line up with each other or with the buffers.
    const std::string content = ekzip::testing::RandomBytes(300000, 7) + std::string(70000, 'a');
    WriteInPieces(path, content, {1, 65536, 12345, 100000});

    for (UINT read_size : {1u, 4096u, 65537u, 1u << 20}) {
        SCOPED_TRACE(read_size);
        std::optional<std::string> back = ReadAll(path, read_size);
        ASSERT_TRUE(back.has_value());
        EXPECT_TRUE(*back == content);
    }
    // The length is the container's, a size for a copy buffer.
    CompressedFile file(path.c_str(), CFile::modeRead);
    EXPECT_EQ(file.GetLength(), std::filesystem::file_size(path));
}

TEST(CompressedFile, EmptyContentReadsAsEmpty) {
    ScratchDir scratch;
    const std::string path = scratch / "empty.bin";
    CompressedFile(path.c_str(), kCreate).Close();
    EXPECT_EQ(ReadAll(path, 16), std::string());
    // Never 0 for a file that can be read: a legacy archive of an empty
    // list still gets its copy buffer.
    EXPECT_EQ(CompressedFile(path.c_str(), CFile::modeRead).GetLength(),
              std::filesystem::file_size(path));
}

TEST(CompressedFile, LayoutHasHeaderStreamAndTrailer) {
    ScratchDir scratch;
    const std::string path = scratch / "layout.bin";
    WriteInPieces(path, "hello", {5});
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 28u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("EKCF\x01\0\0\0", 8));
    EXPECT_EQ(bytes.substr(8, 8), std::string("\x05\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(static_cast<unsigned char>(bytes[16]), 0x78u); // a zlib stream starts here
    // CRC-32 of "hello" is 0x3610A686, then the length again.
    EXPECT_EQ(bytes.substr(bytes.size() - 12),
              std::string("\x86\xA6\x10\x36\x05\0\0\0\0\0\0\0", 12));
}

TEST(CompressedFile, DamagedOrCutShortFileNeverReadsAsSound) {
    ScratchDir scratch;
    const std::string good_path = scratch / "good.bin";
    const std::string content = ekzip::testing::RandomBytes(50000, 3);
    WriteInPieces(good_path, content, {50000});
    const std::string good = ReadFile(good_path);
    const size_t n = good.size();

    struct Case {
        const char* what;
        std::string bytes;
    };
    auto flipped = [&](size_t at) {
        std::string bytes = good;
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        return bytes;
    };
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"cut inside the header", good.substr(0, 10)},
        {"header only", good.substr(0, 16)},
        {"cut inside the stream", good.substr(0, n / 2)},
        {"cut inside the trailer", good.substr(0, n - 5)},
        {"last byte missing", good.substr(0, n - 1)},
        {"byte after the trailer", good + '\0'},
        {"wrong magic", flipped(0)},
        {"wrong version", flipped(4)},
        {"reserved byte set", flipped(6)},
        {"header length wrong", flipped(8)},
        {"stream damaged", flipped(n / 2)},
        {"CRC wrong", flipped(n - 12)},
        {"trailer length wrong", flipped(n - 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = scratch / "damaged.bin";
        WriteFile(path, c.bytes);
        int cause = CFileException::none;
        EXPECT_FALSE(ReadAll(path, 4096, &cause).has_value());
        EXPECT_NE(cause, CFileException::none);
    }
}

TEST(CompressedFile, WriterDroppedWithoutCloseLeavesAFileThatReadsAsDamaged) {
    ScratchDir scratch;
    const std::string path = scratch / "unfinished.bin";
    {
        CompressedFile file(path.c_str(), kCreate);
        file.Write("partial", 7);
    }
    EXPECT_FALSE(ReadAll(path, 64).has_value());
}

TEST(CompressedFile, MissingFileThrowsFileNotFound) {
    ScratchDir scratch;
    int cause = CFileException::none;
    EXPECT_FALSE(ReadAll(scratch / "missing.bin", 64, &cause).has_value());
    EXPECT_EQ(cause, CFileException::fileNotFound);
}

TEST(CompressedFile, AFailedReadKeepsFailing) {
    ScratchDir scratch;
    const std::string path = scratch / "cut.bin";
    WriteInPieces(path, ekzip::testing::RandomBytes(5000, 9), {5000});
    WriteFile(path, ReadFile(path).substr(0, 100));
    CompressedFile file(path.c_str(), CFile::modeRead);
    std::vector<char> buffer(10000);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            file.Read(buffer.data(), static_cast<UINT>(buffer.size()));
            ADD_FAILURE() << "a cut-short stream was read without an error";
        } catch (CFileException* error) {
            error->Delete();
        }
    }
}

} // namespace
