/*
 * Checks which module state AfxGetModuleState reports: the process's own at first, another after
 * AfxSetModuleState or inside a scope macro. The current state belongs to the thread, so a change
 * left behind by one test would show in the next; each test therefore puts back what it found, by
 * a paired set or by leaving a scope.
 */
#include <ekzip/framework/module_state.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace {

TEST(ModuleState, TheProcessStateIsCurrentUntilAnotherIsMade) {
    AFX_MODULE_STATE* process = AfxGetModuleState();
    AFX_MODULE_STATE* library = AfxGetStaticModuleState();
    ASSERT_NE(nullptr, process);
    ASSERT_NE(nullptr, library);
    EXPECT_NE(process, library);
    EXPECT_EQ(library, AfxGetStaticModuleState());

    EXPECT_EQ(process, AfxSetModuleState(library));
    EXPECT_EQ(library, AfxGetModuleState());
    EXPECT_EQ(library, AfxSetModuleState(process));
    EXPECT_EQ(process, AfxGetModuleState());
}

TEST(ModuleState, ScopesRestoreTheCallersStateOnEveryWayOut) {
    AFX_MODULE_STATE* caller = AfxGetModuleState();
    AFX_MODULE_STATE other("other");
    {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
        {
            AFX_MAINTAIN_STATE2 nested(&other);
            EXPECT_EQ(&other, AfxGetModuleState());
        }
        EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
    }
    EXPECT_EQ(caller, AfxGetModuleState());

    try {
        AFX_MANAGE_STATE(AfxGetStaticModuleState());
        // The throw passes the end of the try block, so the scope's destructor has run before the
        // handler compares the states.
        throw std::runtime_error("export failed");
    } catch (const std::runtime_error&) {
        EXPECT_EQ(caller, AfxGetModuleState());
    }
}

TEST(ModuleState, IsCurrentPerThread) {
    AFX_MODULE_STATE* process = AfxGetModuleState();
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    AFX_MODULE_STATE* seen_by_other = nullptr;
    std::thread other([&] { seen_by_other = AfxGetModuleState(); });
    // Joining first orders the other thread's write before the read below.
    other.join();
    EXPECT_EQ(process, seen_by_other);
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
}

} // namespace
