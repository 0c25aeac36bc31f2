// The light slices of the lighting library's services: a camera pass's culled lights, the
// light lists of its queue's nodes and the forward light blocks the render loop asks for.
#include "camera/culling/CullResults.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "camera/culling/CullingCallbacks.h"
#include "lighting/lights/CulledLights.h"
#include "camera/lighting/LightingServices.h"
#include "gfx/instancing/RenderNode.h"
#include "lighting/LightTestSupport.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/lights/ObjectLightLists.h"
#include "lighting/services/LightingLibraryServices.h"
#include "lighting/settings/LightmapSettings.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/quality/QualitySettings.h"
#include "objects/managers/GameManager.h"

using namespace lightingtest;

namespace
{
// Fixture with one set of cull results that the tests fill through the lighting library's
// services. The lights are a member, so they leave the registry when the fixture is destroyed,
// which is after TearDown has released the light records and the node queue.
class LightingServicesLights : public LightingWorld
{
protected:
    void SetUp() override
    {
        LightingWorld::SetUp();
        SceneCullingParameters& p = results.sceneCullingParameters;
        // The camera ends with SetUp and its input.cullingPlanes points into the camera itself, so
        // the planes are taken over one by one instead of keeping that pointer.
        TestCullingCamera camera;
        for (int i = 0; i < 6; ++i)
            p.cullingPlanes[i] = camera.planes[i];
        p.cullingPlaneCount = 6;
        p.cullingMask = ~0u;
        p.cullingMatrix = camera.input.viewProjection[0];
        p.position = Vector3f(0, 0, 0);
        p.renderingPath = 1;
    }
    // The light records and the queue go before the base TearDown drops the recording device. Some
    // tests never cull into results and one has released the records already, so the release has
    // to accept results that hold none.
    void TearDown() override
    {
        services.ReleaseLightRecords(results);
        if (results.renderNodeQueueData != nullptr)
        {
            ReleaseRenderNodeQueueData(results.renderNodeQueueData);
            results.renderNodeQueueData = nullptr;
        }
        LightingWorld::TearDown();
    }
    // The first call makes the queue and later calls add to it, so nodes are numbered in call
    // order. The tests rely on that when they ask the light lists for node 0 and node 1.
    RenderNode& AddNode(const Vector3f& position)
    {
        if (results.renderNodeQueueData == nullptr)
            results.renderNodeQueueData = TOLVA_NEW(RenderNodeQueueData, kMemTempJobAlloc)(kMemTempJobAlloc);
        RenderNodeQueue& queue = results.renderNodeQueueData->queue;
        RenderNode& node = queue.GetNode(queue.ReserveNextNode());
        queue.CommitNextNode();
        node.worldBounds = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        node.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        // The matrix is the same translation that separates the world bounds from the local
        // bounds, so the three describe one object.
        node.objectToWorld.SetTranslate(position);
        return node;
    }

    LightingServices& services = GetLightingLibraryServices();
    TestLights lights;
    CullResults results;
};

// Walks one pass in the order the services need: culling fills activeLights, the object light
// lists are built from the queue and those lights, and the forward blocks are then computed from
// both.
TEST_F(LightingServicesLights, APassCullsTheRegistryAndListsLightsPerNode)
{
    EXPECT_EQ(services.GetLightCount(), 0);
    lights.Add(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f);
    // Make and Register are called separately because the shadow type has to be set before the
    // light enters the registry; Add would register it at once.
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    sun.shadowType = kLightShadowsSoft;
    lights.Register(sun);
    EXPECT_EQ(services.GetLightCount(), 2);
    services.ScheduleLightCulling(results.sceneCullingParameters, results);
    ASSERT_NE(results.activeLights, nullptr);
    EXPECT_EQ(results.activeLights->GetCount(), 2);
    EXPECT_TRUE(results.hasLights);
    EXPECT_TRUE(results.hasShadowCastingMainLight);

    // The point light at z 10 with range 5 reaches from 5 to 15. The node at 10 is inside, so it
    // lists two lights; the node at 40 is 30 away and lists just the sun.
    AddNode(Vector3f(0, 0, 10));
    AddNode(Vector3f(0, 0, 40));
    services.PrepareObjectLightLists(results.renderNodeQueueData->queue, results);
    ASSERT_NE(results.objectLightLists, nullptr);
    EXPECT_EQ(results.objectLightLists->GetCount(0), 2);
    EXPECT_EQ(results.objectLightLists->GetCount(1), 1);

    // The node near the point light gets it as a pixel light and the sun as its main light.
    ForwardLightsBlock block;
    const RenderNode* nodes = results.renderNodeQueueData->queue.GetNodes();
    services.ComputeForwardObjectLights(nodes[0], &results, 1u, 4, block);
    // The main light is compared by address with entry 0 of the active lights. The sun was
    // registered after the point light, so the order of the active lights is not the order of
    // registration.
    EXPECT_EQ(block.mainLight, &(*results.activeLights)[0]);
    EXPECT_EQ(block.additiveLightCount, 1);
    // The same block is passed again without a reset. A count of 0 after the earlier 1 shows that
    // the call writes the block afresh and does not add to it.
    services.ComputeForwardObjectLights(nodes[1], &results, 0u, 4, block);
    EXPECT_EQ(block.additiveLightCount, 0);
    EXPECT_NE(block.mainLight, nullptr);
    // A node of no pass gets the lightless block.
    RenderNode stray;
    // The third argument carries the probe mode above its lowest two bits: 2u << 2 is 8, and the
    // block comes back with mode 2. The mode is filled in even though the node has no lights.
    services.ComputeForwardObjectLights(stray, &results, 2u << 2, 4, block);
    EXPECT_EQ(block.mainLight, nullptr);
    EXPECT_EQ(block.probeMode, 2);

    services.ReleaseLightRecords(results);
    EXPECT_EQ(results.activeLights, nullptr);
    EXPECT_EQ(results.objectLightLists, nullptr);
}
} // namespace

namespace
{
// The hook is a plain function without user data, so the test hands it the light through this
// global. Null makes the hook do nothing.
SharedLightData* gHookedLight = nullptr;

void AddHookedPointLight(const LightCullingJobData&, const LightCullingInput&, ExtraCulledLights& out, int32_t type,
                         int32_t& count)
{
    // The hook is told which light type is being gathered. Without this check a call for another
    // type would add the same light again, and the test expects exactly one.
    if (type != kLightPoint || gHookedLight == nullptr)
        return;
    CulledLight record;
    record.light = gHookedLight;
    record.type = kLightPoint;
    // The record and the count go up together, so the caller's count covers the light that was
    // appended.
    out.records.push_back(record);
    ++count;
}

// The hooked light is made but not registered, so the registry count stays 0 and a light in the
// pass can have come from nowhere but the hook.
TEST_F(LightingServicesLights, ACameraPassRunsTheLightCullingForHooksEvenWithoutALight)
{
    LightingServices& previous = GetLightingServices();
    // The free ScheduleLightCulling called below takes no services argument, so the library's
    // services are installed as the current ones first and the previous ones put back at the end.
    SetLightingServices(&services);
    SharedLightData& hooked = lights.Make(kLightPoint, Vector3f(0, 0, 5));
    gHookedLight = &hooked;
    struct Case
    {
        bool hook;
        bool expectedLights;
    };
    for (const Case& c : {Case{false, false}, Case{true, true}})
    {
        // Fresh results for each case, so the lights of one case cannot show up in another.
        CullResults pass;
        if (c.hook)
            GlobalCallbacks::Get().lightCullingExtension.Register(&AddHookedPointLight);
        ::ScheduleLightCulling(pass.sceneCullingParameters, pass);
        // The callback list is global, so the hook is taken out right after the call and before
        // the expectations.
        if (c.hook)
            GlobalCallbacks::Get().lightCullingExtension.Unregister(&AddHookedPointLight);
        EXPECT_EQ(services.GetLightCount(), 0);
        EXPECT_EQ(pass.hasLights, c.expectedLights) << "hook " << c.hook;
        // Without the hook, a null list and an empty list are both accepted, since either makes
        // the left side false.
        EXPECT_EQ(pass.activeLights != nullptr && pass.activeLights->GetCount() == 1, c.expectedLights);
    }
    gHookedLight = nullptr;
    SetLightingServices(&previous);
}
} // namespace

namespace
{
TEST_F(LightingServicesLights, ShadowsNeedAQualityLevelWithShadowsAndDistanceAndADeviceWithDepthTargets)
{
    // A copy, not a reference: the loop below changes the global caps in place and the last line
    // of the test writes this copy back.
    const GraphicsCaps saved = GetGraphicsCaps();
    QualitySettings* quality = Make<QualitySettings>();
    // "Ultra": soft shadows to 150.
    quality->Reset();
    struct Case
    {
        const char* name;
        bool quality;
        float shadowDistance;
        bool depthTargets;
        bool expected;
        // Defaults to false, so only the last case has to name it. That case keeps shadows enabled
        // and turns off just the soft ones.
        bool noSoftShadows = false;
    };
    const Case cases[] = {
        {"the ultra level on a device with depth targets", true, 150.0f, true, true},
        {"no quality settings", false, 150.0f, true, false},
        {"no shadow distance", true, 0.0f, true, false},
        {"a device without depth textures", true, 150.0f, false, false},
        {"a device that cannot afford soft shadows", true, 150.0f, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GraphicsCaps& caps = GetGraphicsCaps();
        // The shadow map format and the texture size are set to passing values in every case,
        // which leaves the depth texture flag as the one device condition that decides whether
        // there are shadows.
        caps.renderTextureFormatSupported[kRTFormatShadowMap] = true;
        caps.maxRenderTextureSize = 4096;
        caps.hasDepthTexture = c.depthTargets;
        caps.noSoftShadows = c.noSoftShadows;
        quality->SetShadowDistance(c.shadowDistance);
        // A missing quality level is played by an empty manager slot; the object itself lives on
        // and is used again by the next case.
        SetGameManagerByIndex(kQualitySettingsIndex, c.quality ? quality : nullptr);
        EXPECT_EQ(services.AreShadowsEnabled(), c.expected);
        EXPECT_EQ(services.AreSoftShadowsEnabled(), c.expected && !c.noSoftShadows);
        // The base TearDown destroys the quality settings but does not clear this slot, so leaving
        // it set would keep a pointer to a destroyed object.
        SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    }
    GetGraphicsCaps() = saved;
}
} // namespace

namespace
{
// The expected value is 1 - f held between 0 and 1. At distance 36, f is 36 / 8 - 4 = 0.5 and the
// result 0.5; at 10, f is -2.75 and the result 1; at 50, f is 2.25 and the result 0. Proxy volume
// nodes skip the distance, but still get 0 without shadow cull data.
TEST_F(LightingServicesLights, DistanceShadowmaskFadeGivesTheBakedMaskWayNearTheCamera)
{
    // "Ultra" is a distance-shadowmask level.
    QualitySettings* quality = Make<QualitySettings>();
    quality->Reset();
    ASSERT_EQ(quality->GetCurrent().shadowmaskMode, 1);
    LightmapSettings* lightmaps = Make<LightmapSettings>();
    // A shadow distance of 40 without a fade sphere fades over its last 8: f = d / 8 - 4.
    ShadowCullData cull;
    // The camera is off the origin so that a distance taken from the origin would fail. For the
    // case at 36 it would be about 36.056, giving 0.493 instead of 0.5, far outside the tolerance.
    cull.cameraPosition = Vector3f(0, 0, -2);
    cull.farClip = 100.0f;
    cull.shadowDistance = 40.0f;
    // Hides the fixture's results, so TearDown does not meet the pointer to the local cull data
    // that is stored here.
    CullResults results;
    struct Case
    {
        const char* name;
        float distance;
        bool shadowmask;
        bool quality;
        bool cullData;
        uint32_t probeUsage;
        float expected;
    };
    const Case cases[] = {
        {"well inside the real-time shadows", 10.0f, true, true, true, kLightProbeUsageOff, 1.0f},
        {"where the fade starts", 32.0f, true, true, true, kLightProbeUsageOff, 1.0f},
        {"half way through the fade", 36.0f, true, true, true, kLightProbeUsageBlendProbes, 0.5f},
        {"beyond the shadow distance", 50.0f, true, true, true, kLightProbeUsageOff, 0.0f},
        {"a proxy volume node far away", 50.0f, true, true, true, kLightProbeUsageProxyVolume, 1.0f},
        {"lightmaps without shadow masks", 10.0f, false, true, true, kLightProbeUsageOff, 0.0f},
        {"no quality level", 10.0f, true, false, true, kLightProbeUsageOff, 0.0f},
        {"no shadow culling", 10.0f, true, true, false, kLightProbeUsageProxyVolume, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        lightmaps->SetUseShadowmask(c.shadowmask);
        SetGameManagerByIndex(kLightmapSettingsIndex, lightmaps);
        SetGameManagerByIndex(kQualitySettingsIndex, c.quality ? quality : nullptr);
        results.shadowCullData = c.cullData ? &cull : nullptr;
        RenderNode node;
        node.packedSettings = c.probeUsage << kRendererLightProbeUsageShift;
        // The node sits straight up from the camera, so the distance in the table is the one to
        // the centre of its bounds; the size of the bounds does not enter the result.
        node.worldBounds = AABB(cull.cameraPosition + Vector3f(0, c.distance, 0), Vector3f(1, 1, 1));
        EXPECT_NEAR(DistanceShadowmaskFade(node, &results), c.expected, 1e-5f);
    }
    results.shadowCullData = nullptr;
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    SetGameManagerByIndex(kLightmapSettingsIndex, nullptr);
}
} // namespace

namespace
{
// Two halves: culling has to derive the shadow-mask flag and the channel from a light's baking
// output, and then the keyword call is checked on hand-made active lights, so each case controls
// its inputs directly.
TEST_F(LightingServicesLights, ALightPassGetsTheBakingKeywordsOfItsLight)
{
    SharedLightData& masked = lights.Make(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    masked.bakingOutput.isBakedValid = true;
    masked.bakingOutput.lightmapBakeType = 1;
    masked.bakingOutput.mixedLightingMode = 2;
    masked.bakingOutput.occlusionMaskChannel = 2;
    lights.Register(masked);
    services.ScheduleLightCulling(results.sceneCullingParameters, results);
    const ActiveLightsView view = services.GetActiveLights(results);
    ASSERT_EQ(view.count, 1);
    EXPECT_TRUE(view.lights[0].shadowMaskLight);
    EXPECT_EQ(view.lights[0].occlusionMaskChannel, 2);

    struct Case
    {
        const char* name;
        bool shadowMaskLight;
        int32_t bakeMode;
        bool plain;
        bool shadowMask;
        bool mixing;
        Vector4f selector;
    };
    // Channel 2 selects the third component, hence (0, 0, 1, 0). Lights without a shadow mask have
    // channel -1 and get (1, 0, 0, 0). Mixing is on for a shadow-mask light with a plain mask and
    // for the baked subtractive light.
    const Case cases[] = {
        {"a shadow-mask light with a plain mask", true, 0, true, true, true, Vector4f(0, 0, 1, 0)},
        {"a shadow-mask light with a distance mask", true, 0, false, true, false, Vector4f(0, 0, 1, 0)},
        {"a baked subtractive light", false, 1, true, false, true, Vector4f(1, 0, 0, 0)},
        {"a real-time light", false, 0, true, false, false, Vector4f(1, 0, 0, 0)},
    };
    int32_t selector = -1;
    // The index is used to read the device's vector table below, so the test stops here if the
    // name is not found.
    ASSERT_TRUE(FindBuiltinVectorParam("tolva_OcclusionMaskSelector", &selector));
    const int32_t shadowMask = ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_SHADOWMASK");
    const int32_t mixing = ShaderKeywordMap::GetOrCreateKeyword("LIGHTMAP_SHADOW_MIXING");
    for (const Case& c : cases)
    {
        ActiveLight light;
        light.shadowMaskLight = c.shadowMaskLight;
        light.occlusionMaskChannel = c.shadowMaskLight ? 2 : -1;
        light.bakeMode = c.bakeMode;
        ShaderPassContext context;
        // What the previous object left must not stay.
        context.keywords.Enable(shadowMask);
        context.keywords.Enable(mixing);
        services.SetLightBakingKeywords(c.plain, light, context);
        EXPECT_EQ(context.keywords.IsEnabled(shadowMask), c.shadowMask) << c.name;
        EXPECT_EQ(context.keywords.IsEnabled(mixing), c.mixing) << c.name;
        // The selector goes to the device's built-in values and not to the context, so it outlives
        // a case. The third case therefore also shows that the channel of the case before is
        // overwritten.
        EXPECT_EQ(GetGfxDevice().GetBuiltinParamValues().vectors[selector], c.selector) << c.name;
    }
}
} // namespace
