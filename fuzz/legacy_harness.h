// One fuzz input run through the legacy single-stream reader. The input's
// first byte chooses what the rest is: the record stream inside a sound
// container (so the fuzzer reaches the record parser), or the raw bytes of
// the archive file (so it reaches the container's own checks). Extraction
// runs with and without relative paths; anything made outside the target
// folder, or a temporary file left behind, is reported.
#pragma once

#include "format/compressed_file.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/framework/exceptions.h>
#include <ekzip/framework/ui.h>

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

// The runs of one process use a private folder:
//   root/in.ezl          the archive
//   root/tmp/            the temporary folder (TMPDIR points here)
//   root/w1/w2/target/   where it is extracted
class LegacyHarness {
public:
    LegacyHarness()
        : root_("ekzip-fuzz-legacy-"), archive_((root_.path() / "in.ezl").string()),
          target_(root_.path() / "w1" / "w2" / "target") {
        std::filesystem::create_directories(root_.path() / "tmp");
        // The fuzz build is a POSIX one; the engine's temporary folder then
        // lies below $TMPDIR, inside the scratch folder.
        setenv("TMPDIR", (root_.path() / "tmp").c_str(), 1);
    }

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
            std::filesystem::remove_all(root_.path() / "w1", ignored);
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
        return root_.FindUnexpected([](const std::string& text, bool is_directory) {
            return text == "in.ezl" || InTargetOrOnTheWay(text) || text == "tmp" ||
                   (text.rfind("tmp/", 0) == 0 && is_directory);
        });
    }

    ScratchRoot root_;
    std::string archive_;
    std::filesystem::path target_;
};

} // namespace ekzip::fuzzing
