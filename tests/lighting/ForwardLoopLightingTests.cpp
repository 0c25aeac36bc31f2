// The forward render loop over the lighting library's services: each object drawn gets its
// lightmaps, its shadow mask and its base-pass lights set up before its pass is applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "camera/renderloops/DeferredGBuffer.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/ForwardRenderLoop.h"
#include "camera/renderloops/RenderLoopTestSupport.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/LightTestSupport.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/ObjectLightLists.h"
#include "lighting/services/LightingLibraryServices.h"
#include "lighting/settings/EngineShaderState.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/shadows/ShadowMapJob.h"
#include "objects/managers/GameManager.h"

using namespace lightingtest;
using namespace renderlooptest;

namespace
{
// What the device and the pass context held when a node was drawn.
struct DrawState
{
    uint32_t node = 0;
    int32_t lightmapTexture = -1;
    int32_t shadowMaskTexture = -1;
    Vector4f mainLightPosition;
    Vector4f mainLightColor;
    bool lightmapOn = false;
    bool directional = false;
    bool point = false;
    // The vertex-lit constants: the first light's view-space position and the light count.
    Vector4f vertexLightPosition0;
    Vector4f vertexLightParams;
    bool scissor = false;
    RectInt scissorRect;
};

std::vector<DrawState>& DrawStates()
{
    static std::vector<DrawState> states;
    return states;
}

// The keywords of the pass context the loop's last set-up call wrote.
ShaderKeywordSet& LastSetupKeywords()
{
    static ShaderKeywordSet keywords;
    return keywords;
}

bool KeywordOn(const ShaderKeywordSet& keywords, const char* name)
{
    return keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword(name));
}

void RecordDraw(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t)
{
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    DrawState state;
    state.node = nodeIndex;
    state.lightmapTexture = values.texEnvs[FindBuiltinTexEnvIndex("tolva_Lightmap")].values[0];
    state.shadowMaskTexture = values.texEnvs[FindBuiltinTexEnvIndex("tolva_ShadowMask")].values[0];
    state.mainLightPosition = GetBuiltinVector(FindBuiltinVectorIndex("_WorldSpaceLightPos0"));
    state.mainLightColor = GetBuiltinVector(FindBuiltinVectorIndex("_LightColor0"));
    state.lightmapOn = KeywordOn(LastSetupKeywords(), "LIGHTMAP_ON");
    state.directional = KeywordOn(LastSetupKeywords(), "DIRECTIONAL");
    state.point = KeywordOn(LastSetupKeywords(), "POINT");
    state.vertexLightPosition0 = GetBuiltinVector(FindBuiltinVectorIndex("tolva_LightPosition0"));
    state.vertexLightParams = GetBuiltinVector(FindBuiltinVectorIndex("tolva_VertexLightParams"));
    state.scissor = GetGfxDevice().IsScissorEnabled();
    state.scissorRect = GetGfxDevice().GetScissorRect();
    DrawStates().push_back(state);
}

void RecordBatch(const RenderNode* nodes, const RenderNodeBatch& batch, int32_t pass)
{
    for (uint32_t i = 0; i < batch.count; ++i)
        RecordDraw(nodes, batch.references[i].nodeIndex, pass, 0);
}

// The library's services, keeping a copy of the keywords each per-object set-up leaves.
class KeywordWatchingServices : public LightingServices
{
public:
    explicit KeywordWatchingServices(LightingServices& inner) : m_Inner(inner) {}
    ShadowMapCache* CreateShadowMapCache(MemLabelId label) override { return m_Inner.CreateShadowMapCache(label); }
    Material* GetSkyboxMaterial(const Camera& camera) override { return m_Inner.GetSkyboxMaterial(camera); }
    void DrawSkybox(Material& material, Camera& camera) override { m_Inner.DrawSkybox(material, camera); }
    void RefreshAllLights() override { m_Inner.RefreshAllLights(); }
    void GetAmbientProbe(SphericalHarmonicsL2& out, float& weight) override { m_Inner.GetAmbientProbe(out, weight); }
    int32_t GetNodeProbeMode(const RenderNode& node, bool lightmapped) override { return m_Inner.GetNodeProbeMode(node, lightmapped); }
    void ComputeForwardObjectLights(const RenderNode& node, const CullResults* results, uint32_t flags, int32_t limit,
                                    ForwardLightsBlock& block) override
    {
        m_Inner.ComputeForwardObjectLights(node, results, flags, limit, block);
    }
    void SetLightmapDecodeValues(ShaderPassContext& context) override { m_Inner.SetLightmapDecodeValues(context); }
    LightmapSetupContext MakeLightmapSetupContext() override
    {
        ++lightmapContexts;
        return m_Inner.MakeLightmapSetupContext();
    }
    void SetupObjectLightmaps(const LightmapSetupContext& setup, const RenderNode& node, const ForwardLightsBlock& block,
                              ShaderPassContext& context) override
    {
        m_Inner.SetupObjectLightmaps(setup, node, block, context);
        LastSetupKeywords() = context.keywords;
    }
    void SetupForwardBaseLights(const RenderNode& node, const CullResults* results, uint32_t flags, int32_t limit,
                                ShaderPassContext& context) override
    {
        m_Inner.SetupForwardBaseLights(node, results, flags, limit, context);
        LastSetupKeywords() = context.keywords;
    }
    int32_t SetupForwardAddLight(const LightmapSetupContext& setup, const RenderNode& node, const CullResults* results, uint32_t flags,
                                 int32_t limit, int32_t light, ShaderPassContext& context) override
    {
        const int32_t done = m_Inner.SetupForwardAddLight(setup, node, results, flags, limit, light, context);
        LastSetupKeywords() = context.keywords;
        return done;
    }
    void SetupForwardVertexLights(const RenderNode* node, const CullResults* results, uint32_t flags, int32_t limit,
                                  ShaderPassContext& context) override
    {
        m_Inner.SetupForwardVertexLights(node, results, flags, limit, context);
        LastSetupKeywords() = context.keywords;
    }

    // How many lightmap set-up contexts the loops made.
    int32_t lightmapContexts = 0;

private:
    LightingServices& m_Inner;
};

class ForwardLoopLighting : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        m_SavedServices = &GetLightingServices();
        SetLightingServices(&watching);
        DrawStates().clear();
        LastSetupKeywords() = ShaderKeywordSet();
        settings = static_cast<LightmapSettings*>(
            Object::Produce(TypeOf<LightmapSettings>(), TypeOf<LightmapSettings>(), 0, kMemTest, kCreateObjectDefault));
        LightmapTextureEntry baked;
        baked.textures[0] = 41;
        baked.textures[1] = 42;
        baked.textures[2] = 43;
        settings->GetSharedData().m_Baked.push_back(baked);
        SetGameManagerByIndex(kLightmapSettingsIndex, settings);

        SceneCullingParameters& p = results.sceneCullingParameters;
        TestCullingCamera camera;
        for (int i = 0; i < 6; ++i)
            p.cullingPlanes[i] = camera.planes[i];
        p.cullingPlaneCount = 6;
        p.cullingMask = ~0u;
        p.cullingMatrix = camera.input.viewProjection[0];
        p.position = Vector3f(0, 0, 0);
        p.renderingPath = 1;
        results.renderNodeQueueData = TOLVA_NEW(RenderNodeQueueData, kMemTempJobAlloc)(kMemTempJobAlloc);
    }
    void TearDown() override
    {
        ReleaseRenderLoopContext(&holder);
        GetLightingLibraryServices().ReleaseLightRecords(results);
        ReleaseRenderNodeQueueData(results.renderNodeQueueData);
        results.renderNodeQueueData = nullptr;
        SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
        DestroySingleObject(settings);
        // The test world's services come back for the tests after this one.
        SetLightingServices(m_SavedServices);
    }
    LightingServices* m_SavedServices = nullptr;

    // A queue node in front of the camera drawn with the material, recording the state.
    RenderNode& AddQueueNode(SharedMaterialData* material, float z)
    {
        RenderNodeQueue& queue = results.renderNodeQueueData->queue;
        RenderNode& node = queue.GetNode(queue.ReserveNextNode());
        queue.CommitNextNode();
        // The queue holds a reference on each node's materials and drops it when released.
        material->AddRef();
        slots.emplace_back();
        slots.back().sharedData = material;
        slots.back().renderQueue = 2000;
        node.materialCount = 1;
        node.drawCallback = &RecordDraw;
        node.batchDrawCallback = &RecordBatch;
        node.batchKey = 1;
        node.worldBounds = AABB(Vector3f(0, 0, z), Vector3f(0.5f, 0.5f, 0.5f));
        node.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.objectToWorld.SetTranslate(Vector3f(0, 0, z));
        return node;
    }

    // Points the queue's nodes at their material slots (fixed now), through which the queue
    // also drops its material references when it is released.
    void BindQueueMaterials()
    {
        RenderNodeQueue& queue = results.renderNodeQueueData->queue;
        for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
            queue.GetNode(i).materials = &slots[size_t(i)];
    }

    // Culls the lights, lists them per node and draws the opaque list with the shader (in a
    // loop context of its own: a previous draw's is released).
    void DrawOpaque(const ShaderObject& shader)
    {
        ReleaseRenderLoopContext(&holder);
        LightingServices& library = GetLightingLibraryServices();
        library.ScheduleLightCulling(results.sceneCullingParameters, results);
        library.PrepareObjectLightLists(results.renderNodeQueueData->queue, results);
        BindQueueMaterials();
        RenderLoopContext& context = *CreateRenderLoopContext(nullptr, results.renderNodeQueueData, &holder);
        BuildRenderObjectLists(context);
        for (RenderObjectData& object : context.opaque)
            object.shader = &shader;
        DoForwardShaderRenderLoop(context, context.opaque, &results, true, true, false, 0);
    }

    const DrawState* Drawn(uint32_t node) const
    {
        for (const DrawState& state : DrawStates())
            if (state.node == node)
                return &state;
        return nullptr;
    }

    KeywordWatchingServices watching{GetLightingLibraryServices()};
    LightmapSettings* settings = nullptr;
    CullResults results;
    TestLights lights;
};

TEST_F(ForwardLoopLighting, EachObjectGetsItsLightmapShadowMaskAndMainLight)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    sun.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    lights.Register(sun);
    TestShaderObject& shader = MakeShader({{{"FORWARDBASE"}}});
    // Node 0 is lightmapped (baked lightmap 0), node 1 is not; node 1 is nearer, so it draws
    // first and its state must not leak into node 0's.
    AddQueueNode(MakeMaterial(), 12.0f).lightmapIndex = 0;
    AddQueueNode(MakeMaterial(), 8.0f);
    DrawOpaque(shader);

    ASSERT_EQ(DrawStates().size(), 2u);
    const DrawState* lightmapped = Drawn(0);
    const DrawState* plain = Drawn(1);
    ASSERT_NE(lightmapped, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(lightmapped->lightmapOn);
    EXPECT_EQ(lightmapped->lightmapTexture, 41);
    EXPECT_FALSE(plain->lightmapOn);
    // The sun is not a shadow-mask light: both get the white shadow mask, not the lightmap's.
    EXPECT_NE(lightmapped->shadowMaskTexture, 43);

    // Both are lit by the sun as their main light: its direction towards the light, w 0.
    for (const DrawState* state : {lightmapped, plain})
    {
        EXPECT_TRUE(state->directional) << "node " << state->node;
        EXPECT_NEAR(state->mainLightPosition.y, 1.0f, 1e-4f) << "node " << state->node;
        EXPECT_EQ(state->mainLightPosition.w, 0.0f) << "node " << state->node;
        EXPECT_GT(state->mainLightColor.x, state->mainLightColor.z) << "node " << state->node;
    }
}

// Shaders decode the lightmaps with the lightmap settings' values, set before the objects
// are drawn (the render settings leave zeros, with which every lightmap would read black).
TEST_F(ForwardLoopLighting, TheLoopSetsTheLightmapDecodeValuesBeforeDrawing)
{
    ShaderPropertySheet& globals = GetDefaultPassContext().properties;
    for (const char* name : {"tolva_Lightmap_HDR", "tolva_DynamicLightmap_HDR"})
        globals.SetVector(GetPropertyID(name), Vector4f(0, 0, 0, 0));
    TestShaderObject& shader = MakeShader({{{"FORWARDBASE"}}});
    AddQueueNode(MakeMaterial(), 8.0f).realtimeLightmapIndex = 0;
    DrawOpaque(shader);
    ASSERT_EQ(DrawStates().size(), 1u);
    const auto value = [&](const char* name) {
        const int32_t index = globals.FindProperty(GetPropertyID(name), kShaderPropVector);
        return index >= 0 ? globals.GetVector(index) : Vector4f(-1, -1, -1, -1);
    };
    EXPECT_EQ(value("tolva_Lightmap_HDR"), settings->GetLightmapDecodeValues());
    EXPECT_EQ(value("tolva_DynamicLightmap_HDR"), settings->GetRealtimeLightmapDecodeValues());
    EXPECT_GT(value("tolva_DynamicLightmap_HDR").x, 0.0f);
}

// The deferred objects' passes decode the lightmaps with the active settings' values, as the
// forward loop does; the loop's own values stand only without settings.
TEST_F(ForwardLoopLighting, TheDeferredObjectPassesTakeTheLightmapDecodeValuesOfTheSettings)
{
    RenderLoopContext& context = *CreateRenderLoopContext(nullptr, results.renderNodeQueueData, &holder);
    const auto value = [](const ShaderPassContext& pass, const char* name) {
        const int32_t index = pass.properties.FindProperty(GetPropertyID(name), kShaderPropVector);
        return index >= 0 ? pass.properties.GetVector(index) : Vector4f(-1, -1, -1, -1);
    };
    {
        DeferredRenderLoop loop(context);
        loop.lightmapDecode = loop.realtimeLightmapDecode = Vector4f(7, 7, 7, 7);
        ShaderPassContext pass;
        DrawDeferredObjectPasses(loop, pass, nullptr, 0, 0);
        EXPECT_EQ(value(pass, "tolva_Lightmap_HDR"), settings->GetLightmapDecodeValues());
        EXPECT_EQ(value(pass, "tolva_DynamicLightmap_HDR"), settings->GetRealtimeLightmapDecodeValues());
        EXPECT_GT(value(pass, "tolva_DynamicLightmap_HDR").x, 0.0f);
    }
    SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
    {
        DeferredRenderLoop loop(context);
        loop.realtimeLightmapDecode = Vector4f(3, 1, 0, 0);
        ShaderPassContext pass;
        DrawDeferredObjectPasses(loop, pass, nullptr, 0, 0);
        EXPECT_EQ(value(pass, "tolva_Lightmap_HDR"), Vector4f(1, 1, 0, 0));
        EXPECT_EQ(value(pass, "tolva_DynamicLightmap_HDR"), Vector4f(3, 1, 0, 0));
    }
}

TEST_F(ForwardLoopLighting, AShadowMaskLightBindsTheLightmapsShadowMask)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    sun.bakingOutput.isBakedValid = true;
    sun.bakingOutput.lightmapBakeType = 1;
    sun.bakingOutput.mixedLightingMode = 2;
    sun.bakingOutput.occlusionMaskChannel = 1;
    lights.Register(sun);
    TestShaderObject& shader = MakeShader({{{"FORWARDBASE"}}});
    AddQueueNode(MakeMaterial(), 10.0f).lightmapIndex = 0;
    DrawOpaque(shader);

    const DrawState* drawn = Drawn(0);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->shadowMaskTexture, 43);
    EXPECT_TRUE(KeywordOn(LastSetupKeywords(), "SHADOWS_SHADOWMASK"));
    EXPECT_TRUE(KeywordOn(LastSetupKeywords(), "LIGHTMAP_SHADOW_MIXING"));
    EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_OcclusionMaskSelector")), Vector4f(0, 1, 0, 0));
}

// A shadow-mask light mixes with the baked shadows when the quality level's shadowmaskMode is
// not 1 (without quality settings the level's default 0 holds), lightmapped or not; the
// distance-shadowmask level (1) never mixes.
TEST_F(ForwardLoopLighting, AShadowMaskLightMixesOnlyOutsideTheDistanceShadowmaskMode)
{
    lights.Register(lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0)));
    SharedLightData& lamp = lights.Make(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 4.0f);
    lamp.renderMode = kLightRenderImportant;
    lamp.bakingOutput.isBakedValid = true;
    lamp.bakingOutput.lightmapBakeType = 1;
    lamp.bakingOutput.mixedLightingMode = 2;
    lamp.bakingOutput.occlusionMaskChannel = 0;
    lights.Register(lamp);
    RenderNode& queued = AddQueueNode(MakeMaterial(), 10.0f);
    BindQueueMaterials();
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    quality->Reset();
    ASSERT_EQ(quality->GetCurrent().shadowmaskMode, 1);
    struct Case
    {
        bool distanceShadowmask;
        uint16_t lightmapIndex;
        bool mixing;
    };
    const Case cases[] = {{false, 0, true}, {false, 0xFFFF, true}, {true, 0, false}, {true, 0xFFFF, false}};
    LightingServices& library = GetLightingLibraryServices();
    for (const Case& c : cases)
    {
        SetGameManagerByIndex(kQualitySettingsIndex, c.distanceShadowmask ? quality : nullptr);
        queued.lightmapIndex = c.lightmapIndex;
        library.ScheduleLightCulling(results.sceneCullingParameters, results);
        library.PrepareObjectLightLists(results.renderNodeQueueData->queue, results);
        const RenderNode& node = results.renderNodeQueueData->queue.GetNode(0);
        const LightmapSetupContext setup = library.MakeLightmapSetupContext();
        EXPECT_EQ(setup.shadowmaskModeOff, !c.distanceShadowmask);
        ShaderPassContext context;
        ASSERT_NE(library.SetupForwardAddLight(setup, node, &results, 0u, 4, 0, context), LightingServices::kForwardAddNone);
        EXPECT_TRUE(KeywordOn(context.keywords, "SHADOWS_SHADOWMASK"));
        EXPECT_EQ(KeywordOn(context.keywords, "LIGHTMAP_SHADOW_MIXING"), c.mixing)
            << "distance shadowmask " << c.distanceShadowmask << " lightmap " << c.lightmapIndex;
    }
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    DestroySingleObject(quality);
}

TEST_F(ForwardLoopLighting, WithoutLightsTheMainLightIsCleared)
{
    // A previous object's main light left in the device.
    SetBuiltinVector(FindBuiltinVectorIndex("_LightColor0"), Vector4f(1, 1, 1, 1));
    TestShaderObject& shader = MakeShader({{{"FORWARDBASE"}}});
    AddQueueNode(MakeMaterial(), 10.0f);
    DrawOpaque(shader);
    const DrawState* drawn = Drawn(0);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->mainLightColor, Vector4f());
    EXPECT_FALSE(drawn->lightmapOn);
}

// A loop's objects are set up with the device and the white texture of the loop's start,
// looked up once for the loop: a device or white texture changed between loops reaches the
// next loop.
TEST_F(ForwardLoopLighting, EachLoopSetsUpItsObjectsWithTheDeviceAndWhiteTextureOfItsStart)
{
    TestShaderObject& shader = MakeShader({{{"FORWARDBASE"}}});
    // Without lights both objects take the white shadow mask.
    AddQueueNode(MakeMaterial(), 12.0f).lightmapIndex = 0;
    AddQueueNode(MakeMaterial(), 8.0f);
    ASSERT_NE(GetWhiteTexture(), nullptr);
    const int32_t firstWhite = int32_t(GetWhiteTexture()->GetTextureID().m_ID);
    DrawOpaque(shader);
    ASSERT_EQ(DrawStates().size(), 2u);
    for (const DrawState& state : DrawStates())
        EXPECT_EQ(state.shadowMaskTexture, firstWhite) << "node " << state.node;
    EXPECT_EQ(watching.lightmapContexts, 1) << "one context for the loop's objects";

    // A new white texture and a new device, whose shadow-mask slot holds something else.
    RemakeBuiltinTextures();
    ASSERT_NE(GetWhiteTexture(), nullptr);
    const int32_t secondWhite = int32_t(GetWhiteTexture()->GetTextureID().m_ID);
    ASSERT_NE(secondWhite, firstWhite);
    m_Device.reset();
    m_Device = std::make_unique<ScopedMainRecordingDevice>(kGfxRendererOpenGLES3x);
    GetGfxDevice().GetBuiltinParamValues().texEnvs[FindBuiltinTexEnvIndex("tolva_ShadowMask")].values[0] = -7;
    DrawStates().clear();
    DrawOpaque(shader);
    ASSERT_EQ(DrawStates().size(), 2u);
    for (const DrawState& state : DrawStates())
        EXPECT_EQ(state.shadowMaskTexture, secondWhite) << "node " << state.node;
    EXPECT_EQ(watching.lightmapContexts, 2);
}

// A context the library did not make (a services wrapper's default) names no device values:
// the set-up then writes nothing instead of following a null pointer.
TEST_F(ForwardLoopLighting, AContextTheLibraryDidNotMakeSetsUpNothing)
{
    RenderNode& node = AddQueueNode(MakeMaterial(), 10.0f);
    node.lightmapIndex = 0;
    BindQueueMaterials(); // the queue's release drops the node's material reference
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    values.texEnvs[FindBuiltinTexEnvIndex("tolva_ShadowMask")].values[0] = -7;
    values.texEnvs[FindBuiltinTexEnvIndex("tolva_Lightmap")].values[0] = -8;
    ShaderPassContext context;
    GetLightingLibraryServices().SetupObjectLightmaps(LightmapSetupContext(), node, ForwardLightsBlock(), context);
    EXPECT_EQ(values.texEnvs[FindBuiltinTexEnvIndex("tolva_ShadowMask")].values[0], -7);
    EXPECT_EQ(values.texEnvs[FindBuiltinTexEnvIndex("tolva_Lightmap")].values[0], -8);
    EXPECT_FALSE(KeywordOn(context.keywords, "LIGHTMAP_ON"));
}

TEST_F(ForwardLoopLighting, TheDeferredPathReadsTheCulledLightsAndTheShadowFade)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    sun.ownerInstanceID = 71;
    sun.shadowType = kLightShadowsSoft;
    sun.shadowStrength = 0.5f;
    lights.Register(sun);
    SharedLightData& lamp = lights.Make(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f);
    lamp.ownerInstanceID = 72;
    lamp.cullingMask = 0x5;
    Texture2D* cookie = GetWhiteTexture();
    ASSERT_NE(cookie, nullptr);
    lamp.hasCookie = true;
    lamp.cookie = cookie;
    lights.Register(lamp);
    LightingServices& library = GetLightingLibraryServices();
    EXPECT_EQ(library.GetActiveLights(results).count, 0) << "nothing culled yet";
    library.ScheduleLightCulling(results.sceneCullingParameters, results);

    const ActiveLightsView view = library.GetActiveLights(results);
    ASSERT_EQ(view.count, 2);
    ASSERT_NE(view.GetMainLight(), nullptr);
    const ActiveLight& main = *view.GetMainLight();
    EXPECT_EQ(main.type, int32_t(kLightDirectional));
    EXPECT_EQ(main.instanceID, 71);
    EXPECT_EQ(main.shadowType, int32_t(kLightShadowsSoft));
    EXPECT_FLOAT_EQ(main.shadowStrength, 0.5f);
    EXPECT_EQ(main.shadowCullingIndex, -1) << "a pass without shadow culling data culls no casters";
    const ActiveLight& point = view.lights[1];
    EXPECT_EQ(point.instanceID, 72);
    EXPECT_EQ(point.type, int32_t(kLightPoint));
    EXPECT_EQ(point.position, Vector3f(0, 0, 10));
    EXPECT_FLOAT_EQ(point.range, 5.0f);
    EXPECT_EQ(point.cullingMask, 0x5u);
    EXPECT_EQ(point.cookieID, cookie->GetInstanceID()) << "the deferred lights find the cookie by ID";
    EXPECT_EQ(main.cookieID, 0);
    EXPECT_TRUE(point.onScreen);
    EXPECT_FALSE(point.cameraInside);
    EXPECT_GT(point.screenRects[0].width, 0.0f);
    EXPECT_EQ(point.localToWorld.GetPosition(), Vector3f(0, 0, 10));
    EXPECT_EQ(library.GetActiveLights(results).lights, view.lights) << "made once per culling";

    // A forward block's culled lights name the records of the same index; anything else none.
    const CulledLight stray;
    struct Case
    {
        const CullResults* results;
        const void* light;
        const ActiveLight* expected;
    };
    const Case cases[] = {
        {&results, &(*results.activeLights)[0], &view.lights[0]},
        {&results, &(*results.activeLights)[1], &view.lights[1]},
        {&results, &stray, nullptr},
        {&results, nullptr, nullptr},
        {nullptr, &(*results.activeLights)[0], nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(library.GetForwardLightRecord(c.results, c.light), c.expected);

    // Without shadow culling data there is no fade; with it the centre and type go to the
    // device and the light shadow data is the strength-1 one.
    EXPECT_EQ(library.ComputeLightShadowData(results), Vector4f(0, 0, 0, 0));
    ShadowCullData cull;
    cull.farClip = 100.0f;
    cull.shadowDistance = 40.0f;
    cull.fadeCenter = Vector3f(1, 2, 3);
    cull.useFadeSphere = true;
    results.shadowCullData = &cull;
    float distance = 0.0f, fade = 0.0f;
    const Vector4f centre = GetShadowFadeCenterAndType(cull, distance, fade);
    EXPECT_EQ(library.ComputeLightShadowData(results), CalculateLightShadowData(100.0f, 1.0f, distance, fade));
    EXPECT_EQ(GetBuiltinVector(FindBuiltinVectorIndex("tolva_ShadowFadeCenterAndType")), centre);
    results.shadowCullData = nullptr;
}

TEST_F(ForwardLoopLighting, AdditiveLightsDrawTheNodeOncePerLightInsideTheirScissor)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    lights.Register(sun);
    // Two important point lights near the node: pixel lights whatever the limit.
    SharedLightData& warm = lights.Make(kLightPoint, Vector3f(1, 0, 10), Vector3f(0, 0, 1), 4.0f);
    warm.renderMode = kLightRenderImportant;
    warm.color = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    lights.Register(warm);
    SharedLightData& cool = lights.Make(kLightPoint, Vector3f(-1, 0, 10), Vector3f(0, 0, 1), 4.0f);
    cool.renderMode = kLightRenderImportant;
    cool.color = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    lights.Register(cool);
    TestShaderObject& shader = MakeShader({{{"FORWARDBASE", "FORWARDADD"}}});
    AddQueueNode(MakeMaterial(), 10.0f);
    GetGfxDevice().SetViewport(RectInt(0, 0, 200, 100));
    GetGfxDevice().DisableScissor();
    DrawOpaque(shader);

    // The base pass with the sun, then one draw per point light in the block's order.
    ASSERT_EQ(DrawStates().size(), 3u);
    EXPECT_TRUE(DrawStates()[0].directional);
    EXPECT_FALSE(DrawStates()[0].scissor);
    std::vector<float> xs;
    for (size_t i = 1; i < 3; ++i)
    {
        const DrawState& add = DrawStates()[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(add.node, 0u);
        EXPECT_TRUE(add.point);
        EXPECT_FALSE(add.directional);
        EXPECT_EQ(add.mainLightPosition.w, 1.0f) << "a local light's position";
        EXPECT_EQ(add.mainLightPosition.z, 10.0f);
        xs.push_back(add.mainLightPosition.x);
        // Its colour: red for the light at x 1, blue for the one at x -1.
        if (add.mainLightPosition.x > 0)
        {
            EXPECT_GT(add.mainLightColor.x, add.mainLightColor.z);
        }
        else
        {
            EXPECT_GT(add.mainLightColor.z, add.mainLightColor.x);
        }
        // Drawn inside the light's screen area within the 200 x 100 viewport.
        EXPECT_TRUE(add.scissor);
        EXPECT_GT(add.scissorRect.width, 0);
        EXPECT_LE(add.scissorRect.x + add.scissorRect.width, 200);
        EXPECT_LE(add.scissorRect.y + add.scissorRect.height, 100);
    }
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, std::vector<float>({-1.0f, 1.0f}));
    EXPECT_FALSE(GetGfxDevice().IsScissorEnabled()) << "the job's scissor state is back";
}

TEST_F(ForwardLoopLighting, VertexLitPassesTakeTheNodesLightsAndAlwaysPassesNone)
{
    lights.Add(kLightPoint, Vector3f(0, 1, 10), Vector3f(0, 0, 1), 6.0f);
    lights.Add(kLightPoint, Vector3f(0, -1, 10), Vector3f(0, 0, 1), 6.0f);
    TestShaderObject& vertexLit = MakeShader({{{"VERTEX"}}});
    TestShaderObject& always = MakeShader({{{""}}});
    AddQueueNode(MakeMaterial(), 10.0f);
    AddQueueNode(MakeMaterial(), 10.5f);
    RenderNodeQueue& queue = results.renderNodeQueueData->queue;
    LightingServices& library = GetLightingLibraryServices();
    library.ScheduleLightCulling(results.sceneCullingParameters, results);
    library.PrepareObjectLightLists(queue, results);
    for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
        queue.GetNode(i).materials = &slots[size_t(i)];
    // The camera looks down +z from the origin; the lights are 10 in front of it.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0, 0, -10));
    GetGfxDevice().SetViewMatrix(view);
    RenderLoopContext& context = *CreateRenderLoopContext(nullptr, results.renderNodeQueueData, &holder);
    context.worldToCamera = view;
    BuildRenderObjectLists(context);
    for (RenderObjectData& object : context.opaque)
        object.shader = object.nodeIndex == 0 ? static_cast<const ShaderObject*>(&vertexLit) : &always;
    DoForwardShaderRenderLoop(context, context.opaque, &results, true, true, false, 0);

    const DrawState* lit = Drawn(0);
    const DrawState* unlit = Drawn(1);
    ASSERT_NE(lit, nullptr);
    ASSERT_NE(unlit, nullptr);
    EXPECT_EQ(lit->vertexLightParams.x, 2.0f) << "both lights as vertex lights";
    EXPECT_TRUE(lit->point);
    // In view space: the lights sit at z 0 and y +-1.
    EXPECT_NEAR(lit->vertexLightPosition0.z, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(lit->vertexLightPosition0.y), 1.0f, 1e-4f);
    EXPECT_EQ(lit->vertexLightPosition0.w, 1.0f);
    EXPECT_EQ(unlit->vertexLightParams.x, 0.0f) << "an ALWAYS pass sets no lights";
    EXPECT_FALSE(unlit->point) << "and clears the light-type keywords";
}
} // namespace

// Two objects with the same number of vertex lights but other lights do not share a batch:
// each is drawn with its own light.
TEST_F(ForwardLoopLighting, ObjectsLitByOtherLightsOfTheSameCountDrawApart)
{
    for (float x : {3.0f, -3.0f})
        lights.Add(kLightPoint, Vector3f(x, 0, 10), Vector3f(0, 0, 1), 1.0f);
    TestShaderObject& vertexLit = MakeShader({{{"VERTEX"}}});
    SharedMaterialData* material = MakeMaterial();
    for (float x : {3.0f, -3.0f})
    {
        RenderNode& node = AddQueueNode(material, 10.0f);
        node.worldBounds.center.x = x;
        node.objectToWorld.SetTranslate(Vector3f(x, 0, 10));
    }
    DrawOpaque(vertexLit);
    const DrawState* right = Drawn(0);
    const DrawState* left = Drawn(1);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(right->vertexLightParams.x, 1.0f);
    EXPECT_EQ(left->vertexLightParams.x, 1.0f);
    EXPECT_GT(right->vertexLightPosition0.x, 0.0f) << "the light at x 3";
    EXPECT_LT(left->vertexLightPosition0.x, 0.0f) << "the light at x -3, not its neighbour's";
}

TEST_F(ForwardLoopLighting, TheBlocksAdditiveLightsAreNamedInTheOrderTheyAreDrawn)
{
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    lights.Register(sun);
    for (float x : {1.0f, -1.0f})
    {
        SharedLightData& lamp = lights.Make(kLightPoint, Vector3f(x, 0, 10), Vector3f(0, 0, 1), 4.0f);
        lamp.renderMode = kLightRenderImportant;
        lights.Register(lamp);
    }
    AddQueueNode(MakeMaterial(), 10.0f);
    BindQueueMaterials();
    LightingServices& library = GetLightingLibraryServices();
    library.ScheduleLightCulling(results.sceneCullingParameters, results);
    library.PrepareObjectLightLists(results.renderNodeQueueData->queue, results);
    const RenderNode& node = results.renderNodeQueueData->queue.GetNode(0);

    ForwardLightsBlock block;
    library.ComputeForwardObjectLights(node, &results, 0u, 4, block);
    ASSERT_EQ(block.additiveLightCount, 2);
    const void* named[3] = {nullptr, nullptr, nullptr};
    ASSERT_EQ(library.GetForwardAddLights(node, &results, 0u, 4, named, 3), 2);
    EXPECT_EQ(named[2], nullptr) << "nothing past the block's lights";
    EXPECT_NE(named[0], block.mainLight);
    // Each named light is the one its additive pass sets up.
    for (int32_t j = 0; j < 2; ++j)
    {
        ShaderPassContext context;
        ASSERT_NE(library.SetupForwardAddLight(library.MakeLightmapSetupContext(), node, &results, 0u, 4, j, context),
                  LightingServices::kForwardAddNone);
        const Vector4f drawn = GetBuiltinVector(FindBuiltinVectorIndex("_WorldSpaceLightPos0"));
        EXPECT_EQ(static_cast<const CulledLight*>(named[j])->position.x, drawn.x) << j;
    }
    EXPECT_EQ(library.GetForwardAddLights(node, &results, 0u, 4, named, 1), 1) << "at most the capacity";

    // A node the results do not list names none.
    RenderNode stray;
    EXPECT_EQ(library.GetForwardAddLights(stray, &results, 0u, 4, named, 3), 0);
}
