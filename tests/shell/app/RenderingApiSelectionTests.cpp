// Rendering API selection at launch: the build's wanted list tried in order (Metal is never
// found here, OpenGL ES comes from Mesa), the null device's switch, and misuse.
#include "shell/app/AppControllerTestSupport.h"

#include "apple/EAGLContext.h"
#include "core/config/CommandLine.h"
#include "support/LogCapture.h"

TEST_F(AppControllerTest, MetalThenOpenGLES3SelectsThreeAndUnloadsMetal)
{
    // The order of the list decides, not the higher number: {2, 3} gives 2. API 4 is passed over,
    // so {4, 3} falls through to 3, and {4} alone ends with 0 and no context.
    const struct
    {
        std::vector<int32_t> wanted;
        int32_t selected;
    } cases[] = {{{4, 3}, 3}, {{4, 2}, 2}, {{2, 3}, 2}, {{4}, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.wanted));
        // A fresh controller for each case, because a second selection on the same one is reported
        // as called twice.
        TearDown();
        SetUp();
        GetShellState().systemAtLeast8_0 = true;
        engine.wantedApis = c.wanted;
        controller->SelectRenderingAPI();
        EXPECT_EQ(c.selected, TolvaSelectedRenderingAPI());
        EXPECT_FALSE(controller->IsMetalBundleLoaded());
        if (c.selected != 0)
        {
            ASSERT_NE(nullptr, TolvaGetMainEAGLContext());
            EXPECT_EQ(c.selected, TolvaGetMainEAGLContext()->GetAPI());
        }
        else
        {
            EXPECT_EQ(nullptr, TolvaGetMainEAGLContext());
        }
    }
}

TEST_F(AppControllerTest, SelectingTwiceAndAskingBeforeSelectingAreReported)
{
    LogCapture log;
    EXPECT_EQ(0, controller->GetRenderingAPI());
    EXPECT_TRUE(log.Contains("[TolvaAppController renderingAPI] called before [TolvaAppController selectRenderingApi]")) << log.Text();
    engine.wantedApis = {3};
    controller->SelectRenderingAPI();
    EXPECT_EQ(3, controller->GetRenderingAPI());
    // The second call is only reported; the API selected first stays.
    controller->SelectRenderingAPI();
    EXPECT_TRUE(log.Contains("[TolvaAppController selectRenderingApi] called twice")) << log.Text();
    EXPECT_EQ(3, TolvaSelectedRenderingAPI());
}

TEST_F(AppControllerTest, TheNullDeviceSwitchSelectsNoAPI)
{
    static const char* const arguments[] = {"player", "-null-gfx-device"};
    ParseCommandLine(2, arguments);
    // API 3 is wanted and could be selected, so the 0 below can only come from the switch.
    engine.wantedApis = {3};
    controller->SelectRenderingAPI();
    EXPECT_EQ(0, TolvaSelectedRenderingAPI());
    EXPECT_EQ(nullptr, TolvaGetMainEAGLContext());
    // The command line keeps the array, so both outlive the test.
    static const char* const none[] = {"player"};
    // Parsed again without the switch, so that later tests in this process do not run with the
    // null device.
    ParseCommandLine(1, none);
}
