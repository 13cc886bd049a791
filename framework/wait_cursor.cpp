#include "framework/wait_cursor.h"

#include "framework/ui.h"

CWaitCursor::CWaitCursor() {
    ekzip::CurrentUserInterface().BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    ekzip::CurrentUserInterface().EndWaitCursor();
}
