// File selection: file strings, the folder walk, duplicates, the archive's
// self-exclusion, removal, and the membership index beside the list.
#include <ekzip/engine/ekzip_engine.h>

#include "platform/platform.h"
#include "tests/support/recorded_events.h"
#include "tests/support/scratch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ekzip::testing::Native;
using ekzip::testing::ScratchDir;

namespace {

constexpr char kSep = ekzip::platform::kPathSeparator;
constexpr bool kCaseSensitive = ekzip::platform::kCaseSensitivePaths;

class SelectionProbe : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::ParseFileString;
    using CekZipEngine::WalkFolder;
};

std::vector<std::string> Entries(const CStringList& list) {
    return ekzip::testing::Texts(list);
}

// A list of paths made in place (framework lists are not copied).
struct ListOf : CStringList {
    explicit ListOf(const std::vector<std::string>& entries) {
        for (const std::string& entry : entries)
            AddTail(entry.c_str());
    }
};

std::vector<std::string> Sorted(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

using ekzip::testing::CurrentFolder;

// A small tree with files at three depths, a name without a dot, names that
// differ from a pattern only in case, and a file named like a folder.
class SelectionTree : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"a.txt", "B.TXT", "README", "data7.csv", "z.txt", "sub/a.txt",
                                 "sub/c.txt", "sub/deep/Sub", "sub/deep/d.txt"})
            ekzip::testing::WriteFile(scratch_ / file, file);
    }

    // "R/x" names x below the tree's root, "C/x" x below the current folder
    // (the root, seen through the process), anything else stays relative.
    std::string Expand(const std::string& text) const {
        if (text.rfind("R/", 0) == 0)
            return scratch_ / text.substr(2);
        if (text.rfind("C/", 0) == 0)
            return fs::current_path().string() + kSep + Native(text.substr(2));
        return Native(text);
    }
    std::vector<std::string> ExpandAll(const std::vector<std::string>& texts) const {
        std::vector<std::string> paths;
        for (const std::string& text : texts)
            paths.push_back(Expand(text));
        return paths;
    }
    std::string Root() const { return scratch_.path(); }

    ScratchDir scratch_;
};

const std::vector<std::string> kWholeTree = {"R/B.TXT",        "R/README",         "R/a.txt",
                                             "R/data7.csv",    "R/sub/a.txt",      "R/sub/c.txt",
                                             "R/sub/deep/Sub", "R/sub/deep/d.txt", "R/z.txt"};

struct FormCase {
    const char* file_string;
    int recurse;
    std::vector<std::string> selected;
};

TEST_F(SelectionTree, FileStringForms) {
    const std::vector<FormCase> cases = {
        {"R/a.txt", 0, {"R/a.txt"}},
        {"R/a.txt", 1, {"R/a.txt", "R/sub/a.txt"}},
        {"R/sub/", 0, {"R/sub/a.txt", "R/sub/c.txt"}},
        {"R/sub/", 1, {"R/sub/a.txt", "R/sub/c.txt", "R/sub/deep/Sub", "R/sub/deep/d.txt"}},
        {"R/sub//", 0, {"R/sub/a.txt", "R/sub/c.txt"}},
        {"R/*", 0, {"R/B.TXT", "R/README", "R/a.txt", "R/data7.csv", "R/z.txt"}},
        {"R/*", 1, kWholeTree},
        {"R/*.*", 0, {"R/B.TXT", "R/a.txt", "R/data7.csv", "R/z.txt"}},
        {"R/*.*",
         1,
         {"R/B.TXT", "R/a.txt", "R/data7.csv", "R/sub/a.txt", "R/sub/c.txt", "R/sub/deep/d.txt",
          "R/z.txt"}},
        {"R/sub", 0, {}},
        {"R/sub", 1, {"R/sub/deep/Sub"}},
        {"*.txt", 0, {"C/B.TXT", "C/a.txt", "C/z.txt"}},
        {"*.txt",
         1,
         {"C/B.TXT", "C/a.txt", "C/sub/a.txt", "C/sub/c.txt", "C/sub/deep/d.txt", "C/z.txt"}},
        {"", 0, {"C/B.TXT", "C/README", "C/a.txt", "C/data7.csv", "C/z.txt"}},
        {"sub/*.txt", 0, {"sub/a.txt", "sub/c.txt"}},
        {"sub/*.txt", 1, {"sub/a.txt", "sub/c.txt", "sub/deep/d.txt"}},
        {"/*.txt", 0, {"C/B.TXT", "C/a.txt", "C/z.txt"}}, // the lone separator is trimmed away
        {"R/missing.txt", 0, {}},
        {"R/missing/*", 1, {}},
        {"R/s*/c.txt", 0, {}}, // wildcards in the folder part are not expanded
    };
    CurrentFolder current(Root());
    SelectionProbe engine;
    for (const FormCase& c : cases) {
        CStringList found;
        engine.ParseFileString(Expand(c.file_string), found, c.recurse);
        EXPECT_EQ(Sorted(Entries(found)), Sorted(ExpandAll(c.selected)))
            << "\"" << c.file_string << "\" with flag " << c.recurse;
    }
}

// A folder without its trailing separator selects nothing inside it; a
// program hears why, where Zip would pack nothing without a word.
TEST_F(SelectionTree, FolderWithoutItsSeparatorSelectsNothingAndSaysWhy) {
    using Kind = ekzip::Event::Kind;
    ekzip::testing::RecordedEvents events;
    CekZipEngine engine(0);
    engine.AddFile(CString(Expand("R/sub")), 0);
    EXPECT_EQ(engine.GetFilesCount(), 0);
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].kind, Kind::kNote);
    EXPECT_EQ(events.events[0].path, Expand("R/sub"));
    EXPECT_EQ(events.events[0].reason, "a folder selects its files only with a trailing separator");
    engine.AddFile(CString(Expand("R/sub/")), 0);
    engine.AddFile(CString(Expand("R/missing")), 0);
    engine.AddFile(CString(Expand("R/sub")), 1); // finds the file named Sub below it
    EXPECT_EQ(events.events.size(), 1u);
    EXPECT_EQ(engine.GetFilesCount(), 3);
}

// Trailing blanks go before the split, unless the system itself finds the
// file under the name with blanks (Windows drops them): then it is an
// existing file and stands for itself.
TEST_F(SelectionTree, TrailingBlanks) {
    const std::string blanks = Expand("R/a.txt  ");
    const std::vector<std::string> expected = {fs::exists(blanks) ? blanks : Expand("R/a.txt")};
    SelectionProbe engine;
    CStringList found;
    engine.ParseFileString(blanks, found, 0);
    EXPECT_EQ(Entries(found), expected);
}

TEST_F(SelectionTree, ExistingFileIsAppendedToTheListAsItIs) {
    SelectionProbe engine;
    ListOf found({"kept"});
    engine.ParseFileString(Expand("R/a.txt"), found, 0);
    EXPECT_EQ(Entries(found), (std::vector<std::string>{"kept", Expand("R/a.txt")}));
    // A walk starts from an empty list.
    engine.ParseFileString(Expand("R/sub/*.txt"), found, 0);
    EXPECT_EQ(Sorted(Entries(found)), Sorted(ExpandAll({"R/sub/a.txt", "R/sub/c.txt"})));
}

TEST_F(SelectionTree, DriveAndPatternSelectInTheDrivesRoot) {
    if (!ekzip::platform::kHasDrives)
        GTEST_SKIP() << "no drives on this system";
    const std::string drive = Root().substr(0, 2);
    std::vector<std::string> expected;
    for (const fs::directory_entry& entry : fs::directory_iterator(drive + "\\"))
        if (!entry.is_directory())
            expected.push_back(drive + "\\" + entry.path().filename().string());
    SelectionProbe engine;
    CStringList found;
    engine.ParseFileString(drive + "*", found, 0);
    EXPECT_EQ(Sorted(Entries(found)), Sorted(expected));
}

// The files of a folder in the platform's enumeration order, each subfolder's
// files where the subfolder comes up.
void DepthFirst(const std::string& folder, std::vector<std::string>& out) {
    std::vector<ekzip::platform::DirEntry> entries;
    ASSERT_TRUE(ekzip::platform::ListFolder(folder, entries));
    for (const auto& entry : entries) {
        if (entry.name == "." || entry.name == "..")
            continue;
        const std::string path = folder + kSep + entry.name;
        if (entry.is_directory)
            DepthFirst(path, out);
        else
            out.push_back(path);
    }
}

TEST_F(SelectionTree, WalkIsDepthFirstInEnumerationOrder) {
    SelectionProbe engine;
    engine.AddFile(CString(Root() + kSep), 1);
    std::vector<std::string> expected;
    DepthFirst(Root(), expected);
    EXPECT_EQ(Entries(engine.GetFileList()), expected);
    if (kCaseSensitive) { // byte order of names
        EXPECT_EQ(Entries(engine.GetFileList()), ExpandAll(kWholeTree));
    }
}

TEST_F(SelectionTree, SamePathIsListedOnceByTheSystemsCaseRule) {
    SelectionProbe engine;
    engine.AddFile(CString(Expand("R/a.txt")), 0);
    engine.AddFile(CString(Expand("R/a.txt")), 0);
    engine.AddFile(ListOf({Expand("R/a.txt"), Expand("R/A.TXT")}));
    const std::vector<std::string> once = {Expand("R/a.txt")};
    const std::vector<std::string> twice = {Expand("R/a.txt"), Expand("R/A.TXT")};
    EXPECT_EQ(Entries(engine.GetFileList()), kCaseSensitive ? twice : once);
    EXPECT_EQ(engine.IsFileInList(Expand("R/A.TXT")), 1);
    EXPECT_EQ(engine.IsFileInList(Expand("R/a.TXT")), kCaseSensitive ? 0 : 1);
    // Equality is textual: another spelling of the same file is another entry.
    EXPECT_EQ(engine.IsFileInList(Expand("R/./a.txt")), 0);
}

TEST_F(SelectionTree, ArchiveNeverListsItself) {
    SelectionProbe engine(CString(Expand("R/a.txt")), 7);
    engine.AddFile(CString(Expand("R/*")), 0);
    engine.AddFile(ListOf({Expand("R/a.txt")}));
    EXPECT_EQ(Sorted(Entries(engine.GetFileList())),
              Sorted(ExpandAll({"R/B.TXT", "R/README", "R/data7.csv", "R/z.txt"})));

    SelectionProbe other_case(CString(Expand("R/A.TXT")), 7);
    other_case.AddFile(ListOf({Expand("R/a.txt")}));
    EXPECT_EQ(other_case.GetFilesCount(), kCaseSensitive ? 1 : 0);
}

TEST_F(SelectionTree, ListEntriesAreTakenAsTheyAreInOrder) {
    SelectionProbe engine;
    engine.AddFile(ListOf({"x", "nowhere/y", "x", "z*"}));
    EXPECT_EQ(Entries(engine.GetFileList()), (std::vector<std::string>{"x", "nowhere/y", "z*"}));
}

TEST_F(SelectionTree, DeleteByPatternRemovesWhatTheDiskHoldsNow) {
    SelectionProbe engine;
    std::vector<std::string> listed = kWholeTree;
    listed.insert(listed.begin() + 3, "R/gone.txt");
    engine.AddFile(ListOf(ExpandAll(listed)));
    engine.DeleteFile(CString(Expand("R/*.txt")), 1);
    EXPECT_EQ(Entries(engine.GetFileList()),
              ExpandAll({"R/README", "R/gone.txt", "R/data7.csv", "R/sub/deep/Sub"}));
    for (const std::string& file : ExpandAll(kWholeTree))
        EXPECT_TRUE(ekzip::testing::FileExists(file)) << file;

    // Only a list removes a path whose file is not on the disk.
    engine.DeleteFile(ListOf({Expand("R/gone.txt"), "never listed"}));
    EXPECT_EQ(Entries(engine.GetFileList()),
              ExpandAll({"R/README", "R/data7.csv", "R/sub/deep/Sub"}));
    EXPECT_EQ(engine.IsFileInList(Expand("R/gone.txt")), 0);
}

TEST_F(SelectionTree, DeletingWhatIsNotListedChangesNothing) {
    SelectionProbe engine;
    engine.AddFile(CString(Expand("R/*")), 0);
    const std::vector<std::string> before = Entries(engine.GetFileList());
    engine.DeleteFile(CString(Expand("R/sub/*")), 0);
    engine.DeleteFile(ListOf({"x", Expand("R/sub/a.txt")}));
    EXPECT_EQ(Entries(engine.GetFileList()), before);
}

TEST(FileSelection, DeleteRemovesTheFirstEqualEntryOnly) {
    SelectionProbe engine;
    CStringList& list = engine.GetFileList();
    for (const char* entry : {"x", "y", "x", "z", "x"})
        list.AddTail(entry);
    engine.DeleteFile(ListOf({"x"}));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"y", "x", "z", "x"}));
    engine.DeleteFile(ListOf({"x"}));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"y", "z", "x"}));
    EXPECT_EQ(engine.IsFileInList("x"), 1);
    engine.DeleteFile(ListOf({"x"}));
    EXPECT_EQ(engine.IsFileInList("x"), 0);
}

TEST(FileSelection, CaseVariantIsRemovedWhereCaseDoesNotCount) {
    SelectionProbe engine;
    CStringList& list = engine.GetFileList();
    for (const char* entry : {"X", "y", "x"})
        list.AddTail(entry);
    engine.DeleteFile(ListOf({"x"}));
    const std::vector<std::string> sensitive = {"X", "y"};
    const std::vector<std::string> insensitive = {"y", "x"};
    EXPECT_EQ(Entries(list), kCaseSensitive ? sensitive : insensitive);
}

// Regression: the membership index must follow edits made through
// GetFileList, or it answers from a list that no longer exists.
TEST(FileSelection, IndexFollowsEditsThroughTheListReference) {
    SelectionProbe engine;
    CStringList& list = engine.GetFileList();
    engine.AddFile(ListOf({"a", "b", "c"}));

    list.RemoveAll();
    engine.AddFile(ListOf({"a"}));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"a"}));

    list.AddTail("d");
    EXPECT_EQ(engine.IsFileInList("d"), 1);
    engine.AddFile(ListOf({"d"}));
    EXPECT_EQ(engine.GetFilesCount(), 2);

    list.SetAt(list.GetHeadPosition(), "e");
    EXPECT_EQ(engine.IsFileInList("a"), 0);
    EXPECT_EQ(engine.IsFileInList("e"), 1);

    // An element changed in place through a writable reference.
    list.GetHead() = "q";
    EXPECT_EQ(engine.IsFileInList("q"), 1);
    engine.DeleteFile(ListOf({"e"}));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"q", "d"}));
    POSITION head = list.GetHeadPosition();
    list.GetNext(head) = "e";
    EXPECT_EQ(engine.IsFileInList("e"), 1);

    // Removing a node behind the engine's back must not leave it a dangling
    // position to remove later.
    list.RemoveAt(list.GetTailPosition());
    engine.DeleteFile(ListOf({"d", "e"}));
    EXPECT_TRUE(list.IsEmpty());
    list.AddHead("f");
    engine.AddFile(ListOf({"f", "g"}));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"f", "g"}));
}

// The plain list semantics, kept by a straightforward model: every operation
// on the engine, mixed with edits through GetFileList, must leave the same
// list as the model and answer membership as the model does.
TEST(FileSelection, IndexedListBehavesAsThePlainList) {
    auto same = [](const std::string& a, const std::string& b) {
        return kCaseSensitive ? CString(a).Compare(b.c_str()) == 0
                              : CString(a).CompareNoCase(b.c_str()) == 0;
    };
    const std::vector<std::string> names = {"a",     "A",     "b",    "B",   "c",
                                            "a.txt", "A.TXT", "\xE9", "\xC9"};
    SelectionProbe engine(CString("b"), 0);
    CStringList& list = engine.GetFileList();
    std::vector<std::string> model;
    std::mt19937 random(7);
    for (int step = 0; step < 4000; ++step) {
        const std::string name = names[random() % names.size()];
        auto first_equal = [&] {
            return std::find_if(model.begin(), model.end(),
                                [&](const std::string& e) { return same(e, name); });
        };
        switch (random() % 6) {
        case 0:
        case 1:
            engine.AddFile(ListOf({name}));
            if (first_equal() == model.end() && !same(name, "b"))
                model.push_back(name);
            break;
        case 2:
            engine.DeleteFile(ListOf({name}));
            if (auto it = first_equal(); it != model.end())
                model.erase(it);
            break;
        case 3:
            list.AddTail(name.c_str());
            model.push_back(name);
            break;
        case 4:
            if (!model.empty()) {
                const size_t at = random() % model.size();
                list.RemoveAt(list.FindIndex(static_cast<INT_PTR>(at)));
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            }
            break;
        default:
            EXPECT_EQ(engine.IsFileInList(name), first_equal() != model.end() ? 1 : 0);
            break;
        }
        ASSERT_EQ(Entries(list), model) << "after step " << step;
    }
}

TEST(FileSelection, LinksToFoldersAreFollowedAndCyclesWalkedOnce) {
    if (!kCaseSensitive)
        GTEST_SKIP() << "folder links are a POSIX fixture";
    ScratchDir scratch;
    ScratchDir outside;
    ekzip::testing::WriteFile(scratch / "x/f1", "1");
    ekzip::testing::WriteFile(scratch / "y/f2", "2");
    ekzip::testing::WriteFile(outside / "o.txt", "o");
    fs::create_directory_symlink(scratch / "y", scratch / "x/to_y");
    fs::create_directory_symlink(scratch / "x", scratch / "y/to_x");
    fs::create_directory_symlink(scratch.path(), scratch / "y/top");
    fs::create_directory_symlink(outside.path(), scratch / "z");

    SelectionProbe engine;
    engine.AddFile(CString(scratch.path() + kSep), 1);
    std::vector<std::string> expected;
    for (const char* path : {"x/f1", "x/to_y/f2", "y/f2", "y/to_x/f1", "z/o.txt"})
        expected.push_back(scratch / path);
    EXPECT_EQ(Entries(engine.GetFileList()), expected);
}

} // namespace
