// The tests' failing close, shared by both backends: a file written while
// the fault is set fails when it is closed, as a late write-back error on a
// network or quota-limited file system makes it fail.
#pragma once

#include "platform/platform.h"

namespace ekzip::platform {

// Notes that file was written, while the fault is set.
void NoteWrittenForTesting(FileHandle file);
// Forgets file, which is being closed; true, with the fault's error, when
// it was written while the fault was set and its close must fail.
bool CloseFailsForTesting(FileHandle file, FileError& error);

} // namespace ekzip::platform
