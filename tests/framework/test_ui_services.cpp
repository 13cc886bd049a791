/*
 * Drives the framework's user-interface calls against a ScriptedUi, which installs itself on
 * construction and records what reaches it, and then against the default services. AfxMessageBox
 * and CWaitCursor go to whichever services are current, so the tests keep their ScriptedUi objects
 * in scopes and expect the services before them to return when a scope ends. The last test needs
 * no ScriptedUi alive, since it works on the defaults.
 */
#include "platform/platform.h"
#include <ekzip/framework/ui.h>
#include <ekzip/framework/wait_cursor.h>

#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using ekzip::UserInterface;
using ekzip::testing::ScriptedUi;

namespace {

TEST(UiDispatch, MessagesReachTheInstalledServices) {
    ScriptedUi ui;
    ui.answers = {IDYES};
    // An MB_OK box returns IDOK without using up an answer, so the queued IDYES goes to the second
    // box; the third finds the queue empty and gets IDNO.
    EXPECT_EQ(IDOK, AfxMessageBox("done"));
    EXPECT_EQ(IDYES, AfxMessageBox("overwrite?", MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(IDNO, AfxMessageBox("again?", MB_YESNO));
    ASSERT_EQ(3u, ui.messages.size());
    EXPECT_EQ("done", ui.messages[0].text);
    EXPECT_EQ(MB_OK, ui.messages[0].type);
    EXPECT_EQ(MB_YESNO | MB_ICONQUESTION, ui.messages[1].type);
}

TEST(UiDispatch, SetUserInterfaceReturnsTheReplacedServices) {
    UserInterface& defaults = ekzip::CurrentUserInterface();
    {
        ScriptedUi outer;
        EXPECT_EQ(&outer, &ekzip::CurrentUserInterface());
        {
            ScriptedUi inner;
            EXPECT_EQ(&inner, &ekzip::CurrentUserInterface());
            AfxMessageBox("to inner");
            EXPECT_TRUE(outer.messages.empty());
            EXPECT_EQ(1u, inner.messages.size());
        }
        EXPECT_EQ(&outer, &ekzip::CurrentUserInterface());
        EXPECT_EQ(&outer, ekzip::SetUserInterface(nullptr));
        EXPECT_EQ(&defaults, &ekzip::CurrentUserInterface());
        // Null comes back because the defaults were in use. outer must be installed again here so
        // that its scope ends as it began, with the defaults restored after it.
        EXPECT_EQ(nullptr, ekzip::SetUserInterface(&outer));
    }
    EXPECT_EQ(&defaults, &ekzip::CurrentUserInterface());
}

TEST(WaitCursor, BeginsAndEndsOnEveryWayOut) {
    ScriptedUi ui;
    {
        CWaitCursor outer;
        EXPECT_EQ(1, ui.wait_cursor_depth);
        CWaitCursor inner;
        EXPECT_EQ(2, ui.wait_cursor_depth);
    }
    EXPECT_EQ(0, ui.wait_cursor_depth);
    try {
        CWaitCursor busy;
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(0, ui.wait_cursor_depth);
    // Outer, inner and busy make three; the zero depth alone would also hold if no cursor had ever
    // begun.
    EXPECT_EQ(3, ui.wait_cursor_begins);
    EXPECT_EQ(3, ui.wait_cursor_ends);
}

// The terminal services, with standard input taken from /dev/null as under
// a build server: nothing may wait for an answer.
TEST(DefaultUi, WithoutATerminalAnswersNoAndCancelsAtOnce) {
    if (ekzip::platform::kPathSeparator != '/')
        GTEST_SKIP() << "the defaults there are the system's modal dialogs";
    ASSERT_NE(nullptr, std::freopen("/dev/null", "r", stdin));
    ASSERT_FALSE(ekzip::platform::IsTerminal(0));
    ASSERT_EQ(nullptr, ekzip::SetUserInterface(nullptr)) << "another test left its services";
    UserInterface& defaults = ekzip::CurrentUserInterface();

    ::testing::internal::CaptureStderr();
    int overwrite =
        AfxMessageBox("The zip file x.ezp already exists. Do you want to overwrite it?", MB_YESNO);
    int ok = AfxMessageBox("Zip file a.txt error: error code = 11");
    std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(IDNO, overwrite);
    EXPECT_EQ(IDOK, ok);
    EXPECT_NE(std::string::npos, shown.find("Do you want to overwrite it?"));
    EXPECT_NE(std::string::npos, shown.find("Zip file a.txt error: error code = 11"));

    ekzip::OpenFileRequest request;
    request.title = "Open";
    request.flags = OFN_FILEMUSTEXIST;
    // A preset value shows that a cancelled choice leaves the caller's string untouched.
    std::string chosen = "unchanged";
    EXPECT_FALSE(defaults.ChooseFileToOpen(request, chosen));
    EXPECT_EQ("unchanged", chosen);
    defaults.BeginWaitCursor(); // nothing to show, nothing to fail
    defaults.EndWaitCursor();
}

} // namespace
