// The user-interface services in force until someone installs others: the
// system's own dialogs (the real ones on Windows, the terminal elsewhere).
#pragma once

#include <ekzip/framework/ui.h>

namespace ekzip::framework {

UserInterface& DefaultUserInterface();

} // namespace ekzip::framework
