/*
 * Ties the wait cursor to a scope through the object's lifetime.
 */
#include <ekzip/framework/wait_cursor.h>

#include <ekzip/framework/ui.h>

CWaitCursor::CWaitCursor() {
    ekzip::CurrentUserInterface().BeginWaitCursor();
}

CWaitCursor::~CWaitCursor() {
    ekzip::CurrentUserInterface().EndWaitCursor();
}
