// Every request to stop that can be caught while the command runs (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGPIPE; on Windows the console's Ctrl-C,
// Ctrl-Break, close, logoff and shutdown events) is handled alike: the
// temporary file of an archive being written and the files a restore is
// writing are removed, so an old archive or file stays as it was, and so is
// the private copy of an archive read from standard input; the progress
// line is ended; and the process ends by that request, as it would have
// without the handler.
#pragma once

namespace ekzip::cli {

void InstallInterruptHandlers();

// A file of the command's own to remove on an interruption, or none (null).
// One at a time; the path is copied.
void RemoveOnInterrupt(const char* path);

} // namespace ekzip::cli
