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
// Cleared keys keep at most this much room for their texts.
constexpr size_t kKeptTextRoom = 64u << 10;
// The slots of a set at first; a power of two, as every size after it.
constexpr size_t kFirstSlots = 1024;
// Reserve makes room for at most this many files and folders: the sets of
// an archive of few large files stay small, and one of more entries grows
// from there.
constexpr size_t kMostReservedFiles = size_t(1) << 17;
constexpr size_t kMostReservedFolders = size_t(1) << 13;

size_t HashOf(std::string_view text) {
    return std::hash<std::string_view>()(text);
}

} // namespace

const char kSameFileRefusal[] = "an earlier entry was restored to the same file";

void PlaceKeys::AppendPart(std::string_view part) {
    platform::AppendComparedName(text_, part);
}

size_t PlaceKeys::Add(std::string_view base) {
    const PathPartViews parts = SplitEntryNameViews(base);
    Key key;
    key.at = text_.size();
    key.first_folder = folder_ends_.size();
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
            folder_ends_.push_back(uint32_t(text_.size() - key.at));
        }
        start = end + 1;
    }
    key.folders = folder_ends_.size() - key.first_folder;
    const size_t folders_length = key.folders != 0 ? folder_ends_.back() : 0;
    // The name and its extension lie side by side: the file's whole name.
    AppendPart(std::string_view(parts.name.data(), parts.name.size() + parts.extension.size()));
    key.length = text_.size() - key.at;
    text_ += '/';
    const std::string_view text(text_.data() + key.at, key.length + 1);
    key.hash = HashOf(text.substr(0, key.length));
    key.as_folder_hash = HashOf(text);
    key.folder_hash = HashOf(text.substr(0, folders_length));
    keys_.push_back(key);
    return keys_.size() - 1;
}

void PlaceKeys::Clear() {
    // The room of ordinary runs is kept; that of very long names is not.
    if (text_.capacity() > kKeptTextRoom)
        text_ = std::string();
    if (folder_ends_.capacity() > kKeptTextRoom / 4)
        folder_ends_ = std::vector<uint32_t>();
    text_.clear();
    keys_.clear();
    folder_ends_.clear();
}

std::string_view PlaceKeys::Text(size_t number) const {
    return std::string_view(text_).substr(keys_[number].at, keys_[number].length);
}

void RestoredPlaces::Reserve(size_t files) {
    files_.Reserve(std::min(files, kMostReservedFiles));
    folders_.Reserve(std::min(files, kMostReservedFolders));
}

const char* RestoredPlaces::Claim(const PlaceKeys& keys, size_t number) {
    const PlaceKeys::Key& key = keys.keys_[number];
    const std::string_view as_folder(keys.text_.data() + key.at, key.length + 1);
    const std::string_view path = as_folder.substr(0, key.length);
    if (folders_.Contains(as_folder, key.as_folder_hash))
        return "its name is a folder of an earlier entry";
    const uint32_t* first = keys.folder_ends_.data() + key.first_folder;
    const uint32_t* last = first + key.folders;
    const std::string_view folder = path.substr(0, key.folders != 0 ? last[-1] : 0);
    if (key.folders != 0 && folder != last_folder_)
        last_folder_ = folders_.Stored(folder, key.folder_hash);
    std::string_view kept;
    // A folder is kept only with all its parents, and only while no file
    // has its name: a known folder settles all the folders above it. The
    // hashes of the folders above are needed only here, for a new folder.
    if (key.folders != 0 && last_folder_.data() == nullptr) {
        for (const uint32_t* end = first; end != last; ++end) {
            const std::string_view as_file = path.substr(0, *end - 1);
            if (files_.Contains(as_file, HashOf(as_file)))
                return "a folder of its name is a file of an earlier entry";
        }
        kept = Keep(path);
        for (const uint32_t* end = first; end != last; ++end) {
            const std::string_view above = kept.substr(0, *end);
            folders_.Insert(above, end + 1 == last ? key.folder_hash : HashOf(above));
        }
        last_folder_ = kept.substr(0, folder.size());
    }
    if (!files_.InsertNew(path, key.hash, [&] { return kept.empty() ? Keep(path) : kept; }))
        return kSameFileRefusal;
    return nullptr;
}

void RestoredPlaces::Prefetch(const PlaceKeys& keys, size_t number) const {
    const PlaceKeys::Key& key = keys.keys_[number];
    folders_.Prefetch(key.as_folder_hash);
    files_.Prefetch(key.hash);
}

bool RestoredPlaces::HasFile(const PlaceKeys& keys, size_t number) const {
    return files_.Contains(keys.Text(number), keys.Hash(number));
}

void RestoredPlaces::TakeFile(const PlaceKeys& keys, size_t number) {
    if (!HasFile(keys, number))
        files_.Insert(Keep(keys.Text(number)), keys.Hash(number));
}

std::string_view RestoredPlaces::Keep(std::string_view text) {
    if (text.size() > room_ || next_ == nullptr) {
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

std::string_view RestoredPlaces::PlaceSet::Stored(std::string_view text, size_t hash) const {
    if (slots_.empty())
        return {};
    const Slot& slot = slots_[Find(text, hash)];
    return {slot.text, slot.length};
}

void RestoredPlaces::PlaceSet::Insert(std::string_view text, size_t hash) {
    InsertNew(text, hash, [text] { return text; });
}

void RestoredPlaces::PlaceSet::Prefetch(size_t hash) const {
#if defined(__GNUC__)
    if (!slots_.empty())
        __builtin_prefetch(&slots_[uint32_t(hash) & (slots_.size() - 1)]);
#else
    (void)hash; // only a hint: without it the look-up waits for its miss
#endif
}

void RestoredPlaces::PlaceSet::Reserve(size_t count) {
    size_t slots = std::max(kFirstSlots, slots_.size());
    while (slots / 2 < count)
        slots *= 2;
    if (slots != slots_.size())
        Resize(slots);
}

size_t RestoredPlaces::PlaceSet::Find(std::string_view text, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    const auto low_hash = uint32_t(hash);
    for (size_t at = low_hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.text == nullptr ||
            (slot.hash == low_hash && std::string_view(slot.text, slot.length) == text))
            return at;
    }
}

void RestoredPlaces::PlaceSet::Resize(size_t slots) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max(kFirstSlots, slots), Slot());
    const size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.text == nullptr)
            continue;
        size_t at = slot.hash & mask;
        while (slots_[at].text != nullptr)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

size_t RestoredFiles::KeyOf(std::string_view base) {
    keys_.Clear();
    if (with_folders_)
        return keys_.Add(base);
    // The file's whole name: its name and extension lie side by side.
    const PathPartViews parts = SplitEntryNameViews(base);
    return keys_.Add(
        std::string_view(parts.name.data(), parts.name.size() + parts.extension.size()));
}

const char* RestoredFiles::Refusal(std::string_view base) {
    return places_.HasFile(keys_, KeyOf(base)) ? kSameFileRefusal : nullptr;
}

void RestoredFiles::Restored(std::string_view base) {
    places_.TakeFile(keys_, KeyOf(base));
}

} // namespace ekzip::format
