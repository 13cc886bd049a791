// One fuzz input read by the three readers of the archive format, which must
// agree on it: the listing (GetZipFileAttributes), verify (VerifyArchive) and
// extraction (Unzip with relative paths into an empty folder).
//
// The readers agree on an input when both hold:
//  1. The listing has one record for every entry of chunk index 0 that
//     verify counts (records == VerifyReport::files): both walk the same
//     headers and skip the same payloads.
//  2. Verify says OK exactly when extraction is clean: Unzip returned 1 with
//     Errors 0, and the files it left in the target are exactly the listed
//     ones. Exactly means: every listed name has a file at the path Unzip
//     maps it to and no other file exists below the target; each file is at
//     least as long as its record's Length (the first chunk's) and, when no
//     two records share a path, the files' sizes add up to the bytes verify
//     counts over every entry. Where several records share a path the
//     first one is the file's, and both readers fail the others. A name too
//     long for the record's field (259 characters kept) cannot be followed
//     to its path: each such record stands for one file that is otherwise
//     unaccounted for.
//  3. Verify and extraction on several threads find what they find on one:
//     the same report, the same result and Errors, the same files.
// A disagreement is reported with the three readers' findings.
#pragma once

#include "unpacking/output_path.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/engine/engine_options.h>
#include <ekzip/format/verify.h>
#include <ekzip/format/zip_file_attribute.h>

#include "fuzz/archive_harness.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace ekzip::fuzzing {

// The files below a folder: the path as Unzip writes it, and the size.
inline std::map<std::string, uint64_t> FilesBelow(const std::filesystem::path& folder) {
    std::map<std::string, uint64_t> files;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; it != end;
         it.increment(error))
        if (it->is_regular_file(error))
            files[it->path().string()] = it->file_size(error);
    return files;
}

// The runs of one process use a private folder:
//   root/in.ezp      the input, written as an archive
//   root/target/     where it is extracted
class DifferentialHarness {
public:
    DifferentialHarness()
        : root_("ekzip-fuzz-differential-"), archive_((root_.path() / "in.ezp").string()),
          target_((root_.path() / "target").string()) {}

    // Runs one input; returns how the readers disagree, or empty.
    std::string Run(const uint8_t* data, size_t size) {
        {
            std::ofstream out(archive_, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        SilentUi silent;
        UserInterface* previous = SetUserInterface(&silent);
        CekZipEngine lister(archive_.c_str(), 0);
        CList<CekZipFileAttribute, CekZipFileAttribute&> records;
        lister.GetZipFileAttributes(records);
        VerifyReport report = VerifyArchive(archive_.c_str());
        CekZipEngine extractor(archive_.c_str(), ModeRelativePaths);
        int result = extractor.Unzip(target_.c_str());
        int errors = extractor.GetErrors();
        std::map<std::string, uint64_t> restored = FilesBelow(target_);
        std::error_code ignored;
        std::filesystem::remove_all(target_, ignored);

        VerifyReport threaded_report = VerifyArchive(archive_.c_str(), kThreads);
        CekZipEngine threaded(archive_.c_str(), ModeRelativePaths);
        SetThreadCount(threaded, kThreads);
        int threaded_result = threaded.Unzip(target_.c_str());
        int threaded_errors = threaded.GetErrors();
        std::map<std::string, uint64_t> threaded_files = FilesBelow(target_);
        std::filesystem::remove_all(target_, ignored);
        SetUserInterface(previous);

        if (Describe(threaded_report) != Describe(report) ||
            threaded_report.problems.size() != report.problems.size())
            return "verify on threads finds " + Describe(threaded_report) + ", on one " +
                   Describe(report);
        if (threaded_result != result || threaded_errors != errors || threaded_files != restored)
            return "extraction on threads gives " + std::to_string(threaded_result) + ", Errors " +
                   std::to_string(threaded_errors) + ", " + std::to_string(threaded_files.size()) +
                   " files; on one " + std::to_string(result) + ", Errors " +
                   std::to_string(errors) + ", " + std::to_string(restored.size()) + " files";

        std::string mismatch = CompareWithListing(records, report, std::move(restored));

        std::string problem;
        if (static_cast<uint64_t>(records.GetCount()) != report.files)
            problem = "the listing and verify count different files";
        else if (report.ok() != (result == 1 && errors == 0 && mismatch.empty()))
            problem = report.ok() ? "verify says OK but extraction is not clean"
                                  : "extraction is clean but verify finds damage";
        if (problem.empty())
            return problem;
        return problem + "\n  listing: " + std::to_string(records.GetCount()) +
               " records\n  verify: " + Describe(report) + "\n  Unzip: " + std::to_string(result) +
               ", Errors " + std::to_string(errors) +
               (mismatch.empty() ? ", files as listed" : ", " + mismatch);
    }

private:
    // Empty when the restored files are the listed ones (rule 2 above), else
    // the first difference.
    std::string CompareWithListing(const CList<CekZipFileAttribute, CekZipFileAttribute&>& records,
                                   const VerifyReport& report,
                                   std::map<std::string, uint64_t> files) const {
        std::map<std::string, uint32_t> expected; // path -> Length of its first record
        size_t unnamed = 0;
        size_t duplicates = 0;
        for (POSITION pos = records.GetHeadPosition(); pos;) {
            const CekZipFileAttribute& record = records.GetNext(pos);
            if (std::strlen(record.EntryName) >= sizeof record.EntryName - 1) {
                ++unnamed;
                continue;
            }
            unpacking::OutputPlace place =
                unpacking::MapEntryToOutput(target_, record.EntryName, /*relative_paths=*/true);
            if (!place.inside)
                return std::string("a listed name leads out: ") + record.EntryName;
            duplicates += expected.count(place.path);
            expected.emplace(place.path, record.Length);
        }
        uint64_t total = 0;
        for (const auto& [path, length] : expected) {
            auto found = files.find(path);
            if (found == files.end())
                return "missing " + path;
            if (found->second < length)
                return path + " holds " + std::to_string(found->second) + " bytes, listed " +
                       std::to_string(length);
            total += found->second;
            files.erase(found);
        }
        if (files.size() > unnamed)
            return "not listed: " + files.begin()->first;
        for (const auto& [path, bytes] : files)
            total += bytes;
        if (duplicates == 0 && total != report.bytes)
            return "the files hold " + std::to_string(total) + " bytes, verify counts " +
                   std::to_string(report.bytes);
        return std::string();
    }

    static std::string Describe(const VerifyReport& report) {
        std::string text = report.ok() ? "OK" : report.opened ? "damage" : "not opened";
        text += ", " + std::to_string(report.files) + " files, " + std::to_string(report.bytes) +
                " bytes";
        if (!report.problems.empty())
            text += ", first: " + report.problems.front().reason;
        return text;
    }

    // Enough workers for entries to finish out of order.
    static constexpr unsigned kThreads = 3;

    ScratchRoot root_;
    std::string archive_;
    std::string target_;
};

} // namespace ekzip::fuzzing
