/*
 * Throws the stopped exception again to sort it by type, prints one message and returns the same
 * status for every type.
 */
#include "stopped_work.h"

#include "exit_status.h"
#include "file_error.h"
#include "file_spec.h"
#include "messages.h"

#include <ekzip/ekzip.h>

#include <new>
#include <string>

namespace ekzip::cli {

int ReportStoppedWork(std::exception_ptr stopped) {
    try {
        std::rethrow_exception(stopped);
    } catch (CFileException* error) {
        // The text is built before Delete, as it reads the error's fields.
        std::string text = DescribeFileError(ShownPath(error->m_strFileName.str()), error->m_cause);
        error->Delete();
        PrintMessage(text);
    } catch (CMemoryException* error) {
        error->Delete();
        PrintMessage("out of memory");
    } catch (CException* error) {
        // This handler stays below the file and memory ones: it catches their base class and would
        // take both.
        error->Delete();
        PrintMessage("stopped by an error in the library");
    } catch (const std::bad_alloc&) {
        PrintMessage("out of memory");
    } catch (const std::exception& error) {
        PrintMessage(std::string("stopped by an unexpected error: ") + error.what());
    } catch (...) {
        PrintMessage("stopped by an unexpected error");
    }
    return kExitFileError;
}

} // namespace ekzip::cli
