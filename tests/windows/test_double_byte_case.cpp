// Case on a double-byte system code page (932): a lead byte and its trail
// byte are one character, so a trail byte that happens to be a Latin letter
// is never folded. Runs only in the Wine prefix whose code page is 932; under
// a single-byte code page these expectations fail.
#include "support/scratch.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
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

// Files written and read by the code page's names, as the library opens them.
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

TEST(DoubleByteCodePage, NamesThatDifferInATrailByteAreRestoredAsTwoFiles) {
    ScratchDir dir;
    const std::string source = dir.path() + "\\";
    WriteText(source + kSmallYa + ".txt", "small ya");
    WriteText(source + kA + ".txt", "a");
    const CString archive(source + "names.ezp");
    CekZipEngine zip(archive, ModeRelativePaths);
    zip.AddFile(CString(source + "*.txt"), 0);
    ASSERT_EQ(2, zip.GetFilesCount());
    ASSERT_EQ(1, zip.Zip());

    // On one thread, and on several, where workers write the files.
    for (unsigned threads : {1u, 4u}) {
        const std::string target = source + "out" + std::to_string(threads) + "\\";
        CekZipEngine unzip(archive, ModeRelativePaths);
        ekzip::SetThreadCount(unzip, threads);
        EXPECT_EQ(1, unzip.Unzip(CString(target))) << threads;
        EXPECT_EQ(0, unzip.GetErrors()) << threads;
        EXPECT_EQ("small ya", ReadText(target + kSmallYa + ".txt")) << threads;
        EXPECT_EQ("a", ReadText(target + kA + ".txt")) << threads;
    }
}

} // namespace
