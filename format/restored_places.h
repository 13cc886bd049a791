// The files and folders that restoring entries would make, so that a name
// that one entry makes a file and another a folder is found: extraction can
// restore only the first of the two. The key of each entry's place depends
// on that entry alone and is made apart, on any thread; the set of places
// takes the keys in archive order and only looks them up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ekzip::format {

// The reason of an entry whose file an earlier entry of the run restores.
extern const char kSameFileRefusal[];

// The keys of the places that entries restore to with relative paths: each
// folder and the file name as the system tells names apart (without case,
// and without trailing dots and spaces, on Windows; "." and empty folders
// dropped, '\\' and '/' alike), joined by '/'. Each key keeps the hashes
// that taking a file into a known folder looks up.
class PlaceKeys {
public:
    // Adds the key of the file that an entry of this base restores; returns
    // its number among the keys.
    size_t Add(std::string_view base);
    // Forgets every key, keeping the room they took.
    void Clear();
    // Key number's text and its hash: equal texts name one file.
    std::string_view Text(size_t number) const;
    size_t Hash(size_t number) const { return keys_[number].hash; }

private:
    friend class RestoredPlaces;

    struct Key {
        size_t at;           // where the key starts in text_
        size_t length;       // its length, less the '/' that follows it
        size_t first_folder; // where its folders end, in folder_ends_
        size_t folders;
        size_t hash;           // of the key
        size_t as_folder_hash; // of the key and the '/' that follows it
        size_t folder_hash;    // of its folders, the key up to its last '/'
    };

    void AppendPart(std::string_view part);

    std::string text_; // every key, each followed by '/'
    std::vector<Key> keys_;
    // Where each folder of a key ends in it, after its '/' (a key is no
    // longer than a stored name).
    std::vector<uint32_t> folder_ends_;
};

class RestoredPlaces {
public:
    // Makes room at once for the places of up to files entries (fewer when
    // that is many), so that a run of claims does not stop to grow the sets.
    void Reserve(size_t files);
    // Takes the file that key number of keys names; why it cannot be
    // restored beside those taken before, or null.
    const char* Claim(const PlaceKeys& keys, size_t number);
    // Asks for the memory that claiming key number will probe first, so
    // that a run of claims waits for its cache misses side by side.
    void Prefetch(const PlaceKeys& keys, size_t number) const;
    // The file alone, for a reader that finds the folders on the disk:
    // whether it was taken, and taking it.
    bool HasFile(const PlaceKeys& keys, size_t number) const;
    void TakeFile(const PlaceKeys& keys, size_t number);

private:
    // A set of texts kept elsewhere, found by the hashes their keys carry:
    // open addressing over one flat array, so that a look-up is one probe
    // of memory and no text costs an allocation of its own.
    class PlaceSet {
    public:
        // The set's text equal to text, or a view without data.
        std::string_view Stored(std::string_view text, size_t hash) const;
        bool Contains(std::string_view text, size_t hash) const {
            return Stored(text, hash).data() != nullptr;
        }
        // Asks for the slot where a look-up of hash starts.
        void Prefetch(size_t hash) const;
        // Room for count texts without growing.
        void Reserve(size_t count);
        // Adds text, which must outlast the set, unless it is there.
        void Insert(std::string_view text, size_t hash);
        // Adds what keep() returns, a lasting copy of text, unless text is
        // there: one probe for both; false when it was there.
        template <typename Keep> bool InsertNew(std::string_view text, size_t hash, Keep keep) {
            // At most half full, so that probes stay short.
            if (2 * (count_ + 1) > slots_.size())
                Resize(2 * slots_.size());
            Slot& slot = slots_[Find(text, hash)];
            if (slot.text != nullptr)
                return false;
            const std::string_view kept = keep();
            slot = {kept.data(), uint32_t(kept.size()), uint32_t(hash)};
            ++count_;
            return true;
        }

    private:
        // Sixteen bytes, four to a cache line: a text is no longer than a
        // kept name, and the hash's low half both places a slot and tells
        // most texts apart before they are compared.
        struct Slot {
            const char* text = nullptr; // null: empty
            uint32_t length = 0;
            uint32_t hash = 0;
        };
        // The slot that holds text, or the empty one where it would go.
        size_t Find(std::string_view text, size_t hash) const;
        // Moves every text into slots (a power of two, at least kFirstSlots).
        void Resize(size_t slots);

        std::vector<Slot> slots_;
        size_t count_ = 0;
    };

    // A lasting copy of text for the sets to point into.
    std::string_view Keep(std::string_view text);

    PlaceSet files_;
    PlaceSet folders_;
    // The folder last looked up, as folders_ holds it (without data when
    // it holds none): files of one folder mostly come one after another.
    std::string_view last_folder_;
    std::vector<std::unique_ptr<char[]>> blocks_;
    char* next_ = nullptr;
    size_t room_ = 0;
};

// The files one extraction restores, by the keys above, so that an entry
// whose file an earlier one restored fails instead of replacing it.
class RestoredFiles {
public:
    // with_folders: entries keep their folders (relative paths); else every
    // file lands in one folder, known by its name alone.
    explicit RestoredFiles(bool with_folders) : with_folders_(with_folders) {}
    // Why the file of an entry of this base is not to be restored now (an
    // earlier entry was restored to it), or null.
    const char* Refusal(std::string_view base);
    // Counts the file of an entry of this base as restored.
    void Restored(std::string_view base);

private:
    // The key of the file, the only one in keys_.
    size_t KeyOf(std::string_view base);

    bool with_folders_;
    PlaceKeys keys_;
    RestoredPlaces places_;
};

} // namespace ekzip::format
