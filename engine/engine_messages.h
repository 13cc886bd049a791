// Messages of the engine's workers: shown in an OK box, and only when the
// mode asks for messages.
#pragma once

#include "framework/cstring.h"

namespace ekzip::engine {

void ShowIfAllowed(int mode, const CString& text);

} // namespace ekzip::engine
