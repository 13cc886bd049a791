// Case on a double-byte system code page (932): a lead byte and its trail
// byte are one character, so a trail byte that happens to be a Latin letter
// is never folded. Runs only in the Wine prefix whose code page is 932; under
// a single-byte code page these expectations fail.
#include "support/scratch.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/framework/cfile.h>

#include <gtest/gtest.h>

#include <string>

using ekzip::testing::ScratchDir;

namespace {

// Two katakana whose trail bytes are 'a' and 'A'.
const std::string kSmallYa = "\x83\x61";
const std::string kA = "\x83\x41";
// Fullwidth small and capital A: a two-byte character that has a case.
const std::string kFullwidthSmallA = "\x82\x81";
const std::string kFullwidthCapitalA = "\x82\x60";

TEST(DoubleByteCodePage, FoldsCharactersNotBytes) {
    const struct {
        std::string text, upper, lower;
    } cases[] = {
        {kSmallYa + "x", kSmallYa + "X", kSmallYa + "x"},
        {kA + "X", kA + "X", kA + "x"},
        {kFullwidthSmallA, kFullwidthCapitalA, kFullwidthSmallA},
        {"a\x83", "A\x83", "a\x83"}, // a lead byte at the end stands alone
    };
    for (const auto& c : cases) {
        CString upper(c.text);
        EXPECT_EQ(c.upper, upper.MakeUpper().str()) << c.text;
        CString lower(c.text);
        EXPECT_EQ(c.lower, lower.MakeLower().str()) << c.text;
    }
}

TEST(DoubleByteCodePage, ComparesCharactersWithoutCase) {
    EXPECT_NE(0, CString(kSmallYa).CompareNoCase(kA.c_str()));
    EXPECT_NE(0, CString("x" + kSmallYa + ".txt").CompareNoCase(("X" + kA + ".TXT").c_str()));
    EXPECT_EQ(0, CString("x" + kSmallYa + ".txt").CompareNoCase(("X" + kSmallYa + ".TXT").c_str()));
    EXPECT_EQ(0, CString(kFullwidthSmallA).CompareNoCase(kFullwidthCapitalA.c_str()));
    EXPECT_EQ(0, CString("ReadMe.TXT").CompareNoCase("readme.txt"));
}

TEST(DoubleByteCodePage, NamesThatDifferInATrailByteStayTwoFiles) {
    ScratchDir dir;
    const CString small_ya(dir.path() + "\\" + kSmallYa + ".txt");
    const CString a(dir.path() + "\\" + kA + ".txt");
    for (const CString& path : {small_ya, a})
        CFile(path, CFile::modeCreate | CFile::modeWrite).Close();

    CekZipEngine engine(CString(dir.path() + "\\list.ezp"), 0);
    engine.AddFile(CString(dir.path() + "\\*.txt"), 0);
    EXPECT_EQ(2, engine.GetFilesCount());

    CStringList both;
    both.AddTail(a);
    both.AddTail(small_ya);
    engine.AddFile(both);
    EXPECT_EQ(2, engine.GetFilesCount());
    // The rest of the name still compares without case.
    EXPECT_EQ(1, engine.IsFileInList(CString(dir.path() + "\\" + kSmallYa + ".TXT")));

    engine.DeleteFile(CString(a), 0);
    EXPECT_EQ(1, engine.GetFilesCount());
    EXPECT_EQ(1, engine.IsFileInList(small_ya));
    EXPECT_EQ(0, engine.IsFileInList(a));
}

} // namespace
