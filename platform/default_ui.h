// The user-interface services in force until someone installs others: the
// system's dialogs on Windows, the terminal elsewhere.
#pragma once

#include "framework/ui.h"

namespace ekzip::platform {

UserInterface& DefaultUserInterface();

} // namespace ekzip::platform
