/*
 * Pins down the text operations of CString: trimming, searching, cutting out pieces, comparing,
 * formatting, direct buffer access and editing. Results are compared mainly through the conversion
 * to a C string that EXPECT_STREQ relies on. Indexes count bytes from 0, and a search that finds
 * nothing gives -1. Starts and counts out of range are clamped or find nothing; they do not throw.
 */
#include <ekzip/framework/cstring.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct TrimCase {
    const char* text;
    const char* left;  // after TrimLeft(set), or TrimLeft() when set is null
    const char* right; // after TrimRight(set), or TrimRight() when set is null
    const char* set;
};

TEST(CStringTrim, RemovesWhiteSpaceOrTheCharactersOfASet) {
    const TrimCase cases[] = {
        {" \t\n\v\f\rab c\r\n ", "ab c\r\n ", " \t\n\v\f\rab c", nullptr},
        {"", "", "", nullptr},
        {" \t ", "", "", nullptr},
        {"\xA0x\xA0", "\xA0x\xA0", "\xA0x\xA0", nullptr}, // only the six C blanks
        {"C:\\p\\ \\\\ ", "C:\\p\\ \\\\ ", "C:\\p", " \\"},
        {" \\ \\", "", "", " \\"},
        {"\\a \\b\\", "a \\b\\", "\\a \\b", " \\"},
        {"  keep  ", "  keep  ", "  keep  ", ""}, // an empty set removes nothing
    };
    for (const TrimCase& c : cases) {
        // Two copies, because trimming changes the string itself and each side is checked alone.
        CString left(c.text), right(c.text);
        // Null picks the overloads for white space; an empty set is a set with no members and must
        // not fall back to them.
        if (c.set) {
            left.TrimLeft(c.set);
            right.TrimRight(c.set);
        } else {
            left.TrimLeft();
            right.TrimRight();
        }
        EXPECT_STREQ(c.left, left) << "text [" << c.text << "]";
        EXPECT_STREQ(c.right, right) << "text [" << c.text << "]";
    }
}

TEST(CStringTrim, WithOneCharacterRemovesEveryRepeat) {
    CString path("\\\\srv\\share\\\\\\");
    path.TrimRight('\\');
    EXPECT_STREQ("\\\\srv\\share", path);
    path.TrimLeft('\\');
    EXPECT_STREQ("srv\\share", path);
    CString blanks("  x ");
    blanks.TrimRight('\\');
    EXPECT_STREQ("  x ", blanks);
}

TEST(CStringFind, GivesTheIndexOrMinusOne) {
    // In memory the text is 9 bytes long, with backslashes at 1 and 3 and the dot at 5.
    CString text("a\\b\\c.txt");
    EXPECT_EQ(1, text.Find('\\'));
    EXPECT_EQ(3, text.Find('\\', 2));
    EXPECT_EQ(-1, text.Find('\\', 4));
    EXPECT_EQ(-1, text.Find('x', 100)); // a start beyond the end finds nothing
    EXPECT_EQ(-1, text.Find('a', -1));
    EXPECT_EQ(5, text.Find(".txt"));
    EXPECT_EQ(-1, text.Find(".txt", 6));
    EXPECT_EQ(-1, text.Find("b", 100));
    EXPECT_EQ(9, text.Find("", 9)); // the empty text is found at the end
    EXPECT_EQ(3, text.ReverseFind('\\'));
    EXPECT_EQ(-1, text.ReverseFind('/'));
    EXPECT_EQ(-1, CString().ReverseFind('\\'));
    EXPECT_EQ(1, text.FindOneOf("\\/"));
}

TEST(CStringPieces, ClampLikeTheFramework) {
    const CString text("abcdef");
    // A negative start becomes 0 without shortening the count: Mid(-3, 2) gives ab. With start 5
    // and count 0x7FFFFFFF the sum would overflow an int, so the count has to be limited to what
    // is left before the two are added.
    struct {
        int start;
        int count;
        const char* mid;
    } mids[] = {
        {0, 3, "abc"},        {2, 2, "cd"},     {4, 100, "ef"},
        {-3, 2, "ab"},        {2, -1, ""},      {6, 1, ""},
        {100, 100, ""},       {0, 6, "abcdef"}, {0, 0x7FFFFFFF, "abcdef"},
        {5, 0x7FFFFFFF, "f"},
    };
    for (const auto& m : mids)
        EXPECT_STREQ(m.mid, text.Mid(m.start, m.count)) << m.start << "," << m.count;
    EXPECT_STREQ("def", text.Mid(3));
    EXPECT_STREQ("", text.Mid(7));
    EXPECT_STREQ("abcdef", text.Mid(-2));

    EXPECT_STREQ("ab", text.Left(2));
    EXPECT_STREQ("abcdef", text.Left(99));
    EXPECT_STREQ("", text.Left(-1));
    EXPECT_STREQ("ef", text.Right(2));
    EXPECT_STREQ("abcdef", text.Right(99));
    EXPECT_STREQ("", text.Right(-5));
}

TEST(CStringCompare, IsExactOrFoldsAsciiCase) {
    CString path("C:\\Project\\A.txt");
    EXPECT_EQ(0, path.Compare("C:\\Project\\A.txt"));
    EXPECT_NE(0, path.Compare("c:\\project\\a.txt"));
    EXPECT_EQ(0, path.CompareNoCase("c:\\PROJECT\\a.TXT"));
    EXPECT_NE(0, path.CompareNoCase("c:\\project\\a.tx"));
    // Case is folded before ordering: c comes before d, though as bytes c (0x63) lies above D
    // (0x44).
    EXPECT_LT(CString("abc").CompareNoCase("ABD"), 0);
    EXPECT_GT(CString("abd").CompareNoCase("ABC"), 0);
    EXPECT_LT(CString("ab").CompareNoCase("ABC"), 0);
    // Bytes above 0x7F order after ASCII, as unsigned values.
    EXPECT_LT(CString("a").Compare("\xE9"), 0);
    // As a signed char 0xE9 would be negative and come before a.
    EXPECT_LT(CString("a").CompareNoCase("\xE9"), 0);
}

TEST(CStringCase, MakeUpperAndLowerChangeLetters) {
    CString text("mixed Case 1\\x.txt");
    text.MakeUpper();
    EXPECT_STREQ("MIXED CASE 1\\X.TXT", text);
    text.MakeLower();
    EXPECT_STREQ("mixed case 1\\x.txt", text);
}

TEST(CStringFormat, FormatsTextOfAnyLength) {
    std::string long_path(5000, 'p');
    CString message;
    message.Format("Zip file %s error: error code = %d", long_path.c_str(), 11);
    // The fixed parts come to 32: 9 for the opening words with their blank, 23 for the rest with
    // 11 filled in.
    EXPECT_EQ(static_cast<int>(long_path.size()) + 32, message.GetLength());
    EXPECT_EQ(0, message.Find(("Zip file " + long_path).c_str()));
    EXPECT_STREQ(" error: error code = 11", message.Mid(9 + 5000));

    CString chunk;
    chunk.Format("%s##%d##", "a\\b", 3);
    EXPECT_STREQ("a\\b##3##", chunk);
    chunk.Format("%s", "");
    EXPECT_TRUE(chunk.IsEmpty());
}

TEST(CStringBuffer, ReleaseBufferTakesTheLengthOrTheTerminator) {
    CString text("abc");
    char* buffer = text.GetBuffer(10);
    EXPECT_STREQ("abc", buffer); // keeps the old text
    // GetBuffer(10) gives room for 10 characters and a terminator, hence the size 11.
    std::snprintf(buffer, 11, "%s", "0123456");
    // With no length given, the new one is found by looking for the terminator, here after 7
    // characters.
    text.ReleaseBuffer();
    EXPECT_STREQ("0123456", text);
    EXPECT_EQ(7, text.GetLength());

    buffer = text.GetBuffer(3);
    buffer[1] = 'X';
    // The buffer holds 0X23456 now; the given length cuts it to 0X.
    text.ReleaseBuffer(2);
    EXPECT_STREQ("0X", text);
    EXPECT_EQ(2, text.GetLength());
}

TEST(CStringEdits, ReplaceAndRemoveCountWhatTheyChanged) {
    CString path("a/b/c");
    EXPECT_EQ(2, path.Replace('/', '\\'));
    EXPECT_STREQ("a\\b\\c", path);
    CString text("aaa");
    EXPECT_EQ(3, text.Replace("a", "aa")); // replacement text is not searched again
    EXPECT_STREQ("aaaaaa", text);
    // An empty search text matches nothing, so the six letters stay for Remove to count.
    EXPECT_EQ(0, text.Replace("", "x"));
    EXPECT_EQ(6, text.Remove('a'));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(CStringValues, CopiesAreIndependent) {
    CString original("C:\\p");
    CString copy = original;
    // Both an append and a change in place are tried on the copy, since either could reach a
    // shared buffer.
    copy += "\\sub";
    copy.MakeUpper();
    EXPECT_STREQ("C:\\p", original);
    EXPECT_STREQ("C:\\P\\SUB", copy);
    EXPECT_TRUE(CString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_STREQ("--", CString('-', 2));
    EXPECT_STREQ("ab", CString("abc", 2));
    EXPECT_TRUE(CString("abc", -1).IsEmpty());
    EXPECT_TRUE(CString("x") + "y" == "xy");
    EXPECT_TRUE(CString("a") < CString("b"));
}

} // namespace
