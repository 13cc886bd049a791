// Separators on a double-byte system code page (932): the trail byte of a
// character may be 0x5C, the byte of '\\', and is still part of that
// character. Every search for a separator, and every single-character
// search of CString, steps over whole characters. Runs only in the Wine
// prefix whose code page is 932.
#include "format/entry.h"
#include "format/path_split.h"
#include "support/scratch.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/format/zip_file_attribute.h>
#include <ekzip/framework/cfile.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ekzip::testing::ScratchDir;

namespace {

// "表" ends in the trail byte 0x5C; "ポ" ends in 0x7C, the byte of '|'.
const std::string kHyo = "\x95\x5C";
const std::string kPo = "\x83\x7C";

class PathProbe : public CekZipEngine {
public:
    using CekZipEngine::CreateDir;
    using CekZipEngine::GetCommonPath;
    using CekZipEngine::GetParentDir;
};

TEST(DoubleByteSeparators, CharacterSearchesSkipTrailBytes) {
    const struct {
        std::string text;
        int find, find_from_1, reverse_find, find_one_of;
    } cases[] = {
        {"dir\\" + kHyo + ".txt", 3, 3, 3, 3},
        {kHyo, -1, -1, -1, -1},
        {kHyo + "\\x", 2, 2, 2, 2}, // from 1, inside the character: the next one
        {"\x95/x", -1, -1, -1, 1},  // '/' pairs with no lead byte
        {"\x95", -1, -1, -1, -1},   // a lead byte at the end stands alone
        {"a\\" + kHyo + "\\", 1, 1, 4, 1},
    };
    for (const auto& c : cases) {
        const CString text(c.text);
        EXPECT_EQ(c.find, text.Find('\\')) << c.text;
        EXPECT_EQ(c.find_from_1, text.Find('\\', 1)) << c.text;
        EXPECT_EQ(c.reverse_find, text.ReverseFind('\\')) << c.text;
        EXPECT_EQ(c.find_one_of, text.FindOneOf("\\/")) << c.text;
    }
    // A substring begins a character, too.
    EXPECT_EQ(3, CString(kHyo + "x\\x").Find("\\x"));
    // A single-byte character never matches a lead byte's pair.
    EXPECT_EQ(-1, CString(kHyo).Find('\x95'));
}

TEST(DoubleByteSeparators, TrimReplaceAndRemoveKeepCharactersWhole) {
    CString folder("C:\\" + kHyo + "\\\\");
    EXPECT_EQ("C:\\" + kHyo, folder.TrimRight('\\').str());
    EXPECT_EQ("C:\\" + kHyo, folder.TrimRight('\\').str());
    EXPECT_EQ("C:\\" + kHyo, CString("C:\\" + kHyo + "/\\").TrimRight("\\/").str());

    CString filter(kPo + "|*.txt|");
    EXPECT_EQ(2, filter.Replace('|', '!'));
    EXPECT_EQ(kPo + "!*.txt!", filter.str());
    CString path("a\\" + kHyo + "\\b");
    EXPECT_EQ(2, path.Remove('\\'));
    EXPECT_EQ("a" + kHyo + "b", path.str());
    CString joined("a\\" + kHyo + "\\\\b");
    EXPECT_EQ(1, joined.Replace("\\\\", "/"));
    EXPECT_EQ("a\\" + kHyo + "/b", joined.str());
}

TEST(DoubleByteSeparators, PathsSplitAtWholeSeparators) {
    const struct {
        std::string path, folder, name, extension;
    } cases[] = {
        {"C:\\dir\\" + kHyo + ".txt", "\\dir\\", kHyo, ".txt"},
        {"dir\\" + kHyo, "dir\\", kHyo, ""},
        {kHyo + "\\x.txt", kHyo + "\\", "x", ".txt"},
        {"dir/" + kHyo + "." + kHyo, "dir/", kHyo, "." + kHyo},
    };
    for (const auto& c : cases) {
        for (const auto& parts :
             {ekzip::format::SplitNativePath(c.path), ekzip::format::SplitEntryName(c.path)}) {
            EXPECT_EQ(c.folder, parts.folder) << c.path;
            EXPECT_EQ(c.name, parts.name) << c.path;
            EXPECT_EQ(c.extension, parts.extension) << c.path;
        }
    }
    EXPECT_EQ(kHyo + ".txt", ekzip::format::MakeEntryName("C:\\d\\" + kHyo + ".txt", false, ""));
}

// A ".." is a folder part of its own only between whole separators; a lead
// byte before '/' pairs with nothing, so the '/' still separates.
TEST(DoubleByteSeparators, FoldersThatLeadOutAreFoundByWholeCharacters) {
    const struct {
        std::string name;
        bool refused;
    } cases[] = {
        {kHyo + "\\..\\x.txt", true},
        {"\x95/..\\x.txt", true},
        {"\x95/..", true},
        {kHyo + "..\\x.txt", false}, // the folder is "表.."
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.refused, ekzip::format::EntryNameRefusal(c.name, true) != nullptr) << c.name;
}

TEST(DoubleByteSeparators, ParentAndCommonFolderEndAtWholeSeparators) {
    PathProbe probe;
    EXPECT_EQ("C:\\p", probe.GetParentDir(CString("C:\\p\\" + kHyo + "x")).str());
    EXPECT_EQ("", probe.GetParentDir(CString(kHyo + "x")).str());
    EXPECT_EQ("C:\\p", probe.GetParentDir(CString("C:\\p\\" + kHyo + "\\")).str());

    CStringList paths;
    paths.AddTail(CString("C:\\p\\x" + kHyo + "a.txt"));
    paths.AddTail(CString("C:\\p\\x" + kHyo + "b.txt"));
    EXPECT_EQ("C:\\p", probe.GetCommonPath(paths).str());
    paths.AddTail(CString("C:\\p\\x" + kHyo + "\\c.txt"));
    EXPECT_EQ("C:\\p", probe.GetCommonPath(paths).str());
}

void WriteText(const std::string& path, const std::string& text) {
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write(text.data(), static_cast<UINT>(text.size()));
}

std::string ReadText(const std::string& path) {
    CFile file(path.c_str(), CFile::modeRead);
    std::string text(static_cast<size_t>(file.GetLength()), '\0');
    text.resize(file.Read(text.data(), static_cast<UINT>(text.size())));
    return text;
}

// A file named 表.txt beside a folder named 表, packed with relative paths
// and restored into a folder whose name ends in 表.
TEST(DoubleByteSeparators, NamesWithTrailBackslashesRoundTrip) {
    ScratchDir dir;
    const std::string source = dir.path() + "\\src";
    const std::string inner_folder = source + "\\" + kHyo;
    ASSERT_EQ(1, PathProbe().CreateDir(CString(inner_folder)));
    WriteText(source + "\\" + kHyo + ".txt", "beside");
    WriteText(inner_folder + "\\inner.txt", "inside");

    const CString archive(dir.path() + "\\names.ezp");
    CekZipEngine zip(archive, ModeRelativePaths);
    zip.AddFile(CString(source + "\\" + kHyo + ".txt"), 0);
    zip.AddFile(CString(inner_folder + "\\inner.txt"), 0);
    ASSERT_EQ(1, zip.Zip());

    CekZipEngine listing(archive, 0);
    CList<CekZipFileAttribute, CekZipFileAttribute&> records;
    ASSERT_EQ(2, listing.GetZipFileAttributes(records));
    std::vector<std::string> names;
    for (POSITION pos = records.GetHeadPosition(); pos;)
        names.push_back(records.GetNext(pos).EntryName);
    EXPECT_EQ((std::vector<std::string>{kHyo + ".txt", kHyo + "\\inner.txt"}), names);

    const std::string target = dir.path() + "\\out" + kHyo;
    CekZipEngine unzip(archive, ModeRelativePaths);
    ASSERT_EQ(1, unzip.Unzip(CString(target)));
    EXPECT_EQ("beside", ReadText(target + "\\" + kHyo + ".txt"));
    EXPECT_EQ(kHyo + ".txt",
              CFile((target + "\\" + kHyo + ".txt").c_str(), CFile::modeRead).GetFileName().str());
    EXPECT_EQ("inside", ReadText(target + "\\" + kHyo + "\\inner.txt"));
}

} // namespace
