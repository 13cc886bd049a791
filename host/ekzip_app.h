// CEkZipApp: the library's one application object. It holds no state of the
// host's; the flat exports show the wait cursor through it while the
// library's module state is current.
#pragma once

class CEkZipApp {
public:
    CEkZipApp() = default;
    CEkZipApp(const CEkZipApp&) = delete;
    CEkZipApp& operator=(const CEkZipApp&) = delete;

    // Shows the wait cursor; nested calls keep it up until the last End.
    void BeginWaitCursor();
    // Ends one Begin; an End without a Begin does nothing.
    void EndWaitCursor();
    int WaitCursorDepth() const { return wait_depth_; }

private:
    int wait_depth_ = 0;
};

// The library's application object.
CEkZipApp& EkZipApp();

// Shows the application's wait cursor for the lifetime of the object, so it
// ends on every way out of a scope, exceptions included.
class CEkZipWaitCursor {
public:
    CEkZipWaitCursor() { EkZipApp().BeginWaitCursor(); }
    ~CEkZipWaitCursor() { EkZipApp().EndWaitCursor(); }
    CEkZipWaitCursor(const CEkZipWaitCursor&) = delete;
    CEkZipWaitCursor& operator=(const CEkZipWaitCursor&) = delete;
};
