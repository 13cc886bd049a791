// The names the writer refuses, byte by byte: each case is one a reader
// would take back as another name, another entry or another place.

#include "format/storable_name.h"

#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ekzip::format::NameFormat;
using ekzip::format::UnstorableNameReason;

// One row of the table. Both forms of the name go to UnstorableNameReason: entry_name with
// backslashes between folders, listed_path with the platform's separator, so that a backslash
// inside a name can be told from one that parts folders.
struct Case {
    const char* what;
    std::string entry_name;
    std::string listed_path;
    const char* reason; // null: stored as it is
};

// The checks compare these texts in full, so a reworded reason must be changed here too.
const char* kControl = "it holds a control character";
const char* kDrive = "it begins like a drive (a character and a colon), which would be dropped";
const char* kBackslash = "it holds a backslash, which would come back as a folder";

TEST(StorableName, EveryControlCharacterAndDriveLikeStartIsRefused) {
    const std::string sep(1, ekzip::platform::kPathSeparator);
    std::vector<Case> cases = {
        {"a plain name", "d\\a.txt", "d" + sep + "a.txt", nullptr},
        {"the first control character", std::string("a\x01.txt"), "a\x01.txt", kControl},
        {"the last control character", "a\x1F.txt", "a\x1F.txt", kControl},
        {"delete", "a\x7F.txt", "a\x7F.txt", kControl},
        {"the first printable character", "a .txt", "a .txt", nullptr},
        {"a character above delete", "a\x80.txt", "a\x80.txt", nullptr},
        {"a drive-like start", "E: notes", "E: notes", kDrive},
        {"a drive-like start after leading backslashes", "\\\\E:x", "\\\\E:x", kDrive},
        {"a colon later on", "d\\E:x", "d" + sep + "E:x", nullptr},
    };
    // These rows apply where a backslash can be part of a file's name; with a backslash as
    // separator the same characters would part folders.
    if (ekzip::platform::kPathSeparator != '\\') {
        // The writer drops leading backslashes: "\\lead.txt" would come back
        // as "lead.txt".
        cases.push_back(
            {"a backslash that begins the name", "\\lead.txt", "\\lead.txt", kBackslash});
        // In memory the entry name holds two backslashes: the first parts the folder d from the
        // file, the second belongs to the file's name.
        cases.push_back({"a backslash that leads the file's name", "d\\\\lead.txt", "d/\\lead.txt",
                         kBackslash});
        cases.push_back(
            {"a backslash inside the file's name", "d\\a\\b.txt", "d/a\\b.txt", kBackslash});
        cases.push_back(
            {"a backslash in a folder's name", "x\\y\\f.txt", "x\\y/f.txt", kBackslash});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const char* reason =
            UnstorableNameReason(c.entry_name, c.listed_path, NameFormat::kChunked);
        // A null reason means accepted. The message is streamed when the check fails, and reason
        // is then a real text, not null.
        if (c.reason == nullptr)
            EXPECT_EQ(reason, nullptr) << reason;
        else
            EXPECT_STREQ(reason, c.reason);
    }
}

} // namespace
