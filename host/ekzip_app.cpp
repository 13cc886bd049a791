/*
 * Passes wait cursor calls on to the current user interface, counting how deep they nest.
 */
#include "host/ekzip_app.h"

#include <ekzip/framework/ui.h>

void CEkZipApp::BeginWaitCursor() {
    ++wait_depth_;
    ekzip::CurrentUserInterface().BeginWaitCursor();
}

void CEkZipApp::EndWaitCursor() {
    // Keeps the depth from going negative.
    if (wait_depth_ == 0)
        return;
    --wait_depth_;
    ekzip::CurrentUserInterface().EndWaitCursor();
}

CEkZipApp& EkZipApp() {
    static CEkZipApp app;
    return app;
}
