// The dialog and text exports: the open-file request they build, the Yes/No
// box, trim-right, the arrays they return and the module state they show in.
#include "host/test_counters.h"
#include <ekzip/ekzip.h>

#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ekzip::testing::ScriptedUi;

// Takes ownership of a returned array, which is never null.
std::string Taken(char* text) {
    // An EXPECT is used since ASSERT macros need a void function; a null then gives an empty
    // string. The array is freed with delete[] when owned goes, after the returned string has
    // copied it.
    EXPECT_NE(text, nullptr);
    std::unique_ptr<char[]> owned(text);
    return text ? std::string(owned.get()) : std::string();
}

std::string FilterFor(const std::string& extension) {
    const std::string text =
        "Text Files (*." + extension + ")|*." + extension + "|All Files (*.*)|*.*||";
    std::string filter = text;
    // A std::string keeps the embedded nulls, so the comparison covers the whole filter: for txt
    // it is Text Files (*.txt), null, *.txt, null, All Files (*.*), null, *.*, null, null.
    for (char& ch : filter)
        if (ch == '|')
            ch = '\0';
    return filter;
}

TEST(DialogExports, OpenDialogRequestDropsLeadingDotsOfTheExtension) {
    struct Case {
        const char* given;
        std::string extension;
    };
    // Dots go from the front alone: ...txt becomes txt and .. becomes empty, while t.x keeps its
    // inner dot.
    const std::vector<Case> cases = {
        {"txt", "txt"}, {".txt", "txt"}, {"...txt", "txt"}, {"", ""}, {"..", ""}, {"t.x", "t.x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        ScriptedUi ui;
        ui.file_to_choose = "chosen.txt";
        EXPECT_EQ(Taken(ekzipengine_file_opendg(CekString("start/folder"), CekString(c.given))),
                  "chosen.txt");
        ASSERT_EQ(ui.open_requests.size(), 1u);
        const ekzip::OpenFileRequest& request = ui.open_requests[0];
        EXPECT_EQ(request.title, "Open");
        EXPECT_EQ(request.initial_folder, "start/folder");
        EXPECT_EQ(request.default_extension, c.extension);
        EXPECT_EQ(request.filter, FilterFor(c.extension));
        EXPECT_EQ(request.flags, static_cast<DWORD>(OFN_FILEMUSTEXIST));
        EXPECT_EQ(ui.dialog_states, std::vector<AFX_MODULE_STATE*>{AfxGetStaticModuleState()});
    }
}

TEST(DialogExports, CancelledDialogReturnsAnEmptyArray) {
    ScriptedUi ui; // chooses nothing
    AFX_MODULE_STATE* host_state = AfxGetModuleState();
    unsigned long long destroyed = ekzip::HostStringsDestroyedForTesting();
    char* result = ekzipengine_file_opendg(CekString("folder"), CekString("csv"));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result[0], '\0');
    delete[] result;
    // The two arguments are the two destructions; a further copy of either inside the export would
    // raise the count.
    EXPECT_EQ(ekzip::HostStringsDestroyedForTesting() - destroyed, 2u);
    EXPECT_EQ(AfxGetModuleState(), host_state);
}

TEST(DialogExports, YesNoBoxIsOneOnlyForYes) {
    struct Case {
        int answer;
        int result;
    };
    // IDNO and IDCANCEL are nonzero as well, so the result has to come from a comparison with
    // IDYES, not from the answer's truth value.
    for (const Case& c : {Case{IDYES, 1}, Case{IDNO, 0}, Case{IDCANCEL, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.answer);
        ScriptedUi ui;
        ui.answers.push_back(c.answer);
        AFX_MODULE_STATE* host_state = AfxGetModuleState();
        EXPECT_EQ(ekzipengine_msgbx(CekString("Save the project?")), c.result);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Save the project?");
        EXPECT_EQ(ui.messages[0].type, static_cast<UINT>(MB_YESNO));
        EXPECT_EQ(ui.messages[0].state, AfxGetStaticModuleState());
        EXPECT_EQ(AfxGetModuleState(), host_state);
    }
}

TEST(DialogExports, TrimRightRemovesTheTrailingRunOfTheSet) {
    struct Case {
        const char* text;
        const char* set;
        const char* trimmed;
    };
    // Trimming stops at the first character from the right that is not in the set: xxyx loses its
    // last x and the y protects the rest. An empty set removes nothing, even blanks, and a text
    // made up of set characters becomes empty.
    const std::vector<Case> cases = {
        {"C:\\proj\\ \\  ", " \\", "C:\\proj"},
        {" \\\\ \\", " \\", ""},
        {"a \\b\\ ", " \\", "a \\b"},
        {"keep  ", "", "keep  "},
        {"", " ", ""},
        {"xxyx", "x", "xxy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long long destroyed = ekzip::HostStringsDestroyedForTesting();
        // Both argument temporaries end with this statement, so they are counted by the next one.
        EXPECT_EQ(Taken(ekzipengine_trimright(CekString(c.text), CekString(c.set))), c.trimmed);
        EXPECT_EQ(ekzip::HostStringsDestroyedForTesting() - destroyed, 2u);
    }
}

} // namespace
