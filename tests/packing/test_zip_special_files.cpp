// Files that are not regular files: a named pipe among the selected files
// must neither hold Zip up (a read from it could wait forever) nor end up in
// the archive; it is reported like any file that cannot be opened.

#include "platform/platform.h"
#include "tests/support/raw_archive.h"
#include "tests/support/scratch.h"
#include "tests/support/scripted_ui.h"
#include "tests/support/zip_run.h"
#include <ekzip/engine/ekzip_engine.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace ekzip::testing;

TEST(ZipSpecialFiles, NamedPipeIsReportedAndLeftOut) {
    if (ekzip::platform::kHasDrives)
        GTEST_SKIP() << "named pipes live outside the file system there";
    ScratchDir dir;
    ScriptedUi ui;
    WriteFile(dir / "ok.txt", "ok");
    const std::string pipe = dir / "pipe";
    ASSERT_EQ(std::system(("mkfifo '" + pipe + "'").c_str()), 0);

    for (int mode : {0 | ModeShowMessages, ModeShowMessages | ModeCopyLocked}) {
        SCOPED_TRACE(mode);
        ui.messages.clear();
        CekZipEngine engine(CString((dir / "out.ezp").c_str()), mode);
        engine.AddFile(CString((dir.path() + ekzip::platform::kPathSeparator).c_str()), 0);
        ASSERT_EQ(engine.IsFileInList(CString(pipe.c_str())), 1);
        ASSERT_EQ(engine.Zip(), 1);

        std::vector<RawEntry> entries = ReadRawArchiveFile(dir / "out.ezp");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].name, "ok.txt");
        EXPECT_EQ(ui.Texts(),
                  std::vector<std::string>{"Zip file " + pipe + " error: error code = 5"});
    }
}
