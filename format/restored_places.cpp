#include "format/restored_places.h"

#include "format/path_split.h"
#include "platform/characters.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace ekzip::format {

namespace {

// Kept keys are copied into blocks of this size, fewer allocations than one
// per key.
constexpr size_t kBlockSize = 64u << 10;

size_t HashOf(std::string_view text) {
    return std::hash<std::string_view>()(text);
}

} // namespace

void PlaceKeys::AppendPart(std::string_view part) {
    if (platform::kCaseSensitivePaths) {
        text_ += part;
        return;
    }
    std::string folded(part);
    platform::FoldToUpper(folded);
    text_ += folded;
}

size_t PlaceKeys::Add(std::string_view base) {
    const PathPartViews parts = SplitEntryNameViews(base);
    Key key;
    key.at = text_.size();
    key.first_folder = folders_.size();
    // The folders, less the empty ones and ".", which name no folder of
    // their own.
    const std::string_view folder = parts.folder;
    size_t start = 0;
    while (start <= folder.size()) {
        size_t end = platform::FindFirstOf(folder, "\\/", start);
        if (end == platform::kNotFound)
            end = folder.size();
        std::string_view part = folder.substr(start, end - start);
        if (!part.empty() && part != ".") {
            AppendPart(part);
            text_ += '/';
            folders_.push_back({text_.size() - key.at, 0, 0});
        }
        start = end + 1;
    }
    key.folders = folders_.size() - key.first_folder;
    // The name and its extension lie side by side: the file's whole name.
    AppendPart(std::string_view(parts.name.data(), parts.name.size() + parts.extension.size()));
    key.length = text_.size() - key.at;
    text_ += '/';
    const std::string_view text(text_.data() + key.at, key.length + 1);
    key.hash = HashOf(text.substr(0, key.length));
    key.folder_hash = HashOf(text);
    for (size_t i = key.first_folder; i < folders_.size(); ++i) {
        folders_[i].folder_hash = HashOf(text.substr(0, folders_[i].end));
        folders_[i].file_hash = HashOf(text.substr(0, folders_[i].end - 1));
    }
    keys_.push_back(key);
    return keys_.size() - 1;
}

void PlaceKeys::Clear() {
    text_.clear();
    keys_.clear();
    folders_.clear();
}

const char* RestoredPlaces::Claim(const PlaceKeys& keys, size_t number) {
    const PlaceKeys::Key& key = keys.keys_[number];
    const std::string_view as_folder(keys.text_.data() + key.at, key.length + 1);
    const std::string_view path = as_folder.substr(0, key.length);
    if (folders_.count({as_folder, key.folder_hash}) != 0)
        return "its name is a folder of an earlier entry";
    const PlaceKeys::Folder* first = keys.folders_.data() + key.first_folder;
    const PlaceKeys::Folder* last = first + key.folders;
    std::string_view kept;
    // A folder is kept only with all its parents, and only while no file
    // has its name: a known folder settles all the folders above it.
    if (key.folders != 0 &&
        folders_.count({path.substr(0, last[-1].end), last[-1].folder_hash}) == 0) {
        for (const PlaceKeys::Folder* folder = first; folder != last; ++folder)
            if (files_.count({path.substr(0, folder->end - 1), folder->file_hash}) != 0)
                return "a folder of its name is a file of an earlier entry";
        kept = Keep(path);
        for (const PlaceKeys::Folder* folder = first; folder != last; ++folder)
            folders_.insert({kept.substr(0, folder->end), folder->folder_hash});
    }
    // The same name twice is kept once, however often it comes.
    if (files_.count({path, key.hash}) == 0)
        files_.insert({kept.empty() ? Keep(path) : kept, key.hash});
    return nullptr;
}

std::string_view RestoredPlaces::Keep(std::string_view text) {
    if (text.size() > room_) {
        const size_t size = std::max(kBlockSize, text.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        next_ = blocks_.back().get();
        room_ = size;
    }
    char* kept = next_;
    std::memcpy(kept, text.data(), text.size());
    next_ += text.size();
    room_ -= text.size();
    return {kept, text.size()};
}

} // namespace ekzip::format
