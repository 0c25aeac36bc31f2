// The OpenGL ES context glue the controller installs in the shell hook table: the master is
// the context selected at launch, the current context can be released and taken again from
// another thread, and this platform never reports a lost device.
#include "shell/app/AppControllerTestSupport.h"

#include <thread>

#include "apple/EAGLContext.h"
#include "gfx/shell/GfxShellHooks.h"
#include "shell/app/ContextGlueGLES.h"
#include "shell/engine/SystemInformation.h"

TEST_F(AppControllerTest, ContextGlueMakesTheSelectedContextCurrentAndReleasesIt)
{
    const GfxShellHooks& hooks = GetGfxShellHooks();
    // Before an API is selected there is no master and nothing becomes current.
    EXPECT_FALSE(hooks.CreateMasterContextGLES(kTolvaRenderingAPIOpenGLES3));
    EXPECT_EQ(nullptr, GetMasterContextGLES());
    EXPECT_FALSE(hooks.AcquireContextGLES());
    EXPECT_EQ(nullptr, hooks.CurrentContextGLES());

    engine.wantedApis = {3};
    controller->SelectRenderingAPI();
    EAGLContext* selected = TolvaGetMainEAGLContext();
    ASSERT_NE(nullptr, selected) << "Mesa's surfaceless EGL platform is needed";

    ASSERT_TRUE(hooks.CreateMasterContextGLES(kTolvaRenderingAPIOpenGLES3));
    EXPECT_EQ(selected, GetMasterContextGLES());
    EXPECT_EQ(static_cast<void*>(selected), hooks.CurrentContextGLES());

    hooks.ReleaseContextGLES();
    EXPECT_EQ(nullptr, hooks.CurrentContextGLES());

    // Another thread takes the released context, then gives it back.
    void* onThread = nullptr;
    bool acquired = false;
    std::thread([&] {
        acquired = hooks.AcquireContextGLES();
        onThread = hooks.CurrentContextGLES();
        hooks.ReleaseContextGLES();
    }).join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(static_cast<void*>(selected), onThread);
    EXPECT_EQ(nullptr, hooks.CurrentContextGLES()) << "this thread released it";

    ASSERT_TRUE(hooks.AcquireContextGLES());
    EXPECT_EQ(static_cast<void*>(selected), hooks.CurrentContextGLES());

    bool lost = true;
    EXPECT_TRUE(hooks.CheckDeviceResetGLES(&lost));
    EXPECT_FALSE(lost);
    EXPECT_TRUE(hooks.IsDeviceStateValidGLES());
    hooks.ReleaseContextGLES();
}

TEST_F(AppControllerTest, TheHookTableGivesTheDeviceThePhysicalMemorySize)
{
    // The graphics capabilities finish their set-up with the system information's answer.
    EXPECT_EQ(GetGfxShellHooks().GetPhysicalMemoryMB(), GetPhysicalMemoryMB());
    EXPECT_GT(GetGfxShellHooks().GetPhysicalMemoryMB(), 0);
}
