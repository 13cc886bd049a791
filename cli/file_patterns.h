// The zip command's FILESPECs and -x patterns matched by the tool's own
// wildcard rule (wildcard.h) over names the engine selected, so that
// "*.key" leaves out every key, however many dots its name has.
#pragma once

#include <string>

class CekZipEngine;

namespace ekzip::cli {

// Adds what the FILESPEC's file string selects (archive is never among it). A file string whose
// last part holds a wildcard and that names nothing on disk is expanded here: the files of its
// folder (of the whole tree below it with recurse) whose names match that part. Anything else goes
// to the engine as it is. False when it selects nothing, not even files already in the list.
bool AddFileSpec(CekZipEngine& engine, const std::string& archive, const std::string& file_string,
                 int recurse);

// Takes out of the list what -x names: a pattern (typed holds a wildcard)
// takes out every listed path that matches it, '*' across folders, a
// relative pattern matched against the path relative to the current
// folder; anything else goes to the engine's DeleteFile. Returns how many
// paths were taken out.
int ExcludeFromList(CekZipEngine& engine, const std::string& typed, int recurse);

} // namespace ekzip::cli
