// One fuzz input as a small tree of files, packed with Zip and read back.
// The input spells a few files: each name is a row of pieces, among them
// what the format cannot carry or a reader could take for something else
// (control characters, chunk suffixes, backslashes, "..", long runs), and
// each content a size and a pattern. After Zip with relative paths:
//  - verify says OK and counts one file for each storable source file, and
//    the listing has as many records;
//  - Unzip into an empty folder returns 1 with Errors 0 and restores exactly
//    the storable files, each at its place and byte for byte.
// A file is storable unless its path below the tree's root holds a control
// character (below 0x20, or 0x7F), ends in "##" (the reader would take it
// for a chunk, "##digits##" included), or, on a system without drives,
// holds a backslash (the reader would make folders of it) or has ':' as its
// second character (the reader would drop the first two as a drive). A file
// larger than a chunk is stored as "path##0##" and so on, which the reader
// splits at the first "##": its path may hold no "##" and may not end in
// '#'. The rest must be refused, so none of it may come back.
#pragma once

#include "format/entry.h"
#include "platform/platform.h"
#include <ekzip/engine/ekzip_engine.h>
#include <ekzip/format/verify.h>
#include <ekzip/framework/exceptions.h>

#include "fuzz/archive_harness.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace ekzip::fuzzing {

namespace fs = std::filesystem;

// The files below a folder: the path relative to it, written with '/', and
// the bytes.
inline std::map<std::string, std::string> TreeBelow(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; it != end; it.increment(error)) {
        if (!it->is_regular_file(error))
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        files[it->path().lexically_relative(folder).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

inline bool IsStorable(const std::string& relative_path, size_t size) {
    if (size > format::kChunkSize && (relative_path + "##").find("##") != relative_path.size())
        return false;
    for (unsigned char ch : relative_path)
        if (ch < 0x20 || ch == 0x7F || (!platform::kHasDrives && ch == '\\'))
            return false;
    if (relative_path.size() < 2)
        return true;
    if (!platform::kHasDrives && relative_path[1] == ':')
        return false;
    return relative_path.compare(relative_path.size() - 2, 2, "##") != 0;
}

// Reads the input a byte at a time; past its end every byte is 0.
class InputBytes {
public:
    InputBytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
    bool AtEnd() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The pieces of names; a byte past the table is a long run of letters or,
// further on, itself.
inline const char* const kNamePieces[] = {
    "a",  "b",  "x.txt", "/",    "\\",   "..",   ".",    "##", "#",       "1",    "##1##", "##0##",
    "\n", "\r", "\t",    "\x01", "\x1f", "\x7f", "\xe9", " ",  "notes##", "sub/", "-",
};
constexpr unsigned kPieceCount = sizeof kNamePieces / sizeof kNamePieces[0];
constexpr unsigned kLongRunPieces = 4;

inline std::string NameFrom(InputBytes& input) {
    std::string name;
    for (unsigned pieces = 1 + input.Next() % 6; pieces > 0; --pieces) {
        unsigned piece = input.Next();
        if (piece < kPieceCount)
            name += kNamePieces[piece];
        else if (piece < kPieceCount + kLongRunPieces)
            name += std::string(120, 'L');
        else
            name += static_cast<char>(piece);
    }
    return name;
}

// Mostly small files; now and then one just past a chunk, so that a file in
// several entries comes back too.
inline std::string ContentFrom(InputBytes& input) {
    unsigned size_code = input.Next();
    size_t size =
        size_code == 255 ? format::kChunkSize + input.Next() : size_code * 8 + input.Next() % 8;
    unsigned seed = input.Next();
    std::string content(size, '\0');
    for (size_t i = 0; i < size; ++i)
        content[i] = static_cast<char>(seed + (i % 251) * (seed | 1) + i / 4096);
    return content;
}

// The runs of one process use a private folder:
//   root/src/         the tree, with an anchor file that fixes the common
//                     folder at src itself
//   root/out.ezp      the archive
//   root/target/      where it is extracted
// Zip runs without ModeCopyLocked, so it has no use for a temporary folder.
class RoundTripHarness {
public:
    RoundTripHarness()
        : root_("ekzip-fuzz-round-trip-"), source_(root_.path() / "src"),
          archive_((root_.path() / "out.ezp").string()), target_(root_.path() / "target") {}

    // Runs one input; returns what did not come back as it should, or empty.
    std::string Run(const uint8_t* data, size_t size) {
        std::error_code ignored;
        fs::remove_all(source_, ignored);
        fs::remove_all(target_, ignored);
        fs::remove(archive_, ignored);
        BuildTree(data, size);
        std::map<std::string, std::string> source = TreeBelow(source_);
        std::map<std::string, std::string> storable;
        for (const auto& [path, bytes] : source)
            if (IsStorable(path, bytes.size()))
                storable[path] = bytes;

        SilentUi silent;
        UserInterface* previous = SetUserInterface(&silent);
        std::string problem = PackAndRestore(source, storable.size());
        SetUserInterface(previous);
        if (!problem.empty())
            return problem;
        std::map<std::string, std::string> restored = TreeBelow(target_);
        for (const auto& [path, bytes] : restored) {
            auto original = storable.find(path);
            if (original == storable.end())
                return "restored " + Quoted(path) +
                       (source.count(path) ? ", which is not storable"
                                           : ", which was never packed");
            if (original->second != bytes)
                return "restored " + Quoted(path) + " with other bytes";
        }
        for (const auto& [path, bytes] : storable)
            if (!restored.count(path))
                return "lost " + Quoted(path);
        return std::string();
    }

private:
    void BuildTree(const uint8_t* data, size_t size) {
        fs::create_directories(source_);
        std::ofstream(source_ / "anchor") << "anchor";
        InputBytes input(data, size);
        for (unsigned files = 1 + input.Next() % 4; files > 0 && !input.AtEnd(); --files) {
            std::string name = NameFrom(input);
            std::string content = ContentFrom(input);
            fs::path relative(name);
            // Nothing climbs out of the tree, and a name the system cannot
            // make is simply not part of it.
            bool climbs = name.find('\0') != std::string::npos;
            for (const fs::path& part : relative)
                climbs = climbs || part == "..";
            if (climbs || relative.is_absolute() || relative.filename().empty() ||
                !ReachableByTheLibrary(source_ / relative))
                continue;
            std::error_code error;
            fs::create_directories((source_ / relative).parent_path(), error);
            std::ofstream out(source_ / relative, std::ios::binary | std::ios::trunc);
            out.write(content.data(), static_cast<std::streamsize>(content.size()));
        }
    }

    // Windows's narrow calls, which the library makes, reach only paths
    // below 260 characters, and read bytes above 0x7F in the system's code
    // page, which need not be the one std::filesystem uses: the tree holds
    // no file they could not find again.
    static bool ReachableByTheLibrary(const fs::path& path) {
        if (!platform::kHasDrives)
            return true;
        std::string text = path.string();
        for (unsigned char ch : text)
            if (ch >= 0x80)
                return false;
        return text.size() < 260;
    }

    std::string PackAndRestore(const std::map<std::string, std::string>& source,
                               size_t storable_count) {
        CekZipEngine packer(archive_.c_str(), ModeRelativePaths);
        CStringList paths;
        for (const auto& entry : source)
            paths.AddTail((source_ / entry.first).string().c_str());
        packer.AddFile(paths);
        int zipped = 0;
        try {
            zipped = packer.Zip();
        } catch (CException* error) {
            error->Delete();
            return "Zip failed on the archive itself";
        }
        if (zipped != 1)
            return "Zip returned " + std::to_string(zipped);

        VerifyReport report = VerifyArchive(archive_.c_str());
        if (!report.ok())
            return "verify finds damage: " + (report.problems.empty()
                                                  ? std::string("not opened")
                                                  : Quoted(report.problems.front().entry_name) +
                                                        " " + report.problems.front().reason);
        if (report.files != storable_count)
            return "verify counts " + std::to_string(report.files) + " files, " +
                   std::to_string(storable_count) + " are storable";
        CekZipEngine lister(archive_.c_str(), 0);
        CList<CekZipFileAttribute, CekZipFileAttribute&> records;
        if (static_cast<size_t>(lister.GetZipFileAttributes(records)) != storable_count)
            return "the listing has " + std::to_string(records.GetCount()) + " records, " +
                   std::to_string(storable_count) + " files are storable";

        CekZipEngine extractor(archive_.c_str(), ModeRelativePaths);
        int unzipped = extractor.Unzip(target_.string().c_str());
        if (unzipped != 1 || extractor.GetErrors() != 0)
            return "Unzip returned " + std::to_string(unzipped) + " with Errors " +
                   std::to_string(extractor.GetErrors());
        return std::string();
    }

    // A name with its control characters made visible.
    static std::string Quoted(const std::string& text) {
        std::string shown = "\"";
        for (unsigned char ch : text) {
            if (ch < 0x20 || ch == 0x7F) {
                char code[8];
                std::snprintf(code, sizeof code, "\\x%02x", ch);
                shown += code;
            } else {
                shown += static_cast<char>(ch);
            }
        }
        return shown + "\"";
    }

    ScratchRoot root_;
    fs::path source_;
    std::string archive_;
    fs::path target_;
};

} // namespace ekzip::fuzzing
