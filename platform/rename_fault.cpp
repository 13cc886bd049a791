// The tests' failing rename, shared by both backends: the step that gives a
// new file its final name fails, as it does when another program holds the
// old file or a network share goes away.
#include "platform/test_hooks.h"

#if defined(EKZIP_TEST_HOOKS)

#include "platform/path_fault.h"
#include "platform/replacing.h"

namespace ekzip::platform {

namespace {

PathFault rename_fault;

} // namespace

bool RenameFaultFor(const std::string& final_path, FileError& error) {
    return rename_fault.For(final_path, error);
}

bool RenameFaultFor(const OpenFolder& folder, const std::string& name, FileError& error) {
    if (!rename_fault.Any())
        return false; // the path is made only while a fault is set
    return rename_fault.For(PathBelow(folder, name), error);
}

void SetRenameFailureForTesting(const std::string& path, int cause) {
    rename_fault.Set(path, cause);
}

} // namespace ekzip::platform

#endif // EKZIP_TEST_HOOKS
