// Re-packing against a previous archive: whatever changed in the tree and
// whatever the previous archive holds, the archive is byte for byte the one
// a fresh pack writes; an entry is copied only where its payload inflates
// to exactly the bytes of the piece it stands for.
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace platform = ekzip::platform;
using namespace ekzip::testing;

namespace {

// The length of one piece. A longer file is stored as entries named ##0##, ##1## and on, each full
// but the last, so the offsets below choose which piece a change lands in.
constexpr size_t MiB = 1048576;

// Packs dir/tree into archive, copying from previous when it is given.
std::string Pack(const ScratchDir& dir, const std::string& archive,
                 const std::string* previous = nullptr, unsigned threads = 1) {
    CekZipEngine engine(archive.c_str(), ModeRelativePaths);
    ekzip::SetThreadCount(engine, threads);
    if (previous)
        ekzip::SetPreviousArchive(engine, previous->c_str());
    // The archives are written beside tree, never inside it, so an earlier archive is not packed
    // as part of the next one. Entry names leave the tree folder out: kBig's pieces are called
    // big.log##0## and on.
    engine.AddFile(CString((dir / "tree" + platform::kPathSeparator).c_str()), 1);
    EXPECT_EQ(engine.Zip(), 1) << archive;
    return ReadFile(archive);
}

// Text that deflates well, different for every seed.
std::string Text(size_t count, unsigned seed) {
    // Lines are added until count is reached and the last one is cut, so with one seed a shorter
    // text is the beginning of a longer one. Text(701, 3) is Text(700, 3) and one more byte.
    std::string text;
    for (unsigned line = 0; text.size() < count; ++line)
        text +=
            "line " + std::to_string(line * 7 + seed) + " of seed " + std::to_string(seed) + "\n";
    text.resize(count);
    return text;
}

const std::string kBig = "tree/big.log"; // three chunks, the last one short
const std::string kBigBytes = Text(2 * MiB + 4321, 1);

void MakeTree(const ScratchDir& dir) {
    WriteFile(dir / "tree/a.txt", Text(5000, 2));
    WriteFile(dir / "tree/b.txt", Text(700, 3));
    WriteFile(dir / "tree/empty.txt", "");
    WriteFile(dir / "tree/sub/c.bin", RandomBytes(90000, 4));
    WriteFile(dir / "tree/sub/d.txt", Text(300, 5));
    WriteFile(dir / kBig, kBigBytes);
}

// Flipping one bit guarantees a different byte whatever was there, and the length stays the same.
// The string is taken by value, so the caller's copy is untouched; at must lie inside it.
std::string WithByteChanged(std::string bytes, size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
}

struct TreeChange {
    const char* what;
    std::function<void(const ScratchDir&)> apply;
};

// Each change runs on a tree that has already been packed once. The byte at MiB + 10 lies in piece
// 1, so pieces 0 and 2 of kBig stay valid. Growing by MiB fills the short piece 2 and adds a piece
// 3 of 4321 bytes. Cutting to MiB leaves a file that needs no ## names, and MiB + 1 bytes turn
// a.txt from one plain entry into two pieces.
const TreeChange kTreeChanges[] = {
    {"nothing", [](const ScratchDir&) {}},
    {"a file's bytes, not its length",
     [](const ScratchDir& dir) {
         WriteFile(dir / "tree/a.txt", WithByteChanged(ReadFile(dir / "tree/a.txt"), 2500));
     }},
    {"a file's length", [](const ScratchDir& dir) { WriteFile(dir / "tree/b.txt", Text(701, 3)); }},
    {"a file added", [](const ScratchDir& dir) { WriteFile(dir / "tree/sub/added.txt", "new"); }},
    {"a file removed", [](const ScratchDir& dir) { fs::remove(dir / "tree/b.txt"); }},
    {"a file renamed",
     [](const ScratchDir& dir) { fs::rename(dir / "tree/sub/c.bin", dir / "tree/sub/e.bin"); }},
    {"a file moved to another folder",
     [](const ScratchDir& dir) { fs::rename(dir / "tree/sub/d.txt", dir / "tree/d.txt"); }},
    {"an empty file filled",
     [](const ScratchDir& dir) { WriteFile(dir / "tree/empty.txt", "now it holds this"); }},
    {"one chunk of a large file",
     [](const ScratchDir& dir) { WriteFile(dir / kBig, WithByteChanged(kBigBytes, MiB + 10)); }},
    {"a large file grown by a chunk",
     [](const ScratchDir& dir) { WriteFile(dir / kBig, kBigBytes + Text(MiB, 6)); }},
    {"a large file cut to one piece",
     [](const ScratchDir& dir) { WriteFile(dir / kBig, kBigBytes.substr(0, MiB)); }},
    {"a small file grown into chunks",
     [](const ScratchDir& dir) { WriteFile(dir / "tree/a.txt", Text(MiB + 1, 2)); }},
};

TEST(Repack, ArchiveIsTheFreshPacksWhateverChangedInTheTree) {
    ScriptedUi ui;
    for (const TreeChange& change : kTreeChanges) {
        // A new folder for each change keeps the changes from adding up.
        ScratchDir dir;
        MakeTree(dir);
        const std::string archive = dir / "project.ekz";
        Pack(dir, archive);
        change.apply(dir);
        // Packed after the change and without a previous archive, this is the reference. The
        // archives are compared with == inside EXPECT_TRUE because EXPECT_EQ would print both in
        // full on a mismatch.
        const std::string fresh = Pack(dir, dir / "fresh.ekz");
        // The common case: the previous archive is the one being replaced.
        EXPECT_TRUE(Pack(dir, archive, &archive) == fresh) << change.what;
    }
}

// Streams the writer cannot have made show what was copied: each chunk
// that inflates to its piece is taken as it is, the changed one is
// compressed again, on one thread and on several.
TEST(Repack, EachPieceThatInflatesToItsBytesIsCopiedAsItIs) {
    ScriptedUi ui;
    ScratchDir dir;
    const std::string big = kBigBytes;
    WriteFile(dir / kBig, big);
    const std::string previous = dir / "previous.ekz";
    const std::string piece1 = big.substr(MiB, MiB);
    // Pieces 0 and 2 inflate to the file's present bytes; piece 1 has the right name and length
    // but differs at its byte 10, so only its content gives it away.
    WriteFile(previous, StoredEntryBytes("big.log##0##", big.substr(0, MiB)) +
                            StoredEntryBytes("big.log##1##", WithByteChanged(piece1, 10)) +
                            StoredEntryBytes("big.log##2##", big.substr(2 * MiB)));
    // This is deliberately not what a fresh pack writes: the unusual streams of pieces 0 and 2
    // must survive, while piece 1 must come out as the writer's own stream.
    const std::string expected = StoredEntryBytes("big.log##0##", big.substr(0, MiB)) +
                                 EntryBytes("big.log##1##", piece1) +
                                 StoredEntryBytes("big.log##2##", big.substr(2 * MiB));
    for (unsigned threads : {1u, 3u})
        EXPECT_TRUE(Pack(dir, dir / "new.ekz", &previous, threads) == expected) << threads;
}

struct PreviousCase {
    const char* what;
    // The previous archive's bytes, from the fresh archive of the tree.
    std::function<std::string(const std::string& fresh)> bytes;
};

const std::string kA = Text(5000, 2);

// A null function stands for a previous archive that does not exist. The others are built from the
// fresh archive or by hand, and none may change the result.
const PreviousCase kPreviousCases[] = {
    {"missing", nullptr},
    {"not an archive", [](const std::string&) { return RandomBytes(70000, 9); }},
    {"cut short inside a payload",
     [](const std::string& fresh) { return fresh.substr(0, fresh.size() - 3000); }},
    {"a header damaged",
     [](const std::string& fresh) {
         std::string damaged = fresh;
         // A header is the name, the length and the compressed length, each ended by a newline.
         // One past the match is the first digit of a.txt's length, which becomes x000.
         damaged[damaged.find("\n5000\n") + 1] = 'x';
         return damaged;
     }},
    {"a payload damaged",
     [](const std::string& fresh) { return WithByteChanged(fresh, fresh.find("\n5000\n") + 40); }},
    {"other bytes of the same length",
     [](const std::string&) { return EntryBytes("a.txt", WithByteChanged(kA, 100)); }},
    {"more bytes than its header says",
     [](const std::string&) {
         // The stream yields 5001 bytes under a header that says 5000. The compressed length is
         // right, so the header alone does not show the mismatch.
         const std::string payload = Deflate(kA + "!", 0);
         return RawEntryBytes("a.txt", "5000", std::to_string(payload.size()), payload);
     }},
    {"fewer bytes than its header says",
     [](const std::string&) {
         const std::string payload = Deflate(kA.substr(0, 4999), 0);
         return RawEntryBytes("a.txt", "5000", std::to_string(payload.size()), payload);
     }},
    {"bytes after its stream",
     [](const std::string&) {
         // The four extra bytes are counted in the compressed length, so the entry's bounds are
         // consistent and the stream simply ends before its payload does.
         const std::string payload = Deflate(kA) + "tail";
         return RawEntryBytes("a.txt", "5000", std::to_string(payload.size()), payload);
     }},
    {"the file under another name", [](const std::string&) { return EntryBytes("b.txt", kA); }},
};

TEST(Repack, AnyPreviousArchiveGivesTheFreshArchive) {
    ScriptedUi ui;
    for (const PreviousCase& previous_case : kPreviousCases) {
        for (unsigned threads : {1u, 3u}) {
            // A new folder for each run, so that the missing case cannot find a previous.ekz left
            // by another.
            ScratchDir dir;
            WriteFile(dir / "tree/a.txt", kA);
            WriteFile(dir / kBig, kBigBytes);
            const std::string fresh = Pack(dir, dir / "fresh.ekz");
            const std::string previous = dir / "previous.ekz";
            if (previous_case.bytes)
                WriteFile(previous, previous_case.bytes(fresh));
            EXPECT_TRUE(Pack(dir, dir / "new.ekz", &previous, threads) == fresh)
                << previous_case.what << ", " << threads << " threads";
        }
    }
}

} // namespace
