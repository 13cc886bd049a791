// Out of memory anywhere inside a restore, a listing or a check reaches the
// caller as the framework's memory exception, never as std::bad_alloc, and
// a restore that ends so leaves no file half-made: each file in the target
// is whole (old or new) and no temporary file stays. Every n-th allocation
// is made to fail in turn until a run gets through.

#include "platform/platform.h"
#include "support/scratch.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/engine/stored_files.h>
#include <ekzip/format/verify.h>
#include <ekzip/framework/exceptions.h>
#include <ekzip/framework/ui.h>
#include <ekzip/host/exports.h>

#include "failing_new/failing_allocation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace ekzip::testing;
namespace fs = std::filesystem;

namespace {

// Answers every box with OK and allocates nothing, so that only the
// library's own allocations fail.
class SilentUi : public ekzip::UserInterface {
public:
    SilentUi() : previous_(ekzip::SetUserInterface(this)) {}
    ~SilentUi() override { ekzip::SetUserInterface(previous_); }
    SilentUi(const SilentUi&) = delete;
    SilentUi& operator=(const SilentUi&) = delete;
    int ShowMessage(const char*, UINT) override { return IDOK; }
    bool ChooseFileToOpen(const ekzip::OpenFileRequest&, std::string&) override { return false; }

private:
    ekzip::UserInterface* previous_;
};

class LegacyEngine : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::DoUnzip1;
    using CekZipEngine::DoZip1;
};

// Calls call with allocation n failing (the n before it succeed) and no
// other, whatever way call leaves.
template <class Call> decltype(auto) Armed(long n, Call call) {
    struct Disarm {
        ~Disarm() { StopFailingAllocations(); }
    } disarm;
    FailAllocationsAfter(n);
    return call();
}

using Names = std::vector<std::string>;

// What may stand at each path below the target after a run: the file the
// archive holds, or what stood there before.
using Allowed = std::map<std::string, std::set<std::string>>;

// Fails on a path that holds anything else, and on any temporary file.
void ExpectNothingHalfMade(const std::string& scratch, const std::string& target,
                           const Allowed& allowed, long n) {
    for (const std::string& name : fs::exists(target) ? FilesBelow(target) : Names()) {
        auto found = allowed.find(name);
        ASSERT_NE(found, allowed.end()) << name << ", allocation " << n;
        EXPECT_EQ(found->second.count(ReadFile(target + "/" + name)), 1u)
            << name << " is not whole, allocation " << n;
    }
    for (const std::string& name : FilesBelow(scratch))
        EXPECT_EQ(name.find(ekzip::platform::kReplacementSuffix), std::string::npos)
            << name << ", allocation " << n;
}

// Files this process holds open, where the system lists them (Linux); 0
// elsewhere. Under Windows a file left open shows by staying in the way.
size_t OpenFiles() {
    const fs::path listed = "/proc/self/fd";
    if (ekzip::platform::kPathSeparator != '/' || !fs::exists(listed))
        return 0;
    size_t count = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(listed)) {
        (void)entry;
        ++count;
    }
    return count;
}

// A small tree (a file of two chunks among them) packed in both formats,
// in the current folder: the short names the library is handed are kept
// inside their strings, so that only the library's own allocations count.
class RestoreBadAlloc : public ::testing::Test {
protected:
    void SetUp() override {
        previous_folder_ = fs::current_path();
        fs::current_path(dir_.path());
        files_ = {{"a.txt", std::string(3000, 'a')},
                  {"b/c.txt", "c"},
                  {"big.bin", RandomBytes(1048576 + 5000, 3)}};
        for (const auto& [name, bytes] : files_)
            WriteFile(dir_ / ("src/" + name), bytes);
        for (bool legacy : {false, true}) {
            LegacyEngine engine(legacy ? kLegacy : kChunked, ModeRelativePaths);
            engine.AddFile(CString(dir_ / "src" + ekzip::platform::kPathSeparator), 1);
            ASSERT_EQ(legacy ? engine.DoZip1() : engine.Zip(), 1);
        }
    }
    void TearDown() override { fs::current_path(previous_folder_); }

    static constexpr const char* kChunked = "in.szp";
    static constexpr const char* kLegacy = "legacy.ezp";

    // Each restored file as the archive holds it, or, beside an old one, as
    // it was before.
    Allowed AllowedAfter(const std::map<std::string, std::string>& before) const {
        Allowed allowed;
        for (const auto& [name, bytes] : files_)
            allowed[name].insert(bytes);
        for (const auto& [name, bytes] : before)
            allowed[name].insert(bytes);
        return allowed;
    }

    // Runs run(n) for n = 0, 1, ... until a run gets through; run starts
    // the fault with FailAllocationsAfter(n) right before it calls the
    // library. Every run before must leave as the memory exception with no
    // file left open, and after each of them, check looks at what it left.
    void Sweep(const std::function<bool(long)>& run, const std::function<void(long)>& check) {
        const size_t open_files = OpenFiles();
        bool got_through = false;
        int memory_exceptions = 0;
        for (long n = 0; n < 20000 && !got_through; ++n) {
            std::string thrown;
            try {
                got_through = run(n);
            } catch (CMemoryException* error) {
                error->Delete();
                thrown = "memory";
            } catch (CException* error) {
                error->Delete();
                thrown = "another framework exception";
            } catch (const std::bad_alloc&) {
                thrown = "bad_alloc";
            }
            if (thrown == "memory")
                ++memory_exceptions;
            else if (!thrown.empty())
                ADD_FAILURE() << "allocation " << n << " failed as " << thrown;
            if (!got_through) {
                check(n);
                EXPECT_EQ(OpenFiles(), open_files) << "a file is left open, allocation " << n;
            }
            if (::testing::Test::HasFailure())
                return;
        }
        EXPECT_TRUE(got_through);
        EXPECT_GT(memory_exceptions, 0);
    }

    ScratchDir dir_;
    fs::path previous_folder_;
    SilentUi ui_;
    std::map<std::string, std::string> files_;
};

TEST_F(RestoreBadAlloc, UnzipLeavesNothingHalfMade) {
    struct Case {
        const char* target;
        unsigned threads;
        bool over_old_files;
    };
    for (const Case& c :
         {Case{"o1", 1, false}, Case{"o4", 4, false}, Case{"oo1", 1, true}, Case{"oo4", 4, true}}) {
        SCOPED_TRACE(c.target);
        std::map<std::string, std::string> before;
        if (c.over_old_files)
            before = {{"a.txt", "old a"}, {"big.bin", "old big"}};
        for (const auto& [name, bytes] : before)
            WriteFile(std::string(c.target) + "/" + name, bytes);
        const Allowed allowed = AllowedAfter(before);
        Sweep(
            [&](long n) {
                CekZipEngine engine(kChunked, ModeRelativePaths | ModeShowMessages);
                ekzip::SetThreadCount(engine, c.threads);
                return Armed(n, [&] { return engine.Unzip(CString(c.target)); }) == 1;
            },
            [&](long n) { ExpectNothingHalfMade(dir_.path(), c.target, allowed, n); });
    }
}

// The legacy format keeps the names it was given; what a whole restore
// makes is what a failed one may leave a part of.
TEST_F(RestoreBadAlloc, LegacyUnzipLeavesNothingHalfMade) {
    LegacyEngine whole(kLegacy, ModeRelativePaths);
    whole.DoUnzip1(CString("whole"));
    Allowed allowed;
    for (const std::string& name : FilesBelow("whole"))
        allowed[name].insert(ReadFile("whole/" + name));
    ASSERT_EQ(allowed.size(), 3u);
    Sweep(
        [&](long n) {
            LegacyEngine engine(kLegacy, ModeRelativePaths | ModeShowMessages);
            Armed(n, [&] {
                engine.DoUnzip1(CString("lo"));
                return 0;
            });
            return engine.GetErrors() == 0 && fs::exists("lo") && FilesBelow("lo").size() == 3;
        },
        [&](long n) { ExpectNothingHalfMade(dir_.path(), "lo", allowed, n); });
}

TEST_F(RestoreBadAlloc, ListingAndVerifyGiveTheMemoryException) {
    struct Case {
        const char* what;
        std::function<bool(long n)> run;
    };
    const Case cases[] = {
        {"GetZipFileAttributes",
         [](long n) {
             CekZipEngine engine(kChunked, 0);
             CList<CekZipFileAttribute, CekZipFileAttribute&> records;
             return Armed(n, [&] { return engine.GetZipFileAttributes(records); }) == 3 &&
                    records.GetCount() == 3;
         }},
        {"ListStoredFiles",
         [](long n) {
             const std::function<void(const ekzip::StoredFile&)> visit =
                 [](const ekzip::StoredFile&) {};
             return Armed(n, [&] { return ekzip::ListStoredFiles(kChunked, visit); }) == 3;
         }},
        {"VerifyArchive",
         [](long n) { return Armed(n, [] { return ekzip::VerifyArchive(kChunked); }).ok(); }},
        {"VerifyArchive on four threads",
         [](long n) { return Armed(n, [] { return ekzip::VerifyArchive(kChunked, 4); }).ok(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sweep(c.run, [](long) {});
    }
}

// Packing a folder archive, unpacking it (which removes it once all of it
// is restored) and deleting the files an archive lists.
TEST_F(RestoreBadAlloc, ProjectExportsGiveTheMemoryException) {
    Sweep(
        [](long n) {
            return Armed(n, [] {
                       return ekzipengine_ezp_szp(CekString("p.szp"), CekString("src"), CStrList(),
                                                  0, 1, 2);
                   }) == 1;
        },
        [](long n) { EXPECT_FALSE(fs::exists("p.szp")) << n; });
    const Allowed allowed = AllowedAfter({});
    Sweep(
        [](long n) {
            Armed(n, [] {
                ekzipengine_unezp_unszp(CekString("p.szp"), CekString("po"), 2);
                return 0;
            });
            return !fs::exists("p.szp");
        },
        [&](long n) { ExpectNothingHalfMade(dir_.path(), "po", allowed, n); });
    fs::copy_file(kChunked, "q.szp");
    Sweep(
        [](long n) {
            Armed(n, [] {
                ekzipengine_delete_zipfiles(CekString("q.szp"), "src", nullptr);
                return 0;
            });
            return !fs::exists("src/a.txt");
        },
        [](long) {});
}

} // namespace
