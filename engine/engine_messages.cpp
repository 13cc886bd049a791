#include "engine/engine_messages.h"

#include "engine/ekzip_engine.h"
#include "framework/ui.h"

namespace ekzip::engine {

void ShowIfAllowed(int mode, const CString& text) {
    if (mode & ModeShowMessages)
        AfxMessageBox(text, MB_OK);
}

} // namespace ekzip::engine
