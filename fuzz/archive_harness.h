// One fuzz input run through every reader of the archive format: extraction
// with and without relative paths, the listing and verify. Shared by the
// fuzz target and by the test that replays the seed corpus.
#pragma once

#include "engine/ekzip_engine.h"
#include "format/verify.h"
#include "framework/ui.h"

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

// A private folder for the runs of one process:
//   root/in.ezp          the input, written as an archive
//   root/w1/w2/target/   where it is extracted
// The target sits a few levels down so that names which climb out of it
// land where the check below looks.
class ArchiveHarness {
public:
    ArchiveHarness() {
        std::random_device seed;
        root_ = std::filesystem::temp_directory_path() /
                ("ekzip-fuzz-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(root_);
        archive_ = (root_ / "in.ezp").string();
        target_ = root_ / "w1" / "w2" / "target";
    }
    ~ArchiveHarness() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ArchiveHarness(const ArchiveHarness&) = delete;
    ArchiveHarness& operator=(const ArchiveHarness&) = delete;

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
            std::filesystem::remove_all(root_ / "w1", ignored);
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
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(root_, error), end; it != end;
             it.increment(error)) {
            std::filesystem::path relative = it->path().lexically_relative(root_);
            std::string text = relative.generic_string();
            if (text == "in.ezp" || text == "w1" || text == "w1/w2" || text == "w1/w2/target" ||
                text.rfind("w1/w2/target/", 0) == 0)
                continue;
            return it->path().string();
        }
        return std::string();
    }

    std::filesystem::path root_;
    std::string archive_;
    std::filesystem::path target_;
};

} // namespace ekzip::fuzzing
