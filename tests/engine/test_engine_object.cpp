// The engine object: construction, the accessors, ownership of the list.
#include <ekzip/engine/ekzip_engine.h>

#include "tests/support/scratch.h"

#include <gtest/gtest.h>

namespace {

// Checks what an engine holds after construction and after its setters, and that destroying it
// touches no file. EngineProbe makes ZipFile and CommonPath public, so the tests can read them
// directly. No test here packs or unpacks; lists are filled through GetFileList or AddFile and
// then counted.
class EngineProbe : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::CommonPath;
    using CekZipEngine::ZipFile;
};

TEST(EngineObject, DefaultEngineHasModeSevenAndNothingElse) {
    EngineProbe engine;
    EXPECT_EQ(engine.GetMode(), 7);
    EXPECT_EQ(engine.GetErrors(), 0);
    EXPECT_EQ(engine.GetFilesCount(), 0);
    EXPECT_TRUE(engine.GetFileList().IsEmpty());
    EXPECT_TRUE(engine.ZipFile.IsEmpty());
    EXPECT_TRUE(engine.CommonPath.IsEmpty());
}

TEST(EngineObject, ArrayElementsAreDefaultEngines) {
    CekZipEngine engines[3];
    for (const CekZipEngine& engine : engines) {
        EXPECT_EQ(engine.GetMode(), 7);
        EXPECT_EQ(engine.GetFilesCount(), 0);
    }
}

TEST(EngineObject, ArchivePathConstructorSetsPathAndMode) {
    EngineProbe engine(CString("out.ezp"), 10);
    EXPECT_EQ(engine.ZipFile.str(), "out.ezp");
    EXPECT_EQ(engine.GetMode(), 10);
    EXPECT_EQ(engine.GetErrors(), 0);
    EXPECT_EQ(engine.GetFilesCount(), 0);
}

TEST(EngineObject, ModeKeepsEveryBit) {
    EngineProbe engine;
    // The 0 after 0x30 shows that SetMode replaces the old bits rather than adding to them, and -1
    // that the sign bit survives.
    for (int mode : {0x30, 0, -1, 0x7FFFFFFF}) {
        engine.SetMode(mode);
        EXPECT_EQ(engine.GetMode(), mode);
    }
}

TEST(EngineObject, SetZipFileChangesOnlyTheArchivePath) {
    EngineProbe engine(CString("first.ezp"), 3);
    engine.GetFileList().AddTail("listed.txt");
    engine.SetZipFile("listed.txt");
    EXPECT_EQ(engine.ZipFile.str(), "listed.txt");
    EXPECT_EQ(engine.GetMode(), 3);
    // The list is not searched for the new archive path.
    EXPECT_EQ(engine.GetFilesCount(), 1);
    EXPECT_EQ(engine.IsFileInList("listed.txt"), 1);
}

TEST(EngineObject, FileListIsTheEnginesOwnList) {
    EngineProbe engine(CString("self.ezp"), 7);
    CStringList& list = engine.GetFileList();
    // The same object on each call, so a reference that a host holds goes on showing the engine's
    // list.
    EXPECT_EQ(&list, &engine.GetFileList());
    // Entries added through the reference bypass the selection rules.
    list.AddTail("a.txt");
    list.AddTail("a.txt");
    list.AddTail("self.ezp");
    EXPECT_EQ(engine.GetFilesCount(), 3);
}

TEST(EngineObject, DestructionLeavesTheDiskAlone) {
    ekzip::testing::ScratchDir scratch;
    const std::string archive = scratch / "archive.ezp";
    const std::string member = scratch / "member.txt";
    ekzip::testing::WriteFile(archive, "archive bytes");
    ekzip::testing::WriteFile(member, "member bytes");
    {
        CekZipEngine engine(CString(archive), 7);
        engine.AddFile(CString(scratch.path() + ekzip::testing::Native("/")), 0);
        engine.GetFileList().AddTail(archive.c_str());
        // The folder holds two files, so AddFile must have taken just one of them; AddTail then
        // puts the archive's own path in the list, and the engine is destroyed while its list
        // names it.
        ASSERT_EQ(engine.GetFilesCount(), 2);
    }
    EXPECT_EQ(ekzip::testing::ReadFile(archive), "archive bytes");
    EXPECT_EQ(ekzip::testing::ReadFile(member), "member bytes");
}

} // namespace
