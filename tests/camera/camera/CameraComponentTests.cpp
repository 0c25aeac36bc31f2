// The camera component: defaults, Reset and the load-time corrections, the list of all
// cameras, render targets and their release, target formats, render event callbacks and the
// main camera lookup.
#include "CameraTestSupport.h"

#include <atomic>
#include <thread>

#include "camera/camera/CameraTargetFormat.h"
#include "camera/lighting/LightingServices.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "objects/managers/GameManager.h"

using namespace cameratest;

namespace
{
// Adds nothing to CameraWorld; it gives these tests a suite name of their own.
class CameraComponent : public CameraWorld
{
};

// Checks the values a camera has before anything sets them. The reset test below expects many of
// the same numbers, so a changed default has to be changed in both.
TEST_F(CameraComponent, ANewCameraHasTheDefaults)
{
    Camera* camera = MakeCamera();
    EXPECT_EQ(TypeOf<Camera>()->persistentTypeID, 20);
    EXPECT_STREQ(TypeOf<Camera>()->className, "Camera");
    EXPECT_EQ(camera->GetClearFlags(), uint32_t(kClearSkybox));
    EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_EQ(camera->GetFov(), 60.0f);
    EXPECT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetDepth(), 0.0f);
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera->GetEventMask(), 0xFFFFFFFFu);
    // -1 is also the lowest path that CheckConsistency lets through, as the clamping test shows.
    EXPECT_EQ(camera->GetRenderingPath(), -1);
    EXPECT_TRUE(camera->GetHDR());
    EXPECT_TRUE(camera->GetAllowMSAA());
    EXPECT_FALSE(camera->GetAllowDynamicResolution());
    EXPECT_TRUE(camera->GetOcclusionCulling());
    EXPECT_EQ(camera->GetTargetEye(), 3);
    EXPECT_EQ(camera->GetStereoSeparation(), 0.022f);
    EXPECT_EQ(camera->GetStereoConvergence(), 10.0f);
    EXPECT_EQ(camera->GetCameraType(), kCameraTypeGame);
    EXPECT_EQ(camera->GetTransparencySortAxis(), Vector3f(0, 0, 1));
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_FALSE(camera->GetStereoEnabled());
    EXPECT_TRUE(camera->IsAddedToManager());
    // Not yet shown on a screen: the empty screen gives aspect 1.
    EXPECT_EQ(camera->GetAspect(), 1.0f);
}

// Moves the properties away from their defaults first, so that afterwards a kept value and a
// restored one can be told apart. Kept are both masks, occlusion culling, dynamic resolution, the
// target, the camera type and the script-set view; the projection settings, depth, clear settings,
// viewport, path, HDR and target eye go back. A new property belongs in one of the two groups.
TEST_F(CameraComponent, ResetKeepsMasksOcclusionTargetAndMatrices)
{
    FakeRenderTextures textures;
    GameObject* texture = MakeObject("Target");
    textures.Add(*texture, 64, 32);
    Camera* camera = MakeCamera();
    camera->SetCullingMask(0x30);
    camera->SetEventMask(0x7);
    camera->SetOcclusionCulling(false);
    camera->SetAllowDynamicResolution(true);
    camera->SetTargetTexture(texture);
    camera->SetCameraType(kCameraTypeVR);
    // Setting a matrix takes the view away from the transform. If Reset went back to the
    // transform's view, the comparison with this translation would fail.
    Matrix4x4f scripted;
    scripted.SetTranslate(Vector3f(1, 2, 3));
    camera->SetWorldToCameraMatrix(scripted);
    camera->SetNear(2.0f);
    camera->SetFov(20.0f);
    camera->SetOrthographic(true);
    camera->SetDepth(4.0f);
    camera->SetClearFlags(kClearNothing);
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0, 0.5f, 1));
    camera->SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
    camera->SetRenderingPath(2);
    camera->SetHDR(false);
    camera->SetTargetEye(1);

    camera->Reset();
    EXPECT_EQ(camera->GetCullingMask(), 0x30u);
    EXPECT_EQ(camera->GetEventMask(), 0x7u);
    EXPECT_FALSE(camera->GetOcclusionCulling());
    EXPECT_TRUE(camera->GetAllowDynamicResolution());
    EXPECT_EQ(camera->GetTargetTexture(), texture);
    EXPECT_EQ(camera->GetCameraType(), kCameraTypeVR);
    EXPECT_TRUE(SameMatrix(camera->GetWorldToCameraMatrix(), scripted));
    EXPECT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFov(), 60.0f);
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetDepth(), 0.0f);
    EXPECT_EQ(camera->GetClearFlags(), uint32_t(kClearSkybox));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0, 0, 1, 1));
    EXPECT_EQ(camera->GetBackgroundColor(), ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.0f));
    EXPECT_EQ(camera->GetRenderingPath(), -1);
    EXPECT_TRUE(camera->GetHDR());
    EXPECT_EQ(camera->GetTargetEye(), 3);
}

// Paths are held to -1 through 3, a perspective near plane to at least 0.01, and the far plane to
// at least 0.01 beyond the near one. The near plane has to be corrected before the far one: from 0
// and 0 it becomes 0.01, and the far plane then 0.02. With 5 and 5.001 the near plane stays and
// the far plane moves to 5.01.
TEST_F(CameraComponent, CheckConsistencyClampsPathAndPlanes)
{
    struct Case
    {
        int32_t path;
        bool orthographic;
        float nearPlane, farPlane;
        int32_t expectedPath;
        float expectedNear, expectedFar;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {7, false, 0.3f, 1000.0f, 3, 0.3f, 1000.0f},
        {-5, false, 0.3f, 1000.0f, -1, 0.3f, 1000.0f},
        {2, false, 0.0f, 0.0f, 2, 0.01f, 0.02f},
        {1, false, 5.0f, 5.001f, 1, 5.0f, 5.01f},
        // An orthographic camera may keep a near plane behind it.
        {0, true, -10.0f, 10.0f, 0, -10.0f, 10.0f},
        // Values that are not numbers take the defaults.
        {0, false, nan, std::numeric_limits<float>::infinity(), 0, 0.3f, 1000.0f},
    };
    Camera* camera = MakeCamera();
    for (const Case& c : cases)
    {
        // One camera serves the whole table, so the four inputs are written in each round and
        // nothing is left over from the case before.
        camera->SetRenderingPath(c.path);
        camera->SetOrthographic(c.orthographic);
        camera->SetNear(c.nearPlane);
        camera->SetFar(c.farPlane);
        camera->CheckConsistency();
        EXPECT_EQ(camera->GetRenderingPath(), c.expectedPath) << c.path;
        EXPECT_FLOAT_EQ(camera->GetNear(), c.expectedNear) << c.nearPlane;
        EXPECT_FLOAT_EQ(camera->GetFar(), c.expectedFar) << c.farPlane;
    }
}

// Sizes are taken relative to the count at the start, because the list is shared by the whole
// process and may already hold cameras.
TEST_F(CameraComponent, TheListOfAllCamerasFollowsConstructionAndDestruction)
{
    const size_t before = GetAllCamerasList().size();
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    Camera* c = MakeCamera("C");
    ASSERT_EQ(GetAllCamerasList().size(), before + 3);
    DestroyObjectChecked(&a->GetGameObject());
    // A copy taken after the destruction. From here on the pointer a is dangling and serves just
    // as an address to search for; it must not be dereferenced.
    const std::vector<Camera*> all = GetAllCamerasList();
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(std::count(all.begin(), all.end(), a), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), b), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), c), 1);
}

// Four threads make 40 cameras each and then delete their own while the main thread keeps asking
// for the list. It can fail by a wrong count, or by a crash if the list is changed while it is
// being copied.
TEST_F(CameraComponent, CamerasMadeOnLoadingThreadsJoinAndLeaveTheListSafely)
{
    const size_t before = GetAllCamerasList().size();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 40;
    std::vector<std::thread> threads;
    std::atomic<int> made{0};
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&made] {
            std::vector<Camera*> cameras;
            for (int i = 0; i < kPerThread; ++i)
            {
                // Constructed directly, with the creation mode for other threads and without
                // MakeCamera, so there is no game object and no activation behind these cameras.
                cameras.push_back(TOLVA_NEW(Camera, kMemTest)(kMemTest, kCreateObjectFromNonMainThread));
                ++made;
            }
            // A thread starts deleting once its own 40 are made, while others may still be
            // creating. The list therefore need not reach 160 extra entries at any moment, and the
            // test sets no lower bound for the largest size seen.
            for (Camera* camera : cameras)
                Object::DeleteWithLabel(camera);
        });
    }
    // The main thread reads the list meanwhile.
    size_t largest = 0;
    // The counter goes up after a construction and does not come down on deletion, so the loop is
    // sure to end at 160. Deletions may still be running then.
    while (made.load() < kThreads * kPerThread)
        largest = std::max(largest, GetAllCamerasList().size());
    // Joining comes before the final count; without it, cameras not yet deleted would still be
    // listed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_LE(largest, before + kThreads * kPerThread);
    EXPECT_EQ(GetAllCamerasList().size(), before);
}

// Two cameras share the texture and a third has none. On release both users must forget it, but
// the enabled one alone reports it.
TEST_F(CameraComponent, AReleasedTargetTextureIsForgottenAndReportedByEnabledCameras)
{
    ScopedScreenSize screen(1136, 640);
    FakeRenderTextures textures;
    GameObject* texture = MakeObject("Target");
    textures.Add(*texture, 256, 128);
    Camera* enabled = MakeCamera("Enabled");
    Camera* disabled = MakeCamera("Disabled");
    Camera* other = MakeCamera("Other");
    enabled->SetTargetTexture(texture);
    disabled->SetTargetTexture(texture);
    // Disabled after the target is set, so it holds the same reference as the enabled camera and
    // differs just in being off.
    disabled->SetEnabled(false);
    EXPECT_EQ(enabled->GetTargetTexture(), texture);
    EXPECT_EQ(enabled->GetCurrentTargetTexture(), texture);
    EXPECT_EQ(enabled->GetTargetColorBuffer(0)->width, 256);
    EXPECT_FLOAT_EQ(enabled->GetAspect(), 2.0f) << "the aspect follows the texture";
    EXPECT_EQ(enabled->GetScreenViewportRect(), Rectf(0, 0, 256, 128));

    // Opened after the setup, so the count of 1 below covers the release and nothing before it.
    ReportLog log;
    Camera::OnRenderTextureDestroyed(*texture);
    ASSERT_EQ(log.Get().size(), 1u);
    EXPECT_NE(log.Get()[0].text.find("Releasing render texture that is set as Camera.targetTexture!"), std::string::npos);
    EXPECT_EQ(log.Get()[0].instanceID, enabled->GetInstanceID());
    // The mode is a set of bits, so the error bits are masked out and compared while others may be
    // set as well.
    EXPECT_EQ(log.Get()[0].mode & kLogError, kLogError);
    for (Camera* camera : {enabled, disabled})
    {
        EXPECT_EQ(camera->GetTargetTextureInstanceID(), 0);
        EXPECT_EQ(camera->GetCurrentTargetTexture(), nullptr);
        EXPECT_EQ(camera->GetTargetColorBuffer(0), nullptr) << "no device: no back buffer";
    }
    // With the texture gone the aspect is worked out from the screen again: 1136 / 640 = 1.775.
    EXPECT_FLOAT_EQ(enabled->GetAspect(), 1.775f) << "back on the screen";
    EXPECT_EQ(other->GetTargetTextureInstanceID(), 0);
}

// A camera with separate color and depth surfaces loses both when either is the one destroyed;
// here it is the depth surface.
TEST_F(CameraComponent, AReleasedTargetBufferIsForgotten)
{
    Camera* camera = MakeCamera();
    RenderSurfaceBase color, depth;
    color.width = 32;
    color.height = 16;
    color.colorSurface = 1;
    RenderSurfaceBase* colors[] = {&color};
    // The camera gives back the very addresses passed in, so it points at the caller's surfaces
    // and has to be told when one goes away. The aspect comes from the color surface: 32 / 16 = 2.
    camera->SetTargetBuffers(nullptr, 1, colors, &depth, nullptr);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), &color);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);

    ReportLog log;
    Camera::OnRenderSurfaceDestroyed(&depth, nullptr);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(camera->GetTargetDepthBuffer(), nullptr);
    // The count stays 1 although the buffer is now null, so code that walks the color buffers has
    // to check each pointer as well as the count.
    EXPECT_EQ(camera->GetTargetColorBufferCount(), 1);
    ASSERT_EQ(log.Count("Releasing render texture whose render buffer is set as Camera's target buffer with Camera.SetTargetBuffers!"), 1u);
    EXPECT_EQ(log.Get()[0].instanceID, camera->GetInstanceID());

    // A surface the camera does not use changes nothing.
    RenderSurfaceBase unrelated;
    // Set again because the release above cleared them; otherwise the check for an unrelated
    // surface would have nothing to lose.
    camera->SetTargetBuffers(nullptr, 1, colors, &depth, nullptr);
    Camera::OnRenderSurfaceDestroyed(&unrelated, nullptr);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), &color);
    // Still the one message from the first release.
    EXPECT_EQ(log.Get().size(), 1u);
}

// Comparing the whole vector also catches a second notification for the same texture. The texture
// object itself outlives the camera, so its ID can still be asked for.
TEST_F(CameraComponent, DestroyingACameraTellsTheRenderTexturesToDeactivateItsTarget)
{
    FakeRenderTextures textures;
    GameObject* texture = MakeObject("Target");
    textures.Add(*texture, 8, 8);
    Camera* camera = MakeCamera();
    camera->SetTargetTexture(texture);
    DestroyObjectChecked(&camera->GetGameObject());
    EXPECT_EQ(textures.notActive, std::vector<int32_t>{texture->GetInstanceID()});
}

// Walks the choice of format through tier settings, device support and the caller's wish. It
// changes the process-wide caps and a manager slot, and both are put back at the end.
TEST_F(CameraComponent, TargetFormatsFollowTheTierAndTheDevice)
{
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
    SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
    GraphicsCaps& caps = GetGraphicsCaps();
    // A full copy, since the reference above is the live object that the format lookup reads.
    const GraphicsCaps saved = caps;
    struct Case
    {
        bool useHDR;
        int32_t hdrMode;
        bool half, packed, tenBit;
        bool hdrWanted;
        uint32_t formatFlags;
        int32_t expected;
    };
    // Support flags belong to formats 2 (half), 22 (packed) and 8 (ten bit). Rows 2 and 3 differ
    // just in mode: mode 2 takes 22 where mode 1 takes 2. Row 1 shows mode 2 falling back to 2
    // without the packed format, while in row 4 mode 1 without half gives 7 and does not try 22.
    // In row 6 the tier turns HDR off, so neither HDR format is used though both are supported.
    const Case cases[] = {
        {true, 2, true, false, false, true, 1, 2},   // no packed format: half-float
        {true, 2, true, true, false, true, 1, 22},
        {true, 1, true, true, false, true, 1, 2},
        {true, 1, false, true, false, true, 1, 7},
        {true, 2, false, false, true, true, 0, 8},  // no HDR format: the 10-bit one
        {false, 2, true, true, true, true, 0, 8},
        {true, 2, true, true, true, false, 1, 7},
    };
    for (const Case& c : cases)
    {
        TierGraphicsSettings tier;
        tier.useHDR = c.useHDR;
        tier.hdrMode = c.hdrMode;
        // Written to the tier that the caps report, because settings stored for another tier would
        // not reach the lookup.
        settings->SetTierSettings(caps.shaderHardwareTier, tier);
        caps.renderTextureFormatSupported[2] = c.half;
        caps.renderTextureFormatSupported[22] = c.packed;
        caps.renderTextureFormatSupported[8] = c.tenBit;
        EXPECT_EQ(GetCameraTargetTextureFormat(c.hdrWanted, false, c.formatFlags), c.expected)
            << c.useHDR << " " << c.hdrMode << " " << c.half << c.packed << c.tenBit;
    }

    caps.hasMultiSample = false;
    EXPECT_EQ(GetCameraMSAASampleCount(), 1);
    caps.hasMultiSample = true;
    EXPECT_EQ(GetCameraMSAASampleCount(), 1) << "no quality settings: anti-aliasing 0, clamped to 1";
    caps = saved;
    // The slot is emptied before the object is destroyed, so the manager table does not point at a
    // dead object in between.
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    DestroySingleObject(settings);
}

// Travels through the callbacks as their untyped data pointer. It has to outlive the registrations
// that carry it, and a null destroyOnCall means that no camera is destroyed.
struct CallbackRecord
{
    std::vector<std::string> calls;
    Camera* destroyOnCall = nullptr;
};

void RecordFirst(Camera&, void* data)
{
    static_cast<CallbackRecord*>(data)->calls.push_back("first");
}
// The name is recorded before the camera is destroyed, and nothing touches the camera afterwards,
// because the reference is dead once DestroyObjectChecked returns.
void RecordSecond(Camera& camera, void* data)
{
    CallbackRecord* record = static_cast<CallbackRecord*>(data);
    record->calls.push_back("second");
    if (record->destroyOnCall == &camera)
        DestroyObjectChecked(&camera.GetGameObject());
}

// Callbacks are kept in the order they were added, and the same function, data and event may be
// added twice. The invoking code must also stop cleanly when a callback destroys the camera whose
// list it is walking.
TEST_F(CameraComponent, RenderEventCallbacksRunInOrderForTheirEventAndSurviveDestruction)
{
    Camera* camera = MakeCamera();
    CallbackRecord record;
    camera->AddRenderEventCallback(&RecordFirst, &record, 3);
    camera->AddRenderEventCallback(&RecordSecond, &record, 3);
    // Registered for event 4, so it must stay out of the calls for event 3.
    camera->AddRenderEventCallback(&RecordFirst, &record, 4);
    camera->AddRenderEventCallback(&RecordFirst, &record, 3);
    camera->InvokeRenderEventCallbacks(3);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"first", "second", "first"}));
    record.calls.clear();
    // Takes out one of the two equal entries, the earlier one. What remains is second, then first;
    // removing the later one would have left first, then second.
    camera->RemoveRenderEventCallback(&RecordFirst, &record, 3);
    camera->InvokeRenderEventCallbacks(3);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"second", "first"}));

    // The second callback destroys the camera: the third is not called on a dead camera.
    record.calls.clear();
    record.destroyOnCall = camera;
    camera->InvokeRenderEventCallbacks(3);
    EXPECT_EQ(record.calls, (std::vector<std::string>{"second"}));
}

// Adds one candidate at a time. Untagged cameras, disabled cameras and tagged objects without a
// camera are passed over, and among those that qualify the one tagged last is found first.
TEST_F(CameraComponent, TheMainCameraIsTheFirstEnabledTaggedCamera)
{
    EXPECT_EQ(FindMainCamera(), nullptr);
    Camera* untagged = MakeCamera("Untagged");
    (void)untagged;
    Camera* disabled = MakeCamera("Disabled");
    disabled->GetGameObject().SetTag(kMainCameraTag);
    disabled->SetEnabled(false);
    // The tag alone is not enough while the camera is disabled.
    EXPECT_EQ(FindMainCamera(), nullptr);
    // This object is tagged after the disabled camera, so the search has to step over it and go
    // on, not end with null.
    GameObject* plain = MakeObject("Tagged without camera");
    plain->SetTag(kMainCameraTag);
    Camera* main = MakeCamera("Main");
    main->GetGameObject().SetTag(kMainCameraTag);
    EXPECT_EQ(FindMainCamera(), main);
    disabled->SetEnabled(true);
    EXPECT_EQ(FindMainCamera(), main) << "main was tagged later: it comes first in the tagged list";
    Camera* newest = MakeCamera("Newest");
    newest->GetGameObject().SetTag(kMainCameraTag);
    EXPECT_EQ(FindMainCamera(), newest);
}

// Even without a lighting module the caller gets a real object, so it can call Clear without a
// null check. The caller owns the cache and deletes it with the label it was created with.
TEST(CameraLighting, TheNullServicesGiveACacheThatKeepsNothing)
{
    ShadowMapCache* cache = GetLightingServices().CreateShadowMapCache(kMemTest);
    ASSERT_NE(cache, nullptr);
    cache->Clear();
    TOLVA_DELETE(cache, kMemTest);
}
} // namespace
