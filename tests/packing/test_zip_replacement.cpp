// Zip replaces an archive only with a complete new one: every failure keeps
// the old archive byte for byte and leaves no temporary file; names the
// format cannot carry are refused; every file left out is reported as an
// event beside its message.

#include "platform/platform.h"
#include "tests/support/raw_archive.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/test_hooks.h"
#include "tests/support/zip_run.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/framework/events.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

namespace fs = std::filesystem;
namespace platform = ekzip::platform;
using namespace ekzip::testing;

namespace {

// Records every event for the lifetime of the object.
class EventLog : public ekzip::EventListener {
public:
    // The fields are copied out of the event, so they can be checked after the run that sent it.
    struct Seen {
        ekzip::Event::Kind kind;
        std::string path;
        int cause;
        std::string reason;
    };
    // Installing the log returns the listener that was set before, and the destructor puts that
    // one back. Logs must therefore end in the reverse order of their creation. The list of seen
    // events is declared before previous_, so it is already constructed when the listener is
    // installed.
    EventLog() : previous_(ekzip::SetEventListener(this)) {}
    ~EventLog() override { ekzip::SetEventListener(previous_); }
    void OnEvent(const ekzip::Event& event) override {
        seen.push_back({event.kind, event.path, event.cause, event.reason});
    }
    std::vector<Seen> seen;

private:
    ekzip::EventListener* previous_;
};

// Everything in the folder that is not a listed file: what a run left.
std::vector<std::string> Leftovers(const std::string& folder) {
    std::vector<std::string> names;
    // Only names that contain the replacement suffix count, so the archive and the source files in
    // the same folder are not taken for leftovers.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(platform::kReplacementSuffix) !=
            std::string::npos)
            names.push_back(entry.path().filename().string());
    return names;
}

// The using-declaration makes DoZip1 callable from a test, so that it can be put through the same
// failures as Zip.
class LegacyZip : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::DoZip1;
};

// One way for a run to fail: the hook that arrange sets stays set while the
// object it returns lives.
struct Failure {
    const char* what;
    // The hooks have unrelated types. A shared_ptr<void> made from make_shared still remembers how
    // to destroy the real object, so dropping it lifts whichever hook was set.
    std::function<std::shared_ptr<void>(const std::string& archive)> arrange;
    int result;       // what Zip returns, when it returns
    int thrown_cause; // the CFileException's cause, none when none is thrown
    int mode = 0;     // beside ModeShowMessages
};

} // namespace

// Each failure is run through Zip and through DoZip1, which makes 14 runs. A failure shows itself
// in one of two ways: a CFileException that names the archive, or a plain result of 0 when memory
// runs out.
TEST(ZipReplacement, FailedRunKeepsTheOldArchiveAndLeavesNoTemporaryFile) {
    const Failure failures[] = {
        {"disk full", [](const std::string&) { return std::make_shared<WriteBudget>(3000); }, 0,
         CFileException::diskFull},
        {"archive cannot be written",
         [](const std::string& archive) {
             // The hook is given the archive's own path, not that of the temporary file.
             return std::make_shared<OpenFailure>(archive, CFileException::accessDenied);
         },
         0, CFileException::accessDenied},
        {"no memory", [](const std::string&) { return std::make_shared<AllocationLimit>(1000); }, 0,
         CFileException::none},
        // A late write-back error, as network and quota-limited file systems report it.
        {"the new archive's close fails",
         [](const std::string&) { return std::make_shared<CloseFailure>(CFileException::hardIO); },
         0, CFileException::hardIO},
        {"the new archive's close fails, synced",
         [](const std::string&) { return std::make_shared<CloseFailure>(CFileException::hardIO); },
         0, CFileException::hardIO, ModeSyncArchive},
        // Another program holds the old archive, or the share went away.
        {"the new archive cannot take its name",
         [](const std::string& archive) {
             return std::make_shared<RenameFailure>(archive, CFileException::accessDenied);
         },
         0, CFileException::accessDenied},
        {"the new archive cannot take its name, synced",
         [](const std::string& archive) {
             return std::make_shared<RenameFailure>(archive, CFileException::accessDenied);
         },
         0, CFileException::accessDenied, ModeSyncArchive},
    };
    for (bool legacy : {false, true}) {
        for (const Failure& failure : failures) {
            SCOPED_TRACE(std::string(failure.what) + (legacy ? ", legacy" : ""));
            ScratchDir dir;
            ScriptedUi ui;
            const std::string archive = dir / "out.ezp";
            const std::string old_bytes = RandomBytes(5000, 3);
            // Random bytes of a known seed serve as the old archive. They need not be a valid
            // archive, since the check is only that they come back unchanged.
            WriteFile(archive, old_bytes);
            WriteFile(dir / "a.txt", std::string(2000, 'a'));
            // Random data hardly shrinks, so these 200000 bytes are sure to exceed the write
            // budget of 3000. The 2000 equal letters of a.txt alone would not.
            WriteFile(dir / "b.bin", RandomBytes(200000, 4));
            LegacyZip engine(CString(archive), ModeShowMessages | failure.mode);
            engine.GetFileList().AddTail((dir / "a.txt").c_str());
            engine.GetFileList().AddTail((dir / "b.bin").c_str());

            // The hook is set only after the old archive and the sources are written, so that it
            // strikes the run and not the preparation.
            std::shared_ptr<void> hook = failure.arrange(archive);
            int cause = CFileException::none;
            std::string named;
            // -1 stands for "did not return". The result is checked only when nothing was thrown.
            int result = -1;
            try {
                result = legacy ? engine.DoZip1() : engine.Zip();
            } catch (CFileException* error) {
                // The exception is thrown as a pointer and has to be released with Delete, so the
                // cause and the name are copied out first.
                cause = error->m_cause;
                named = error->m_strFileName.str();
                error->Delete();
            }
            // The failure is lifted before the checks, which open the archive again themselves.
            hook.reset();

            EXPECT_EQ(cause, failure.thrown_cause);
            if (cause != CFileException::none) {
                EXPECT_EQ(named, archive); // the archive, not its temporary file
            } else {
                EXPECT_EQ(result, failure.result);
            }
            EXPECT_EQ(ReadFile(archive), old_bytes);
            EXPECT_TRUE(Leftovers(dir.path()).empty());
        }
    }
}

// The old archive is made readable and writable for its owner alone, which is narrower than what a
// new file commonly gets. A replacement that simply kept its own fresh permissions would be
// noticed.
TEST(ZipReplacement, CompleteRunReplacesTheArchiveAndKeepsItsPermissions) {
    ScratchDir dir;
    const std::string archive = dir / "out.ezp";
    WriteFile(archive, "old archive bytes");
    if (!platform::kHasDrives)
        fs::permissions(archive, fs::perms::owner_read | fs::perms::owner_write);
    WriteFile(dir / "n.txt", "new");
    ASSERT_EQ(ZipPaths(archive, 0, {dir / "n.txt"}), 1);
    std::vector<RawEntry> entries = ReadRawArchiveFile(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].data, "new");
    EXPECT_TRUE(Leftovers(dir.path()).empty());
    if (!platform::kHasDrives) {
        // The mask leaves only the read, write and execute bits of owner, group and others in the
        // comparison.
        EXPECT_EQ(fs::status(archive).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
    }
}

// Some names are refused at any size, others only when the file needs chunks. 1048577 bytes is one
// more than a chunk holds, so "report##v2.dat" and "big#" are refused at that size, while small
// files with the same marks are kept. A refusal costs only the file itself: the run goes on and
// returns 1.
TEST(ZipReplacement, NamesTheFormatCannotCarryAreRefusedAndNamed) {
    struct Case {
        std::string name; // relative to the scratch folder
        size_t size;
        bool on_disk; // systems that forbid such names get only the listing
        std::string reason;
    };
    const std::string kChunks = std::string(1048577, 'c');
    std::vector<Case> cases = {
        {"inject\n0\n0\nplanted.txt", 10, !platform::kHasDrives, "it holds a line feed"},
        {"carriage\r.txt", 10, !platform::kHasDrives, "it holds a carriage return"},
        {"tab\t.txt", 10, !platform::kHasDrives, "it holds a control character"},
        {"del\x7f.txt", 10, !platform::kHasDrives, "it holds a control character"},
        {"report##1##", 10, true, "it ends in \"##\", the mark of a chunk"},
        {"notes##", 10, true, "it ends in \"##\", the mark of a chunk"},
        {"report##v2.dat", 1048577, true, "it holds \"##\", which a file stored in chunks cannot"},
        {"big#", 1048577, true, "it ends in \"#\", which a file stored in chunks cannot"},
    };
    if (!platform::kHasDrives) {
        // These two are tried only on systems without drives, where a backslash and a leading "E:"
        // can be part of an ordinary file name.
        cases.push_back({"back\\slash.txt", 10, true,
                         "it holds a backslash, which would come back as a folder"});
        cases.push_back({"E: notes", 10, true,
                         "it begins like a drive (a character and a colon), which would be "
                         "dropped"});
    }
    ScratchDir dir;
    ScriptedUi ui;
    EventLog events;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        paths.push_back(dir.path() + platform::kPathSeparator + c.name);
        // A name that is not on disk is still listed and must be refused for the same reason. The
        // name is thus judged before a missing file could be reported.
        if (c.on_disk)
            WriteFile(paths.back(), std::string(c.size, 'x'));
    }
    // Stored as they are: "##" inside a name that fits one entry, "#" at the end.
    for (const char* kept : {"small##name.txt", "ends#"}) {
        paths.push_back(dir.path() + platform::kPathSeparator + kept);
        WriteFile(paths.back(), "kept");
    }

    ASSERT_EQ(ZipPaths(dir / "out.ezp", ModeShowMessages, paths), 1);

    std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "small##name.txt");
    EXPECT_EQ(entries[1].name, "ends#");
    // One message and one event for each refused name, and none for the two that are kept. The
    // refused names come first in the list, so one index fits cases, paths, messages and events
    // alike.
    ASSERT_EQ(ui.messages.size(), cases.size());
    ASSERT_EQ(events.seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events.seen[i].kind, ekzip::Event::Kind::kFileLeftOut);
        // The event carries the path as it was listed, control characters included. Only the
        // message text is escaped.
        EXPECT_EQ(events.seen[i].path, paths[i]);
        EXPECT_EQ(events.seen[i].reason, cases[i].reason);
        EXPECT_NE(
            ui.messages[i].text.find(" error: the name cannot be stored: " + cases[i].reason + "."),
            std::string::npos)
            << ui.messages[i].text;
        // The name is shown with its control characters escaped.
        EXPECT_EQ(ui.messages[i].text.find_first_of("\n\r\t\x7f"), std::string::npos);
    }
    // Each line feed appears in the message as two characters, a backslash and an "n".
    EXPECT_NE(ui.messages[0].text.find("inject\\n0\\n0\\nplanted.txt"), std::string::npos);
}

// Of five listed files only ok.txt is packed without an event. The events come in list order, so
// events 0 to 3 belong to paths 0, 1, 3 and 4. The mode is 0, which shows that events do not
// depend on ModeShowMessages.
TEST(ZipReplacement, LeftOutFilesAndDatabaseFilesAreReportedAsEvents) {
    ScratchDir dir;
    EventLog events;
    WriteFile(dir / "ok.txt", "ok");
    WriteFile(dir / "data.mdf", "db");
    WriteFile(dir / "log.LDF", "log");
    // A folder with a file's name: it exists, but it cannot be packed as a file.
    fs::create_directory(dir / "folder.txt");
    const std::vector<std::string> paths = {dir / "missing.txt", dir / "data.mdf", dir / "ok.txt",
                                            dir / "log.LDF", dir / "folder.txt"};
    ASSERT_EQ(ZipPaths(dir / "out.ezp", 0, paths), 1);

    using Kind = ekzip::Event::Kind;
    ASSERT_EQ(events.seen.size(), 4u);
    EXPECT_EQ(events.seen[0].kind, Kind::kFileLeftOut);
    EXPECT_EQ(events.seen[0].path, paths[0]);
    EXPECT_EQ(events.seen[0].cause, CFileException::fileNotFound);
    EXPECT_EQ(events.seen[0].reason, "no such file");
    // Database files are left out by intent, so they are notes and not failures. The upper-case
    // ending of log.LDF counts as well.
    for (size_t i : {1, 2}) {
        EXPECT_EQ(events.seen[i].kind, Kind::kNote);
        EXPECT_EQ(events.seen[i].reason, "database file, not packed");
    }
    EXPECT_EQ(events.seen[1].path, paths[1]);
    EXPECT_EQ(events.seen[2].path, paths[3]);
    EXPECT_EQ(events.seen[3].kind, Kind::kFileLeftOut);
    EXPECT_EQ(events.seen[3].path, paths[4]);
    // For the folder the test asks only that some cause and some reason are given, without fixing
    // which.
    EXPECT_NE(events.seen[3].cause, CFileException::none);
    EXPECT_FALSE(events.seen[3].reason.empty());
}

TEST(ZipReplacement, GivingUpForMemoryIsAnEventForTheFile) {
    ScratchDir dir;
    EventLog events;
    WriteFile(dir / "big.bin", std::string(3000, 'x'));
    int result = 0;
    {
        // 3000 bytes do not fit under the ceiling, nor do the 1500 tried next, so the run gives
        // up. The limit ends with this scope, before the results are checked.
        AllocationLimit limit(1000);
        result = ZipPaths(dir / "out.ezp", 0, {dir / "big.bin"});
    }
    EXPECT_EQ(result, 0);
    // Giving up is reported once, for the file being packed at that moment, and not a second time
    // for the run as a whole.
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0].kind, ekzip::Event::Kind::kFileLeftOut);
    EXPECT_EQ(events.seen[0].reason, "not enough memory");
    EXPECT_FALSE(FileExists(dir / "out.ezp"));
}
