// The render set-up of a camera: the built-in shader values, the target and viewport, the
// target-is-HDR flag; the clears by clear flags with and without a skybox, colour space and
// single-pass stereo.
#include "CameraRenderTestSupport.h"

#include "camera/camera/CameraRenderSetup.h"
#include "camera/camera/ViewportRects.h"
#include "camera/commandbuffers/CameraEventProbe.h"
#include "camera/lighting/LightingServices.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/managers/GameManager.h"
#include "player/settings/PlayerSettings.h"
#include "support/ActiveStereoDevice.h"
#include "shaders/material/Material.h"

using namespace cameratest;

namespace
{
// A failed lookup marks the test as failed but doesn't stop it, so the index check keeps -1 from
// being used as an array index. The caller then compares against a default vector.
Vector4f BuiltinVector(GfxDevice& device, const char* name)
{
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().vectors[index] : Vector4f();
}

Matrix4x4f BuiltinMatrix(GfxDevice& device, const char* name)
{
    int32_t index = -1;
    EXPECT_TRUE(FindBuiltinMatrixParam(name, &index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().matrices[index] : Matrix4x4f();
}

// Compares each component by absolute difference, so a failure names the component that is off.
// Callers checking small terms, such as the 1/1024 in _ScreenParams, pass a tighter tolerance.
void ExpectVector4Near(const Vector4f& actual, const Vector4f& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

// A skybox material for every camera, drawn into a list.
class SkyboxLighting : public NullLightingServices
{
public:
    // Registers itself as the global lighting services for as long as it lives. The destructor
    // sets null rather than the previous services, so two instances must not overlap: the first
    // one destroyed would unregister the other.
    explicit SkyboxLighting(Material* material) : m_Material(material) { SetLightingServices(this); }
    ~SkyboxLighting() override { SetLightingServices(nullptr); }
    Material* GetSkyboxMaterial(const Camera&) override { return m_Material; }
    // Nothing is rendered. The call is kept as a pair of addresses, which is enough to check
    // whether a draw was requested and for which camera.
    void DrawSkybox(Material& material, Camera& camera) override { drawn.push_back({&material, &camera}); }
    std::vector<std::pair<Material*, Camera*>> drawn;

private:
    Material* m_Material;
};

class CameraSetupTest : public CameraRenderWorld
{
protected:
    Material* MakeMaterial()
    {
        Material* material = static_cast<Material*>(
            Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemTest, kCreateObjectDefault));
        m_Made.push_back(material->GetInstanceID());
        return material;
    }
};
} // namespace

TEST_F(CameraSetupTest, BuiltinValuesOfPerspectiveAndOrthographicCameras)
{
    struct Case
    {
        bool orthographic;
        bool reversedDepth;
        bool invertProjection;
    };
    // The inverted projection is combined with reversed depth in one perspective case, so the sign
    // in _ProjectionParams.x and the swapped _ZBufferParams are checked together.
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, false}, {true, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "ortho " << c.orthographic << " reversed " << c.reversedDepth);
        GetGraphicsCaps().usesReversedDepth = c.reversedDepth;
        GfxDevice& device = GetGfxDevice();
        device.SetInvertProjectionMatrix(c.invertProjection);
        Camera* camera = MakeCamera();
        camera->QueryTransform()->SetPosition(Vector3f(1, 2, 3));
        camera->SetNear(0.5f);
        camera->SetFar(100.0f);
        camera->SetOrthographic(c.orthographic);
        camera->SetOrthographicSize(4.0f);
        // Emptied per case because the check further down expects exactly one billboard position
        // from this single set-up.
        m_Draw.billboardPositions.clear();
        camera->SetupRender(m_Context, 0);

        // Far over near, here 200. With z as the depth value, 1 / (x * z + y) is the linear depth
        // as a fraction of the far distance.
        const float k = 100.0f / 0.5f;
        ExpectVector4Near(BuiltinVector(device, "_WorldSpaceCameraPos"), Vector4f(1, 2, 3, 0));
        // The x component is the projection's sign, -1 only while the device inverts it. Then come
        // near, far and 1 / far, here 0.01.
        ExpectVector4Near(BuiltinVector(device, "_ProjectionParams"),
                          Vector4f(c.invertProjection ? -1.0f : 1.0f, 0.5f, 100.0f, 0.01f));
        ExpectVector4Near(BuiltinVector(device, "_ScreenParams"),
                          Vector4f(1024, 768, 1.0f + 1.0f / 1024, 1.0f + 1.0f / 768), 1e-6f);
        // With k = 200 the normal case expects (-199, 200, -1.99, 2): z = 0 gives 1/200, the near
        // plane, and z = 1 gives 1, the far plane. The reversed case expects (199, 1, 1.99, 0.01),
        // where z = 1 gives 1/200 and z = 0 gives 1.
        const Vector4f expectedZ = c.reversedDepth ? Vector4f(-(1 - k), k + (1 - k), -(1 - k) / 100.0f, (k + (1 - k)) / 100.0f)
                                                   : Vector4f(1 - k, k, (1 - k) / 100.0f, k / 100.0f);
        ExpectVector4Near(BuiltinVector(device, "_ZBufferParams"), expectedZ);
        // The orthographic half-width is the size times the aspect ratio, 4 * 1024 / 768 = 5.333.
        // The extents are filled in for perspective cameras too, so only w tells the two kinds
        // apart.
        ExpectVector4Near(BuiltinVector(device, "tolva_OrthoParams"),
                          Vector4f(4.0f * 1024 / 768, 4.0f, 0.0f, c.orthographic ? 1.0f : 0.0f));

        Matrix4x4f view, inverseView;
        // The shader's view pair is compared with the output of this helper, while the device's
        // own view matrix is compared with the camera's world-to-camera matrix as it is.
        CalculateViewAndInverseMatrices(camera->GetWorldToCameraMatrix(), view, inverseView);
        ExpectMatrixNear(BuiltinMatrix(device, "tolva_WorldToCamera"), view);
        ExpectMatrixNear(BuiltinMatrix(device, "tolva_CameraToWorld"), inverseView);
        ExpectMatrixNear(BuiltinMatrix(device, "tolva_CameraProjection"), camera->GetProjectionMatrix());
        ExpectMatrixNear(device.GetProjectionMatrix(), camera->GetProjectionMatrix());
        ExpectMatrixNear(device.GetViewMatrix(), camera->GetWorldToCameraMatrix());
        // The camera position sits in front of every clip plane's near side: the planes were
        // rebuilt from this view.
        const Vector4f nearPlane = BuiltinVector(device, "tolva_CameraWorldClipPlanes4");
        // The point tested is (1, 2, 4), one unit along z from the camera at (1, 2, 3) and so past
        // the near distance of 0.5. A positive plane equation puts it on the inner side.
        EXPECT_GT(nearPlane.x * 1 + nearPlane.y * 2 + nearPlane.z * 4 + nearPlane.w, 0.0f);
        ASSERT_EQ(m_Draw.billboardPositions.size(), 1u);
        ExpectVectorNear(m_Draw.billboardPositions[0], Vector3f(1, 2, 3));
        // The inversion flag belongs to the shared device, so it is switched off before the next
        // case or test uses it.
        device.SetInvertProjectionMatrix(false);
    }
}

TEST_F(CameraSetupTest, ViewportOfTheBackBufferAndOfAnIntermediateTexture)
{
    Camera* camera = MakeCamera();
    camera->SetNormalizedViewportRect(Rectf(0.25f, 0.25f, 0.5f, 0.5f));
    camera->SetupRender(m_Context, kRenderFlagSetTargetAndViewport);
    // A quarter of 1024 by 768 is the corner (256, 192), and half of it is the size 512 by 384.
    EXPECT_EQ(Device().GetViewport(), RectInt(256, 192, 512, 384));
    EXPECT_EQ(RenderTexture::GetActive(0), nullptr);

    // Without render flag 4 the target and viewport stay as they are.
    RenderTexture* intermediate = MakeRenderTexture(300, 200);
    camera->SetCurrentTargetTexture(intermediate);
    camera->SetupRender(m_Context, 0);
    // The viewport is still the one from the first set-up, although the current target is now a
    // 300 by 200 texture.
    EXPECT_EQ(Device().GetViewport(), RectInt(256, 192, 512, 384));

    camera->SetupRender(m_Context, kRenderFlagSetTargetAndViewport);
    EXPECT_EQ(RenderTexture::GetActive(0), intermediate);
    // The normalized rect is ignored here. Applied to this texture it would have given (75, 50,
    // 150, 100).
    EXPECT_EQ(Device().GetViewport(), RectInt(0, 0, 300, 200)) << "an intermediate texture is drawn whole";
    // A depth-only intermediate has no colour surface and is no back buffer either.
    RenderTexture* depthOnly = MakeRenderTexture(128, 96, 1);
    depthOnly->SetDepthFormat(2);
    camera->SetCurrentTargetTexture(depthOnly);
    camera->SetupRender(m_Context, kRenderFlagSetTargetAndViewport);
    EXPECT_EQ(Device().GetViewport(), RectInt(0, 0, 128, 96));

    // The camera's own target texture keeps the camera's viewport inside it.
    RenderTexture* target = MakeRenderTexture(400, 200);
    camera->SetTargetTexture(target);
    camera->SetupRender(m_Context, kRenderFlagSetTargetAndViewport);
    // The depth-only texture was the current target until now, so this also requires that setting
    // the camera's own target replaces the current one.
    EXPECT_EQ(RenderTexture::GetActive(0), target);
    // The normalized rect applies again: 0.25 * 400 = 100, 0.25 * 200 = 50, and half the size is
    // 200 by 100.
    EXPECT_EQ(Device().GetViewport(), RectInt(100, 50, 200, 100));
}

TEST_F(CameraSetupTest, TargetIsHDRFollowsTheCurrentTargetFormat)
{
    struct Case
    {
        int32_t format; // -1: no target texture
        bool hdr;
    };
    // HDR and non-HDR entries alternate. One camera serves all of them, so a flag left over from
    // the previous entry fails the next.
    const Case cases[] = {{2, true}, {0, false}, {22, true}, {-1, false}};
    Camera* camera = MakeCamera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.format);
        camera->SetCurrentTargetTexture(c.format >= 0 ? MakeRenderTexture(64, 64, c.format) : nullptr);
        camera->SetupRender(m_Context, 0);
        EXPECT_EQ(camera->IsTargetHDR(), c.hdr);
        // The pass flag must agree with the camera's own flag. The loop never resets userData, so
        // the set-up has to remove the bit as well as set it.
        EXPECT_EQ((m_Context.userData & kPassFlagTargetIsHDR) != 0, c.hdr);
    }
}

TEST_F(CameraSetupTest, ClearsByClearFlagsSkyboxAndDevice)
{
    struct Case
    {
        uint32_t clearFlags;
        bool skybox;
        bool fullClearOnSkybox;
        bool skipDepth;
        int32_t bits; // -1: no clear
        // True when the clear colour is expected to be transparent black instead of the camera's
        // background colour.
        bool blackClear;
    };
    // A full clear is 7 and a depth-only clear is 6. Skipping depth takes the 6 away, so 7 becomes
    // 1 and 6 becomes 0, which still issues a clear call. Skybox flags without a material fall
    // back to the background colour with 7. With a material the colour bit is dropped, unless the
    // device needs a full clear, and the colour is black either way.
    const Case cases[] = {
        {kClearNothing, false, false, false, -1, false},
        {kClearNothing, true, false, false, -1, false},
        {kClearSkybox, false, false, false, 7, false},
        {kClearSkybox, true, false, false, 6, true},
        {kClearSkybox, true, true, false, 7, true},
        {kClearSolidColor, false, false, false, 7, false},
        {kClearSolidColor, true, false, false, 7, false},
        {kClearDepthOnly, false, false, false, 6, false},
        {kClearSolidColor, false, false, true, 1, false},
        {kClearDepthOnly, false, false, true, 0, false},
        {kClearSkybox, true, true, true, 1, true},
    };
    Material* material = MakeMaterial();
    Camera* camera = MakeCamera();
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.1f, 0.5f, 0.5f));
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 0.5f));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.clearFlags << " skybox " << c.skybox << " full "
                                        << c.fullClearOnSkybox << " skip " << c.skipDepth);
        // Lives for one iteration, so its destructor unregisters the services before the next case
        // starts, including when the case leaves through continue.
        std::unique_ptr<SkyboxLighting> lighting = c.skybox ? std::make_unique<SkyboxLighting>(material) : nullptr;
        GetGraphicsCaps().needsFullClearOnSkybox = c.fullClearOnSkybox;
        camera->SetClearFlags(c.clearFlags);
        m_Draw.clears.clear();
        Device().ClearCalls();
        camera->Clear(m_Context, c.skipDepth);
        if (c.bits < 0)
        {
            EXPECT_TRUE(m_Draw.clears.empty());
            // Without a clear the scissor state must not be touched either.
            EXPECT_EQ(CountCalls("SetScissorRect"), 0u);
            EXPECT_EQ(CountCalls("DisableScissor"), 0u);
            continue;
        }
        ASSERT_EQ(m_Draw.clears.size(), 1u);
        const RecordingDrawServices::ClearCall& clear = m_Draw.clears[0];
        EXPECT_EQ(clear.bits, uint32_t(c.bits));
        EXPECT_EQ(clear.depth, 1.0f);
        EXPECT_EQ(clear.stencil, 0u);
        const ColorRGBAf expected = c.blackClear ? ColorRGBAf(0, 0, 0, 0) : ColorRGBAf(0.25f, 0.5f, 0.75f, 0.5f);
        EXPECT_EQ(clear.color.r, expected.r);
        EXPECT_EQ(clear.color.g, expected.g);
        EXPECT_EQ(clear.color.b, expected.b);
        EXPECT_EQ(clear.color.a, expected.a);
        // The rounded camera rect of (102.4, 76.8, 512, 384), then the scissor goes off.
        EXPECT_EQ(Device().GetScissorRect(), RectInt(102, 77, 512, 384));
        EXPECT_FALSE(Device().IsScissorEnabled());
        const std::vector<std::string> names = Device().GetCallNames();
        // The clear is logged in m_Draw, not among the device calls, so exactly the two scissor
        // calls are expected here.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0], "SetScissorRect");
        EXPECT_EQ(names[1], "DisableScissor");
    }
    // The capability is global state, so it goes back to false for later tests.
    GetGraphicsCaps().needsFullClearOnSkybox = false;
}

TEST_F(CameraSetupTest, BackgroundClearsInLinearSpaceWhenTheProjectIsLinear)
{
    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemTest, kCreateObjectDefault));
    m_Made.push_back(settings->GetInstanceID());
    // The clear finds the colour space through the manager table, so the settings object has to be
    // registered there before the first clear and is removed at the end.
    SetGameManagerByIndex(kPlayerSettingsIndex, settings);
    Camera* camera = MakeCamera();
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    for (int colorSpace : {0, 1})
    {
        // The project setting changes while the camera and its background colour stay the same, so
        // the conversion has to happen at each clear.
        settings->m_ActiveColorSpace = colorSpace;
        m_Draw.clears.clear();
        camera->Clear(m_Context, false);
        ASSERT_EQ(m_Draw.clears.size(), 1u);
        // The sRGB curve maps 0.5 to ((0.5 + 0.055) / 1.055) ^ 2.4, about 0.21404. With setting 0
        // the colour passes through unchanged.
        const float expected = colorSpace == 1 ? 0.21404114f : 0.5f;
        EXPECT_NEAR(m_Draw.clears[0].color.r, expected, 1e-6f);
        EXPECT_NEAR(m_Draw.clears[0].color.g, expected, 1e-6f);
        EXPECT_NEAR(m_Draw.clears[0].color.b, expected, 1e-6f);
        EXPECT_EQ(m_Draw.clears[0].color.a, 0.5f) << "alpha stays";
    }
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
}

TEST_F(CameraSetupTest, SinglePassStereoClearsSetEyeViewportsInsteadOfTheScissor)
{
    RenderTexture* target = MakeRenderTexture(201, 100);
    // No set-up runs in this test and the camera has no target of its own, so the expected eye
    // viewports come from the size of this active texture.
    RenderTexture::SetActive(target);
    Camera* camera = MakeCamera();
    camera->SetClearFlags(kClearSolidColor);
    GfxDevice& device = GetGfxDevice();
    struct Case
    {
        int32_t mode;
        RectInt left, right;
    };
    // The odd width exercises the rounding: half of 201 is 100.5, which becomes 101 both as the
    // eye width and as the right eye's x. With instancing both eyes cover the whole target.
    const Case cases[] = {{kSinglePassStereoSideBySide, RectInt(0, 0, 101, 100), RectInt(101, 0, 101, 100)},
                          {kSinglePassStereoInstancing, RectInt(0, 0, 201, 100), RectInt(0, 0, 201, 100)}};
    for (const Case& c : cases)
    {
        device.SetSinglePassStereo(c.mode);
        Device().ClearCalls();
        camera->Clear(m_Context, false);
        EXPECT_EQ(device.GetStereoViewport(0), c.left);
        EXPECT_EQ(device.GetStereoViewport(1), c.right);
        EXPECT_EQ(CountCalls("SetScissorRect"), 0u);
        // The scissor is still switched off after the clear, even though no scissor rect was set.
        EXPECT_EQ(CountCalls("DisableScissor"), 1u);
    }
    device.SetSinglePassStereo(kSinglePassStereoNone);
}

TEST_F(CameraSetupTest, SkyboxIsDrawnOnlyWithSkyboxClearsBetweenItsEvents)
{
    Camera* camera = MakeCamera();
    std::vector<int32_t> events;
    // The lambda captures nothing and reaches the event list through the user pointer given to
    // each probe.
    auto record = [](int32_t event, void* user) { static_cast<std::vector<int32_t>*>(user)->push_back(event); };
    AttachCameraEventProbe(*camera, 14, record, &events);
    AttachCameraEventProbe(*camera, 15, record, &events);
    camera->SetClearFlags(kClearSkybox);
    camera->RenderSkybox();
    // Without a material the events are held back too, not just the draw.
    EXPECT_TRUE(events.empty()) << "no skybox material anywhere";

    // Registers the skybox material from here to the end of the test, so the calls below differ
    // only in their clear flags.
    SkyboxLighting lighting(MakeMaterial());
    camera->SetClearFlags(kClearSolidColor);
    camera->RenderSkybox();
    EXPECT_TRUE(lighting.drawn.empty());
    camera->SetClearFlags(kClearSkybox);
    camera->RenderSkybox();
    ASSERT_EQ(lighting.drawn.size(), 1u);
    EXPECT_EQ(lighting.drawn[0].second, camera);
    // The list is never cleared, so a count of 2 covers all three calls: the solid-colour one
    // raised no event, and the drawn skybox raised both.
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(CameraSetupTest, StereoTargetKeywordsFollowTheRenderFlags)
{
    GfxDevice& device = GetGfxDevice();
    // The side-by-side flag takes its device mode from this capability, which is why the first
    // case expects multiview. The pass flag still follows the render flag, and the other two flags
    // name their mode directly.
    GetGraphicsCaps().singlePassStereoSupport = kSinglePassStereoMultiview;
    struct Case
    {
        uint32_t renderFlags;
        int32_t mode;
        uint64_t passFlag;
    };
    const Case cases[] = {{kRenderFlagSinglePassSideBySide, kSinglePassStereoMultiview, kPassFlagSinglePassStereo},
                          {kRenderFlagSinglePassInstancing, kSinglePassStereoInstancing, kPassFlagStereoInstancing},
                          {kRenderFlagSinglePassMultiview, kSinglePassStereoMultiview, kPassFlagStereoMultiview}};
    for (const Case& c : cases)
    {
        // Starting from zero lets the equality check below show that exactly one pass flag was
        // added and no other bit.
        m_Context.userData = 0;
        EXPECT_TRUE(SetStereoTargetKeywords(device, m_Context, c.renderFlags));
        EXPECT_EQ(device.GetStereoImpl().GetSinglePassStereo(), c.mode);
        EXPECT_EQ(m_Context.userData, c.passFlag);
        // Gets the same render flags as the set call, and must undo both the device mode and the
        // pass flag.
        ClearStereoTargetKeywords(device, m_Context, c.renderFlags);
        EXPECT_EQ(device.GetStereoImpl().GetSinglePassStereo(), kSinglePassStereoNone);
        EXPECT_EQ(m_Context.userData, 0u);
    }
    // A flag value outside the three stereo ones returns false and leaves the device in its mono
    // mode.
    EXPECT_FALSE(SetStereoTargetKeywords(device, m_Context, 0x4));
    EXPECT_EQ(device.GetStereoImpl().GetSinglePassStereo(), kSinglePassStereoNone);
}

namespace
{
// Keeps every stereo mode the camera gives the pool, and the mode read while the set-up runs.
class StereoModePool : public TemporaryRenderTexturePool
{
public:
    // The previous pool is read in the initializer list, before this one takes its place, so the
    // destructor can put it back.
    StereoModePool() : m_Previous(&GetTemporaryRenderTexturePool()) { SetTemporaryRenderTexturePool(this); }
    ~StereoModePool() override { SetTemporaryRenderTexturePool(m_Previous); }
    // Copying is ruled out because a copy's destructor would also put the previous pool back,
    // while the original is still in use.
    StereoModePool(const StereoModePool&) = delete;
    StereoModePool& operator=(const StereoModePool&) = delete;
    int32_t GetStereoMode() override { return m_Mode; }
    void SetStereoMode(int32_t mode) override
    {
        m_Mode = mode;
        modes.push_back(mode);
    }
    // The history is needed because the mode is back at 0 once the set-up returns, so m_Mode alone
    // can't show what was held during it.
    std::vector<int32_t> modes;

private:
    TemporaryRenderTexturePool* m_Previous;
    int32_t m_Mode = 0;
};
} // namespace

// The render buffer manager's stereo mode is the camera's for the duration of its set-up only:
// mono without a stereo device, multi-pass with one, single-pass while the device is in a
// single-pass mode; back to 0 at the end.
TEST_F(CameraSetupTest, SetupStereoModeHoldsTheCamerasModeForTheSetupOnly)
{
    Camera* camera = MakeCamera();
    GfxDevice& device = GetGfxDevice();
    struct Case
    {
        bool stereoDevice;
        int32_t singlePass;
        int32_t expected;
    };
    const Case cases[] = {{false, kSinglePassStereoNone, 0},
                          {true, kSinglePassStereoNone, 1},
                          {true, kSinglePassStereoSideBySide, 2},
                          {true, kSinglePassStereoInstancing, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stereo device " << c.stereoDevice << " single pass " << c.singlePass);
        // Declared before the pool, so the stereo device outlives it and is gone before the next
        // case.
        std::unique_ptr<ActiveStereoDevice> stereo(c.stereoDevice ? new ActiveStereoDevice : nullptr);
        device.SetSinglePassStereo(c.singlePass);
        // Created after the device mode is set and fresh for each case, so its list holds only the
        // writes of the one set-up below.
        StereoModePool pool;
        camera->SetupRender(m_Context, 0);
        // Exactly two writes are expected, the camera's mode and then the reset. The mono case
        // must also write both, giving {0, 0}.
        EXPECT_EQ(pool.modes, (std::vector<int32_t>{c.expected, 0}));
        EXPECT_EQ(pool.GetStereoMode(), 0);
        device.SetSinglePassStereo(kSinglePassStereoNone);
    }
}
