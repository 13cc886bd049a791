/*
 * Checks the host-side string and list types and the hard-close hook. Destructions of CekString
 * and CStrList and calls of ftHardClose go to process-wide counters, so the tests compare these by
 * difference from a starting value. The handler is process-wide too, which is why the last test
 * puts the previous one back.
 */
#include "host/test_counters.h"
#include <ekzip/host/cek_string.h>
#include <ekzip/host/hard_close.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostStrings, TextAndConversionAgree) {
    CekString text("C:\\p\\a.txt");
    EXPECT_STREQ("C:\\p\\a.txt", text.Text());
    EXPECT_STREQ("C:\\p\\a.txt", static_cast<const char*>(text));
    EXPECT_STREQ("", CekString(nullptr).Text());
}

TEST(HostStrings, DestructionsAreCounted) {
    unsigned long long strings = ekzip::HostStringsDestroyedForTesting();
    unsigned long long lists = ekzip::HostListsDestroyedForTesting();
    {
        CekString a("a");
        CekString b = a;
        CStrList list;
        // A copy is an object of its own, so two strings and two lists end with the block.
        CStrList copy = list;
    }
    EXPECT_EQ(strings + 2, ekzip::HostStringsDestroyedForTesting());
    EXPECT_EQ(lists + 2, ekzip::HostListsDestroyedForTesting());
}

TEST(HostList, GetTextAtGivesTheItemOrAnEmptyText) {
    CStrList list;
    list.AddText("first.txt");
    list.AddText(nullptr);
    list.AddText("third");
    EXPECT_EQ(3, list.GetCount());

    // Starting from 99 shows that a length of 0 is really written, for the null item and for
    // positions outside the list alike.
    unsigned long long size = 99;
    EXPECT_STREQ("first.txt", list.GetTextAt(0, &size));
    EXPECT_EQ(9u, size);
    EXPECT_STREQ("", list.GetTextAt(1, &size));
    EXPECT_EQ(0u, size);
    EXPECT_STREQ("third", list.GetTextAt(2, nullptr));
    for (int outside : {-1, 3, 1000}) {
        size = 99;
        EXPECT_STREQ("", list.GetTextAt(outside, &size)) << outside;
        EXPECT_EQ(0u, size) << outside;
    }
}

int handler_calls = 0;
void CountingHandler() {
    ++handler_calls;
}

TEST(HardClose, CallsTheInstalledHandlerAndCountsEveryCall) {
    unsigned long long before = ekzip::HardCloseCountForTesting();
    ekzip::HardCloseHandler previous = ekzip::SetHardCloseHandler(CountingHandler);
    ftHardClose();
    ftHardClose();
    EXPECT_EQ(2, handler_calls);
    // Setting a handler returns the one it replaces, and null brings back the default.
    EXPECT_EQ(CountingHandler, ekzip::SetHardCloseHandler(nullptr));
    ftHardClose(); // the default does nothing
    EXPECT_EQ(2, handler_calls);
    EXPECT_EQ(before + 3, ekzip::HardCloseCountForTesting());
    ekzip::SetHardCloseHandler(previous);
}

} // namespace
