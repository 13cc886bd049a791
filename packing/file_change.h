// Whether a listed file changed while it was packed: its state when it was
// opened (length, change time) against what was read of it and its state
// once read. What was read is stored all the same, entries whole, and the
// file is reported, so that a host knows the entry may match neither the
// old file nor the new.
#pragma once

#include "platform/platform.h"
#include <ekzip/framework/cfile.h>

#include <cstdint>
#include <optional>

namespace ekzip::packing {

class FileChange {
public:
    // Takes the state of source, a file just opened: the one its opening
    // found where the system told it then, which spares asking again.
    explicit FileChange(const CFile& source) : opened_(StateAtOpen(source)) {}

    // Whether the file changed since: length is what it had at opening, the
    // bytes that were to be read, and read the bytes that were read.
    bool Changed(const CFile& source, uint64_t length, uint64_t read) const {
        if (read != length)
            return true;
        if (!opened_)
            return false; // the system cannot tell more
        std::optional<platform::FileState> now = platform::GetFileState(source.GetOsHandle());
        return opened_->length != length || !now || !(*now == *opened_);
    }

private:
    // The opening's state may be older than the file once it was open (it is
    // taken before the sharing lock): that can only show a change sooner.
    static std::optional<platform::FileState> StateAtOpen(const CFile& source) {
        if (const std::optional<CFile::StateAtOpen>& told = source.GetStateAtOpen())
            return platform::FileState{told->length, told->changed_seconds,
                                       told->changed_nanoseconds};
        return platform::GetFileState(source.GetOsHandle());
    }

    std::optional<platform::FileState> opened_;
};

} // namespace ekzip::packing
