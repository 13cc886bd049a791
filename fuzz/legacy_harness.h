// One fuzz input run through the legacy single-stream reader. The input's
// first byte chooses what the rest is: the record stream inside a sound
// container (so the fuzzer reaches the record parser), or the raw bytes of
// the archive file (so it reaches the container's own checks). Extraction
// runs with and without relative paths; anything made outside the target
// folder, or a temporary file left behind, is reported.
#pragma once

#include "engine/ekzip_engine.h"
#include "format/compressed_file.h"
#include "framework/exceptions.h"
#include "framework/ui.h"

#include "fuzz/archive_harness.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace ekzip::fuzzing {

class LegacyReader : public CekZipEngine {
public:
    using CekZipEngine::CekZipEngine;
    using CekZipEngine::DoUnzip1;
};

// A private folder for the runs of one process:
//   root/in.ezl          the archive
//   root/tmp/            the temporary folder (TMPDIR points here)
//   root/w1/w2/target/   where it is extracted
class LegacyHarness {
public:
    LegacyHarness() {
        std::random_device seed;
        root_ = std::filesystem::temp_directory_path() /
                ("ekzip-fuzz-legacy-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(root_ / "tmp");
        // The fuzz build is a POSIX one; the engine's temporary folder then
        // lies below $TMPDIR, inside the scratch folder.
        setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
        archive_ = (root_ / "in.ezl").string();
        target_ = root_ / "w1" / "w2" / "target";
    }
    ~LegacyHarness() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    LegacyHarness(const LegacyHarness&) = delete;
    LegacyHarness& operator=(const LegacyHarness&) = delete;

    // Runs one input; returns what went wrong, or empty.
    std::string Run(const uint8_t* data, size_t size) {
        if (size == 0)
            return std::string();
        WriteArchive((data[0] & 1) == 0, data + 1, size - 1);
        SilentUi silent;
        UserInterface* previous = SetUserInterface(&silent);
        std::string problem;
        for (int mode : {0, int(ModeRelativePaths)}) {
            std::filesystem::create_directories(target_);
            LegacyReader engine(archive_.c_str(), mode);
            try {
                engine.DoUnzip1(target_.string().c_str());
            } catch (CException* error) {
                error->Delete(); // a damaged container is refused by throwing
            }
            problem = FindStray();
            std::error_code ignored;
            std::filesystem::remove_all(root_ / "w1", ignored);
            if (!problem.empty())
                break;
        }
        SetUserInterface(previous);
        return problem;
    }

private:
    void WriteArchive(bool wrap_in_container, const uint8_t* bytes, size_t count) {
        if (wrap_in_container) {
            format::CompressedFile file(archive_.c_str(), CFile::modeCreate | CFile::modeWrite);
            file.Write(bytes, static_cast<UINT>(count));
            file.Close();
            return;
        }
        std::ofstream out(archive_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    }

    // A path outside the target, or a temporary file left in the temporary
    // folder; empty when there is none.
    std::string FindStray() const {
        std::error_code error;
        for (std::filesystem::recursive_directory_iterator it(root_, error), end; it != end;
             it.increment(error)) {
            std::string text = it->path().lexically_relative(root_).generic_string();
            bool expected = text == "in.ezl" || text == "w1" || text == "w1/w2" ||
                            text == "w1/w2/target" || text.rfind("w1/w2/target/", 0) == 0 ||
                            text == "tmp" || (text.rfind("tmp/", 0) == 0 && it->is_directory());
            if (!expected)
                return it->path().string();
        }
        return std::string();
    }

    std::filesystem::path root_;
    std::string archive_;
    std::filesystem::path target_;
};

} // namespace ekzip::fuzzing
