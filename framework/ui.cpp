/*
 * Holds the user-interface services and the progress setting for the whole process. The services
 * are looked up at each call, so a new one takes effect from the next call.
 */
#include <ekzip/framework/ui.h>

#include "framework/default_ui.h"

namespace ekzip {

namespace {

// Null while the defaults are in force.
UserInterface* installed_ui = nullptr;
bool progress_wanted = true;

} // namespace

UserInterface::~UserInterface() = default;

// Null puts the defaults back, so handing the returned pointer to a later call restores the
// earlier state.
UserInterface* SetUserInterface(UserInterface* ui) {
    UserInterface* previous = installed_ui;
    installed_ui = ui;
    return previous;
}

void SetProgressWanted(bool wanted) {
    progress_wanted = wanted;
}

bool ProgressWanted() {
    return progress_wanted;
}

UserInterface& CurrentUserInterface() {
    return installed_ui ? *installed_ui : framework::DefaultUserInterface();
}

} // namespace ekzip

int AfxMessageBox(const char* text, UINT type, UINT /*help_id*/) {
    return ekzip::CurrentUserInterface().ShowMessage(text ? text : "", type);
}
