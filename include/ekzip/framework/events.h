// What the library reports of each file it could not handle, as data rather
// than text: for a program that words its own messages or counts losses (the
// command-line tool). Events come beside the messages of the mode word, on
// the calling thread, whatever the mode; none are delivered until a listener
// is installed.
#pragma once

#include "ekzip_export.h"

namespace ekzip {

struct Event {
    enum class Kind {
        kFileLeftOut,     // packing: a listed file was not stored
        kFileNotRestored, // unpacking: an entry's file was not restored
        kArchiveDamaged,  // a reader met bytes that are not a sound entry
        kNote,            // information worth telling, not a loss
        kFileChanged,     // packing: a file changed while it was read; what was read is stored
    };
    Kind kind = Kind::kNote;
    const char* path = "";   // the file, output path or entry name concerned
    int cause = 0;           // the file-error cause code, 0 when none applies
    const char* reason = ""; // what went wrong, in a few words
};

class EKZIP_API EventListener {
public:
    virtual ~EventListener();
    virtual void OnEvent(const Event& event) = 0;
};

// Installs listener for every later call of the library and returns the one
// it replaces; null removes it. The caller keeps ownership.
EKZIP_API EventListener* SetEventListener(EventListener* listener);

} // namespace ekzip
