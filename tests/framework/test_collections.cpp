/*
 * Checks the order, links and change counter of CStringList, and how a CList of plain records
 * passes through a CArchive. Items and ItemsBackwards turn a list into a vector by walking it from
 * either end, so one comparison covers both the texts and the links in that direction. A POSITION
 * names a node, and a null one means the end or nothing found. The serialization tests fill a
 * CMemFile through one archive, rewind it and load a list through another.
 */
#include <ekzip/framework/carchive.h>
#include <ekzip/framework/cfile.h>
#include <ekzip/framework/collections.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Items(const CStringList& list) {
    std::vector<std::string> items;
    // GetNext returns the text at pos and moves pos on; pos becomes null after the tail, which
    // ends the loop.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        items.push_back(list.GetNext(pos).GetString());
    return items;
}

std::vector<std::string> ItemsBackwards(const CStringList& list) {
    std::vector<std::string> items;
    for (POSITION pos = list.GetTailPosition(); pos;)
        items.push_back(list.GetPrev(pos).GetString());
    return items;
}

using Texts = std::vector<std::string>;

TEST(CStringListOrder, KeepsInsertionOrderBothWays) {
    CStringList list;
    list.AddTail("b");
    list.AddTail("c");
    list.AddHead("a");
    list.InsertAfter(list.FindIndex(1), "b2");
    list.InsertBefore(list.GetHeadPosition(), "first");
    EXPECT_EQ((Texts{"first", "a", "b", "b2", "c"}), Items(list));
    EXPECT_EQ((Texts{"c", "b2", "b", "a", "first"}), ItemsBackwards(list));
    EXPECT_EQ(5, list.GetCount());
    EXPECT_STREQ("first", list.GetHead());
    EXPECT_STREQ("c", list.GetTail());
}

TEST(CStringListRemoveAt, UnlinksHeadMiddleAndTail) {
    CStringList list;
    for (const char* text : {"a", "b", "c", "d"})
        list.AddTail(text);
    list.RemoveAt(list.Find("b"));
    EXPECT_EQ((Texts{"a", "c", "d"}), Items(list));
    list.RemoveAt(list.GetHeadPosition());
    list.RemoveAt(list.GetTailPosition());
    EXPECT_EQ((Texts{"c"}), Items(list));
    // Walking back as well shows that the neighbours' links were mended in both directions.
    EXPECT_EQ((Texts{"c"}), ItemsBackwards(list));
    list.RemoveAt(list.GetHeadPosition());
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(nullptr, list.GetHeadPosition());
    EXPECT_EQ(nullptr, list.GetTailPosition());
    // Adding to the emptied list shows that no stale head or tail is left behind.
    list.AddTail("again");
    EXPECT_EQ((Texts{"again"}), ItemsBackwards(list));
}

TEST(CStringListRemoveAt, WhileIteratingKeepsTheRest) {
    CStringList list;
    for (const char* text : {"x", "keep1", "x", "keep2", "x"})
        list.AddTail(text);
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        // The node's position is kept before GetNext moves pos on; pos already names the next node
        // when the current one is removed.
        POSITION current = pos;
        if (list.GetNext(pos) == "x")
            list.RemoveAt(current);
    }
    EXPECT_EQ((Texts{"keep1", "keep2"}), Items(list));
}

TEST(CStringListFind, SearchesExactlyFromAPosition) {
    CStringList list;
    for (const char* text : {"a", "B", "a"})
        list.AddTail(text);
    POSITION first = list.Find("a");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(list.GetHeadPosition(), first);
    // A search with a start begins behind that node, so it finds the a at index 2, not first
    // again.
    EXPECT_EQ(list.GetTailPosition(), list.Find("a", first));
    EXPECT_EQ(nullptr, list.Find("b")); // case matters
    EXPECT_EQ(nullptr, list.FindIndex(3));
    EXPECT_EQ(nullptr, list.FindIndex(-1));
}

TEST(CStringListRevision, GrowsOnEveryChangeOnly) {
    CStringList list;
    unsigned long long seen = list.GetRevision();
    // Compares with the last revision seen and then takes the new one, so a call tells of changes
    // since the call before.
    auto changed = [&] {
        bool grew = list.GetRevision() > seen;
        seen = list.GetRevision();
        return grew;
    };
    list.AddTail("a");
    EXPECT_TRUE(changed());
    list.AddHead("b");
    EXPECT_TRUE(changed());
    list.SetAt(list.GetHeadPosition(), "c");
    EXPECT_TRUE(changed());
    (void)list.Find("a");
    (void)list.GetCount();
    EXPECT_FALSE(changed());
    list.RemoveAt(list.GetTailPosition());
    EXPECT_TRUE(changed());
    list.RemoveHead();
    EXPECT_TRUE(changed());
    list.AddTail("d");
    // The counter is read anew so that AddTail's own growth cannot stand in for that of RemoveAll.
    seen = list.GetRevision();
    list.RemoveAll();
    EXPECT_TRUE(changed());
}

struct Record {
    char name[8];
    unsigned value;
};

TEST(CListSerialize, StoresTheCountThenTheRecordsAndLoadsThemBack) {
    CList<Record, Record&> stored;
    Record one{"one", 1}, two{"two", 2};
    stored.AddTail(one);
    stored.AddTail(two);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        stored.Serialize(ar);
    }
    // A count of 2 takes 2 bytes, and the records follow at their size in memory, padding
    // included.
    EXPECT_EQ(2u + 2 * sizeof(Record), file.GetLength());

    file.Seek(0, CFile::begin);
    CList<Record, Record&> loaded;
    CArchive ar(&file, CArchive::load);
    loaded.Serialize(ar);
    ASSERT_EQ(2, loaded.GetCount());
    EXPECT_STREQ("one", loaded.GetHead().name);
    EXPECT_EQ(2u, loaded.GetTail().value);
}

TEST(CListSerialize, ATruncatedListThrowsEndOfFile) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteCount(3); // three records promised, one given
        Record only{"only", 7};
        ar.Write(&only, sizeof only);
    }
    file.Seek(0, CFile::begin);
    CList<Record, Record&> loaded;
    CArchive ar(&file, CArchive::load);
    try {
        loaded.Serialize(ar);
        FAIL() << "a short list loaded";
    } catch (CArchiveException* e) {
        EXPECT_EQ(CArchiveException::endOfFile, e->m_cause);
        e->Delete();
    }
    // The one whole record read before the bytes ran out stays in the list.
    EXPECT_EQ(1, loaded.GetCount());
}

} // namespace
