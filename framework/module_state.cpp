#include <ekzip/framework/module_state.h>

namespace {

AFX_MODULE_STATE process_state("process");
AFX_MODULE_STATE library_state("ekzip");

// Null stands for the process's own state, so a new thread starts there.
thread_local AFX_MODULE_STATE* current_state = nullptr;

} // namespace

AFX_MODULE_STATE* AfxGetModuleState() {
    return current_state ? current_state : &process_state;
}

AFX_MODULE_STATE* AfxGetStaticModuleState() {
    return &library_state;
}

AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state) {
    AFX_MODULE_STATE* previous = AfxGetModuleState();
    current_state = state;
    return previous;
}
