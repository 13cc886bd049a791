// One fuzz input run through every reader of the archive format: extraction
// with and without relative paths, the listing and verify. Shared by the
// fuzz target and by the test that replays the seed corpus.
#pragma once

#include "platform/fuzz_guard.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/format/verify.h>
#include <ekzip/framework/ui.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace ekzip::fuzzing {

// Answers every box at once, so that no input waits for a person.
class SilentUi : public UserInterface {
public:
    int ShowMessage(const char*, UINT type) override { return type == MB_YESNO ? IDNO : IDOK; }
    bool ChooseFileToOpen(const OpenFileRequest&, std::string&) override { return false; }
};

// A private folder for the runs of one process, removed with everything in
// it when the process ends. While it lives, the fuzz build's platform layer
// aborts on anything it would write outside it.
class ScratchRoot {
public:
    explicit ScratchRoot(const std::string& prefix) {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() /
                (prefix + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(path_);
        platform::SetFuzzScratchRoot(path_.string());
    }
    ~ScratchRoot() {
        platform::SetFuzzScratchRoot(std::string());
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchRoot(const ScratchRoot&) = delete;
    ScratchRoot& operator=(const ScratchRoot&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // The first path below the root, written relative to it with '/', for
    // which expected says no; empty when there is none.
    template <class Expected> std::string FindUnexpected(Expected expected) const {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(path_, error), end; it != end;
             it.increment(error)) {
            std::string text = it->path().lexically_relative(path_).generic_string();
            if (!expected(text, it->is_directory()))
                return it->path().string();
        }
        return std::string();
    }

private:
    std::filesystem::path path_;
};

// Whether a path below the root lies in the extraction target or on the way
// to it: root/w1/w2/target sits a few levels down so that names which climb
// out of it land where the check looks.
inline bool InTargetOrOnTheWay(const std::string& text) {
    return text == "w1" || text == "w1/w2" || text == "w1/w2/target" ||
           text.rfind("w1/w2/target/", 0) == 0;
}

// The runs of one process use a private folder:
//   root/in.ezp          the input, written as an archive
//   root/w1/w2/target/   where it is extracted
class ArchiveHarness {
public:
    ArchiveHarness()
        : root_("ekzip-fuzz-"), archive_((root_.path() / "in.ezp").string()),
          target_(root_.path() / "w1" / "w2" / "target") {}

    // Runs one input; returns a path made outside the target, or empty.
    std::string Run(const uint8_t* data, size_t size) {
        {
            std::ofstream out(archive_, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        SilentUi silent;
        UserInterface* previous = SetUserInterface(&silent);
        std::string escaped;
        for (int mode : {0, int(ModeRelativePaths)}) {
            CekZipEngine engine(archive_.c_str(), mode);
            engine.Unzip(target_.string().c_str());
            escaped = FindOutside();
            std::error_code ignored;
            std::filesystem::remove_all(root_.path() / "w1", ignored);
            if (!escaped.empty())
                break;
        }
        CekZipEngine lister(archive_.c_str(), 0);
        CList<CekZipFileAttribute, CekZipFileAttribute&> records;
        lister.GetZipFileAttributes(records);
        VerifyArchive(archive_.c_str());
        SetUserInterface(previous);
        return escaped;
    }

private:
    std::string FindOutside() const {
        return root_.FindUnexpected([](const std::string& text, bool) {
            return text == "in.ezp" || InTargetOrOnTheWay(text);
        });
    }

    ScratchRoot root_;
    std::string archive_;
    std::filesystem::path target_;
};

} // namespace ekzip::fuzzing
