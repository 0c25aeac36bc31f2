// Screen-space shadows: the sub-shader choice, the keywords the pass leaves, what becomes of
// the light's map, and the one-time message when the pass is disabled.
#include <cmath>

#include <gtest/gtest.h>

#include "ShaderObjectTestSupport.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/shadows/ScreenSpaceShadows.h"
#include "objects/managers/GameManager.h"
#include "shaders/serialized/SerializedShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"
#include "support/LogCapture.h"

namespace
{
// Gives the pass what it looks up globally: a texture pool, the graphics settings that name its
// shader, the device limits and a back buffer. Two of these globals point to objects of the
// fixture, so the destructor has to clear them again.
class ScreenSpaceShadowsTest : public ShaderObjectTest
{
protected:
    ScreenSpaceShadowsTest()
    {
        // The pass keeps state between calls, such as having already logged its message. Clearing
        // it first keeps an earlier test from influencing this one.
        CleanupScreenSpaceShadows();
        // The global pool pointer now refers to a member of this fixture and must be set to null
        // before that member is destroyed.
        SetTemporaryRenderTexturePool(&pool);
        // The limits are written by hand so that the textures used here can be made whatever the
        // device would report for itself.
        GetGraphicsCaps().npotRenderTextureSupport = 2;
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        GetGraphicsCaps().renderTextureFormatSupported[kRTFormatARGB32] = true;
        MakeErrorShader();
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
        m_Objects.push_back(settings->GetInstanceID());
        // The pass finds its shader through this manager, so what UseShader writes to the settings
        // takes effect at the next call.
        SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
        // 64 by 32 agrees with the aspect of 2 in the projection, and it is also the size that the
        // screen texture is expected to have.
        camera.width = 64;
        camera.height = 32;
        camera.projection.SetPerspective(60.0f, 2.0f, 0.3f, 1000.0f);
        camera.aspect = 2.0f;
        // The back buffer is made active again before the pool destroys the maps.
        GiveDeviceABackBuffer(GetGfxDevice(), 64, 32);
    }
    ~ScreenSpaceShadowsTest() override
    {
        // The order matters: no map may be active while the pool releases its textures, and the
        // pool has to release them before the global pointer to it is cleared.
        RenderTexture::SetActive(nullptr);
        pool.ReleaseAll();
        SetTemporaryRenderTexturePool(nullptr);
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        CleanupScreenSpaceShadows();
    }

    // Sub-shaders by their "ShadowmapFilter" values ("" for none), one pass each unless empty.
    Shader* MakeResolveShader(std::initializer_list<const char*> filters, bool withPasses = true)
    {
        SerializedShader source;
        source.m_Name = "Hidden/Internal-ScreenSpaceShadows";
        // The position in the list becomes the sub-shader's index, and that index is what the
        // tests expect ChooseScreenSpaceShadowSubShader to return.
        for (const char* filter : filters)
        {
            SerializedSubShader subShader;
            if (withPasses)
                subShader.m_Passes.push_back(MakeTestPass("", "resolve vs", "resolve fs"));
            // Tag names and tag values are both stored as IDs, so the filter text is turned into
            // an ID as well. An empty text adds no tag at all, which is not the same as a tag with
            // an empty value.
            if (*filter != '\0')
                subShader.m_Tags.tags[GetShaderTagID("ShadowmapFilter")] = GetShaderTagID(filter);
            source.m_SubShaders.push_back(subShader);
        }
        return ShaderObjectTest::MakeShader(source.m_Name.c_str(), source);
    }
    void UseShader(Shader* shader, int32_t mode = 1)
    {
        BuiltinShaderSettings& setting = settings->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
        // An ID of 0 means that no shader is assigned.
        setting.m_Shader.SetInstanceID(shader != nullptr ? shader->GetInstanceID() : 0);
        setting.m_Mode = mode;
    }
    RenderTexture* TakeShadowMap()
    {
        // The light's map is an ordinary colour texture in the format that the constructor marked
        // as supported. It comes from the pool, so it is counted as taken until the pass gives it
        // back.
        RenderTextureDesc desc;
        desc.width = 128;
        desc.height = 128;
        desc.colorFormat = kRTFormatARGB32;
        return pool.GetTempBuffer(desc);
    }
    // Looks at the fixture's own context, which is handed to the pass, and not at the default one.
    bool KeywordOn(const char* name) const { return context.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword(name)); }

    RenderBufferManager pool;
    GraphicsSettings* settings = nullptr;
    ScreenSpaceShadowCamera camera;
    ScreenSpaceShadowState state;
    ShaderPassContext context;
};
} // namespace

// Covers three decisions that the pass builds on: which sub-shader fits, whether filtering is
// soft, and whether the inverse projection is needed.
TEST_F(ScreenSpaceShadowsTest, SubShaderByFilterTag)
{
    Shader* shader = MakeResolveShader({"", "PCF_SOFT", "HardShadow_FORCE_INV_PROJECTION_IN_PS", "PCF_SOFT_FORCE_INV_PROJECTION_IN_PS"});
    Shader* partial = MakeResolveShader({"", "PCF_SOFT"});
    Shader* untagged = MakeResolveShader({"", ""});
    struct Case
    {
        Shader* shader;
        bool soft, inverse;
        int32_t expected;
    };
    // The full shader has one match for each combination. The partial one shows the fallbacks:
    // soft with inverse drops the inverse part and takes the plain soft filter at index 1, and
    // inverse alone ends at index 0. Without any tags the first sub-shader is taken.
    const Case cases[] = {
        {shader, false, false, 0}, {shader, true, false, 1},  {shader, false, true, 2},   {shader, true, true, 3},
        {partial, true, true, 1},  {partial, false, true, 0}, {untagged, true, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.soft << c.inverse);
        EXPECT_EQ(ChooseScreenSpaceShadowSubShader(*c.shader, c.soft, c.inverse), c.expected);
    }

    // A hard light never filters softly; a soft one only where the device supports it.
    EXPECT_FALSE(UsesSoftScreenSpaceShadows(kLightShadowsHard, state));
    EXPECT_TRUE(UsesSoftScreenSpaceShadows(kLightShadowsSoft, state));
    // Each variation starts from a copy, so just one condition differs from the state that passed
    // above.
    ScreenSpaceShadowState noSupport = state;
    noSupport.screenSpaceSoftShadows = false;
    EXPECT_FALSE(UsesSoftScreenSpaceShadows(kLightShadowsSoft, noSupport));
    ScreenSpaceShadowState lowQuality = state;
    // Device support alone is not enough: at quality level 1 a soft light is filtered hard as
    // well.
    lowQuality.qualityShadows = 1;
    EXPECT_FALSE(UsesSoftScreenSpaceShadows(kLightShadowsSoft, lowQuality));

    // A derived projection never needs the inverse; an explicit perspective one does, an
    // explicit orthographic one does not.
    EXPECT_FALSE(NeedsInverseProjection(camera));
    camera.implicitProjection = false;
    EXPECT_TRUE(NeedsInverseProjection(camera));
    // The projection is still marked as explicit here, so it is the orthographic matrix that makes
    // the difference.
    camera.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
    EXPECT_FALSE(NeedsInverseProjection(camera));
}

// The rays run from the camera to the corners of the far plane. Each kind of camera has to produce
// the same corner order and scale.
TEST(ScreenSpaceShadowRays, CornerRaysReachTheFarPlaneOfEachKindOfCamera)
{
    // Corner 2 is the top right one; x and y of the other corners follow by sign.
    const float halfHeight = 100.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    struct Case
    {
        const char* name;
        bool orthographic, stereo, implicitProjection;
        Vector3f topRight;
    };
    // Half of the 60 degree view is 30, and tan 30 * 100 is about 57.7 for y; the aspect of 2
    // makes x about 115.5. An orthographic view does not widen with distance, so its corners stay
    // at the box's half extents, 4 and 2.
    const Case cases[] = {
        {"mono perspective", false, false, true, Vector3f(2.0f * halfHeight, halfHeight, 100.0f)},
        {"mono orthographic", true, false, true, Vector3f(4.0f, 2.0f, 100.0f)},
        {"stereo derived", false, true, true, Vector3f(2.0f * halfHeight, halfHeight, 100.0f)},
        {"stereo explicit", false, true, false, Vector3f(2.0f * halfHeight, halfHeight, 100.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScreenSpaceShadowCamera camera;
        camera.farClip = 100.0f;
        camera.fieldOfView = 60.0f;
        camera.aspect = 2.0f;
        camera.stereo = c.stereo;
        camera.implicitProjection = c.implicitProjection;
        if (c.orthographic)
            camera.projection.SetOrtho(-4.0f, 4.0f, -2.0f, 2.0f, 0.3f, 100.0f);
        else
            camera.projection.SetPerspective(60.0f, 2.0f, 0.3f, 100.0f);
        // Both eyes get the mono projection, so the stereo rows must give the same corners as the
        // mono perspective row, whether the rays come from the field of view or from the matrix.
        camera.eyeProjection[0] = camera.eyeProjection[1] = camera.projection;
        Vector3f rays[4];
        GetScreenSpaceShadowRays(camera, 0, rays);
        // The corners go round the plane: bottom left, bottom right, top right, top left. All four
        // share the same positive z.
        const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(rays[i].x, signs[i][0] * c.topRight.x, 1e-2f) << i;
            EXPECT_NEAR(rays[i].y, signs[i][1] * c.topRight.y, 1e-2f) << i;
            EXPECT_NEAR(rays[i].z, c.topRight.z, 1e-2f) << i;
        }
    }
}

// The rows share one context, so each of them also shows that the keywords left by the row before
// are set or cleared anew.
TEST_F(ScreenSpaceShadowsTest, ThePassLeavesScreenKeywordsAndGivesTheMapBack)
{
    UseShader(MakeResolveShader({"", "PCF_SOFT"}));
    struct Case
    {
        int32_t shadowType;
        bool deviceSoft;
        int32_t projection;
        bool expectSoft, expectSpheres;
    };
    // In the second row the device cannot filter softly, yet SHADOWS_SOFT is still expected: the
    // keyword follows the light's type and not the filter that was chosen. The split spheres
    // keyword follows the projection value, 1 here.
    const Case cases[] = {
        {kLightShadowsHard, true, 0, false, false},
        {kLightShadowsSoft, false, 1, true, true},
        {kLightShadowsSoft, true, 1, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shadowType * 10 + c.deviceSoft);
        state.screenSpaceSoftShadows = c.deviceSoft;
        // Switched on beforehand, so the check below proves that the pass clears it and not just
        // that it was never set.
        context.keywords.Enable(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_CUBE"));
        RenderTexture* map = TakeShadowMap();
        // The light's map is already part of this count. The pass takes one texture and gives one
        // back, so the count must end up the same.
        const int32_t takenBefore = pool.GetTakenCount();
        RenderTexture* screen = RenderScreenSpaceShadowMap(camera, map, c.shadowType, c.projection, context, 0, state);
        // Has to stop the test on null, because the lines after it use the pointer.
        ASSERT_NE(screen, nullptr);
        EXPECT_STREQ(screen->GetName(), "Screenspace ShadowMap");
        EXPECT_EQ(screen->GetWidth(), 64);
        EXPECT_EQ(screen->GetHeight(), 32);
        // The screen texture was taken and the light's map given back.
        EXPECT_EQ(pool.GetTakenCount(), takenBefore);
        EXPECT_TRUE(KeywordOn("SHADOWS_SCREEN"));
        EXPECT_FALSE(KeywordOn("SHADOWS_DEPTH"));
        EXPECT_FALSE(KeywordOn("SHADOWS_CUBE"));
        EXPECT_EQ(KeywordOn("SHADOWS_SOFT"), c.expectSoft);
        EXPECT_EQ(KeywordOn("SHADOWS_SPLIT_SPHERES"), c.expectSpheres);
        // The screen texture must not be the active target any more when it goes back to the pool.
        RenderTexture::SetActive(nullptr);
        // Only the screen texture is released here. The light's map was already given back by the
        // pass, and releasing it again would be a second return.
        pool.ReleaseTempBuffer(screen);
    }
}

// With two eyes the light's map is left with the caller, unlike in the mono case, where the pass
// returns it to the pool.
TEST_F(ScreenSpaceShadowsTest, AStereoCameraKeepsTheLightsMap)
{
    UseShader(MakeResolveShader({""}));
    camera.stereo = true;
    camera.stereoMode = 1;
    camera.eyeProjection[0] = camera.eyeProjection[1] = camera.projection;
    RenderTexture* map = TakeShadowMap();
    const int32_t takenBefore = pool.GetTakenCount();
    // Single-pass stereo draws each eye with its own active eye, then gives the previous back.
    const int32_t activeEye = GetGfxDevice().GetStereoActiveEye();
    GetGfxDevice().SetStereoActiveEye(1);
    RenderTexture* screen = RenderScreenSpaceShadowMap(camera, map, kLightShadowsHard, 0, context, 0, state);
    EXPECT_EQ(GetGfxDevice().GetStereoActiveEye(), 1);
    // Restored before the assertion below, which could leave the test early and so leave the
    // device with the wrong eye.
    GetGfxDevice().SetStereoActiveEye(activeEye);
    ASSERT_NE(screen, nullptr);
    // The count goes up by one: the screen texture was taken and the light's map is still out. The
    // fixture's destructor releases both.
    EXPECT_EQ(pool.GetTakenCount(), takenBefore + 1);
    EXPECT_TRUE(map->IsCreated());
}

TEST_F(ScreenSpaceShadowsTest, DisabledOrPasslessShaderLogsOnceAndDrawsWithoutScreenShadows)
{
    struct Case
    {
        const char* name;
        bool shader;
        bool passes;
        int32_t mode;
        size_t passMessages;
    };
    // The shader without passes gives its own message in each of the three frames, while the
    // message about the disabled pass comes once per case.
    const Case cases[] = {
        {"mode 0", true, true, 0, 0},
        {"no shader", false, true, 1, 0},
        {"shader without passes", true, false, 1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Forgets that the message was already logged. Without this only the first case could
        // count one.
        CleanupScreenSpaceShadows();
        UseShader(c.shader ? MakeResolveShader({""}, c.passes) : nullptr, c.mode);
        LogCapture log;
        // Several frames are needed to tell a message that comes once from one that is repeated.
        for (int frame = 0; frame < 3; ++frame)
        {
            RenderTexture* map = TakeShadowMap();
            const int32_t takenBefore = pool.GetTakenCount();
            // Null tells the caller that there is no screen-space map to draw with.
            EXPECT_EQ(RenderScreenSpaceShadowMap(camera, map, kLightShadowsHard, 0, context, 0, state), nullptr);
            // Mono: the light's map goes back all the same.
            EXPECT_EQ(pool.GetTakenCount(), takenBefore - 1);
        }
        EXPECT_EQ(log.Count(kScreenSpaceShadowsDisabledMessage), 1u);
        EXPECT_EQ(log.Count("This custom render path shader needs to have at least 1 passes."), c.passMessages);
    }
}
