// The project archive exports, called as a host calls them: what each archive
// kind holds, unpacking, deleting listed files, and the module state, wait
// cursor and host objects on every way out.
#include "host/test_counters.h"
#include "platform/platform.h"
#include <ekzip/ekzip.h>

#include "tests/support/archive_bytes.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ekzip::testing::FileExists;
using ekzip::testing::FilesBelow;
using ekzip::testing::Native;
using ekzip::testing::ScratchDir;
using ekzip::testing::ScriptedUi;
using ekzip::testing::WriteFile;

// Tests that expect lists() to be 1 count on this one named local being built straight in the
// caller's place; a separate object here would add a destruction of its own.
CStrList ListOf(const std::vector<std::string>& names) {
    CStrList list;
    for (const std::string& name : names)
        list.AddText(Native(name).c_str());
    return list;
}

// The archive's stored names, with '/' for the stored backslash, sorted.
std::vector<std::string> EntriesOf(const std::string& archive) {
    CekZipEngine engine(CString(archive), 0);
    CList<CekZipFileAttribute, CekZipFileAttribute&> records;
    engine.GetZipFileAttributes(records);
    std::vector<std::string> names;
    for (POSITION pos = records.GetHeadPosition(); pos;) {
        std::string name = records.GetNext(pos).EntryName;
        std::replace(name.begin(), name.end(), '\\', '/');
        names.push_back(name);
    }
    // The order is by byte, so capitals come first: Cost Basis Sheet.xlsx stands before a.txt in
    // the expected lists. The order inside the archive is lost here.
    std::sort(names.begin(), names.end());
    return names;
}

// Counts of the host objects destroyed since construction.
struct HostObjectsDestroyed {
    // The counters run for the whole process, so the starting values are taken at construction.
    // Make the object after any setup that passes CekString or CStrList objects, or those are
    // counted too.
    unsigned long long strings0 = ekzip::HostStringsDestroyedForTesting();
    unsigned long long lists0 = ekzip::HostListsDestroyedForTesting();
    unsigned long long strings() const {
        return ekzip::HostStringsDestroyedForTesting() - strings0;
    }
    unsigned long long lists() const { return ekzip::HostListsDestroyedForTesting() - lists0; }
};

class ProjectExports : public ::testing::Test {
protected:
    std::string InProject(const std::string& relative) const {
        return project + ekzip::platform::kPathSeparator + Native(relative);
    }
    void Make(const std::vector<std::string>& relative_files) {
        // The text uses the name as given, with its forward slashes;
        // PackingAgainCopiesWhatDidNotChange relies on a.txt holding exactly "content of a.txt".
        for (const std::string& file : relative_files)
            WriteFile(InProject(file), "content of " + file);
    }
    // The wait cursor was shown once, with the library's state, and ended.
    void ExpectWaitCursorShownOnce() {
        // These totals run over the whole life of ui, so this holds after exactly one packing
        // call; a test that loops has to reset them first.
        EXPECT_EQ(ui.wait_cursor_begins, 1);
        EXPECT_EQ(ui.wait_cursor_ends, 1);
        EXPECT_EQ(ui.wait_cursor_depth, 0);
        for (AFX_MODULE_STATE* state : ui.wait_cursor_states)
            EXPECT_EQ(state, AfxGetStaticModuleState());
    }
    void ExpectMessagesInLibraryState() {
        for (const ScriptedUi::Message& message : ui.messages)
            EXPECT_EQ(message.state, AfxGetStaticModuleState()) << message.text;
    }

    // The order of these members matters: project is built from scratch. Each test gets a fresh
    // fixture, so ui starts with empty records and host_state is read before the test calls an
    // export.
    ScratchDir scratch;
    std::string project = scratch / "proj";
    ScriptedUi ui;
    AFX_MODULE_STATE* host_state = AfxGetModuleState();
};

TEST_F(ProjectExports, ProjectArchiveHoldsTheListedFilesAndTheWorkbooksThatExist) {
    Make({"a.txt", "b.txt", "c1.txt", "Cost Basis Sheet.xlsx", "sub/d.txt"});
    const std::string archive = scratch / "out/proj.ezp";
    // The count of 2 passed below ends the selection after c*.txt, so b.txt stays out. c*.txt
    // brings in c1.txt, sub/d.txt is not named, and the absent ModelLinkSetup.xlsx is passed over
    // without an error.
    CStrList names = ListOf({"a.txt", "c*.txt", "b.txt"});

    HostObjectsDestroyed destroyed;
    int result =
        ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()), names, 2, 0, 1);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(EntriesOf(archive),
              (std::vector<std::string>{"Cost Basis Sheet.xlsx", "a.txt", "c1.txt"}));
    ExpectWaitCursorShownOnce();
    EXPECT_EQ(AfxGetModuleState(), host_state);
    EXPECT_EQ(destroyed.strings(), 2u);
    EXPECT_EQ(destroyed.lists(), 1u);
}

// The recursion flag reaches every AddFile, the workbooks' included: with it
// a name and the workbooks also select files of those names further down.
// A project archive keeps no folders, so of two files of one name the first
// is stored and the other left out.
TEST_F(ProjectExports, ProjectArchiveHandsTheRecursionFlagToEveryAddFile) {
    Make({"a.txt", "sub/a.txt", "sub/ModelLinkSetup.xlsx"});
    struct Case {
        int recurse;
        std::vector<std::string> entries;
    };
    // Without recursion the workbook in sub is not found. With it sub/a.txt is selected as well,
    // but its bare name is taken by a.txt, so the archive holds two entries, not three.
    const std::vector<Case> cases = {
        {0, {"a.txt"}},
        {1, {"ModelLinkSetup.xlsx", "a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recurse);
        const std::string archive = scratch / ("proj" + std::to_string(c.recurse) + ".ezp");
        EXPECT_EQ(ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()),
                                      ListOf({"a.txt"}), 1, c.recurse, 1),
                  1);
        EXPECT_EQ(EntriesOf(archive), c.entries);
    }
}

TEST_F(ProjectExports, NoNamesPacksOnlyTheWorkbooks) {
    Make({"a.txt", "Cost Basis Sheet.xlsx", "ModelLinkSetup.xlsx"});
    const std::string archive = scratch / "proj.ezp";
    // The count of 0 decides, though the list does hold a name: a.txt is not packed.
    EXPECT_EQ(ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()),
                                  ListOf({"a.txt"}), 0, 0, 1),
              1);
    EXPECT_EQ(EntriesOf(archive),
              (std::vector<std::string>{"Cost Basis Sheet.xlsx", "ModelLinkSetup.xlsx"}));
}

TEST_F(ProjectExports, FolderArchiveLeavesOutNamesLocksArchivesAndWorkbooksButKeepsOutput) {
    Make({"keep.txt", "skip.txt", "lock.lck", "old.ezp", "old.szp", "Cost Basis Sheet.xlsx",
          "ModelLinkSetup.xlsx", "deep/inner.txt", "deep/more.lck", "output/o1.txt",
          "output/deeper/o2.lck", "output/p.ezp"});
    struct Case {
        int recurse;
        std::vector<std::string> entries;
    };
    // For type 2 the listed names are left out instead of packed. output is walked to its full
    // depth even with recurse 0, and o2.lck and p.ezp inside it stay; recurse 1 adds
    // deep/inner.txt, while deep/more.lck is dropped as a lock file.
    const std::vector<Case> cases = {
        {0, {"keep.txt", "output/deeper/o2.lck", "output/o1.txt", "output/p.ezp"}},
        {1,
         {"deep/inner.txt", "keep.txt", "output/deeper/o2.lck", "output/o1.txt", "output/p.ezp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recurse);
        const std::string archive = scratch / ("proj" + std::to_string(c.recurse) + ".szp");
        EXPECT_EQ(ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()),
                                      ListOf({"skip.txt"}), 1, c.recurse, 2),
                  1);
        EXPECT_EQ(EntriesOf(archive), c.entries);
    }
}

// Packing again over the archive copies what did not change from it (a
// stream the writer never makes shows it), and the archive is otherwise the
// one a first pack of the changed project writes.
TEST_F(ProjectExports, PackingAgainCopiesWhatDidNotChange) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        Make({"a.txt", "b.txt", "Cost Basis Sheet.xlsx"});
        WriteFile(InProject("big.bin"), ekzip::testing::RandomBytes(2500000, 3));
        const std::string archive = scratch / ("again" + std::to_string(type) + ".ezp");
        const std::string first = scratch / ("first" + std::to_string(type) + ".ezp");
        // The folder archive takes the names out; the project archive packs them.
        const CStrList names = type == 1 ? ListOf({"*.txt", "big.bin"}) : ListOf({"none"});
        ASSERT_EQ(ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()), names,
                                      2, 0, type),
                  1);
        WriteFile(InProject("b.txt"), "changed");
        WriteFile(InProject("c.txt"), "added");
        std::string big = ekzip::testing::ReadFile(InProject("big.bin"));
        // One flipped bit keeps the size at 2500000 bytes, so the change cannot be told from the
        // size.
        big[1500000] = static_cast<char>(big[1500000] ^ 1);
        WriteFile(InProject("big.bin"), big);
        // archive still holds the earlier pack, while first does not exist yet and is written from
        // nothing; equal bytes then show that reuse left no trace.
        for (const std::string& target : {archive, first})
            ASSERT_EQ(ekzipengine_ezp_szp(CekString(target.c_str()), CekString(project.c_str()),
                                          names, 2, 0, type),
                      1);
        EXPECT_TRUE(ekzip::testing::ReadFile(archive) == ekzip::testing::ReadFile(first));
        // Type 1 packs a.txt, b.txt, c.txt, big.bin and the workbook, which makes 5; type 2 leaves
        // the workbook out, which makes 4.
        EXPECT_EQ(EntriesOf(archive).size(), type == 1 ? 5u : 4u);

        // The planted entry has the very content a.txt has on disk, so it counts as unchanged.
        // Finding the same bytes at the start of the new archive means they were copied, since
        // packing a.txt afresh would write other bytes.
        const std::string stored = ekzip::testing::StoredEntryBytes("a.txt", "content of a.txt");
        WriteFile(archive, stored);
        ASSERT_EQ(ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()), names,
                                      2, 0, type),
                  1);
        EXPECT_TRUE(ekzip::testing::ReadFile(archive).rfind(stored, 0) == 0); // a.txt comes first
    }
}

TEST_F(ProjectExports, OtherTypesPackNothingAndStillEndTheWaitCursor) {
    Make({"a.txt"});
    for (int type : {0, 3, -1}) {
        SCOPED_TRACE(type);
        // Every round must start from zero, because ExpectWaitCursorShownOnce expects a total of
        // one. The depth needs no reset, being back at 0 after each call.
        ui.wait_cursor_begins = ui.wait_cursor_ends = 0;
        ui.wait_cursor_states.clear();
        const std::string archive = scratch / "none.ezp";
        HostObjectsDestroyed destroyed;
        // The result is 1 even though no archive was made, so a host cannot take 1 as a sign that
        // the file exists.
        EXPECT_EQ(ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()),
                                      ListOf({"a.txt"}), 1, 0, type),
                  1);
        EXPECT_FALSE(fs::exists(archive));
        ExpectWaitCursorShownOnce();
        EXPECT_EQ(AfxGetModuleState(), host_state);
        EXPECT_EQ(destroyed.strings(), 2u);
        EXPECT_EQ(destroyed.lists(), 1u);
    }
}

TEST_F(ProjectExports, FileErrorFromZipReachesTheHostWithEverythingRestored) {
    Make({"a.txt"});
    // The archive's folder is a file, so the archive cannot be created.
    const std::string archive = InProject("a.txt/x.ezp");
    HostObjectsDestroyed destroyed;
    try {
        ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()),
                            ListOf({"a.txt"}), 1, 0, 1);
        ADD_FAILURE() << "Zip's file error did not reach the host";
    } catch (CFileException* error) {
        // Framework exceptions are thrown by pointer, and the handler that ends one has to free it
        // with Delete.
        error->Delete();
    }
    ExpectWaitCursorShownOnce();
    EXPECT_EQ(AfxGetModuleState(), host_state);
    // The arguments are destroyed while the stack unwinds, before the handler runs, so the counts
    // are the same as after a normal return.
    EXPECT_EQ(destroyed.strings(), 2u);
    EXPECT_EQ(destroyed.lists(), 1u);
}

TEST_F(ProjectExports, ComposedPathLongerThanTheOldBufferIsUsedWhole) {
    if (ekzip::platform::kHasDrives)
        GTEST_SKIP() << "the system's path limit is 260 characters there";
    // 200 + 1 + 100 + 4 gives 305 characters before the project folder is added, past 260 in
    // total, while each single name stays below the usual limit of 255.
    const std::string deep = std::string(200, 'd') + "/" + std::string(100, 'f') + ".txt";
    Make({deep});
    ASSERT_GT((InProject(deep)).size(), 260u);
    const std::string archive = scratch / "long.ezp";
    EXPECT_EQ(ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()),
                                  ListOf({deep}), 1, 0, 1),
              1);
    EXPECT_EQ(EntriesOf(archive), std::vector<std::string>{std::string(100, 'f') + ".txt"});
}

TEST_F(ProjectExports, UnpackingRestoresByTypeAndDeletesTheArchive) {
    Make({"keep.txt", "output/o1.txt"});
    struct Case {
        int type;
        std::vector<std::string> files;
    };
    // The archive is made with type 2 in every round and holds output/o1.txt with its folder; the
    // type given to the unpacking decides whether that folder is restored. Type 1 drops it, and 7
    // behaves as 2 does.
    const std::vector<Case> cases = {
        {1, {"keep.txt", "o1.txt"}},
        {2, {"keep.txt", "output/o1.txt"}},
        {7, {"keep.txt", "output/o1.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string archive = scratch / "proj.szp";
        ASSERT_EQ(ekzipengine_ezp_szp(CekString(archive.c_str()), CekString(project.c_str()),
                                      CStrList(), 0, 0, 2),
                  1);
        const std::string target = scratch / ("unpacked" + std::to_string(c.type));
        HostObjectsDestroyed destroyed;
        ekzipengine_unezp_unszp(CekString(archive.c_str()), CekString(target.c_str()), c.type);
        EXPECT_EQ(FilesBelow(target), c.files);
        EXPECT_FALSE(fs::exists(archive));
        EXPECT_EQ(AfxGetModuleState(), host_state);
        EXPECT_EQ(destroyed.strings(), 2u);
    }
}

TEST_F(ProjectExports, FailedUnpackingKeepsTheArchiveAndWarnsInTheLibrarysState) {
    const std::string damaged = scratch / "damaged.ezp";
    WriteFile(damaged, "x.txt\n5\n3\nabc"); // a payload that does not inflate
    const std::string missing = scratch / "missing.ezp";
    const std::string target = scratch / "unpacked";

    // Both failures come back as message boxes, not as exceptions or results. A failed unpacking
    // must not reach the deletion, or the archive would be lost with its files not restored.
    ekzipengine_unezp_unszp(CekString(damaged.c_str()), CekString(target.c_str()), 1);
    ekzipengine_unezp_unszp(CekString(missing.c_str()), CekString(target.c_str()), 2);
    EXPECT_TRUE(FileExists(damaged));
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text.rfind("Warning:  Errors were encountered", 0), 0u);
    EXPECT_EQ(ui.messages[1].text, "The zip file " + missing + " doesn't exist.");
    ExpectMessagesInLibraryState();
    EXPECT_EQ(AfxGetModuleState(), host_state);
}

TEST_F(ProjectExports, DeletingRemovesFilesOfBothListingsDirectlyInTheProjectFolder) {
    Make({"a.txt", "b.txt", "c.txt", "o.txt", "output/o.txt"});
    const std::string project_archive = InProject("proj.ezp");
    ASSERT_EQ(ekzipengine_ezp_szp(CekString(project_archive.c_str()), CekString(project.c_str()),
                                  ListOf({"a.txt"}), 1, 0, 1),
              1);
    {
        // The block ends the engine's life before the export opens the same archive.
        // ModeRelativePaths is what keeps the folder in output/o.txt.
        CekZipEngine folder_archive(CString(InProject("proj.szp")), ModeRelativePaths);
        folder_archive.AddFile(CString(InProject("b.txt")), 0);
        folder_archive.AddFile(CString(InProject("output/o.txt")), 0);
        ASSERT_EQ(folder_archive.Zip(), 1);
    }
    ASSERT_EQ(EntriesOf(InProject("proj.szp")),
              (std::vector<std::string>{"b.txt", "output/o.txt"}));

    HostObjectsDestroyed destroyed;
    // a.txt goes through the listing of proj.ezp and b.txt through that of proj.szp, which is
    // found from the folder and the name proj. c.txt is in neither and stays. Only the first
    // argument is a CekString, hence one destruction.
    ekzipengine_delete_zipfiles(CekString(project_archive.c_str()), project.c_str(), "proj");
    // The entry output\o.txt deletes the o.txt of the project folder itself.
    EXPECT_EQ(FilesBelow(project),
              (std::vector<std::string>{"c.txt", "output/o.txt", "proj.ezp", "proj.szp"}));
    EXPECT_EQ(destroyed.strings(), 1u);
    EXPECT_EQ(AfxGetModuleState(), host_state);
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ProjectExports, DeletingConsultsTheFolderArchiveWhenTheFirstIsMissing) {
    Make({"a.txt", "b.txt"});
    {
        CekZipEngine folder_archive(CString(InProject("proj.szp")), ModeRelativePaths);
        folder_archive.AddFile(CString(InProject("b.txt")), 0);
        ASSERT_EQ(folder_archive.Zip(), 1);
    }
    // A missing first archive does not end the work: proj.szp is still read and b.txt deleted,
    // while a.txt, listed nowhere, stays.
    ekzipengine_delete_zipfiles(CekString(InProject("missing.ezp").c_str()), project.c_str(),
                                "proj");
    EXPECT_EQ(FilesBelow(project), (std::vector<std::string>{"a.txt", "proj.szp"}));
}

TEST_F(ProjectExports, DeletingWithNeitherArchivePresentDoesNothing) {
    // proj.txt shares the name given to the export but is no archive and is listed in none, so it
    // must survive.
    Make({"a.txt", "proj.txt"});
    ekzipengine_delete_zipfiles(CekString((InProject("none.ezp")).c_str()), project.c_str(),
                                "proj");
    EXPECT_EQ(FilesBelow(project), (std::vector<std::string>{"a.txt", "proj.txt"}));
}

} // namespace

// A count beyond the list's end takes nothing more: without the mend each
// missing name became the bare project folder, which packed every file of
// it into a project archive and took every file out of a folder archive.
TEST_F(ProjectExports, NameCountBeyondTheListSelectsNothingMore) {
    Make({"a.txt", "b.txt", "other.txt", "ModelLinkSetup.xlsx"});
    const std::string project_archive = scratch / "proj.ezp";
    // The count of 5 runs four past the single name. The project archive gets a.txt and the
    // workbook, not b.txt or other.txt; the folder archive below loses a.txt and the workbook and
    // keeps the other two.
    EXPECT_EQ(ekzipengine_ezp_szp(CekString(project_archive.c_str()), CekString(project.c_str()),
                                  ListOf({"a.txt"}), 5, 0, 1),
              1);
    EXPECT_EQ(EntriesOf(project_archive),
              (std::vector<std::string>{"ModelLinkSetup.xlsx", "a.txt"}));

    const std::string folder_archive = scratch / "proj.szp";
    EXPECT_EQ(ekzipengine_ezp_szp(CekString(folder_archive.c_str()), CekString(project.c_str()),
                                  ListOf({"a.txt"}), 5, 0, 2),
              1);
    EXPECT_EQ(EntriesOf(folder_archive), (std::vector<std::string>{"b.txt", "other.txt"}));
}
