/*
 * Checks how the lights scored for one object are divided into a main light, additive lights,
 * vertex lights and spherical harmonics (SH), and which shader constants and keywords result.
 * Tests register lights, run CullLights, then build a block from pairs of culled light index and
 * score; the returned offset finds the block, its light list and its occlusion values in the
 * buffer. Setup tests read back global built-in values, and the last tests turn light rectangles
 * into scissor pixels.
 */
#include <cmath>

#include <algorithm>

#include "camera/renderloops/LightProbeContext.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "lighting/LightTestSupport.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/lights/ForwardLights.h"
#include "lighting/lights/ObjectLightLists.h"
#include "lighting/settings/EngineShaderState.h"

using namespace lightingtest;

namespace
{
class ForwardLightsTest : public LightingWorld
{
protected:
    void SetUp() override
    {
        LightingWorld::SetUp();
        node.worldBounds = AABB(Vector3f(0, 0, 10), Vector3f(0.5f, 0.5f, 0.5f));
        settings.ambientSH.Clear();
        settings.ambientSH.AddAmbient(ColorRGBAf(0.2f, 0.3f, 0.4f, 1.0f));
        settings.pixelLightLimit = 2;
    }
    // n point lights spread in front of the camera, culled.
    void AddPointLights(int32_t n)
    {
        // Light i stands at x = i - 2 with range 5. Tests name lights by their index in the culled
        // list, so a light added before this call shifts the numbers.
        for (int32_t i = 0; i < n; ++i)
            lights.Add(kLightPoint, Vector3f(float(i) - 2.0f, 0, 10), Vector3f(0, 0, 1), 5.0f);
        CullLights(camera.input, culled);
    }
    int32_t Build(const std::vector<ObjectLightEntry>& entries, bool filter = false)
    {
        return BuildForwardLightsBlock(buffer, entries.data(), int32_t(entries.size()), culled, node, filter, settings, 0.0f);
    }
    bool SameSH(const SphericalHarmonicsL2& a, const SphericalHarmonicsL2& b)
    {
        for (int i = 0; i < 27; ++i)
            if (std::fabs(a.sh[i] - b.sh[i]) > 1e-6f)
                return false;
        return true;
    }

    TestCullingCamera camera;
    TestLights lights;
    CulledLightList culled;
    RenderNode node;
    ForwardLightSettings settings;
    ForwardLightsBuffer buffer;
};

TEST_F(ForwardLightsTest, NoLightsGiveTheAmbientAndNothingElse)
{
    settings.flags = 1u << kForwardProbeFlagsShift;
    CullLights(camera.input, culled);
    const int32_t offset = Build({});
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(block.additiveLightCount, 0);
    EXPECT_EQ(block.vertexLightCount, 0);
    EXPECT_EQ(block.probeMode, 1);
    EXPECT_TRUE(SameSH(block.sh, settings.ambientSH));
    // Probe lighting (baked or realtime probes) starts from zeros instead.
    settings.flags = 2u << kForwardProbeFlagsShift;
    SphericalHarmonicsL2 zero;
    zero.Clear();
    EXPECT_TRUE(SameSH(buffer.GetBlock(Build({})).sh, zero));
}

// Probe-lit objects take their probes' SH and the lights' baked occlusion at their probes.
TEST_F(ForwardLightsTest, ProbeLitObjectsTakeTheProbeSHAndTheLightsOcclusion)
{
    SphericalHarmonicsL2 probeSH;
    probeSH.Clear();
    probeSH.AddAmbient(ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f));
    LightProbeOcclusionRecord record;
    // Occlusion is looked up by this number, which has to match probeOcclusionLightIndex on the
    // light. It is not the light's place in the culled list, which is 0 here.
    record.lightIndex[0] = 3;
    record.occlusion[0] = 0.25f;
    record.channel[0] = 0;
    // Three corners are the same probe 0, and the fourth is -1 with weight 0. The weights 0.5,
    // 0.25 and 0.25 add up to 1, so interpolating gives back that probe's values and the single
    // and interpolated cases share one expected result.
    const LightProbeTetrahedron cell{{0, 0, 0, -1}};
    LightProbeData data;
    data.baked = &probeSH;
    data.bakedCount = 1;
    data.occlusion = &record;
    data.occlusionCount = 1;
    data.tetrahedra = &cell;
    data.tetrahedronCount = 1;
    data.hasPositions = true;
    LightProbeContext probes;
    probes.Init(&data, settings.ambientSH, 1.0f);
    settings.probes = &probes;
    SharedLightData& light = lights.Add(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f);
    SphericalHarmonicsL2 zero;
    zero.Clear();

    struct Case
    {
        const char* name;
        uint32_t probeFlags;
        uint32_t usage;
        bool singleProbe;
        int32_t occlusionLight;
        float bias;
        // Kept apart from the occlusion because the two can differ: a node with usage 0 gets zero
        // SH but still occlusion 0.25, and a light with index -1 leaves the probe SH in place but
        // gets occlusion 1.
        bool probeSH;
        float occlusion;
    };
    const Case cases[] = {
        {"ambient only", 1, 1, true, 3, 0.0f, false, 1.0f},
        {"single baked probe", 2, 1, true, 3, 0.0f, true, 0.25f},
        {"interpolated probes", 6, 2, false, 3, 0.0f, true, 0.25f},
        {"probes unused by the node", 2, 0, true, 3, 0.0f, false, 0.25f},
        {"light without occlusion index", 2, 1, true, -1, 0.0f, true, 1.0f},
        {"bias clamps to one", 2, 1, true, 3, 1.0f, true, 1.0f},
    };
    for (const Case& c : cases)
    {
        settings.flags = uint8_t(c.probeFlags << kForwardProbeFlagsShift);
        node.packedSettings = (c.usage << kRendererLightProbeUsageShift) | (c.singleProbe ? kRendererFixedLightProbeHint : 0u);
        node.lightProbeCoordinates.tetrahedronIndex = 0;
        const float weights[4] = {0.5f, 0.25f, 0.25f, 0.0f};
        std::copy(weights, weights + 4, node.lightProbeCoordinates.weights);
        light.bakingOutput.probeOcclusionLightIndex = c.occlusionLight;
        CullLights(camera.input, culled);
        const std::vector<ObjectLightEntry> entries = {{0, 10}};
        const int32_t offset =
            BuildForwardLightsBlock(buffer, entries.data(), 1, culled, node, false, settings, c.bias);
        const ForwardLightsBlock& block = buffer.GetBlock(offset);
        const SphericalHarmonicsL2& expected = c.probeFlags == 1 ? settings.ambientSH : (c.probeSH ? probeSH : zero);
        EXPECT_TRUE(SameSH(block.sh, expected)) << c.name;
        ASSERT_EQ(block.additiveLightCount, 1) << c.name;
        EXPECT_NEAR(buffer.GetOcclusion(offset)[0], c.occlusion, 1e-6f) << c.name;
    }
}

TEST_F(ForwardLightsTest, TransitionLightFadesAndLeadsTheVertexLights)
{
    AddPointLights(4);
    // With a limit of 2, lights 0 and 1 are additive. Light 1, the last of them, is listed again
    // in front of vertex lights 2 and 3, which makes five list entries: 0, 1, 1, 2, 3.
    const int32_t offset = Build({{0, 10}, {1, 8}, {2, 6}, {3, 4}});
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    ASSERT_EQ(block.additiveLightCount, 2);
    ASSERT_EQ(block.vertexLightCount, 3);
    EXPECT_EQ(block.mainLight, nullptr);
    // How far the last additive score 8 is above the first excluded score 6, relative to the best
    // score 10: 2 / 4.001, about 0.5. The 0.001 keeps the divisor above zero when the scores are
    // equal.
    EXPECT_NEAR(block.lastAdditiveFade, (8.0f - 6.0f) / (10.0f - 6.0f + 0.001f), 1e-6f);
    const CulledLight* const* listed = buffer.GetLights(offset);
    EXPECT_EQ(listed[0], &culled[0]);
    EXPECT_EQ(listed[1], &culled[1]);
    EXPECT_EQ(listed[2], &culled[1]);
    EXPECT_EQ(listed[3], &culled[2]);
    EXPECT_EQ(listed[4], &culled[3]);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(buffer.GetOcclusion(offset)[i], 1.0f);
    EXPECT_TRUE(SameSH(block.sh, settings.ambientSH));
}

TEST_F(ForwardLightsTest, AFifthVertexLightGoesToTheSH)
{
    AddPointLights(5);
    // With no additive lights there is no transition light, and five lights compete for four
    // vertex places. Light 4 has the lowest score and is left over.
    settings.pixelLightLimit = 0;
    const int32_t offset = Build({{0, 10}, {1, 8}, {2, 6}, {3, 4}, {4, 2}});
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    EXPECT_EQ(block.additiveLightCount, 0);
    ASSERT_EQ(block.vertexLightCount, 4);
    EXPECT_EQ(buffer.GetLights(offset)[3], &culled[3]);
    EXPECT_FALSE(SameSH(block.sh, settings.ambientSH));
    SphericalHarmonicsL2 expected = settings.ambientSH;
    AddLightToSH(expected, culled[4], node.worldBounds, 1.0f);
    EXPECT_TRUE(SameSH(block.sh, expected));

    // Dropping the rest keeps the SH and lists nothing.
    settings.flags = kForwardDropNonPixelLights;
    const ForwardLightsBlock& dropped = buffer.GetBlock(Build({{0, 10}, {1, 8}, {2, 6}, {3, 4}, {4, 2}}));
    EXPECT_EQ(dropped.vertexLightCount, 0);
    EXPECT_TRUE(SameSH(dropped.sh, settings.ambientSH));
}

TEST_F(ForwardLightsTest, CookieDirectionalLightIsNeverMainAndGoesToTheSH)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    sun.hasCookie = true;
    lights.Register(sun);
    CullLights(camera.input, culled);
    // Culling still reports a main light; the cookie rules it out later, when the block is built.
    // It then goes to the SH although no vertex place is taken.
    ASSERT_TRUE(culled.hasMainLight);
    settings.pixelLightLimit = 0;
    const int32_t offset = Build({{0, 1}});
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(block.vertexLightCount, 0);
    SphericalHarmonicsL2 expected = settings.ambientSH;
    AddLightToSH(expected, culled[0], node.worldBounds, 1.0f);
    EXPECT_TRUE(SameSH(block.sh, expected));

    // Without the cookie the same light is the main light.
    sun.hasCookie = false;
    CullLights(camera.input, culled);
    EXPECT_EQ(buffer.GetBlock(Build({{0, 1}})).mainLight, &culled[0]);
}

TEST_F(ForwardLightsTest, ScoreGapsOfAThousandSwitchTheFadeOff)
{
    AddPointLights(3);
    // The best score lies 1002 above light 1 and 1004 above light 2. The usual formula would give
    // 2 / 1004.001, almost zero; instead the fade is 1 and light 1 is not repeated as a vertex
    // light, so entry 2 is light 2.
    const int32_t offset = Build({{0, 1010}, {1, 8}, {2, 6}});
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    EXPECT_EQ(block.additiveLightCount, 2);
    EXPECT_EQ(block.vertexLightCount, 1);
    EXPECT_EQ(block.lastAdditiveFade, 1.0f);
    EXPECT_EQ(buffer.GetLights(offset)[2], &culled[2]);
}

TEST_F(ForwardLightsTest, VertexLitPathTakesUpToEightLightsAndNoSH)
{
    AddPointLights(10);
    settings.flags = kForwardVertexLit;
    // Scores run down from 10 to 1. The fixture's pixel limit of 2 plays no part on this path: the
    // first eight are taken, and lights 8 and 9 are dropped without reaching the SH.
    std::vector<ObjectLightEntry> entries;
    for (int32_t i = 0; i < 10; ++i)
        entries.push_back({i, float(10 - i)});
    const int32_t offset = Build(entries);
    const ForwardLightsBlock& block = buffer.GetBlock(offset);
    EXPECT_EQ(block.vertexLightCount, 8);
    EXPECT_EQ(block.additiveLightCount, 0);
    SphericalHarmonicsL2 zero;
    zero.Clear();
    EXPECT_TRUE(SameSH(block.sh, zero));

    // The default view matrix leaves positions unchanged, so light 0 stays at (-2, 0, 10). The
    // last attenuation component below, 25, is its range 5 squared.
    Matrix4x4f view;
    ShaderKeywordSet keywords;
    SetupVertexLitLights(buffer, offset, view, keywords);
    EXPECT_TRUE(keywords.IsEnabled(GetKeywordIndex("POINT")));
    EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_VertexLightParams")), Vector4f(8, 0, 1, 0));
    EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_LightPosition0")), Vector4f(-2, 0, 10, 1));
    EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_LightAtten0")), Vector4f(-1, 1, 1, 25));
}

TEST_F(ForwardLightsTest, OffScreenLightsAreFilteredOnRequest)
{
    // The camera input points to this local plane, which has to live until CullLights has run. The
    // light at x = -3 with range 2 reaches only to x = -1 and misses the side x >= 0.
    Plane plane(Vector3f(1, 0, 0), 0.0f);
    camera.input.cullingPlanes = &plane;
    camera.input.cullingPlaneCount = 1;
    lights.Add(kLightPoint, Vector3f(-3, 0, 10), Vector3f(0, 0, 1), 2.0f);
    CullLights(camera.input, culled);
    ASSERT_TRUE(culled[0].offScreen);
    // Culling keeps the light in the list and marks it; only the filter argument of the build
    // leaves it out.
    EXPECT_EQ(buffer.GetBlock(Build({{0, 1}}, true)).additiveLightCount, 0);
    EXPECT_EQ(buffer.GetBlock(Build({{0, 1}}, false)).additiveLightCount, 1);
}

TEST_F(ForwardLightsTest, BaseLightsWriteVertexAndMainLightConstants)
{
    // AddPointLights runs the cull, so the directional light has to be added first. It becomes
    // index 0 and the point lights 1 and 2.
    lights.Add(kLightDirectional, Vector3f(), Vector3f(0, -1, 0), 10.0f, 0.5f);
    AddPointLights(2);
    settings.pixelLightLimit = 0;
    const int32_t offset = Build({{0, 20}, {1, 10}, {2, 5}});
    ASSERT_EQ(buffer.GetBlock(offset).mainLight, &culled[0]);
    // The same context serves both setups below, so the second one has to switch VERTEXLIGHT_ON
    // off itself.
    ShaderPassContext& context = GetDefaultPassContext();
    SetupForwardBaseLights(buffer, offset, context, nullptr, nullptr);
    EXPECT_TRUE(context.keywords.IsEnabled(GetKeywordIndex("VERTEXLIGHT_ON")));
    EXPECT_TRUE(context.keywords.IsEnabled(GetKeywordIndex("DIRECTIONAL")));
    const Vector4f x = GetBuiltinVector(FindBuiltinVectorIndex("tolva_4LightPosX0"));
    // One component per light: -2 and -1, then zeros for the two free places. The attenuation of
    // the free places is 1 all the same, and the third colour is zero.
    EXPECT_EQ(x, Vector4f(-2, -1, 0, 0));
    EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_4LightAtten0")), Vector4f(1, 1, 1, 1));
    EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_LightColor2")), Vector4f());
    EXPECT_GT(GetBuiltinVector(FindBuiltinVectorIndex("tolva_LightColor0")).x, 0.0f);
    const Vector4f pos = GetBuiltinVector(FindBuiltinVectorIndex("_WorldSpaceLightPos0"));
    // The vector points towards the light, against its direction (0, -1, 0), and w = 0 marks a
    // direction rather than a position.
    EXPECT_NEAR(pos.y, 1.0f, 1e-6f);
    EXPECT_EQ(pos.w, 0.0f);

    // Without vertex lights the keyword goes off; without a main light its constants are zero.
    culled.Clear();
    const int32_t none = Build({});
    SetupForwardBaseLights(buffer, none, context, nullptr, nullptr);
    EXPECT_FALSE(context.keywords.IsEnabled(GetKeywordIndex("VERTEXLIGHT_ON")));
    EXPECT_EQ(buffer.GetBlock(none).mainLight, nullptr);
    EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("_LightColor0")), Vector4f());
}

TEST_F(ForwardLightsTest, DirectionalLightWithoutCookieLeavesLightMatrixAndTexture)
{
    lights.Add(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    lights.Add(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 4.0f);
    CullLights(camera.input, culled);
    const int32_t matrix = FindBuiltinMatrixIndex("tolva_WorldToLight");
    // A recognisable matrix is put in the slot first; finding it again after the setup shows that
    // the slot was left alone.
    Matrix4x4f marker;
    marker.SetTranslate(Vector3f(7, 7, 7));
    SetBuiltinMatrix(matrix, marker);
    ShaderPassContext context;
    SetupLightPass(culled[0], context, nullptr, nullptr, nullptr, 1.0f);
    EXPECT_TRUE(GetBuiltinMatrix(matrix).CompareApproximately(marker));
    EXPECT_EQ(context.properties.FindTextureSlot(GetPropertyID("_LightTexture0")), nullptr);
    EXPECT_TRUE(context.keywords.IsEnabled(GetKeywordIndex("DIRECTIONAL")));

    // A point light writes its matrix: the light's position maps to the origin, its range to 1.
    SetupLightPass(culled[1], context, nullptr, nullptr, nullptr, 1.0f);
    const Matrix4x4f worldToLight = GetBuiltinMatrix(matrix);
    EXPECT_TRUE(CompareApproximately(worldToLight.MultiplyPoint3(Vector3f(0, 0, 10)), Vector3f(0, 0, 0)));
    // The point (4, 0, 10) is 4 away from the light, exactly its range, so it lands at distance 1
    // from the origin.
    EXPECT_NEAR(Magnitude(worldToLight.MultiplyPoint3(Vector3f(4, 0, 10))), 1.0f, 1e-5f);
    EXPECT_TRUE(context.keywords.IsEnabled(GetKeywordIndex("POINT")));
    EXPECT_FALSE(context.keywords.IsEnabled(GetKeywordIndex("DIRECTIONAL")));
    const Vector4f pos = GetBuiltinVector(FindBuiltinVectorIndex("_WorldSpaceLightPos0"));
    EXPECT_EQ(pos, Vector4f(0, 0, 10, 1));
}

TEST(LightScissor, RectanglesBecomeViewportPixels)
{
    // Fractions scale with the viewport size: 0.25 * 200 = 50, 0.5 * 100 = 50, 0.5 * 200 = 100 and
    // 0.25 * 100 = 25. The last argument decides whether the viewport's origin (10, 20) is added,
    // which gives 60 and 70.
    const Rectf pixels = LightRectToPixels(Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(10, 20, 200, 100), false);
    EXPECT_EQ(pixels, Rectf(50, 50, 100, 25));
    EXPECT_EQ(LightRectToPixels(Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(10, 20, 200, 100), true), Rectf(60, 70, 100, 25));
}
} // namespace

namespace
{
class LightScissorDevice : public LightingWorld
{
};

TEST_F(LightScissorDevice, MonoUsesTheActiveEyeAndStereoMergesTheEyes)
{
    GfxDevice& device = Device();
    // One rectangle per eye, left first. In pixels of the viewport below they are (50, 50, 100,
    // 25) and (100, 25, 50, 50).
    const Rectf rects[2] = {Rectf(0.25f, 0.5f, 0.5f, 0.25f), Rectf(0.5f, 0.25f, 0.25f, 0.5f)};
    const Rectf viewport(0, 0, 200, 100);
    SetLightScissor(rects, false, viewport, false, 0, device);
    EXPECT_TRUE(device.IsScissorEnabled());
    EXPECT_EQ(device.GetScissorRect().x, 50);
    EXPECT_EQ(device.GetScissorRect().width, 100);
    device.SetStereoActiveEye(kStereoActiveEyeRight);
    SetLightScissor(rects, true, viewport, false, 0, device);
    EXPECT_EQ(device.GetScissorRect().x, 100);
    EXPECT_EQ(device.GetScissorRect().height, 50);
    device.SetStereoActiveEye(kStereoActiveEyeBoth);

    // Single-pass stereo: the bounding rectangle of the eyes, moved by half the width in mode 1;
    // an eye without a pixel of area is left out.
    device.SetSinglePassStereo(1);
    SetLightScissor(rects, false, viewport, false, 400, device);
    // The two eyes span x from 50 to 150 and y from 25 to 75, so 100 by 50 pixels at (50, 25).
    // Half of the width 400 adds 200, and x becomes 250.
    RectInt merged = device.GetStereoImpl().GetStereoScissorRect(0);
    EXPECT_EQ(merged.x, 250);
    EXPECT_EQ(merged.y, 25);
    EXPECT_EQ(merged.width, 100);
    EXPECT_EQ(merged.height, 50);
    // The first eye is 0.001 * 200 = 0.2 pixels wide and drops out, so the result is the second
    // eye alone. Mode 2 adds no offset, and x stays 100.
    const Rectf thin[2] = {Rectf(0.0f, 0.0f, 0.001f, 1.0f), Rectf(0.5f, 0.25f, 0.25f, 0.5f)};
    device.SetSinglePassStereo(2);
    SetLightScissor(thin, false, viewport, false, 400, device);
    merged = device.GetStereoImpl().GetStereoScissorRect(1);
    EXPECT_EQ(merged.x, 100);
    EXPECT_EQ(merged.width, 50);
    device.SetSinglePassStereo(0);

    SetOrDisableScissor(false, RectInt(), device);
    EXPECT_FALSE(device.IsScissorEnabled());
}
} // namespace
