// Ctrl-C (SIGINT) and SIGTERM while the command runs: the temporary file of
// an archive being written is removed, so the old archive stays as it was
// and nothing else is left; the progress line is ended; and the process ends
// by the signal, as it would have without the handler.
#pragma once

namespace ekzip::cli {

void InstallInterruptHandlers();

} // namespace ekzip::cli
