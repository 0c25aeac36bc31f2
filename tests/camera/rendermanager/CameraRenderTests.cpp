// One camera's render: the order of its events and device set-up, refusals while it renders,
// a camera made invalid by its own handler, the rendering path choice, the depth textures of
// the deferred paths and the standalone road.
#include "CameraFrameTestSupport.h"
#include <cmath>
#include "camera/camera/CameraRender.h"
#include "camera/commandbuffers/CameraEventProbe.h"
#include "camera/rendermanager/CameraLibraryServices.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/modules/ModuleInterfaces.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/plugins/GfxExtensionHooks.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/settings/PlayerSettings.h"
#include "objects/managers/GameManager.h"
#include "shaders/shader/Shader.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/quality/QualitySettings.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/settings/GraphicsSettings.h"
#include "camera/camera/CameraTargetFormat.h"
#include "camera/renderloops/RenderLoopContext.h"
#include <memory>
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTargetTestSupport.h"

using namespace cameratest;

namespace
{
class CameraRendering : public CameraFrameWorld
{
};

// A plain function rather than a lambda in the test, so that Register and Unregister can be given
// the same pointer.
void LogBeforeCameraRender(Camera& camera)
{
    CameraEventLog().push_back(std::string("beforeCameraRender:") + camera.GetGameObjectPtr()->GetName());
}

// Culls, updates the velocity and renders by hand instead of through RenderFrame, because
// RenderFrame offers no way to pass a perform function or a post-render callback. The whole log is
// then compared at once, so an extra event fails the test just as a missing one does.
TEST_F(CameraRendering, OneFrameRunsItsEventsAndDeviceCallsInOrder)
{
    Camera* camera = MakeEventCamera("Cam");
    // The callback list is global, so this registration is taken back after the render; otherwise
    // later tests would find "beforeCameraRender" entries in their logs.
    GlobalCallbacks::Get().beforeCameraRender.Register(&LogBeforeCameraRender);
    RecordingPerform perform;
    // The device is set up (viewport and matrices) before the render loop runs.
    size_t viewportsAtPerform = 0;
    size_t projectionsAtPerform = 0;
    // The counts are taken inside the render loop. Totals read after the render could not tell
    // whether the viewport and projection were set before the loop or after it.
    perform.hook = [&](Camera&) {
        viewportsAtPerform = CountCalls("SetViewport");
        projectionsAtPerform = CountCalls("SetProjectionMatrix");
    };
    CameraPostRender post;
    post.function = [](Camera& c, void*) { CameraEventLog().push_back("PostRender:" + std::string(c.GetGameObjectPtr()->GetName())); };
    // The list node lives on this stack frame, so it has to leave the manager's list before the
    // test returns; RemoveFromList below does that.
    IntrusiveListNode<Behaviour> node;
    node.owner = camera;
    Manager().AddRenderObjectBehaviour(node);

    // Drops the calls made while the world was built, so the counts seen by the hook belong to
    // this cull and render.
    Device().ClearCalls();
    Manager().SetCurrentCamera(camera);
    CullResults results;
    camera->CullWithDefaultOptions(results, 0);
    camera->UpdateVelocity();
    camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, &post);
    GlobalCallbacks::Get().beforeCameraRender.Unregister(&LogBeforeCameraRender);
    node.RemoveFromList();

    // Each native message comes directly before its managed counterpart. The 1 in "Perform:Cam:1"
    // is the forward path, and "OnRenderObject" comes last, after the post function, from the
    // behaviour registered through the node.
    EXPECT_EQ(CameraEventLog(), (std::vector<std::string>{"OnPreCull:Cam", "FireOnPreCull:Cam", "beforeCameraRender:Cam",
                                                          "OnPreRender:Cam", "FireOnPreRender:Cam", "Perform:Cam:1",
                                                          "OnPostRender:Cam", "FireOnPostRender:Cam", "PostRender:Cam",
                                                          "OnRenderObject:Cam"}));
    EXPECT_GE(viewportsAtPerform, 1u);
    EXPECT_GE(projectionsAtPerform, 1u);
    EXPECT_FALSE(camera->IsRendering());
    EXPECT_TRUE(Device().IsInsideFrame()) << "the render began the device's frame";
}

// The nested Render is started from inside the outer one, through the message hook. The outer
// render has to report the attempt once, refuse it and still reach OnPostRender.
TEST_F(CameraRendering, CameraRenderingItselfFromOnPreRenderIsRefusedAndCannotBeDestroyed)
{
    ReportLog log;
    Camera* camera = MakeEventCamera("Cam");
    // Starts as true so that the EXPECT_FALSE below also fails when the handler never ran.
    bool destructionAllowed = true;
    bool once = false;
    CameraEventHook() = [&](const std::string& message, GameObject&) {
        // The once flag keeps the handler from starting yet another render should the nested one
        // send OnPreRender itself, which would recurse without end.
        if (message != "OnPreRender" || once)
            return;
        once = true;
        CullResults inner;
        // No culling ran for this result, so it is marked as culled by hand; the nested call then
        // differs from a normal one in its timing and not in an unculled input.
        inner.culled = true;
        camera->Render(inner, m_Context, 0, nullptr, nullptr);
        destructionAllowed = CheckDestructionAllowed(camera);
    };
    RenderFrame();
    EXPECT_EQ(log.Count("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                        "(Camera.CopyFrom) if you wish to do this."),
              1u);
    EXPECT_FALSE(destructionAllowed);
    EXPECT_EQ(Events("OnPostRender:").size(), 1u) << "the outer render goes on";
    EXPECT_TRUE(CheckDestructionAllowed(camera)) << "allowed again after the handler";
}

// Runs two frames with the same camera: the first is cut short by its own handler, the second
// shows that nothing of the aborted render stays behind.
TEST_F(CameraRendering, EmptyViewportFromOnPreRenderStopsThatRenderOnly)
{
    ReportLog log;
    Camera* camera = MakeEventCamera("Cam");
    CameraEventHook() = [camera](const std::string& message, GameObject&) {
        if (message == "OnPreRender")
            camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.0f, 0.0f));
    };
    RenderFrame();
    EXPECT_EQ(log.Count("After executing OnPreRender callback Camera is no longer valid to render."), 1u);
    EXPECT_TRUE(Events("OnPostRender:").empty());
    // The early exit has to clear the rendering flag too. If it stayed set, the next frame would
    // be refused as a render of a camera that is already rendering.
    EXPECT_FALSE(camera->IsRendering());

    // The hook goes before the viewport is widened again, since it would empty the rectangle a
    // second time in the next frame's OnPreRender.
    CameraEventHook() = nullptr;
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    // With the log emptied, the single OnPostRender entry expected below can come from the second
    // frame alone.
    CameraEventLog().clear();
    RenderFrame();
    EXPECT_EQ(Events("OnPostRender:").size(), 1u);
}

// The overlay writes the camera's rendering flag into its entry, so the one string
// "Overlay:Cam:done" proves both that it ran and that it ran after the flag was cleared.
TEST_F(CameraRendering, ThePostRenderOverlayDrawsOnceEachCameraHasFinished)
{
    Camera* camera = MakeEventCamera("Cam");
    SetCameraPostRenderOverlay([](Camera& c) {
        CameraEventLog().push_back(std::string("Overlay:") + c.GetGameObjectPtr()->GetName() +
                                   (c.IsRendering() ? ":rendering" : ":done"));
    });
    Manager().SetCurrentCamera(camera);
    CullResults results;
    camera->CullWithDefaultOptions(results, 0);
    RecordingPerform perform;
    camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
    // The second render repeats the first with the same culling result and no overlay, so a second
    // "Overlay:" entry could only mean that the function was still in place.
    SetCameraPostRenderOverlay(nullptr);
    camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
    // Once per render while set, after the render has finished; none once taken away.
    EXPECT_EQ(Events("Overlay:"), (std::vector<std::string>{"Overlay:Cam:done"}));
}

// Queues the changes from the perform hook, that is, while the camera renders, and then looks at
// the length of both queues once Render has returned.
TEST_F(CameraRendering, ShaderChangesQueuedDuringARenderAreAppliedWhenItEnds)
{
    Camera* camera = MakeEventCamera("Cam");
    Manager().SetCurrentCamera(camera);
    CullResults results;
    camera->CullWithDefaultOptions(results, 0);
    RecordingPerform perform;
    // Instance IDs of no live shader: the flush only empties the lists for them.
    perform.hook = [](Camera&) {
        Shader::QueueRuntimeRevalidationByID(987654);
        Shader::QueueRuntimeReleaseByID(987655);
    };
    camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
    // Both counts are read before FreePendingLists, so the expectations judge what Render left
    // behind and not what this clean-up did.
    const size_t revalidations = Shader::GetPendingRevalidationCount();
    const size_t releases = Shader::GetPendingReleaseCount();
    Shader::FreePendingLists();
    // Shows that the hook ran once and queued its two IDs; without that, two empty queues would
    // prove nothing.
    EXPECT_EQ(Events("Perform:").size(), 1u);
    EXPECT_EQ(revalidations, 0u);
    EXPECT_EQ(releases, 0u);
}

// Destroys the first camera's game object while its Render is still on the call stack. That render
// must stop without touching the camera again, and the frame must go on to the next camera.
TEST_F(CameraRendering, CameraDestroyedByOnPostRenderEndsItsRender)
{
    // The pointer is not kept, because this camera is gone by the end of the frame.
    MakeEventCamera("Cam");
    Camera* next = MakeEventCamera("Next");
    // The greater depth puts Next after Cam, so a camera is still waiting for its turn when Cam is
    // destroyed.
    next->SetDepth(1.0f);
    Manager().AddCamera(next);
    CameraEventHook() = [](const std::string& message, GameObject& go) {
        // Unlike in OnPreRender, where destruction is refused, the camera may be destroyed here.
        // The name check spares Next, whose OnPostRender passes through the same hook.
        if (message == "OnPostRender" && go.GetName() == std::string("Cam"))
            DestroyObjectChecked(&go);
    };
    RenderFrame();
    EXPECT_EQ(Events("OnPreRender:"), (std::vector<std::string>{"OnPreRender:Cam", "OnPreRender:Next"}));
    // The native message destroyed the camera, so its managed counterpart, which needs a live
    // camera, must not follow.
    EXPECT_TRUE(Events("FireOnPostRender:Cam").empty());
    EXPECT_EQ(Manager().GetCameraCount(), 1);
}

// A camera that its "OnPostRender" handler disables runs neither its lens-flare nor its
// after-render command buffers; a standalone render (which ignores the enabled flag) runs both.
TEST_F(CameraRendering, ACameraDisabledByOnPostRenderRunsNoLaterCommandBuffers)
{
    Camera* camera = MakeEventCamera("Cam");
    // Static, so the probe lambda can reach it without a capture. It therefore outlives the test
    // and is cleared before use.
    static std::vector<int32_t> fired;
    fired.clear();
    const CameraEventProbeCallback record = [](int32_t event, void*) { fired.push_back(event); };
    AttachCameraEventProbe(*camera, kCameraEventAfterLensFlares, record, nullptr);
    AttachCameraEventProbe(*camera, kCameraEventAfterCameraRender, record, nullptr);
    struct Case
    {
        bool disable;
        uint32_t flags;
        std::vector<int32_t> events;
    };
    // The second and third rows both disable the camera in OnPostRender and differ only in the
    // flag that ignores the enabled state, so the flag alone accounts for the two events coming
    // back.
    const Case cases[] = {
        {false, kRenderFlagSetTargetAndViewport, {kCameraEventAfterLensFlares, kCameraEventAfterCameraRender}},
        {true, kRenderFlagSetTargetAndViewport, {}},
        {true, kRenderFlagSetTargetAndViewport | kRenderFlagIgnoreEnabled,
         {kCameraEventAfterLensFlares, kCameraEventAfterCameraRender}},
    };
    RecordingPerform perform;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.disable << " " << c.flags);
        // Undoes the disabling done by the row before, so each row enters its render with an
        // enabled camera.
        camera->SetEnabled(true);
        fired.clear();
        const bool disable = c.disable;
        CameraEventHook() = [disable](const std::string& message, GameObject& go) {
            if (disable && message == "OnPostRender")
                go.QueryComponent<Camera>()->SetEnabled(false);
        };
        CullResults results;
        // The culling ignores the enabled flag, so a result comes out in any row and the test is
        // about what Render does with the flag.
        camera->CullWithDefaultOptions(results, kCullIgnoreEnabled);
        ASSERT_TRUE(results.culled);
        camera->Render(results, m_Context, c.flags, &perform, nullptr);
        EXPECT_EQ(fired, c.events);
        EXPECT_FALSE(camera->IsRendering());
    }
    // The hook is removed and the camera enabled again, so that neither the last row's handler nor
    // its disabled state is left when the test ends.
    CameraEventHook() = nullptr;
    camera->SetEnabled(true);
}

// Asks the camera for its path without rendering. Each row sets the wanted path, the projection
// and the device caps, and then compares the path the camera settles on.
TEST_F(CameraRendering, DeferredPathsFallBackToForward)
{
    GetGraphicsCaps().hasDeferred = true;
    GetGraphicsCaps().hasLegacyDeferred = true;
    Camera* camera = MakeCamera("Cam");
    // Taken while the projection is still implicit. Setting a projection below makes it explicit,
    // and restoring this state at the end of each row keeps it out of the next one.
    const CameraMatrixState implicitState = camera->GetMatrixState();
    struct Case
    {
        const char* what;
        int32_t path;
        bool orthographic;
        bool oblique;
        bool capsDeferred;
        int32_t expected;
    };
    // Paths 3 and 2 survive only with a perspective, unskewed projection on a capable device and
    // otherwise become 1. Paths 1 and 0 are kept as asked: the forward row is orthographic and
    // still gives 1.
    const Case cases[] = {
        {"deferred shading", 3, false, false, true, 3},
        {"legacy deferred", 2, false, false, true, 2},
        {"orthographic", 3, true, false, true, 1},
        {"oblique near plane", 3, false, true, true, 1},
        {"device without deferred", 3, false, false, false, 1},
        {"forward", 1, true, false, true, 1},
        {"vertex lit", 0, false, false, true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GetGraphicsCaps().hasDeferred = c.capsDeferred;
        GetGraphicsCaps().hasLegacyDeferred = c.capsDeferred;
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.orthographic);
        Matrix4x4f projection = camera->CalculateProjectionMatrix(camera->GetNear(), camera->GetFar(), camera->GetFov(),
                                                                  camera->GetAspect());
        // A non-zero x term in the depth row makes depth vary across the screen, which tilts the
        // near plane. The rest of the matrix stays the ordinary projection, so this term alone
        // forces the fallback.
        if (c.oblique)
            projection.Get(2, 0) = 0.25f;
        camera->SetProjectionMatrix(projection);
        EXPECT_EQ(camera->CalculateRenderingPath(), c.expected);
        camera->SetMatrixState(implicitState);
    }
}

// Asks for both depth textures on one camera under two paths. The deferred path gives 0, as no
// extra texture has to be rendered, while forward gives back both bits.
TEST_F(CameraRendering, DeferredCameraMakesNoSeparateDepthNormalsTexture)
{
    GetGraphicsCaps().hasDeferred = true;
    Camera* camera = MakeCamera("Cam");
    camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureDepthNormals);
    camera->SetRenderingPath(kRenderingPathDeferredShading);
    {
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        // Checks that the culling really chose deferred shading. Had it fallen back to forward,
        // the line below would be testing the wrong path.
        EXPECT_EQ(results.sceneCullingParameters.renderingPath, kRenderingPathDeferredShading);
        EXPECT_EQ(camera->CalculateDepthTextureModes(results), 0);
    }
    // The same camera with the same depth texture mode now yields both bits, so the 0 above came
    // from the path and not from a request that got lost.
    camera->SetRenderingPath(kRenderingPathForward);
    CullResults results;
    camera->CullWithDefaultOptions(results, 0);
    EXPECT_EQ(camera->CalculateDepthTextureModes(results), kDepthTextureDepth | kDepthTextureDepthNormals);
}

// The screen-space shadow pass of a forward camera reads the depth texture: it is asked for
// when the tier uses cascades, the pass is not disabled, shadows are on and the main
// directional light casts shadows.
TEST_F(CameraRendering, TheScreenSpaceShadowPassAsksForTheDepthTexture)
{
    // The settings are made by hand and put into the manager slot for this test. At its end the
    // slot is emptied before the object is destroyed, so it never points to a dead object.
    GraphicsSettings* settings =
        static_cast<GraphicsSettings*>(Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
    SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
    struct Case
    {
        const char* what;
        bool cascades;
        int32_t passMode;
        bool shadowsOn;
        bool mainLightShadows;
        int32_t expected;
    };
    // Each row after the first turns off one condition and leaves the others on, so a failing row
    // names the condition that is being ignored.
    const Case cases[] = {
        {"all conditions hold", true, 1, true, true, kDepthTextureDepth},
        {"shadows off", true, 1, false, true, 0},
        {"no shadow-casting main light", true, 1, true, false, 0},
        {"no cascades", false, 1, true, true, 0},
        {"pass disabled", true, 0, true, true, 0},
    };
    // The camera's own depth texture mode is never set here, so the depth bit expected in the
    // first row can only come from the shadow pass.
    Camera* camera = MakeCamera("Cam");
    camera->SetRenderingPath(kRenderingPathForward);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TierGraphicsSettings tier;
        tier.useCascadedShadowMaps = c.cascades;
        // Written to the tier that the caps report, because that is the tier in force; values
        // stored under another tier would not reach the camera.
        settings->SetTierSettings(GetGraphicsCaps().shaderHardwareTier, tier);
        settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode = c.passMode;
        m_Lighting.shadowsEnabled = c.shadowsOn;
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        // Set after the culling, on the result that is handed to CalculateDepthTextureModes, so no
        // shadow-casting light has to be built into the scene.
        results.hasShadowCastingMainLight = c.mainLightShadows;
        EXPECT_EQ(camera->CalculateDepthTextureModes(results), c.expected);
    }
    m_Lighting.shadowsEnabled = false;
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    DestroySingleObject(settings);
}

// Soft particles (a perspective camera whose quality level has them) read a depth buffer: a
// deferred camera's own, whatever the device reads as textures; a forward camera's only when
// it renders the depth texture here. The keyword left by an earlier camera never carries over.
TEST_F(CameraRendering, SoftParticlesFollowTheDepthTheyCanRead)
{
    // Made by hand and placed in the manager slot row by row, so that one row can run with no
    // quality settings at all.
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    quality->Reset();
    ASSERT_TRUE(quality->GetCurrent().softParticles) << "the default current level has soft particles";
    // A copy by value, taken before the rows change the caps. The two fields this test writes are
    // put back from it at the end.
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    GetGraphicsCaps().hasDeferred = true;
    struct Case
    {
        const char* what;
        bool qualitySettings;
        bool orthographic;
        int32_t path;
        int32_t depthMode;
        bool depthTextures;
        bool expected;
    };
    // The last row is the telling one: the device offers no depth textures and none is asked for,
    // yet a deferred camera keeps soft particles. The third row has the same device and loses them
    // on the forward path.
    const Case cases[] = {
        {"forward, depth texture", true, false, kRenderingPathForward, kDepthTextureDepth, true, true},
        {"forward, no depth texture asked", true, false, kRenderingPathForward, 0, true, false},
        {"forward, device without depth textures", true, false, kRenderingPathForward, kDepthTextureDepth, false, false},
        {"forward, orthographic", true, true, kRenderingPathForward, kDepthTextureDepth, true, false},
        {"forward, no quality settings", false, false, kRenderingPathForward, kDepthTextureDepth, true, false},
        {"deferred", true, false, kRenderingPathDeferredShading, 0, true, true},
        {"deferred, device without depth textures", true, false, kRenderingPathDeferredShading, 0, false, true},
    };
    const int32_t keyword = ShaderKeywordMap::GetOrCreateKeyword("SOFTPARTICLES_ON");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetGameManagerByIndex(kQualitySettingsIndex, c.qualitySettings ? quality : nullptr);
        GetGraphicsCaps().hasDepthTexture = c.depthTextures;
        Camera* camera = MakeCamera("Cam");
        camera->SetOrthographic(c.orthographic);
        camera->SetRenderingPath(c.path);
        camera->SetDepthTextureMode(c.depthMode);
        Manager().SetCurrentCamera(camera);
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        // A fallback to another path would make the row check a different case from the one it
        // names, so the test stops here if the path is not the one asked for.
        ASSERT_EQ(results.sceneCullingParameters.renderingPath, c.path);
        // Enabled before each row, as if an earlier camera had left it on. The rows that expect
        // false therefore need RenderDepthTextures to turn it off actively; leaving it alone is
        // not enough.
        m_Context.keywords.Enable(keyword);
        camera->RenderDepthTextures(results, m_Context, 0);
        EXPECT_EQ(m_Context.keywords.IsEnabled(keyword), c.expected);
        // RenderDepthTextures was called outside of Render, so its textures are handed back here
        // by hand before the camera is destroyed.
        camera->ReleaseDepthTextures();
        DestroyObjectChecked(camera->GetGameObjectPtr());
    }
    m_Context.keywords.Disable(keyword);
    GetGraphicsCaps().hasDepthTexture = savedCaps.hasDepthTexture;
    GetGraphicsCaps().hasDeferred = savedCaps.hasDeferred;
    // The slot is emptied before the object is destroyed, so no later reader can find a dead
    // manager in it.
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    DestroySingleObject(quality);
}

// Rows: a plain camera, and one that scales its resolution (its depth texture scales too).
TEST_F(CameraRendering, ADepthTextureIsAPooledTemporaryForTheRenderOnly)
{
    for (const bool dynamicResolution : {false, true})
    {
        SCOPED_TRACE(dynamicResolution ? "dynamic resolution" : "fixed resolution");
        // The device cap follows the row together with the camera's own setting, so the scalable
        // flag is expected exactly when both allow it.
        GetGraphicsCaps().hasDynamicResolution = dynamicResolution;
        Camera* camera = MakeCamera("Cam");
        camera->SetAllowDynamicResolution(dynamicResolution);
        camera->SetDepthTextureMode(kDepthTextureDepth);
        int32_t seenDuringRender = 0;
        int32_t globalDuringRender = 0;
        RecordingPerform perform;
        // Looks at the depth texture in the middle of the render, the one time the camera holds
        // it. The instance ID is kept instead of the pointer, so the texture can be looked up
        // again after the camera has let go of it.
        perform.hook = [&](Camera& c) {
            RenderTexture* depth = c.GetDepthTexture();
            seenDuringRender = depth != nullptr ? depth->GetInstanceID() : 0;
            const ShaderPropertySheet& globals = m_Context.properties;
            const ShaderTextureSlot* slot = globals.FindTextureSlot(GetPropertyID("_CameraDepthTexture"));
            // Gives 1 only when the camera has a depth texture, the global property has a slot,
            // and both name the same texture ID.
            globalDuringRender = slot != nullptr && depth != nullptr && slot->textureID == depth->GetTextureID().m_ID ? 1 : 0;
        };
        Manager().SetCurrentCamera(camera);
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        // The pool's count before the render is the yardstick: an equal count afterwards means
        // that whatever the render took was given back.
        const int32_t takenBefore = GetRenderBufferManager().GetTakenCount();
        camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
        ASSERT_NE(seenDuringRender, 0);
        // Being returned does not destroy the texture. The pool still keeps it alive, which is why
        // its name, format and size can be read after the render.
        RenderTexture* depth = dynamic_instanceID_cast<RenderTexture>(seenDuringRender);
        ASSERT_NE(depth, nullptr);
        EXPECT_STREQ(depth->GetName(), "Camera DepthTexture");
        EXPECT_EQ(depth->GetColorFormat(), kRTFormatDepth);
        EXPECT_EQ(depth->GetWidth(), 1024);
        EXPECT_EQ((depth->GetDesc().flags & kRTCreateDynamicallyScalable) != 0, dynamicResolution);
        EXPECT_EQ(globalDuringRender, 1) << "shaders see it as _CameraDepthTexture";
        EXPECT_EQ(camera->GetDepthTexture(), nullptr) << "returned after the render loop";
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore);
        DestroyObjectChecked(camera->GetGameObjectPtr());
        // Empties the pool between the rows, so the second row cannot be handed the texture that
        // the first one left there.
        GetRenderBufferManager().ReleaseAll();
    }
}

// Renders one camera through an intermediate target with three kinds of clear and counts the grabs
// from the back buffer. A clear that keeps colour needs the pixels already there; a solid colour
// replaces them.
TEST_F(CameraRendering, AStackStartingWithoutAColourClearCopiesTheFinalTargetIntoItsIntermediate)
{
    // Fixes the pixel size for the length of the test, so the region expected further down can be
    // worked out in whole pixels.
    FixedCameraPixelSize size(1024, 768);
    Camera* camera = MakeCamera("Cam");
    camera->SetForceIntoRenderTexture(true);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.0f, 0.5f, 0.5f));
    RecordingPerform perform;
    struct Case
    {
        int32_t clearFlags;
        size_t grabs;
    };
    for (const Case& c : {Case{kClearDepthOnly, 1}, Case{kClearNothing, 1}, Case{kClearSolidColor, 0}})
    {
        SCOPED_TRACE(c.clearFlags);
        camera->SetClearFlags(c.clearFlags);
        // The stack state lives until the end of this loop step, and the manager is given a
        // pointer to it along with the camera.
        ScopedCameraStackRenderingState stack(*camera);
        ASSERT_EQ(stack.GetState().GetTargetType(), kCameraStackTargetIntermediate);
        Manager().SetCurrentCamera(camera, &stack.GetState());
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        // Cleared after the culling, so any grab found below was issued by Render.
        Device().ClearCalls();
        camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
        std::vector<std::string> grabs;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "GrabIntoRenderTexture")
                grabs.push_back(call.arguments);
        ASSERT_EQ(grabs.size(), c.grabs);
        if (!grabs.empty())
        {
            // On 1024 by 768 pixels the rectangle (0.5, 0, 0.5, 0.5) starts at x = 512, y = 0 and
            // is 512 wide and 384 high, so a grab of the full screen would not match.
            EXPECT_NE(grabs[0].find("512, 0, 512, 384"), std::string::npos) << "the camera's region of the back buffer; " << grabs[0];
        }
        // Takes the camera and its stack state away from the manager while the state is still
        // alive; it ends with the loop step.
        Manager().SetCurrentCamera(nullptr);
    }
}

// After the copy the texture that was active before it is active again, its multisampled
// surfaces (colour and depth) prepared to be drawn into, as after a blit.
TEST_F(CameraRendering, CopyingTheFinalTargetPreparesTheRememberedTargetToBeDrawnIntoAgain)
{
    Camera* camera = MakeCamera("Cam");
    RenderTexture* target = MakeRenderTexture(64, 64);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    camera->SetClearFlags(kClearDepthOnly);
    struct Case
    {
        int32_t rememberedSamples;
        size_t prepared;
    };
    // Four samples give two prepared surfaces, colour and depth; a single sample gives none, since
    // there is nothing multisampled to prepare.
    for (const Case& c : {Case{4, 2}, Case{1, 0}})
    {
        SCOPED_TRACE(c.rememberedSamples);
        RenderTexture* intermediate = MakeRenderTexture(64, 64);
        ASSERT_TRUE(intermediate->Create());
        RenderTexture* remembered = MakeRenderTexture(32, 32, 0, c.rememberedSamples);
        // Gives the remembered texture a depth surface, the second of the two counted below. It
        // has to be set before Create, which builds the surfaces.
        remembered->SetDepthFormat(2);
        ASSERT_TRUE(remembered->Create());
        // The camera now has two textures: its target texture, which is the source of the copy,
        // and this current target, which is the intermediate that receives it.
        camera->SetCurrentTargetTexture(intermediate);
        RenderTexture::SetActive(remembered);
        // Creating and activating textures may reach the device as well, so the counts start
        // immediately before the copy.
        Device().ClearCalls();
        camera->CopyTargetIntoIntermediate(m_Context);
        EXPECT_EQ(CountCalls("GrabIntoRenderTexture"), 1u) << "straight into the intermediate of the same sample count";
        EXPECT_EQ(CountCalls("PrepareRenderSurface"), c.prepared);
        EXPECT_EQ(RenderTexture::GetActive(), remembered);
    }
    // Both the camera and the global active texture let go of this test's textures before it ends.
    camera->SetCurrentTargetTexture(nullptr);
    RenderTexture::SetActive(nullptr);
}

// This pair consists of plain functions because a loop slot holds a step that is called without
// arguments. Their different letters show the order in which the slots run.
void LogPreRenderStepA() { CameraEventLog().push_back("preRenderStep:A"); }
void LogPreRenderStepB() { CameraEventLog().push_back("preRenderStep:B"); }

// Renders the same disabled camera twice, first with a replacement shader and then without. The
// first render still sends OnPreCull but neither OnPreRender nor OnPostRender; the second sends
// both.
TEST_F(CameraRendering, StandaloneRenderWithAReplacementShaderSendsNoRenderEvents)
{
    Camera* camera = MakeEventCamera("Cam");
    camera->SetEnabled(false);
    Shader* shader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemTest, kCreateObjectDefault));
    RecordingPerform perform;
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    // The slots are shared by the whole program, so the steps found there are saved and put back
    // directly after the render, before an ASSERT could leave the test early.
    const PlayerLoopStep savedA = slots.steps[kPlayerLoopSlotBeforeRenderA];
    const PlayerLoopStep savedB = slots.steps[kPlayerLoopSlotBeforeRenderB];
    slots.steps[kPlayerLoopSlotBeforeRenderA] = &LogPreRenderStepA;
    slots.steps[kPlayerLoopSlotBeforeRenderB] = &LogPreRenderStepB;
    camera->StandaloneRender(0, shader, 0, &perform);
    slots.steps[kPlayerLoopSlotBeforeRenderA] = savedA;
    slots.steps[kPlayerLoopSlotBeforeRenderB] = savedB;
    ASSERT_GE(CameraEventLog().size(), 2u);
    EXPECT_EQ(CameraEventLog()[0], "preRenderStep:A") << "the pre-render step callbacks run before the culling";
    EXPECT_EQ(CameraEventLog()[1], "preRenderStep:B");
    EXPECT_EQ(Events("Perform:").size(), 1u) << "a disabled camera renders standalone";
    EXPECT_EQ(Events("OnPreCull:").size(), 1u);
    EXPECT_TRUE(Events("OnPreRender:").empty());
    EXPECT_TRUE(Events("OnPostRender:").empty());
    // The standalone mark has to be gone once the call returns, or the camera would still count as
    // rendering on its own in the frames that follow.
    EXPECT_FALSE(camera->IsRenderingStandalone());

    CameraEventLog().clear();
    // A null shader means no replacement. Everything else equals the first call, so the shader
    // alone decides whether the render events are sent.
    camera->StandaloneRender(0, nullptr, 0, &perform);
    EXPECT_EQ(Events("OnPreRender:").size(), 1u);
    EXPECT_EQ(Events("OnPostRender:").size(), 1u);
    DestroySingleObject(shader);
}

// Plays a render nested in another camera's: it plants state that an outer render could have left,
// lets the standalone render overwrite it, and checks whether the planted state is there again
// afterwards.
TEST_F(CameraRendering, StandaloneRenderPutsBackTheGlobalDepthTexturesAndSRGBWrites)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        bool restored;
    };
    const Case cases[] = {
        {"a standalone render", 0, true},
        {"one that keeps the state", kRenderFlagKeepState, false},
    };
    // StandaloneRender is not handed a context here, so the test watches the default one.
    ShaderPassContext& globals = GetDefaultPassContext();
    ShaderTexturePropertyName depthName(GetPropertyID("_CameraDepthTexture"));
    RenderTexture* outer = MakeRenderTexture(16, 16);
    Camera* camera = MakeCamera("Nested");
    camera->SetDepthTextureMode(kDepthTextureDepth);
    RecordingPerform perform;
    // Flips the device's sRGB write state in the middle of the render. It is set to true before
    // each row, so reading true afterwards means it was restored and false means the change was
    // kept.
    perform.hook = [&](Camera&) { GetGfxDevice().SetSRGBWrite(false); };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // What an outer camera's render left for its shaders.
        globals.properties.SetTexture(depthName, outer);
        GetGfxDevice().SetSRGBWrite(true);
        camera->StandaloneRender(c.flags, nullptr, 0, &perform);
        // Makes sure the row really rendered before its state is judged. The log is emptied next,
        // so the following row can expect a count of 1 again.
        ASSERT_EQ(Events("Perform:").size(), 1u);
        CameraEventLog().clear();
        const ShaderTextureSlot* slot = globals.properties.FindTextureSlot(GetPropertyID("_CameraDepthTexture"));
        // A missing slot would be a third outcome beside the outer and the nested texture, and the
        // comparison below reads through this pointer.
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->textureID == outer->GetTextureID().m_ID, c.restored) << "the nested render's depth texture is gone";
        EXPECT_EQ(GetGfxDevice().GetSRGBWrite(), c.restored);
    }
    // Row two leaves the state as the hook set it; this call ends the test with sRGB writes off
    // whatever the rows did.
    GetGfxDevice().SetSRGBWrite(false);
}

// Checks what has to hold after the call whether or not the camera survives it: the frame is
// ended, and the viewport and the current camera are those from before. None of this may depend on
// reading the camera again.
TEST_F(CameraRendering, AStandaloneRenderEndsItsFrameAndPutsTheDeviceBackEvenWhenTheCameraIsDestroyed)
{
    struct Case
    {
        const char* what;
        bool destroyInPostRender;
    };
    const Case cases[] = {{"the camera lives on", false}, {"OnPostRender destroys the camera", true}};
    Camera* main = MakeCamera("Main");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Camera* camera = MakeEventCamera("Standalone");
        // The ID is kept because the camera pointer may be dangling after the render; looking the
        // ID up gives null for a destroyed camera.
        const int32_t id = camera->GetInstanceID();
        CameraEventHook() = [&](const std::string& message, GameObject& go) {
            if (c.destroyInPostRender && message == "OnPostRender")
                DestroyObjectChecked(&go);
        };
        GfxDevice& device = GetGfxDevice();
        // Ends a frame that may still be open, so the later check that the device is outside a
        // frame speaks of the frame begun by this render.
        if (device.IsInsideFrame())
            device.EndFrame();
        // An odd, small rectangle that no camera here would choose for itself, so finding it again
        // means that it was put back.
        const RectInt viewport(3, 4, 50, 60);
        device.SetViewport(viewport);
        Manager().SetCurrentCamera(main);
        RecordingPerform perform;
        camera->StandaloneRender(0, nullptr, 0, &perform);
        // The hook refers to the loop variable, so it is removed within the same loop step.
        CameraEventHook() = nullptr;
        EXPECT_EQ(Events("Perform:").size(), 1u);
        CameraEventLog().clear();
        EXPECT_EQ(dynamic_instanceID_cast<Camera>(id) == nullptr, c.destroyInPostRender);
        EXPECT_FALSE(device.IsInsideFrame()) << "the frame begun for the render is ended";
        EXPECT_EQ(device.GetViewport(), viewport);
        EXPECT_EQ(Manager().GetCurrentCamera(), main);
        // In the row where the camera lives on it is destroyed here; in the other row the lookup
        // gives null and nothing is left to do.
        if (Camera* alive = dynamic_instanceID_cast<Camera>(id))
        {
            EXPECT_FALSE(alive->IsRenderingStandalone());
            DestroyObjectChecked(alive->GetGameObjectPtr());
        }
    }
}

// Main is made current, and then another camera renders standalone. The perform hook notes who is
// current during the render, which proves that the camera was really switched and not merely left
// as Main.
TEST_F(CameraRendering, StandaloneRenderPutsTheCurrentCameraBack)
{
    Camera* main = MakeCamera("Main");
    Camera* other = MakeCamera("Other");
    Manager().SetCurrentCamera(main);
    RecordingPerform perform;
    Camera* currentDuring = nullptr;
    perform.hook = [&](Camera&) { currentDuring = Manager().GetCurrentCamera(); };
    other->StandaloneRender(0, nullptr, 0, &perform);
    EXPECT_EQ(currentDuring, other);
    EXPECT_EQ(Manager().GetCurrentCamera(), main);
}
} // namespace

namespace
{
// A stereo device that logs the camera's stereo rendering into the event log.
class TestStereoDevice : public IVRDevice
{
public:
    // The object installs itself for as long as it lives. Its destructor sets the device to null
    // and does not bring back an earlier one, so the tests keep one such device at a time.
    TestStereoDevice() { SetIVRDevice(this); }
    ~TestStereoDevice() override { SetIVRDevice(nullptr); }
    TestStereoDevice(const TestStereoDevice&) = delete;
    TestStereoDevice& operator=(const TestStereoDevice&) = delete;
    bool IsReadyToRender() override { return ready; }
    bool IsActive() override { return active; }
    // A narrow aspect unlike that of the 1024 by 768 screen, so an aspect left over from an eye
    // would show up when the camera's own is compared after the render.
    float GetEyeAspect(float, float, int32_t, int32_t) override { return 0.5f; }
    void BeginCameraStereo(int32_t, bool) override { CameraEventLog().push_back("BeginCameraStereo"); }
    void BeginEye(int32_t, int32_t eye, int32_t) override { CameraEventLog().push_back("BeginEye:" + std::to_string(eye)); }
    void EndEye(int32_t, int32_t eye, int32_t) override { CameraEventLog().push_back("EndEye:" + std::to_string(eye)); }
    void CameraStackFinished(Camera* camera) override
    {
        CameraEventLog().push_back("CameraStackFinished:" + std::string(camera != nullptr ? camera->GetName() : "none"));
    }
    // Readiness and activity are separate. By default the device is active, which makes cameras
    // stereo, but not ready, so rendering waits until a test sets this.
    bool ready = false;
    bool active = true;
};

// A single-pass render sets its stereo state around the render loop, again around the lens
// flares (drawn once per eye) and the final image effects, and around the GUI layer; a mono
// render leaves the device's stereo state alone.
TEST_F(CameraRendering, ASinglePassRenderDrawsTheFlaresOncePerEye)
{
    struct Case
    {
        const char* what;
        uint32_t flags;
        std::vector<std::string> stereoCalls;
    };
    // The first and last pairs of 2 and 0 have nothing between them in this list. The middle pair
    // encloses eyes 1 and 2, one for each flare pass, and then 3, which ends the per-eye drawing
    // before the final effects.
    const Case cases[] = {
        {"mono", 0, {}},
        {"single-pass instancing", kRenderFlagSinglePassInstancing,
         // around the render loop; around the flares and final effects; around the GUI layer
         {"SetSinglePassStereo(2)", "SetSinglePassStereo(0)", "SetSinglePassStereo(2)", "SetStereoActiveEye(1)",
          "SetStereoActiveEye(2)", "SetStereoActiveEye(3)", "SetSinglePassStereo(0)", "SetSinglePassStereo(2)",
          "SetSinglePassStereo(0)"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The FlareLayer component is what gives this camera a flare pass, the source of the
        // per-eye calls expected in the second row.
        Camera* camera = MakeObject("Cam", {"Transform", "Camera", "FlareLayer"})->QueryComponent<Camera>();
        RecordingPerform perform;
        Manager().SetCurrentCamera(camera);
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        Device().ClearCalls();
        camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport | c.flags, &perform, nullptr);
        std::vector<std::string> stereoCalls;
        // Calling rfind with position 0 can match at the start of the text only, so this is a
        // prefix test. The two kinds of call stay in one list, which keeps their order relative to
        // each other.
        for (const std::string& call : Device().GetCallTexts())
            if (call.rfind("SetSinglePassStereo", 0) == 0 || call.rfind("SetStereoActiveEye", 0) == 0)
                stereoCalls.push_back(call);
        EXPECT_EQ(stereoCalls, c.stereoCalls);
        DestroyObjectChecked(camera->GetGameObjectPtr());
    }
}

// Takes one camera through three states of the device: not ready, ready for both eyes, and ready
// with the camera limited to one eye.
TEST_F(CameraRendering, StereoCamerasRenderEachEyeThroughAReadyDevice)
{
    TestStereoDevice device;
    Camera* camera = MakeEventCamera("Cam");
    ASSERT_TRUE(camera->GetStereoEnabled());
    // Remembered before any eye is rendered, to be compared once the eyes are done.
    const float aspect = camera->GetAspect();
    Manager().RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(CameraEventLog(), (std::vector<std::string>{"CameraStackFinished:Cam"}))
        << "a device that is not ready: the camera waits; its stack still ends with it";
    CameraEventLog().clear();

    // Both eyes with the device's projections: one culling pass serves both eyes.
    device.ready = true;
    Manager().RenderDisplayCameras(0, nullptr);
    // OnPreCull stands once, before the first BeginEye, whereas OnPreRender and OnPostRender stand
    // inside each eye's pair. Handlers of those two messages therefore run twice in a frame with
    // two eyes.
    EXPECT_EQ(CameraEventLog(),
              (std::vector<std::string>{"BeginCameraStereo", "OnPreCull:Cam", "FireOnPreCull:Cam", "BeginEye:0", "OnPreRender:Cam", "FireOnPreRender:Cam",
                                        "OnPostRender:Cam", "FireOnPostRender:Cam", "EndEye:0", "BeginEye:1",
                                        "OnPreRender:Cam", "FireOnPreRender:Cam", "OnPostRender:Cam",
                                        "FireOnPostRender:Cam", "EndEye:1", "CameraStackFinished:Cam"}));
    // Matrices, aspect and viewport come back after the eyes.
    EXPECT_TRUE(camera->IsImplicitProjection());
    EXPECT_TRUE(camera->IsImplicitWorldToCamera());
    EXPECT_FLOAT_EQ(camera->GetAspect(), aspect);
    EXPECT_FALSE(camera->IsInsideRenderStereo());

    CameraEventLog().clear();
    camera->SetTargetEye(1);
    Manager().RenderDisplayCameras(0, nullptr);
    // With target eye 1 the loop covers a single eye, and that eye is reported with index 0: the
    // target eye value and the eye index are different scales.
    EXPECT_EQ(Events("BeginEye:"), (std::vector<std::string>{"BeginEye:0"})) << "the left eye only";
    EXPECT_EQ(Events("OnPreCull:").size(), 1u);
}

// Changes the device, the target eye and the target texture row by row on one camera, and reads
// GetStereoEnabled without rendering anything.
TEST_F(CameraRendering, AStereoCameraNeedsAnActiveDeviceAnEyeAndNoTargetTexture)
{
    struct Case
    {
        const char* what;
        bool device;
        bool active;
        int32_t targetEye;
        bool targetTexture;
        bool stereo;
    };
    const Case cases[] = {
        {"no device", false, false, kStereoTargetEyeBoth, false, false},
        {"an inactive device", true, false, kStereoTargetEyeBoth, false, false},
        {"no target eye", true, true, kStereoTargetEyeNone, false, false},
        {"an active device, both eyes", true, true, kStereoTargetEyeBoth, false, true},
        {"an active device, the left eye", true, true, kStereoTargetEyeLeft, false, true},
        {"a game camera with a target texture", true, true, kStereoTargetEyeBoth, true, false},
    };
    Camera* camera = MakeCamera("Cam");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so the device uninstalls itself when the row ends and a row
        // without one really has none.
        std::unique_ptr<TestStereoDevice> device;
        if (c.device)
        {
            device = std::make_unique<TestStereoDevice>();
            device->active = c.active;
        }
        camera->SetTargetEye(c.targetEye);
        camera->SetTargetTexture(c.targetTexture ? MakeRenderTexture(64, 64, 0, 1) : nullptr);
        EXPECT_EQ(camera->GetStereoEnabled(), c.stereo);
        // The target texture would rule out stereo in any later row, so it is taken off again.
        camera->SetTargetTexture(nullptr);
    }
}

// A device with its own eye views and single-pass support, for the single-pass road.
class SinglePassStereoDevice : public TestStereoDevice
{
public:
    // Ignores the base class's active field: these devices are active from the start, and setting
    // that field has no effect on them.
    bool IsActive() override { return true; }
    float GetStereoSeparation() override { return 0.064f; }
    bool SupportsSinglePassStereo() override { return singlePass; }
    bool GetEyeViewMatrix(int32_t, int32_t eye, Matrix4x4f& view) override
    {
        view = EyeView(eye);
        return true;
    }
    // Fills in the view alone and leaves the projection as the caller passed it. The log entry
    // lets a test count how often the combined culling is asked for.
    bool GetCombinedCullingMatrices(int32_t, Matrix4x4f& view, Matrix4x4f&) override
    {
        CameraEventLog().push_back("CombinedCulling");
        view = EyeView(kCameraEyeLeft);
        return true;
    }
    // Logs more than the base class does: the suffix tells whether both eyes share the work, so
    // tests that use this device expect "BeginCameraStereo:both" or "BeginCameraStereo:each".
    void BeginCameraStereo(int32_t, bool both) override
    {
        CameraEventLog().push_back(std::string("BeginCameraStereo:") + (both ? "both" : "each"));
    }
    void BeginEye(int32_t, int32_t eye, int32_t kind) override
    {
        CameraEventLog().push_back("BeginEye:" + std::to_string(eye) + ":" + std::to_string(kind));
    }
    void SetActiveStereoEye(int32_t eyes) override { CameraEventLog().push_back("ActiveEye:" + std::to_string(eyes)); }
    // The eyes 0.032 to either side of the camera.
    static Matrix4x4f EyeView(int32_t eye)
    {
        Matrix4x4f view;
        // Element 12 is the x translation of the view. A view moves the world against the eye, so
        // the left eye has the positive sign; the two lie 0.064 apart, the same as
        // GetStereoSeparation.
        view[12] = eye == kCameraEyeLeft ? 0.032f : -0.032f;
        return view;
    }
    bool singlePass = false;
};

// Puts the same four questions to a new camera in each row. Whether single pass is supported,
// whether both eyes are rendered together and which kind of target is used are separate answers,
// and the rows show them parting.
TEST_F(CameraRendering, StereoQueriesFollowTheDeviceTheTargetEyeAndTheScriptSetMatrices)
{
    PlayerSettings* player = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerByIndex(kPlayerSettingsIndex, player);
    GraphicsCaps& caps = GetGraphicsCaps();
    // A full copy, from which all caps are restored at the end, including the two changed next.
    const GraphicsCaps savedCaps = caps;
    // The value 3 comes back as the expected kind in the rows with rendering path 1, which shows
    // that the kind is taken from the caps there. Path 2 relies on the instancing flag and gives
    // 2.
    caps.singlePassStereoSupport = 3;
    caps.hasStereoInstancing = true;
    struct Case
    {
        bool singlePass;
        int32_t targetEye;
        int32_t renderingPath;
        bool scriptView;
        bool scriptProjection;
        bool expectedSupported;
        bool expectedBoth;
        int32_t expectedKind;
    };
    const Case cases[] = {
        {false, 3, 1, false, false, false, true, 0},  // both eyes, no single pass: one cull, eye by eye
        {true, 3, 1, false, false, true, true, 3},    // single pass through the caps' kind
        {true, 3, 2, false, false, true, true, 2},    // instanced
        {true, 3, 0, false, false, true, true, 0},    // multi-pass project setting
        {false, 1, 1, false, false, false, false, 0}, // one eye without single pass
        {true, 1, 1, false, false, true, true, 3},    // one eye, the device still draws in one pass
        {true, 3, 1, true, false, true, false, 0},    // script views far from the device's
        {true, 3, 1, false, true, true, false, 0},    // script projections without saved ones
    };
    SinglePassStereoDevice device;
    for (const Case& c : cases)
    {
        // Script-set stereo matrices stay on a camera once they are set, so a new camera keeps one
        // row's matrices out of the next.
        Camera* camera = MakeEventCamera("Cam");
        device.singlePass = c.singlePass;
        player->m_StereoRenderingPath = c.renderingPath;
        camera->SetTargetEye(c.targetEye);
        // Setting the left eye alone is enough: one eye that is off from the device's view already
        // stops the two eyes from being rendered together, and the kind drops to 0.
        if (c.scriptView)
            camera->SetStereoViewMatrix(kCameraEyeLeft, Matrix4x4f());
        if (c.scriptProjection)
            camera->SetStereoProjectionMatrix(kCameraEyeLeft, Matrix4x4f());
        EXPECT_EQ(camera->IsSinglePassStereoSupported(), c.expectedSupported) << c.targetEye << c.singlePass;
        EXPECT_EQ(camera->RendersBothStereoEyes(), c.expectedBoth) << c.targetEye << c.singlePass;
        EXPECT_EQ(camera->GetSinglePassStereoTargetKind(), c.expectedKind) << c.renderingPath;
        EXPECT_FLOAT_EQ(camera->GetStereoSeparation(), 0.064f) << "the active device's separation";
    }
    caps = savedCaps;
    // The slot is emptied first and the settings object is destroyed after that, so the slot never
    // names a dead object.
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    DestroySingleObject(player);
}

// Compares script-set views with the device's in three ways: eyes shifted by a growing offset, a
// small change of rotation, and no device at all.
TEST_F(CameraRendering, ScriptSetEyeViewsMatchTheDeviceWithinHalfTheSeparation)
{
    SinglePassStereoDevice device;
    Camera* camera = MakeEventCamera("Cam");
    EXPECT_EQ(camera->GetStereoViewMode(), 0);
    EXPECT_EQ(camera->GetStereoViewMatrix(kCameraEyeRight)[12], -0.032f) << "mode 0: the device's view";
    struct Case
    {
        float offset;
        bool expected;
    };
    // Tolerance: 0.064 / 2 + 0.001.
    for (const Case& c : {Case{0.0f, true}, Case{0.03f, true}, Case{0.034f, false}})
    {
        for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
        {
            // Starts from the device's own view for this eye, so the offset added next is the
            // whole difference between the two.
            Matrix4x4f view = SinglePassStereoDevice::EyeView(eye);
            // Shifts the eye along y. The limit is 0.064 / 2 + 0.001 = 0.033, so 0.03 still
            // matches and 0.034 no longer does.
            view[13] += c.offset;
            camera->SetStereoViewMatrix(eye, view);
        }
        EXPECT_EQ(camera->GetStereoViewMode(), 1);
        EXPECT_EQ(camera->StereoViewMatricesMatchDevice(), c.expected) << c.offset;
    }
    Matrix4x4f rotated = SinglePassStereoDevice::EyeView(kCameraEyeLeft);
    // Changes one rotation element of the left eye and no translation. The right eye is set to the
    // device's exact view, so 0.01, which would pass as an offset, fails here because rotation is
    // held to a tighter limit.
    rotated.Get(0, 1) = 0.01f;
    camera->SetStereoViewMatrix(kCameraEyeLeft, rotated);
    camera->SetStereoViewMatrix(kCameraEyeRight, SinglePassStereoDevice::EyeView(kCameraEyeRight));
    EXPECT_FALSE(camera->StereoViewMatricesMatchDevice()) << "a rotation element off by 0.01";
    // Uninstalls the device while the object is still alive, to ask the question without one. It
    // is installed again afterwards, and its destructor clears it for good.
    SetIVRDevice(nullptr);
    EXPECT_FALSE(camera->StereoViewMatricesMatchDevice()) << "no device";
    SetIVRDevice(&device);
}

// A device with eye textures of its own that drives the cameras' field of view.
class EyeTextureStereoDevice : public TestStereoDevice
{
public:
    bool IsActive() override { return true; }
    bool DrivesCameraFieldOfView() override { return true; }
    // Differs from the 60 degrees that the test gives its camera, so the value read tells whose
    // field of view is in force.
    float GetFieldOfView() override { return 90.0f; }
    int32_t GetEyeTextureWidth() override { return 1000; }
    int32_t GetEyeTextureHeight() override { return 800; }
    int32_t GetEyeTextureFormat(uint32_t) override { return 2; }
    bool GetEyeViewport(int32_t eye, const Rectf&, Rectf& viewport) override
    {
        // Each eye has half of the width: the left one starts at 0 and the right one at 0.5. The
        // camera's own rectangle, passed in unnamed, has no influence.
        viewport = Rectf(eye == kCameraEyeLeft ? 0.0f : 0.5f, 0.0f, 0.5f, 1.0f);
        return true;
    }
    float GetEyeResolutionScale() override { return 2.0f; }
    void NotifyViewport(const Rectf& viewport) override { notified.push_back(viewport); }
    int32_t GetEyeTextureDimension() override { return eyeDimension; }
    std::vector<Rectf> notified;
    int32_t eyeDimension = 2;
};

// A stereo camera's depth texture is its viewport's share of the eye texture, a two-slice
// array when the eyes are one array texture; the device hears the camera's viewport.
TEST_F(CameraRendering, AStereoCamerasDepthTextureIsItsShareOfTheEyeTexture)
{
    EyeTextureStereoDevice device;
    for (const int32_t dimension : {2, 5})
    {
        SCOPED_TRACE(dimension);
        device.eyeDimension = dimension;
        device.notified.clear();
        Camera* camera = MakeCamera("Cam");
        ASSERT_TRUE(camera->GetStereoEnabled());
        camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
        camera->SetDepthTextureMode(kDepthTextureDepth);
        // All three start at 0, so a render without a depth texture fails the size checks below
        // instead of passing unnoticed.
        int32_t width = 0, height = 0, textureDimension = 0;
        RecordingPerform perform;
        perform.hook = [&](Camera& c) {
            if (RenderTexture* depth = c.GetDepthTexture())
                width = depth->GetWidth(), height = depth->GetHeight(), textureDimension = depth->GetDimension();
        };
        Manager().SetCurrentCamera(camera);
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
        // Half of the eye texture's 1000 pixels, from the viewport width of 0.5; the height is the
        // full 800, as the viewport height is 1. The screen's 1024 by 768 plays no part.
        EXPECT_EQ(width, 500);
        EXPECT_EQ(height, 800);
        EXPECT_EQ(textureDimension, dimension == 5 ? kTexDim2DArray : kTexDim2D);
        EXPECT_FALSE(device.notified.empty());
        DestroyObjectChecked(camera->GetGameObjectPtr());
        // A pooled texture of the first dimension must not be offered to the second row, so the
        // pool is emptied between them.
        GetRenderBufferManager().ReleaseAll();
    }
}

// Goes through the values a camera takes from its device in turn: the field of view, the target
// size and format, the viewport of an eye and the viewport reported back.
TEST_F(CameraRendering, AStereoDeviceGivesTheFieldOfViewEyeTexturesAndEyeViewports)
{
    EyeTextureStereoDevice device;
    Camera* camera = MakeEventCamera("Cam");
    camera->SetFov(60.0f);
    struct FovCase
    {
        int32_t type;
        bool gameWorldRunning;
        float expected;
    };
    // A game camera follows the device only while the game world runs, so it reads 60 in the first
    // row and 90 in the second. A VR camera follows it even when the world is not running.
    for (const FovCase& c : {FovCase{kCameraTypeGame, false, 60.0f}, FovCase{kCameraTypeGame, true, 90.0f},
                             FovCase{kCameraTypeVR, false, 90.0f}})
    {
        // Set again in each row, because the last check reads this value back as the previous
        // field of view once the device has taken over.
        camera->SetFov(60.0f);
        camera->SetCameraType(c.type);
        SetIsGameWorldRunning(c.gameWorldRunning);
        EXPECT_EQ(camera->IsStereoDeviceDrivingCamera(), c.expected == 90.0f) << c.type << c.gameWorldRunning;
        EXPECT_EQ(camera->GetFov(), c.expected) << c.type << c.gameWorldRunning;
        if (c.expected == 90.0f)
        {
            EXPECT_EQ(camera->GetPreviousFieldOfView(), 60.0f) << "the camera's own value is kept as the previous one";
        }
    }
    // The running flag is global, so it is cleared before the rest of the test and for the tests
    // after it.
    SetIsGameWorldRunning(false);
    camera->SetCameraType(kCameraTypeGame);

    int32_t width = 0;
    int32_t height = 0;
    camera->GetRenderTargetSize(true, false, width, height);
    EXPECT_EQ(width, 1000);
    EXPECT_EQ(height, 800);
    camera->GetRenderTargetSize(false, false, width, height);
    EXPECT_NE(width, 1000) << "mono: the screen";
    EXPECT_EQ(GetCameraTargetTextureFormat(false, false, 1), 2) << "the eye texture's format";

    // The eye viewport: a target without flag 8 and an eye ask the device.
    RenderTexture* target = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault));
    const Rectf own = camera->GetNormalizedViewportRect();
    EXPECT_EQ(camera->GetStereoViewport(target, kCameraEyeRight).x, 0.5f);
    EXPECT_EQ(camera->GetStereoViewport(target, kCameraEyeMono).x, own.x) << "the mono eye keeps the camera's";
    EXPECT_EQ(camera->GetStereoViewport(nullptr, kCameraEyeRight).width, own.width) << "no target";
    // Pixel rectangle: (500, 0, 500, 800), halved by the eye resolution scale 2.
    const RectInt pixels = camera->GetStereoEyeViewport(target, kCameraEyeRight, true, RectInt{1, 2, 3, 4});
    // The position stays at 500 while the size is divided by 2: the scale shrinks the width from
    // 500 to 250 and the height from 800 to 400 without moving the corner.
    EXPECT_EQ(pixels.x, 500);
    EXPECT_EQ(pixels.width, 250);
    EXPECT_EQ(pixels.height, 400);
    // The same call with the flag off skips the division, so the width stays at 1000 * 0.5 = 500.
    EXPECT_EQ(camera->GetStereoEyeViewport(target, kCameraEyeRight, false, RectInt{1, 2, 3, 4}).width, 500);
    DestroySingleObject(target);

    camera->NotifyStereoDeviceViewport();
    ASSERT_EQ(device.notified.size(), 1u);
    EXPECT_EQ(device.notified[0].width, own.width);
    SetIVRDevice(nullptr);
    EXPECT_EQ(camera->GetStereoEyeViewport(nullptr, kCameraEyeLeft, true, RectInt{1, 2, 3, 4}).width, 3)
        << "without a device the current viewport stays";
    SetIVRDevice(&device);
}

// Loads a pass's matrices in all four combinations of mono or stereo with jittered or not, and
// reads from the device which matrix arrived.
TEST_F(CameraRendering, APassLoadsTheJitteredOrNonJitteredProjectionMonoOrPerEye)
{
    Camera* camera = MakeEventCamera("Cam");
    Matrix4x4f nonJittered;
    // The first element serves as a label: 3 marks the non-jittered matrices and 5 the right eye's
    // projection, so one number tells which of them was loaded.
    nonJittered[0] = 3.0f;
    camera->SetNonJitteredProjectionMatrix(nonJittered);
    // Only the right eye gets its own matrices here, which is why the stereo rows read the right
    // eye and no other.
    camera->SetStereoNonJitteredProjectionMatrix(kCameraEyeRight, nonJittered);
    Matrix4x4f rightProjection;
    rightProjection[0] = 5.0f;
    camera->SetStereoProjectionMatrix(kCameraEyeRight, rightProjection);
    EXPECT_TRUE(camera->GetUseJitteredProjectionForTransparent()) << "on by default";
    struct Case
    {
        bool stereo;
        bool jittered;
        float expected;
    };
    for (const Case& c : {Case{false, true, camera->GetProjectionMatrix()[0]}, Case{false, false, 3.0f},
                          Case{true, true, 5.0f}, Case{true, false, 3.0f}})
    {
        // Having a device or not is what switches SetupCameraMatricesForPass between stereo and
        // mono. The device lasts for one row and uninstalls itself at its end.
        std::unique_ptr<TestStereoDevice> device = c.stereo ? std::make_unique<TestStereoDevice>() : nullptr;
        SetupCameraMatricesForPass(*camera, c.jittered);
        // In stereo the projections go into per-eye slots and in mono into the plain one, so each
        // kind of row has to look in its own place.
        const float loaded = c.stereo ? Device().GetStereoMatrix(kCameraEyeRight, kStereoMatrixProjection)[0]
                                      : Device().GetProjectionMatrix()[0];
        EXPECT_EQ(loaded, c.expected) << "stereo " << c.stereo << " jittered " << c.jittered;
    }
}

namespace
{
// While it lives: player settings asking for the single-pass stereo path, on caps that can
// instance both eyes. It puts the caps' flag back and takes the settings away at its end.
class SinglePassStereoAsked
{
public:
    // The caps' flag is read in the initializer list, before the body overwrites it, so the
    // destructor puts back the value from before.
    SinglePassStereoAsked()
        : m_Player(static_cast<PlayerSettings*>(
              Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault))),
          m_SavedInstancing(GetGraphicsCaps().hasStereoInstancing)
    {
        m_Player->m_StereoRenderingPath = 2;
        SetGameManagerByIndex(kPlayerSettingsIndex, m_Player);
        GetGraphicsCaps().hasStereoInstancing = true;
    }
    ~SinglePassStereoAsked()
    {
        GetGraphicsCaps().hasStereoInstancing = m_SavedInstancing;
        // The manager slot lets go of the settings before they are destroyed.
        SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
        DestroySingleObject(m_Player);
    }
    // Not copyable: a second object would destroy the same settings again and restore the flag
    // twice.
    SinglePassStereoAsked(const SinglePassStereoAsked&) = delete;
    SinglePassStereoAsked& operator=(const SinglePassStereoAsked&) = delete;

private:
    PlayerSettings* m_Player;
    bool m_SavedInstancing;
};
} // namespace

// Renders one camera in three ways and tells them apart by the log: eye by eye, in a single pass,
// and in a single pass with views set by script.
TEST_F(CameraRendering, BothEyesCullOnceAndASinglePassDeviceRendersThemInOnePass)
{
    // Declared before the device and therefore destroyed after it, so the settings and caps
    // outlast the device that is used with them.
    SinglePassStereoAsked asked;
    SinglePassStereoDevice device;
    device.ready = true;
    Camera* camera = MakeEventCamera("Cam");

    // Without single pass: one combined cull, then each eye renders from that one result.
    Manager().RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(Events("BeginCameraStereo"), (std::vector<std::string>{"BeginCameraStereo:both"}));
    EXPECT_EQ(Events("CombinedCulling").size(), 1u);
    EXPECT_EQ(Events("OnPreCull:").size(), 1u);
    // The second number is the target kind. Kind 0 for eyes 0 and 1 means two ordinary renders,
    // which agrees with the two OnPreRender entries for a single OnPreCull.
    EXPECT_EQ(Events("BeginEye:"), (std::vector<std::string>{"BeginEye:0:0", "BeginEye:1:0"}));
    EXPECT_EQ(Events("OnPreRender:").size(), 2u);

    // Single pass, instanced: eye 0 alone with kind 2, the device's state set for the pass.
    CameraEventLog().clear();
    device.singlePass = true;
    Device().ClearCalls();
    Manager().RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(Events("ActiveEye:"), (std::vector<std::string>{"ActiveEye:3"}));
    EXPECT_EQ(Events("BeginEye:"), (std::vector<std::string>{"BeginEye:0:2"}));
    EXPECT_EQ(Events("OnPreRender:").size(), 1u);
    EXPECT_GE(Device().CountCalls("SetSinglePassStereo"), 1u) << "the instancing render flag reached the set-up";
    // The single pass loads matrices for both eyes, but the camera itself must still compute its
    // own afterwards, as if no stereo render had taken place.
    EXPECT_TRUE(camera->IsImplicitProjection());
    EXPECT_TRUE(camera->IsImplicitWorldToCamera());

    // Script views close to the device's: the mode becomes 2 and single pass still holds.
    CameraEventLog().clear();
    // Setting a view by script makes the mode 1; the render that follows compares the views with
    // the device's and, as they are equal, moves it to 2.
    camera->SetStereoViewMatrix(kCameraEyeLeft, SinglePassStereoDevice::EyeView(kCameraEyeLeft));
    camera->SetStereoViewMatrix(kCameraEyeRight, SinglePassStereoDevice::EyeView(kCameraEyeRight));
    Manager().RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(camera->GetStereoViewMode(), 2);
    EXPECT_EQ(Events("BeginEye:"), (std::vector<std::string>{"BeginEye:0:2"}));

}
} // namespace

namespace
{
// Questions the hooks through which render textures ask about the camera, first while it is merely
// current and then during its render. The last part destroys a texture that the camera still uses
// as its target.
TEST_F(CameraRendering, RenderTexturesSeeTheRenderedCameraAndItsTargets)
{
    // Other tests' hooks may have replaced the camera library's; the render manager's start-up
    // installs them.
    CleanupRenderManager();
    // Follows the clean-up directly, so that the hooks tested below are the ones the render
    // manager installs at its start.
    InitializeRenderManager();
    Camera* camera = MakeCamera("Cam");
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    int32_t width = 0;
    int32_t height = 0;
    RecordingPerform perform;
    bool during = false;
    RectInt screenViewport{}, textureViewport{};
    bool viewports = false;
    perform.hook = [&](Camera&)
    {
        // The hooks are called from within the perform function because the viewport is handed out
        // only while the camera renders. Results go to outer variables and are checked after the
        // render.
        RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
        during = hooks.GetCurrentCameraPixelSize(width, height);
        viewports = hooks.GetRenderingCameraViewport(true, nullptr, 0, 0, screenViewport) &&
                    hooks.GetRenderingCameraViewport(false, nullptr, 64, 32, textureViewport);
    };
    RectInt unused{};
    Manager().SetCurrentCamera(camera);
    EXPECT_FALSE(GetRenderTextureCameraHooks().GetRenderingCameraViewport(true, nullptr, 0, 0, unused))
        << "a current camera that is not rendering gives no viewport";
    float normalized[4] = {};
    // The normalized rectangle, unlike the viewport, is available for a camera that is current but
    // not rendering.
    ASSERT_TRUE(GetRenderTextureCameraHooks().GetCurrentCameraNormalizedRect(normalized));
    EXPECT_FLOAT_EQ(normalized[2], 0.5f);
    CullResults results;
    camera->CullWithDefaultOptions(results, 0);
    camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
    EXPECT_TRUE(during);
    // The viewport covers half the width and the full height of the 1024 by 768 screen, which
    // gives 512 by 768.
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 768);
    ASSERT_TRUE(viewports);
    EXPECT_EQ((std::vector<int32_t>{screenViewport.x, screenViewport.y, screenViewport.width, screenViewport.height}),
              (std::vector<int32_t>{0, 0, 512, 768}));
    // The target here is 64 by 32: half of 64 is 32 and the full height is 32, so the share comes
    // out square.
    EXPECT_EQ((std::vector<int32_t>{textureViewport.x, textureViewport.y, textureViewport.width, textureViewport.height}),
              (std::vector<int32_t>{0, 0, 32, 32}))
        << "the normalized rectangle times the target size";

    ReportLog log;
    RenderTexture* texture = static_cast<RenderTexture*>(
        Object::Produce(TypeOf<RenderTexture>(), TypeOf<RenderTexture>(), 0, kMemTest, kCreateObjectDefault));
    texture->SetWidth(32);
    texture->SetHeight(32);
    camera->SetTargetTexture(texture);
    ASSERT_EQ(camera->GetTargetTexture(), texture);
    // The texture is destroyed while the camera still has it as its target. The camera must drop
    // the reference, so its target ID reads 0 afterwards instead of naming an object that no
    // longer exists.
    DestroySingleObject(texture);
    EXPECT_EQ(camera->GetTargetTextureInstanceID(), 0) << "the destroyed target is forgotten";
}

void LogRenderHook(int32_t phase, int32_t eye)
{
    CameraEventLog().push_back("Hook:" + std::to_string(phase) + ":" + std::to_string(eye));
}
bool OverridesSinglePass(int32_t value, int32_t mode)
{
    // Says yes to a single question asked in a single mode, so this entry influences the choice of
    // single pass and answers no to other queries.
    return value == kRenderHookQuerySinglePassOverride && mode == kRenderHookQueryAnyAgrees;
}

// Adds two hook entries one after the other, one with only a callback and one with only a query,
// and shows that the query alone changes how the camera renders.
TEST_F(CameraRendering, ARenderHookThatOverridesSinglePassSeesEachEyeOnItsOwn)
{
    SinglePassStereoAsked asked;
    SinglePassStereoDevice device;
    device.ready = true;
    device.singlePass = true;
    Camera* camera = MakeEventCamera("Cam");
    // The starting point: without hooks the camera draws in a single pass of kind 2. The later
    // drop to 0 can then be put down to the hook that answers.
    ASSERT_EQ(camera->GetSinglePassStereoTargetKind(), 2);

    // A hook that only listens leaves the single pass alone and is not called around it.
    RenderHookEntry listener;
    listener.hook = &LogRenderHook;
    AddRenderHook(listener);
    Manager().RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(Events("BeginEye:"), (std::vector<std::string>{"BeginEye:0:2"}));
    EXPECT_TRUE(Events("Hook:").empty());

    // One that answers the single-pass question: each eye on its own, inside the hooks.
    RenderHookEntry overriding;
    overriding.query = &OverridesSinglePass;
    AddRenderHook(overriding);
    // The kind is worked out anew on each call, so the new entry counts at once, before any frame
    // is rendered.
    EXPECT_EQ(camera->GetSinglePassStereoTargetKind(), 0);
    CameraEventLog().clear();
    Manager().RenderDisplayCameras(0, nullptr);
    EXPECT_EQ(Events("BeginEye:"), (std::vector<std::string>{"BeginEye:0:0", "BeginEye:1:0"}));
    // Now the listener is called as well, twice for each eye, with phase 1 first and phase 0 after
    // it. Eye 0 is finished before eye 1 begins.
    EXPECT_EQ(Events("Hook:"), (std::vector<std::string>{"Hook:1:0", "Hook:0:0", "Hook:1:1", "Hook:0:1"}));

    // The entries are registered globally; without this call later tests would go on logging
    // "Hook:" entries and lose their single pass.
    DestroyGfxExtensionHooks();
}
} // namespace

// Sets up a render with the engine's own draw services and reads the billboard vectors from the
// device's built-in shader values, where the services wrote them.
TEST_F(CameraRendering, TheCameraWritesTheBillboardVectorsOfItsView)
{
    Camera* camera = MakeEventCamera("Cam");
    // Three different coordinates, so swapped or missing components would show in the camera
    // position compared at the end.
    camera->QueryTransform()->SetPosition(Vector3f(1, 2, 3));
    // The engine's own draw services in place of the recording ones.
    InstallCameraLibraryServices();
    camera->SetupRender(m_Context, 0);
    // The recording services come back as soon as the set-up is done. Their empty list then shows
    // that the engine's services did the work and not the recorder.
    SetCameraDrawServices(&m_Draw);
    EXPECT_TRUE(m_Draw.billboardPositions.empty());

    // An unrotated camera looks down +z: the quads' tangent is +x and their normal faces back at it.
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const Vector4f& tangent = values.vectors[kShaderVecBillboardTangent];
    const Vector4f& normal = values.vectors[kShaderVecBillboardNormal];
    const Vector4f& params = values.vectors[kShaderVecBillboardCameraParams];
    EXPECT_NEAR(tangent.x, 1.0f, 1e-5f);
    EXPECT_NEAR(tangent.z, 0.0f, 1e-5f);
    // The sign is left open by fabs: this line checks that the normal lies along the z axis and
    // has unit length there.
    EXPECT_NEAR(std::fabs(normal.z), 1.0f, 1e-5f);
    EXPECT_NEAR(normal.x, 0.0f, 1e-5f);
    EXPECT_EQ(Vector3f(params.x, params.y, params.z), Vector3f(1, 2, 3));
    RemoveCameraLibraryServices();
}
