// The files and folders that restoring entries would make, so that a name
// that one entry makes a file and another a folder is found: extraction can
// restore only the first of the two. The key of each entry's place depends
// on that entry alone and is made apart, on any thread; the set of places
// takes the keys in archive order and only looks them up.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ekzip::format {

// The keys of the places that entries restore to with relative paths: each
// folder and the file name as the system tells names apart (without case on
// Windows), joined by '/'. Each key keeps its hash and those of its folders.
class PlaceKeys {
public:
    // Adds the key of the file that an entry of this base restores; returns
    // its number among the keys.
    size_t Add(std::string_view base);
    // Forgets every key, keeping the room they took.
    void Clear();

private:
    friend class RestoredPlaces;

    struct Folder {
        size_t end;         // where the folder ends in its key, after its '/'
        size_t folder_hash; // of the key up to end
        size_t file_hash;   // of the key up to end, less the '/'
    };
    struct Key {
        size_t at;           // where the key starts in text_
        size_t length;       // its length, less the '/' that follows it
        size_t first_folder; // its folders in folders_
        size_t folders;
        size_t hash;        // of the key
        size_t folder_hash; // of the key and the '/' that follows it
    };

    void AppendPart(std::string_view part);

    std::string text_; // every key, each followed by '/'
    std::vector<Key> keys_;
    std::vector<Folder> folders_;
};

class RestoredPlaces {
public:
    // Takes the file that key number of keys names; why it cannot be
    // restored beside those taken before, or null.
    const char* Claim(const PlaceKeys& keys, size_t number);

private:
    struct Place {
        std::string_view text;
        size_t hash;
        bool operator==(const Place& other) const { return text == other.text; }
    };
    struct PlaceHash {
        size_t operator()(const Place& place) const { return place.hash; }
    };

    // A lasting copy of text for the sets to point into.
    std::string_view Keep(std::string_view text);

    std::unordered_set<Place, PlaceHash> files_;
    std::unordered_set<Place, PlaceHash> folders_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    size_t room_ = 0;
};

} // namespace ekzip::format
