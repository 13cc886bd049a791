// Module state: whose user-interface context is current on this thread. The
// library has its own; each flat export makes it current for its call and
// gives the caller's back on every way out.
#pragma once

#include "ekzip_export.h"

class EKZIP_API AFX_MODULE_STATE {
public:
    explicit AFX_MODULE_STATE(const char* name) : name_(name) {}
    const char* GetName() const { return name_; }

private:
    const char* name_;
};

// The state current on the calling thread; the process's own (the host's)
// until someone makes another current.
EKZIP_API AFX_MODULE_STATE* AfxGetModuleState();
// The library's own state.
EKZIP_API AFX_MODULE_STATE* AfxGetStaticModuleState();
// Makes state current on the calling thread and returns the previous one.
EKZIP_API AFX_MODULE_STATE* AfxSetModuleState(AFX_MODULE_STATE* state);

// Makes a state current for the lifetime of the object.
class EKZIP_API AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state) : previous_(AfxSetModuleState(state)) {}
    ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(previous_); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* previous_;
};

#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 ekzip_managed_state_(p)
