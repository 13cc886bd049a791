// The wait (busy) cursor, shown through the user-interface services for the
// lifetime of a CWaitCursor.
#pragma once

#include "ekzip_export.h"

class EKZIP_API CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
    void Restore() {}
};
