/*
 * Gives tests their own folders under the system's temporary directory, plus helpers that write,
 * read and list files there. ScratchDir owns its folder from construction to destruction, and
 * CurrentFolder likewise restores the working directory it replaced. Paths go in and are listed
 * with '/', and Native turns them into the platform's form.
 */
#include "support/scratch.h"

#include "platform/platform.h"
#include <ekzip/framework/collections.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace ekzip::testing {

namespace {
std::atomic<unsigned> scratch_counter{0};
}

ScratchDir::ScratchDir() {
    std::random_device seed;
    fs::path base = fs::temp_directory_path() / "ekzip-tests";
    fs::create_directories(base);
    // create_directory returns false when the folder already exists, so a name taken by another
    // run leads to a new try, never to a shared folder. The counter keeps names apart within this
    // process.
    for (;;) {
        std::ostringstream name;
        name << "t" << seed() << "-" << scratch_counter++;
        fs::path candidate = base / name.str();
        if (fs::create_directory(candidate)) {
            path_ = candidate.string();
            break;
        }
    }
    while (path_.size() > 1 && (path_.back() == '/' || path_.back() == '\\'))
        path_.pop_back();
}

// A test may have taken the rights away from a folder below; they are given
// back top down, so that each folder can be entered and emptied. Links are
// left alone: their targets may lie outside the scratch folder.
ScratchDir::~ScratchDir() {
    // The error_code overloads keep file system failures from throwing out of the destructor.
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::recursive_directory_iterator walk(path_, ignored), end;
    // A folder is entered only by the increment after it was visited, so the rights given in the
    // body come in time for the descent. is_directory follows links, hence the separate is_symlink
    // test.
    for (; walk != end; walk.increment(ignored)) {
        if (walk->is_directory(ignored) && !walk->is_symlink(ignored))
            fs::permissions(walk->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        if (ignored)
            break;
    }
    fs::remove_all(path_, ignored);
}

std::string ScratchDir::operator/(const std::string& relative) const {
    return path_ + platform::kPathSeparator + Native(relative);
}

std::string Native(const std::string& path) {
    std::string native = path;
    for (char& ch : native)
        if (ch == '/')
            ch = platform::kPathSeparator;
    return native;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(fs::path(path), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

bool FileExists(const std::string& path) {
    std::error_code ignored;
    return fs::is_regular_file(fs::path(path), ignored);
}

std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(fs::relative(entry.path(), folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> Texts(const CStringList& list) {
    std::vector<std::string> texts;
    // GetNext returns the element at pos and moves pos on, to null after the tail, which ends the
    // loop.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        texts.push_back(list.GetNext(pos).str());
    return texts;
}

// The initializer saves the old folder before the body changes it. The current folder belongs to
// the whole process, so nested objects must end in reverse order.
CurrentFolder::CurrentFolder(const std::string& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
    fs::current_path(previous_);
}

std::string RandomBytes(size_t count, unsigned seed) {
    // The standard fixes mt19937's output, so a seed gives the same bytes on every platform.
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

} // namespace ekzip::testing
