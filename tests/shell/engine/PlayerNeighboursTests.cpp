// The platform layer's neighbours as the player installs them: a new screen size and a display
// whose surfaces go reach the render manager's cameras; the settings the screen reads come
// from the player and quality settings.
#include <gtest/gtest.h>

#include "camera/camera/Camera.h"
#include "camera/rendermanager/RenderManager.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderSurface.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "player/settings/PlayerSettings.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/engine/ShellDevices.h"
#include "shell/engine/ShellNeighbours.h"

namespace
{
// Sets up the shell devices, the screen manager and, if there is none yet, a render manager.
// TearDown undoes this in the opposite order, with screen state reset at both ends so sizes and
// orientations do not pass between tests.
class PlayerNeighboursTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScreenStateForTests();
        InstallShellDevices();
        InitializeScreenManager();
        // Remembers who created the render manager, so that one which existed before the test is
        // not cleaned up by it.
        m_OwnManager = GetRenderManager() == nullptr;
        if (m_OwnManager)
            InitializeRenderManager();
    }
    void TearDown() override
    {
        // The objects go before the render manager, because their cameras are registered with it.
        for (GameObject* go : m_Objects)
            DestroyObjectChecked(go, true);
        if (m_OwnManager)
            CleanupRenderManager();
        ReleaseScreenManager();
        RemoveShellDevices();
        ResetScreenStateForTests();
    }

    // The object is recorded in m_Objects and destroyed by TearDown, so callers only borrow the
    // returned camera.
    Camera* MakeCamera(const char* name)
    {
        m_Objects.push_back(CreateGameObjectWithComponents(name, true, {"Transform", "Camera"}));
        Camera* camera = m_Objects.back()->QueryComponent<Camera>();
        EXPECT_NE(camera, nullptr);
        return camera;
    }

    std::vector<GameObject*> m_Objects;
    bool m_OwnManager = false;
};
} // namespace

TEST_F(PlayerNeighboursTest, ANewScreenSizeReachesTheCamerasWhoseAspectFollowsTheScreen)
{
    SetScreenSize(400, 200);
    Camera* follows = MakeCamera("Follows");
    Camera* scripted = MakeCamera("Scripted");
    // 3.0 matches neither screen shape used here, 400 by 200 (2.0) nor 300 by 300 (1.0), so a
    // camera that wrongly followed the screen would be noticed.
    scripted->SetAspect(3.0f);
    ASSERT_TRUE(follows->IsAddedToManager());
    EXPECT_FLOAT_EQ(follows->GetAspect(), 2.0f);

    // Without a graphics device the screen does not tell the cameras.
    ASSERT_EQ(GetShellNeighbours().HasGfxDevice(), IsGfxDevice());
    // The next step relies on this: with a device present, the size change could reach the cameras
    // by itself.
    ASSERT_FALSE(IsGfxDevice());
    SetScreenSize(300, 300);
    // Still the ratio of the old size; the new one would give 1.0.
    EXPECT_FLOAT_EQ(follows->GetAspect(), 2.0f);

    // Calls the neighbour directly, which does not depend on a device, and the following camera
    // picks up 300 / 300.
    GetShellNeighbours().CamerasScreenSizeChanged();
    EXPECT_FLOAT_EQ(follows->GetAspect(), 1.0f);
    EXPECT_FLOAT_EQ(scripted->GetAspect(), 3.0f) << "a script-set aspect stays";
}

TEST_F(PlayerNeighboursTest, CamerasOnAGoingDisplaysSurfacesGoBackToTheBackBuffer)
{
    RenderSurfaceBase goingColor, goingDepth, otherColor, otherDepth;
    struct Case
    {
        const char* name;
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
        bool released;
    };
    // Sharing either surface is enough to be released, and then both targets go: "OnColour" also
    // loses otherDepth, although that surface stays. Only the camera that shares neither keeps its
    // pair.
    const Case cases[] = {
        {"OnBoth", &goingColor, &goingDepth, true},
        {"OnColour", &goingColor, &otherDepth, true},
        {"OnDepth", &otherColor, &goingDepth, true},
        {"Elsewhere", &otherColor, &otherDepth, false},
    };
    std::vector<Camera*> cameras;
    for (const Case& c : cases)
    {
        cameras.push_back(MakeCamera(c.name));
        RenderSurfaceBase* colors[] = {c.color};
        cameras.back()->SetTargetBuffers(nullptr, 1, colors, c.depth, nullptr);
    }

    GetShellNeighbours().ReleaseCamerasOnSurfaces(&goingColor, &goingDepth);

    for (size_t i = 0; i < cameras.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        if (cases[i].released)
        {
            // No device: the back buffer has no surfaces to name.
            EXPECT_EQ(cameras[i]->GetTargetColorBuffer(0), nullptr);
            EXPECT_EQ(cameras[i]->GetTargetDepthBuffer(), nullptr);
        }
        else
        {
            EXPECT_EQ(cameras[i]->GetTargetColorBuffer(0), cases[i].color);
            EXPECT_EQ(cameras[i]->GetTargetDepthBuffer(), cases[i].depth);
        }
    }
}

TEST_F(PlayerNeighboursTest, TheScreensSettingsAreThePlayerSettings)
{
    // Without player settings the screen reads the defaults.
    EXPECT_FALSE(GetHideHomeIndicator());
    EXPECT_EQ(GetDeferredSystemGestureEdges(), 0);
    // Read with no settings object in the manager table, so 1.0 is the fallback, as are the two
    // values above.
    EXPECT_FLOAT_EQ(GetShellNeighbours().GetResolutionScalingFixedDPIFactor(), 1.0f);

    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    settings->hideHomeButton = true;
    settings->deferSystemGesturesMode = 5;
    SetGameManagerByIndex(kPlayerSettingsIndex, settings);
    EXPECT_TRUE(GetHideHomeIndicator());
    // The mode is handed on as the edge value unchanged.
    EXPECT_EQ(GetDeferredSystemGestureEdges(), 5);
    // The table entry is emptied before the object is destroyed, so the screen cannot read
    // settings that are gone.
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    DestroySingleObject(settings);
}

TEST_F(PlayerNeighboursTest, LaunchTakesTheEnabledAndFirstRequestedOrientationsFromThePlayerSettings)
{
    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerByIndex(kPlayerSettingsIndex, settings);
    const struct
    {
        // Right comes before left in these columns, but its mask bit is the higher one: portrait
        // 1, upside down 2, landscape left 4, landscape right 8. Portrait with landscape right
        // therefore gives 1 + 8 = 9.
        bool portrait, upsideDown, landscapeRight, landscapeLeft;
        // The stored default is not the requested value itself: 2 asks for 4, 3 asks for 3, and 4
        // turns on autorotation. Numbers outside 0 to 4, here 7 and -1, ask for
        // kOrientationUnknown, while the mask is still taken from the four flags.
        int32_t defaultOrientation;
        uint32_t mask;
        int32_t requested;
    } cases[] = {
        {true, false, false, false, 0, 1u, kPortrait},
        {false, true, false, false, 1, 2u, kPortraitUpsideDown},
        {false, false, true, false, 2, 8u, 4},
        {false, false, false, true, 3, 4u, 3},
        {true, true, true, true, 4, 15u, kAutoRotation},
        {true, false, true, false, 7, 9u, kOrientationUnknown},
        {false, false, false, false, -1, 0u, kOrientationUnknown},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.defaultOrientation);
        // Clears the orientation requested by the previous row, so each result comes from this
        // row's settings alone.
        ResetScreenStateForTests();
        settings->allowedAutorotateToPortrait = c.portrait;
        settings->allowedAutorotateToPortraitUpsideDown = c.upsideDown;
        settings->allowedAutorotateToLandscapeRight = c.landscapeRight;
        settings->allowedAutorotateToLandscapeLeft = c.landscapeLeft;
        settings->defaultScreenOrientation = c.defaultOrientation;
        SetUpScreenOrientation();
        EXPECT_EQ(c.mask, GetScreenManagerIPhone()->GetAllowedOrientationMask());
        EXPECT_EQ(c.requested, GetScreenState().requestedOrientation);
        // Autorotation is on for exactly the row that requests it. The row with default 7 allows
        // two orientations and still leaves it off, so the mask alone does not switch it on.
        EXPECT_EQ(c.requested == kAutoRotation, GetScreenState().autoRotation);
    }
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    DestroySingleObject(settings);
}
