/*
 * Checks the byte layout that CArchive gives counts and strings, and how loading fails when the
 * bytes run out. A CMemFile lies under the archive, so stored bytes can be compared one by one and
 * short input can be written by hand. A store must be followed by a seek to the start before a
 * load, since both work at the file's own position. Failures arrive as CArchiveException pointers,
 * whose m_cause is checked before Delete.
 */
#include <ekzip/framework/carchive.h>
#include <ekzip/framework/cfile.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The bytes a CMemFile holds, taken out of it.
std::string Contents(CMemFile& file) {
    // The length is read first because Detach leaves the file empty. The bytes are copied by
    // length, so zeros among them survive, and the detached buffer is the caller's to free.
    size_t length = static_cast<size_t>(file.GetLength());
    BYTE* buffer = file.Detach();
    std::string bytes(reinterpret_cast<char*>(buffer), length);
    std::free(buffer);
    return bytes;
}

std::string Stored(unsigned long long count) {
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    // The bytes are taken while the archive is still open, so WriteCount must have passed them to
    // the file by the time it returns.
    ar.WriteCount(count);
    return Contents(file);
}

unsigned long long Loaded(const std::string& bytes) {
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    return ar.ReadCount();
}

TEST(CArchiveCount, UsesTheShortestFormAtEachBoundary) {
    using std::string;
    // A count up to 0xFFFE takes 2 bytes. 0xFFFF in their place announces 4 bytes, and 0xFFFFFFFF
    // in those announces 8, low byte first, so 0xFFFF itself already needs the second form. The
    // literals carry a length because they hold zeros.
    const struct {
        unsigned long long count;
        string bytes;
    } cases[] = {
        {0, string("\x00\x00", 2)},
        {0xFFFE, string("\xFE\xFF", 2)},
        {0xFFFF, string("\xFF\xFF\xFF\xFF\x00\x00", 6)},
        {0x12345678, string("\xFF\xFF\x78\x56\x34\x12", 6)},
        {0xFFFFFFFE, string("\xFF\xFF\xFE\xFF\xFF\xFF", 6)},
        {0xFFFFFFFF, string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 14)},
        {0x0102030405060708,
         string("\xFF\xFF\xFF\xFF\xFF\xFF\x08\x07\x06\x05\x04\x03\x02\x01", 14)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, Stored(c.count)) << std::hex << c.count;
        EXPECT_EQ(c.count, Loaded(c.bytes)) << std::hex << c.count;
    }
}

TEST(CArchiveCount, ATruncatedCountThrowsEndOfFile) {
    // The inputs stop inside each of the three widths: one byte of 2, one of 4 after the first
    // mark, one of 8 after both.
    for (const std::string& bytes : {std::string("\xFF", 1), std::string("\xFF\xFF\x01", 3),
                                     std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x01", 7)}) {
        try {
            Loaded(bytes);
            ADD_FAILURE() << "loaded a count from " << bytes.size() << " bytes";
        } catch (CArchiveException* e) {
            EXPECT_EQ(CArchiveException::endOfFile, e->m_cause);
            e->Delete();
        }
    }
}

TEST(CArchiveString, LengthPrefixGrowsAtEachBoundary) {
    // Up to 0xFE the prefix is one byte; 0xFF leads to 2 bytes, and 0xFFFF in those to 4. Length
    // 0xFFFF gives FF, then FF FF, then FF FF 00 00.
    const struct {
        size_t length;
        std::string prefix;
    } cases[] = {
        {0, std::string("\x00", 1)},
        {0xFE, std::string("\xFE", 1)},
        {0xFF, std::string("\xFF\xFF\x00", 3)},
        {0xFFFE, std::string("\xFF\xFE\xFF", 3)},
        {0xFFFF, std::string("\xFF\xFF\xFF\xFF\xFF\x00\x00", 7)},
    };
    for (const auto& c : cases) {
        // The differing last character exposes a load that loses or shifts the end.
        std::string text(c.length, 't');
        if (!text.empty())
            text.back() = 'e';
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ar << CString(text);
        }
        file.Seek(0, CFile::begin);
        // The old text makes the row of length 0 prove that loading replaces what was there.
        CString back("old");
        CArchive ar(&file, CArchive::load);
        ar >> back;
        EXPECT_EQ(text, back.str()) << c.length;
        std::string bytes = Contents(file);
        EXPECT_EQ(c.prefix, bytes.substr(0, c.prefix.size())) << c.length;
        EXPECT_EQ(c.prefix.size() + c.length, bytes.size()) << c.length;
    }
}

// The literal is split because a hex escape would take a, b and c as further digits.
TEST(CArchiveString, AShortTextThrowsEndOfFileWhateverItsDeclaredLength) {
    // 0xFFFFFFF0 bytes declared, three there: loading must fail, not
    // reserve the declared size.
    std::string bytes("\xFF\xFF\xFF\xF0\xFF\xFF\xFF"
                      "abc",
                      10);
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    CString text;
    try {
        ar >> text;
        FAIL() << "loaded a short text";
    } catch (CArchiveException* e) {
        EXPECT_EQ(CArchiveException::endOfFile, e->m_cause);
        e->Delete();
    }
}

TEST(CArchiveRead, ReadGivesWhatThereIsAndReadExactThrows) {
    CMemFile file;
    file.Write("abcde", 5);
    file.Seek(0, CFile::begin);
    CArchive ar(&file, CArchive::load);
    char buffer[8] = {};
    EXPECT_EQ(3u, ar.Read(buffer, 3));
    EXPECT_EQ(2u, ar.Read(buffer, 8));
    EXPECT_EQ(0u, ar.Read(buffer, 8));

    // Moving the file itself moves the archive's next read, so the archive must hold no bytes read
    // ahead.
    file.Seek(0, CFile::begin);
    ar.ReadExact(buffer, 5);
    EXPECT_EQ(std::string("abcde"), std::string(buffer, 5));
    file.Seek(1, CFile::begin);
    try {
        ar.ReadExact(buffer, 5);
        FAIL() << "short read passed";
    } catch (CArchiveException* e) {
        EXPECT_EQ(CArchiveException::endOfFile, e->m_cause);
        e->Delete();
    }
}

TEST(CArchiveDirection, WritingWhileLoadingAndReadingWhileStoringThrow) {
    CMemFile file;
    CArchive loading(&file, CArchive::load);
    EXPECT_TRUE(loading.IsLoading());
    try {
        loading.Write("x", 1);
        FAIL();
    } catch (CArchiveException* e) {
        EXPECT_EQ(CArchiveException::readOnly, e->m_cause);
        e->Delete();
    }
    CArchive storing(&file, CArchive::store);
    char ch;
    try {
        storing.Read(&ch, 1);
        FAIL();
    } catch (CArchiveException* e) {
        EXPECT_EQ(CArchiveException::writeOnly, e->m_cause);
        e->Delete();
    }
    EXPECT_EQ(0u, file.GetLength());
}

} // namespace
