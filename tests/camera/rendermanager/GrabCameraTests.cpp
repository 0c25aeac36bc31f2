// Grab passes measure the camera the render manager is rendering: its pixel viewport on the
// unscaled and the scaled target, its default colour format for its HDR setting and its
// dynamic-resolution setting; with no camera being rendered there is nothing to grab. The
// render manager's services outlive another user's clean-up.
#include "../camera/CameraRenderTestSupport.h"
#include "camera/lod/LODGroupManager.h"
#include "camera/rendermanager/RenderManager.h"
#include "graphics/grab/GrabPass.h"

namespace
{
class GrabCamera : public CameraRenderWorld
{
};
} // namespace

TEST_F(GrabCamera, GrabsMeasureTheCameraBeingRendered)
{
    const bool ownManager = GetRenderManager() == nullptr;
    if (ownManager)
        InitializeRenderManager();
    // The LOD group manager shares the camera library's services: its clean-up leaves them to
    // the render manager.
    if (GetLODGroupManager() == nullptr)
    {
        InitializeLODGroupManager();
        CleanupLODGroupManager();
    }
    GrabCameraState state;
    EXPECT_FALSE(GetGrabPassCamera().GetCurrentCamera(state)) << "no camera is being rendered";

    struct Case
    {
        bool hdr;
        bool dynamicResolution;
        int32_t format;
    };
    const Case cases[] = {
        {false, false, GetGfxDevice().GetDefaultRTFormat()},
        {true, true, GetGfxDevice().GetDefaultHDRRTFormat()},
    };
    Camera* camera = MakeCamera("Grabbed");
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.hdr ? "HDR" : "LDR");
        camera->SetHDR(c.hdr);
        camera->SetAllowDynamicResolution(c.dynamicResolution);
        GetRenderManager()->SetCurrentCamera(camera);
        ASSERT_TRUE(GetGrabPassCamera().GetCurrentCamera(state));
        // The back buffer is 1024 by 768; the camera covers its lower left quarter.
        EXPECT_EQ(state.pixelRect, RectInt(0, 0, 512, 384));
        EXPECT_EQ(state.renderRect, RectInt(0, 0, 512, 384));
        EXPECT_EQ(state.defaultColorFormat, c.format);
        EXPECT_EQ(state.dynamicResolution, c.dynamicResolution);
        EXPECT_EQ(state.stereoTargetTexture, nullptr);
    }

    GetRenderManager()->SetCurrentCamera(nullptr);
    EXPECT_FALSE(GetGrabPassCamera().GetCurrentCamera(state));
    if (ownManager)
        CleanupRenderManager();
}
