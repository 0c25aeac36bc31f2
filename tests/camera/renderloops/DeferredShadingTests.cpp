/*
 * Runs the two deferred paths, deferred shading and the light pre-pass, on a recording graphics
 * device and checks the device calls, stencil references, built-in textures and left-over objects.
 * A test sets the fake lighting services, the nodes and the device caps; MakeContext turns the
 * nodes into a render loop context, and Run sends it down the chosen path. Draw callbacks add to
 * one global list, and event probes note the number of device calls made so far, which cuts the
 * call list into stages. Nodes must be added before MakeContext, and old calls cleared before Run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../imagefilters/ImageFilterTestSupport.h"
#include "support/LogCapture.h"
#include "camera/camera/Camera.h"
#include "camera/camera/CameraRenderTextures.h"
#include "camera/camera/CameraTargetFormat.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "camera/commandbuffers/CameraEventProbe.h"
#include "camera/culling/CullResults.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/renderloops/DeferredDepthTextures.h"
#include "camera/renderloops/DeferredGBuffer.h"
#include "camera/renderloops/DeferredLights.h"
#include "camera/renderloops/DeferredReflections.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/DepthPasses.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/PrePassRenderLoop.h"
#include "camera/settings/GraphicsSettings.h"
#include "objects/modules/ModuleInterfaces.h"
#include "core/memory/MemoryManager.h"
#include "player/settings/PlayerSettings.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/image/PixelAccess.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/quality/QualitySettings.h"
#include "player/resources/BuiltinResourceManager.h"
#include "graphics/rendertextures/RenderTextureDesc.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
using imagefiltertest::ImageFilterWorld;

// What the device state was when one node was drawn. The two draw callbacks fill it by position in
// a braced list, so the order of the fields matters: node, stencil reference, probe cube, batch
// size, instanced flag, depth bias. A batch of three nodes gives three entries with batchSize 3.
struct DeferredDraw
{
    uint32_t node;
    int32_t stencilRef;
    // The cubemap of the first reflection probe slot at the draw.
    int32_t probeCube = 0;
    // The node's batch: how many nodes, and whether it was to be drawn instanced.
    uint32_t batchSize = 1;
    bool instanced = false;
    // The device's global depth bias at the draw.
    float depthBias = 0.0f;
};
// The draw callbacks are plain functions that get no pointer to the fixture, so the entries go to
// this one list. It outlives a test: the fixture's constructor empties it, and a test that runs a
// loop several times clears it in between.
std::vector<DeferredDraw>& DeferredDraws()
{
    static std::vector<DeferredDraw> draws;
    return draws;
}
GfxDeviceRecording* gDeferredTestDevice = nullptr;

int32_t BoundProbeCube()
{
    int32_t slot = -1;
    FindBuiltinTexEnvParam("tolva_SpecCube0", &slot);
    return gDeferredTestDevice->GetBuiltinParamValues().texEnvs[slot].values[0];
}
float CurrentDepthBias()
{
    float bias = 0.0f, slope = 0.0f;
    gDeferredTestDevice->GetGlobalDepthBias(bias, slope);
    return bias;
}
void DeferredDrawOne(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t)
{
    DeferredDraws().push_back({nodeIndex, gDeferredTestDevice->GetStencilRef(), BoundProbeCube(), 1, false, CurrentDepthBias()});
}
// A batch is split into one entry per node, so the length of the list is the number of nodes drawn
// however they were grouped. batchSize keeps the grouping, and a non-null instancing pointer in
// the batch flags tells that the batch was to be drawn instanced.
void DeferredDrawMany(const RenderNode*, const RenderNodeBatch& batch, int32_t)
{
    for (uint32_t i = 0; i < batch.count; ++i)
        DeferredDraws().push_back({batch.references[i].nodeIndex, gDeferredTestDevice->GetStencilRef(), BoundProbeCube(), batch.count,
                                   batch.flags.instancing != nullptr, CurrentDepthBias()});
}

// Active lights, probe modes and shadows the tests choose; shadow requests are recorded.
class DeferredTestLighting : public NullLightingServices
{
public:
    // The view points straight into the lights vector, so it is good until a light is added or
    // removed; the loops ask for a new one on a run. With hasMainLight set, the first light of the
    // vector is the main one.
    ActiveLightsView GetActiveLights(const CullResults&) override
    {
        ActiveLightsView view;
        view.lights = lights.data();
        view.count = int32_t(lights.size());
        view.hasMainLight = hasMainLight;
        view.directionalShadowMask = shadowMask;
        return view;
    }
    // Unless a test says otherwise a lightmapped node has probe mode 0 and any other node mode 1.
    // Overrides are looked up by the node's address, so they hold as long as the nodes vector does
    // not move its elements.
    int32_t GetNodeProbeMode(const RenderNode& node, bool lightmapped) override
    {
        auto found = probeModes.find(&node);
        return found != probeModes.end() ? found->second : (lightmapped ? 0 : 1);
    }
    void* AcquireLightShadows(const CullResults&, const ActiveLight& light, ShadowMapCache*, const MinMaxAABB& bounds) override
    {
        // The light and the receiver bounds are noted even when no shadows are given. The handle
        // is a heap int holding the light's ID, so that later calls can tell which light it
        // belongs to; a shadowCullingIndex of -1 gives null. ReleaseLightShadows deletes the
        // handle, so a second release of the same one would be a double delete.
        acquired.push_back(light.instanceID);
        receiverBounds.push_back(bounds);
        return light.shadowCullingIndex != -1 ? new int(light.instanceID) : nullptr;
    }
    Texture* PrepareLightShadows(void* shadows, const ActiveLight&, ShaderPassContext& context, bool keep) override
    {
        prepared.push_back(*static_cast<int*>(shadows));
        kept.push_back(keep);
        // Taking the count at this moment, and not after the run, is what lets a test see that the
        // device was told before the shadow map was drawn and not after it.
        pendingClearsAtPrepare = gDeferredTestDevice->CountCalls("RenderTargetHook");
        // Drawing a shadow map leaves the light's clip planes behind.
        int32_t plane = -1;
        if (FindBuiltinVectorParam("tolva_CameraWorldClipPlanes0", &plane))
            GetGfxDevice().GetBuiltinParamValues().vectors[plane] = Vector4f(9.0f, 9.0f, 9.0f, 9.0f);
        shadowKeywordOnAtPrepare = context.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_DEPTH"));
        softKeywordOnAtPrepare = context.keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_SOFT"));
        if (watchedCamera != nullptr)
        {
            viewAtPrepare = watchedCamera->GetWorldToCameraMatrix();
            projectionAtPrepare = watchedCamera->GetProjectionMatrix();
        }
        return shadowMap;
    }
    bool IsCachedLightShadows(void*) override { return cachedShadows; }
    Texture* RenderScreenSpaceShadows(void*, const ActiveLight&, Texture* map, ShaderPassContext&) override
    {
        // Records the map that was to be collected and returns screenSpaceMap. That is null by
        // default, which means the collection gave nothing; a directional light is then drawn
        // without shadows although its shadow map exists.
        screenSpaceCollected.push_back(map);
        return screenSpaceMap;
    }
    void ReleaseLightShadows(void* shadows) override
    {
        released.push_back(*static_cast<int*>(shadows));
        delete static_cast<int*>(shadows);
    }

    std::vector<ActiveLight> lights;
    bool hasMainLight = false;
    bool shadowMask = false;
    std::map<const RenderNode*, int32_t> probeModes;
    std::vector<int32_t> acquired;
    std::vector<MinMaxAABB> receiverBounds;
    std::vector<int32_t> released;
    std::vector<int32_t> prepared;
    std::vector<bool> kept;
    bool shadowKeywordOnAtPrepare = false;
    bool softKeywordOnAtPrepare = false;
    // The device's pending-contents clears of the active targets when the map was prepared.
    size_t pendingClearsAtPrepare = 0;
    Texture* shadowMap = nullptr;
    // Every light's shadows count as the camera's cached ones when set.
    bool cachedShadows = false;
    // The camera whose matrices are noted when a shadow map is prepared.
    const Camera* watchedCamera = nullptr;
    Matrix4x4f viewAtPrepare;
    Matrix4x4f projectionAtPrepare;
    // The maps handed to the screen-space pass, and what it gives.
    std::vector<Texture*> screenSpaceCollected;
    Texture* screenSpaceMap = nullptr;
    ReflectionProbesView GetReflectionProbes(const CullResults&) override
    {
        ReflectionProbesView view;
        view.defaultCubemap = defaultCubemap;
        view.probes = probes.data();
        view.count = int32_t(probes.size());
        return view;
    }
    Texture* defaultCubemap = nullptr;
    std::vector<ReflectionProbeRecord> probes;
    // Reflection samples: the default one binds texture 3; listed nodes theirs.
    void GetDefaultReflectionProbeSample(ReflectionProbeSample& out) override
    {
        out.Clear();
        out.probes[0].textureID = 3;
    }
    void GetNodeReflectionProbeSample(const RenderNode& node, const ReflectionProbeSample& start, ReflectionProbeSample& out) override
    {
        // The sample starts as a copy of the default one, and a listed node replaces the texture
        // of the first probe. A node that is not listed therefore keeps texture 3. The counter
        // shows whether the loop asked at all.
        ++sampleRequests;
        out = start;
        auto found = nodeProbeCubes.find(&node);
        if (found != nodeProbeCubes.end())
            out.probes[0].textureID = found->second;
    }
    std::map<const RenderNode*, int32_t> nodeProbeCubes;
    int32_t sampleRequests = 0;
    bool SetFogEnabled(bool on) override
    {
        fogRequests.push_back(on);
        // The former state is returned so that the caller can put fog back. A caller that turns
        // fog off and gets false has nothing to restore, and the list of requests shows whether it
        // made a second call.
        const bool was = fog;
        fog = on;
        return was;
    }
    bool fog = false;
    std::vector<bool> fogRequests;
    ColorRGBAf GetAmbientSkyColor() override { return ambientSky; }
    ColorRGBAf ambientSky{0.0f, 0.0f, 0.0f, 0.0f};
    Texture* GetDefaultSpotCookie() override
    {
        ++spotCookieRequests;
        return spotCookie;
    }
    Texture* spotCookie = nullptr;
    int32_t spotCookieRequests = 0;
    void SetupDeferredObjectLightmaps(const LightmapSetupContext&, const RenderNode&, bool maskTarget, ShaderPassContext&) override
    {
        maskTargets.push_back(maskTarget);
    }
    std::vector<bool> maskTargets;
    // Each light's baking keyword request: its ID and the plain-shadow-mask flag.
    void SetLightBakingKeywords(bool plainShadowMask, const ActiveLight& light, ShaderPassContext&) override
    {
        bakingKeywordRequests.emplace_back(light.instanceID, plainShadowMask);
    }
    std::vector<std::pair<int32_t, bool>> bakingKeywordRequests;
};

class DeferredShadingTest;
// One registered callback per event, knowing its number.
struct EventProbe
{
    DeferredShadingTest* test;
    int32_t event;
};

class DeferredShadingTest : public ImageFilterWorld
{
protected:
    // The order matters: the lighting services and the graphics settings are in place and
    // hasDeferred is on before the shaders are made, since deferred passes are dropped on a device
    // without the path. The renderer is a parameter so that derived fixtures can run the same
    // set-up on Metal or OpenGL ES 2.
    explicit DeferredShadingTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : ImageFilterWorld(renderer)
    {
        gDeferredTestDevice = &Device();
        DeferredDraws().clear();
        SetLightingServices(&lighting);
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
        made.push_back(settings->GetInstanceID());
        SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
        // Deferred passes are only built on devices that can render the path.
        GetGraphicsCaps().hasDeferred = true;
        UseDeferredShader(2);
        SerializedShader objectSource = MakeOneSubShaderSource("Deferred Object", {MakeTestPass("", "vs", "fs", "DEFERRED")});
        objectShader = MakeShader("Deferred Object", objectSource);
        SerializedShader forwardSource = MakeOneSubShaderSource("Forward Object", {MakeTestPass("", "vs", "fs", "FORWARDBASE")});
        forwardShader = MakeShader("Forward Object", forwardSource);
        camera = MakeObject("Camera", {"Transform", "Camera"})->QueryComponent<Camera>();
        camera->SetHDR(false);
        // Each event's number and the device call count when it ran.
        for (int32_t event : {4, 5, 6, 7, 8, 9, 21, 22})
        {
            // The callback gets a single pointer, and the probe behind it carries both the fixture
            // and the event number. The probes are held by unique_ptr so that their addresses stay
            // the same while the vector grows.
            eventProbes.push_back(std::make_unique<EventProbe>(EventProbe{this, event}));
            AttachCameraEventProbe(*camera, event, &RecordEvent, eventProbes.back().get());
        }
        // This scope is one camera render: the built-in textures that BuiltinTexture returns live
        // in it. A test that wants them made again, for another format, size or light setting,
        // resets the scope and builds a new one; otherwise it would see those of the run before.
        stackState = std::make_unique<ScopedCameraStackRenderingState>(*camera);
        // AddNode hands out references, and the probe maps of the lighting services use node
        // addresses as keys. Both would be left dangling if the vector moved its elements, so room
        // is reserved up front; a test may hold at most 64 nodes at a time.
        nodes.reserve(64);
        slots.reserve(64);
    }
    ~DeferredShadingTest() override
    {
        // The camera render ends first, then the context that refers to the camera, nodes and
        // materials, and just after that the materials are released. The lighting services are a
        // member of this fixture, so the global pointer to them is cleared last but one.
        stackState.reset();
        ReleaseRenderLoopContext(&holder);
        for (SharedMaterialData* material : materials)
            material->Release();
        SetLightingServices(nullptr);
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    }

    static void RecordEvent(int32_t, void* data)
    {
        EventProbe& probe = *static_cast<EventProbe*>(data);
        // events and callsAtEvent grow together: entry i of the second is the index of the first
        // device call made after event i. The indices are meaningful for the current call list
        // alone, so a test that clears the device's calls has to clear callsAtEvent too.
        probe.test->events.push_back(probe.event);
        probe.test->callsAtEvent.push_back(probe.test->Device().GetCalls().size());
    }
    void UseDeferredShader(int passes)
    {
        // The pass count is part of the name, so a one-pass and a two-pass shader are two
        // different assets and switching between them changes what the settings point to. The
        // settings refer to the shader by its instance ID.
        const std::string name = "Hidden/Internal-DeferredShading" + std::to_string(passes);
        Shader* shader = AddNamedShader(name.c_str(), passes);
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredShading).m_Shader.SetInstanceID(shader->GetInstanceID());
    }
    SharedMaterialData* MakeMaterial()
    {
        SharedMaterialData* material = SharedMaterialData::Create();
        material->ownerMaterial = int32_t(materials.size()) + 1;
        materials.push_back(material);
        return material;
    }
    // A node drawn through the recording callbacks, its object at a view depth.
    RenderNode& AddNode(uint32_t layer = 0, uint16_t lightmapIndex = 0xFFFF, SharedMaterialData* material = nullptr)
    {
        // The node and its material slot are added at the same index, and MakeContext joins them
        // later. A lightmapIndex of 0xFFFF means not lightmapped. A node without a given material
        // gets one of its own. The bounds have their centre at z -5 and reach 1 to each side,
        // which the receiver tests rely on.
        RenderNode& node = nodes.emplace_back();
        slots.emplace_back();
        slots.back().sharedData = material != nullptr ? material : MakeMaterial();
        slots.back().renderQueue = 2000;
        node.materialCount = 1;
        node.drawCallback = &DeferredDrawOne;
        node.batchDrawCallback = &DeferredDrawMany;
        node.layer = layer;
        node.lightmapIndex = lightmapIndex;
        node.worldBounds = AABB(Vector3f(0.0f, 0.0f, -5.0f), Vector3f(1.0f, 1.0f, 1.0f));
        return node;
    }
    RenderLoopContext& MakeContext(const ShaderObject* shader = nullptr)
    {
        // The former context is released first, as holder owns one at a time. The new one points
        // into the nodes vector and gets one opaque object per node, with sortDistance growing
        // with the index: nodes 0, 1 and 2 get 0, 1 and 2. Nodes added later are not seen until
        // this is called again. Without a shader argument the current objectShader is used, which
        // UsePrePass replaces.
        ReleaseRenderLoopContext(&holder);
        CreateRenderLoopContext(camera, nullptr, &holder);
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].materials = &slots[i];
        holder->nodes = nodes.data();
        holder->nodeCount = int32_t(nodes.size());
        holder->opaque.clear();
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            RenderObjectData object;
            object.shader = shader != nullptr ? shader : objectShader;
            object.nodeIndex = int32_t(i);
            object.renderQueue = 2000;
            object.viewDepth = 5.0f;
            object.sortDistance = float(i);
            holder->opaque.push_back(object);
        }
        return *holder;
    }
    void Run(RenderLoopContext& context)
    {
        // Both loops fill the same members: the left-over objects, the two depth textures and the
        // resolved flag. The leftovers are not emptied here, so a test that runs again and counts
        // them clears the list itself.
        if (prePass)
            DoPrePassRenderLoop(context, context.opaque, leftovers, results, depth, depthNormals, depthResolved);
        else
            DoDeferredRenderLoop(context, context.opaque, leftovers, results, depth, depthNormals, depthResolved);
    }
    // The legacy deferred lighting path: its light material of the passes, objects with both
    // pre-pass passes.
    void UsePrePass(int lightPasses = 2)
    {
        // There is no way back within a test: from here on Run takes the light pre-pass, which is
        // why the tables below put their pre-pass rows last. The capability is raised before the
        // shaders are made, and as the caps are global somebody has to lower it again. Contexts
        // made earlier still hold objects with the former shader.
        prePass = true;
        GetGraphicsCaps().hasLegacyDeferred = true;
        const std::string name = "Hidden/Internal-PrePassLighting" + std::to_string(lightPasses);
        Shader* shader = AddNamedShader(name.c_str(), lightPasses);
        settings->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferredLighting).m_Shader.SetInstanceID(shader->GetInstanceID());
        SerializedShader source = MakeOneSubShaderSource("PrePass Object", {MakeTestPass("", "vs", "fs", "PREPASSBASE"),
                                                                            MakeTestPass("", "vs", "fs", "PREPASSFINAL")});
        objectShader = MakeShader("PrePass Object", source);
    }
    RenderTexture* BuiltinTexture(int32_t type) { return stackState->GetState().GetBuiltinTexture(type); }

    DeferredTestLighting lighting;
    GraphicsSettings* settings = nullptr;
    Shader* objectShader = nullptr;
    Shader* forwardShader = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<ScopedCameraStackRenderingState> stackState;
    std::vector<SharedMaterialData*> materials;
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterial> slots;
    RenderLoopContext* holder = nullptr;
    CullResults results;
    dynamic_array<RenderObjectData> leftovers{kMemTempAlloc};
    RenderTexture* depth = nullptr;
    RenderTexture* depthNormals = nullptr;
    // It starts as true, the opposite of what a loop that gives up reports, so a loop that returns
    // without writing its outputs is noticed.
    bool depthResolved = true;
    bool prePass = false;
    std::vector<int32_t> events;
    std::vector<size_t> callsAtEvent;
    std::vector<std::unique_ptr<EventProbe>> eventProbes;
};

// Every camera event the deferred loop runs, recorded the same way.
class DeferredEventTest : public DeferredShadingTest
{
};
} // namespace

TEST_F(DeferredEventTest, AOnePassDeferredShaderLogsAndDrawsNothing)
{
    UseDeferredShader(1);
    AddNode();
    RenderLoopContext& context = MakeContext();
    LogCapture log;
    Device().ClearCalls();
    // The pass count is checked before anything is made: the outputs are cleared, the error is
    // logged and the loop ends. No G-buffer, no job and no camera event may be left over from it,
    // so the event list stays empty as well.
    Run(context);
    EXPECT_TRUE(log.Contains("This custom render path shader needs to have at least 2 passes.")) << log.Text();
    EXPECT_EQ(depth, nullptr);
    EXPECT_EQ(depthNormals, nullptr);
    EXPECT_FALSE(depthResolved) << "the outs are cleared first";
    EXPECT_TRUE(leftovers.empty());
    EXPECT_TRUE(DeferredDraws().empty());
    EXPECT_EQ(Device().CountCalls("ExecuteJobs"), 0u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(BuiltinTexture(kBuiltinRTGBuffer0), nullptr);
}

// The loop draws with whatever its material slot holds: after a valid shader was used once, a
// one-pass shader only logs the error and the G-buffer is still drawn with the earlier material.
TEST_F(DeferredEventTest, AOnePassShaderAfterAValidOneKeepsTheEarlierMaterial)
{
    AddNode();
    RenderLoopContext& context = MakeContext();
    Run(context);
    ASSERT_EQ(DeferredDraws().size(), 1u) << "the two-pass shader draws";
    // The settings now name the one-pass shader, but the material made during the first run still
    // carries the two-pass one. That is what the second run draws with.
    UseDeferredShader(1);
    DeferredDraws().clear();
    leftovers.clear();
    LogCapture log;
    Run(context);
    EXPECT_TRUE(log.Contains("This custom render path shader needs to have at least 2 passes.")) << log.Text();
    EXPECT_EQ(DeferredDraws().size(), 1u) << "drawn with the material of the earlier shader";
    EXPECT_NE(depth, nullptr);
}

TEST_F(DeferredEventTest, AnEmptyListStillMakesTheGBufferRunsOneJobAndTheFinalPass)
{
    RenderLoopContext& context = MakeContext();
    Device().ClearCalls();
    Run(context);
    for (int32_t type : {kBuiltinRTGBuffer0, kBuiltinRTGBuffer1, kBuiltinRTGBuffer2, kBuiltinRTGBuffer3})
    {
        RenderTexture* target = BuiltinTexture(type);
        ASSERT_NE(target, nullptr) << type;
        EXPECT_STREQ(target->GetName(), "Deferred GBuffer");
        EXPECT_TRUE(target->IsCreated());
    }
    EXPECT_EQ(BuiltinTexture(kBuiltinRTGBuffer4), nullptr) << "no shadow-mask light";
    EXPECT_EQ(depth, BuiltinTexture(kBuiltinRTResolvedDepth)) << "this renderer's depth texture is the resolved one";
    // The normal way to draw the objects is one job submission, and an empty list takes the same
    // way. Events and the final pass follow as usual, so code hooked to the camera does not depend
    // on the scene having objects.
    EXPECT_EQ(Device().CountCalls("ExecuteJobs"), 1u);
    EXPECT_EQ(events, std::vector<int32_t>({4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(leftovers.empty());
    // The job holds its own reference while it runs. A count of 1 means just the reference in
    // holder is left, so the next MakeContext can really free the context.
    EXPECT_EQ(context.refCount.load(), 1) << "the loop gave its context reference back";
    EXPECT_TRUE(GetDefaultPassContext().applyFlag) << "pass stencil is back on";
}

TEST_F(DeferredEventTest, AnHDRCameraRunsTheFinalPassEventsBackToBackWithoutAFinalPass)
{
    // With HDR the lights go straight into the camera's target. There is then no light buffer of
    // its own, which is why kBuiltinRTGBuffer3 is null below, and nothing to copy at the end; the
    // two final-pass events still run.
    camera->SetHDR(true);
    RenderLoopContext& context = MakeContext();
    Run(context);
    EXPECT_EQ(events, std::vector<int32_t>({4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(callsAtEvent.size(), 6u);
    // Between BeforeFinalPass and AfterFinalPass only the probe buffers run: their plug-in
    // calls and the state they put back.
    const std::vector<std::string> names = Device().GetCallNames();
    for (size_t i = callsAtEvent[4]; i < callsAtEvent[5] && i < names.size(); ++i)
        EXPECT_TRUE(names[i] == "SetGlobalDepthBias" || names[i] == "SetViewMatrix" || names[i] == "SetProjectionMatrix" ||
                    names[i] == "SetWorldMatrix" || names[i] == "InvokePluginCallback")
            << "nothing of the loop reaches the device between BeforeFinalPass and AfterFinalPass: " << names[i];
    EXPECT_NE(BuiltinTexture(kBuiltinRTGBuffer2), nullptr);
    EXPECT_EQ(BuiltinTexture(kBuiltinRTGBuffer3), nullptr) << "the camera target is the light buffer";

    // An LDR camera blits the light buffer between the two events.
    events.clear();
    callsAtEvent.clear();
    camera->SetHDR(false);
    Run(context);
    ASSERT_EQ(callsAtEvent.size(), 6u);
    EXPECT_GT(callsAtEvent[5], callsAtEvent[4]);
}

TEST_F(DeferredEventTest, ACameraThatAsksClearsTheStencilOnceTheLightsAreDrawn)
{
    for (bool legacy : {false, true})
    {
        if (legacy)
            UsePrePass();
        for (bool asks : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "legacy " << legacy << " asks " << asks);
            camera->SetClearStencilAfterLightingPass(asks);
            RenderLoopContext& context = MakeContext();
            events.clear();
            callsAtEvent.clear();
            Device().ClearCalls();
            Run(context);
            ASSERT_EQ(callsAtEvent.size(), 6u);
            // After AfterLighting: the light pre-pass clears before its final pass, deferred
            // shading once its final pass is done.
            const std::vector<GfxRecordedCall> calls = Device().GetCalls();
            // callsAtEvent[3] is AfterLighting and callsAtEvent[4] is BeforeFinalPass. For the
            // light pre-pass the search stops at BeforeFinalPass, so a clear made later would not
            // count; for deferred shading it runs to the end of the list, since the clear comes
            // after the final pass.
            const size_t end = legacy ? callsAtEvent[4] : calls.size();
            size_t stencilClears = 0;
            for (size_t i = callsAtEvent[3]; i < end; ++i)
                if (calls[i].name == "Clear" && calls[i].arguments.substr(0, calls[i].arguments.find(',')) == std::to_string(kGfxClearStencil))
                    ++stencilClears;
            EXPECT_EQ(stencilClears, asks ? 1u : 0u);
        }
    }
    camera->SetClearStencilAfterLightingPass(false);
    GetGraphicsCaps().hasLegacyDeferred = false;
}

TEST_F(DeferredShadingTest, TargetFormatsAndReadWriteModesFollowTheCameraAndTheDevice)
{
    // A linear project keeps the sRGB read/write of the default mode.
    PlayerSettings* player = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    made.push_back(player->GetInstanceID());
    player->m_ActiveColorSpace = 1;
    SetGameManagerByIndex(kPlayerSettingsIndex, player);
    struct Case
    {
        bool hdr;
        bool wideFormat;
        int32_t expectedWide;
    };
    for (const Case& c : {Case{false, true, kRTFormatA2R10G10B10}, Case{false, false, kRTFormatARGB32}, Case{true, true, kRTFormatA2R10G10B10}})
    {
        // The G-buffer targets belong to the camera render, so a new scope is needed for a row to
        // get targets in its own format. The old one is ended first, before its successor is built
        // for the same camera.
        stackState.reset();
        stackState = std::make_unique<ScopedCameraStackRenderingState>(*camera);
        GetGraphicsCaps().renderTextureFormatSupported[kRTFormatA2R10G10B10] = c.wideFormat;
        camera->SetHDR(c.hdr);
        RenderLoopContext& context = MakeContext();
        Run(context);
        struct Expected
        {
            int32_t type;
            int32_t format;
            bool sRGB;
        };
        // In a linear project the first two targets are sRGB ARGB32 and the others are not. The
        // wide targets use ten bits a channel where the device has that format and fall back to
        // ARGB32 where it has not, as the second row shows. The fourth target, the light buffer,
        // is expected for an LDR camera alone.
        std::vector<Expected> expected = {{kBuiltinRTGBuffer0, kRTFormatARGB32, true},
                                          {kBuiltinRTGBuffer1, kRTFormatARGB32, true},
                                          {kBuiltinRTGBuffer2, c.expectedWide, false}};
        if (!c.hdr)
            expected.push_back({kBuiltinRTGBuffer3, c.expectedWide, false});
        for (const Expected& e : expected)
        {
            RenderTexture* target = BuiltinTexture(e.type);
            ASSERT_NE(target, nullptr) << e.type;
            EXPECT_EQ(target->GetDesc().colorFormat, e.format) << e.type << " hdr " << c.hdr;
            EXPECT_EQ(target->GetDesc().depthFormat, 0) << "the targets share the camera's depth";
            EXPECT_EQ((target->GetDesc().flags & kRTCreateSRGB) != 0, e.sRGB) << e.type;
            EXPECT_EQ(target->GetWidth(), 1024);
        }
        EXPECT_EQ(BuiltinTexture(kBuiltinRTGBuffer3) == nullptr, c.hdr);
    }
    stackState.reset();
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
}

TEST_F(DeferredShadingTest, TheTargetsScaleDynamicallyOnlyWithAScaledCameraTargetOnADeviceThatCan)
{
    struct Case
    {
        bool scaledTarget;
        bool deviceCan;
        bool expected;
    };
    const bool deviceBefore = GetGraphicsCaps().hasDynamicResolution;
    // The camera finds its target through the render-texture library.
    RenderTextureCameraTextures cameraTextures;
    SetCameraRenderTextures(&cameraTextures);
    for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}})
    {
        stackState.reset();
        RenderTexture* target = MakeRenderTexture(256, 128);
        target->SetUseDynamicScale(c.scaledTarget);
        camera->SetTargetTexture(target);
        stackState = std::make_unique<ScopedCameraStackRenderingState>(*camera);
        GetGraphicsCaps().hasDynamicResolution = c.deviceCan;
        RenderLoopContext& context = MakeContext();
        Run(context);
        for (int32_t type : {kBuiltinRTGBuffer0, kBuiltinRTGBuffer1, kBuiltinRTGBuffer2, kBuiltinRTGBuffer3})
        {
            RenderTexture* made = BuiltinTexture(type);
            ASSERT_NE(made, nullptr) << type;
            EXPECT_EQ(made->GetWidth(), 256) << type;
            EXPECT_EQ((made->GetDesc().flags & kRTCreateDynamicallyScalable) != 0, c.expected)
                << type << " scaled " << c.scaledTarget << " device " << c.deviceCan;
        }
    }
    stackState.reset();
    camera->SetTargetTexture(nullptr);
    // cameraTextures is a local object, so the global pointer to it has to be cleared before the
    // test returns. The camera render and the target texture are let go first, while the camera
    // can still look its target up.
    SetCameraRenderTextures(nullptr);
    GetGraphicsCaps().hasDynamicResolution = deviceBefore;
}

TEST_F(DeferredShadingTest, ClearFlagsNothingClearsColourOnlyAndKeepsDepth)
{
    struct Case
    {
        uint32_t clearFlags;
        bool hdr;
        uint32_t expectedKind;
    };
    // An HDR camera first clears its own target to the background, in colour only.
    for (const Case& c : {Case{4, false, kGfxClearColor}, Case{2, false, kGfxClearAll}, Case{2, true, kGfxClearColor},
                          Case{4, true, kGfxClearColor}})
    {
        camera->SetClearFlags(c.clearFlags);
        camera->SetHDR(c.hdr);
        RenderLoopContext& context = MakeContext();
        Device().ClearCalls();
        Run(context);
        // The first device clear is the G-buffer's (an LDR camera clears only in its final pass).
        std::string first;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "Clear")
            {
                first = call.arguments;
                break;
            }
        ASSERT_FALSE(first.empty());
        // The text before the first comma is the kind of clear. The G-buffer shares the camera's
        // depth, so a camera that clears nothing must keep that depth and gets a colour clear
        // alone, while clear flags 2 wipe everything. In the HDR rows the first clear found is the
        // one of the camera's own target, which is in colour for either flag.
        EXPECT_EQ(first.substr(0, first.find(',')), std::to_string(c.expectedKind)) << "clear flags " << c.clearFlags << " hdr " << c.hdr;
    }
}

TEST_F(DeferredShadingTest, SideBySideStereoClearsEachGBufferTargetAlone)
{
    struct Case
    {
        int32_t stereoMode;
        size_t clears;
    };
    for (const Case& c : {Case{0, 1u}, Case{1, 4u}})
    {
        GetGfxDevice().SetSinglePassStereo(c.stereoMode);
        RenderLoopContext& context = MakeContext();
        Device().ClearCalls();
        callsAtEvent.clear();
        Run(context);
        GetGfxDevice().SetSinglePassStereo(0);
        ASSERT_FALSE(callsAtEvent.empty());
        const std::vector<GfxRecordedCall> calls = Device().GetCalls();
        // callsAtEvent[0] is the first camera event, and the G-buffer is cleared before it, so the
        // range holds those clears and nothing of the final pass. Without stereo one clear covers
        // the bound targets together; side by side there is one for each of the four targets of an
        // LDR camera, hence 4.
        const size_t clears = size_t(std::count_if(calls.begin(), calls.begin() + long(callsAtEvent[0]),
                                                   [](const GfxRecordedCall& call) { return call.name == "Clear"; }));
        EXPECT_EQ(clears, c.clears) << "stereo mode " << c.stereoMode;
    }
}

TEST_F(DeferredShadingTest, StencilMarksObjectsAndDynamicObjectsAndADisabledPassDrawsNothing)
{
    AddNode(0, 3);                            // lightmapped
    AddNode(0, 0xFFFF);                       // dynamic, ambient probe
    RenderNode& baked = AddNode(0, 0xFFFF);   // dynamic, baked probes
    SharedMaterialData* disabled = MakeMaterial();
    // Materials switch passes off by the ID of the pass's light mode tag. With DEFERRED switched
    // off the object is skipped entirely, which differs from a shader that has no such pass: that
    // one goes to the leftovers.
    disabled->disabledPasses.push_back(int32_t(GetShaderPassTypeTagID(kPassDeferred)));
    AddNode(0, 0xFFFF, disabled);
    lighting.probeModes[&baked] = 2;
    RenderLoopContext& context = MakeContext();
    Run(context);
    std::map<uint32_t, int32_t> refs;
    for (const DeferredDraw& draw : DeferredDraws())
        refs[draw.node] = draw.stencilRef;
    EXPECT_EQ(refs.size(), 3u) << "the node whose material disables DEFERRED draws nothing";
    // Bit 0x80 marks a pixel covered by a G-buffer object, and 0x40 is added when its light is not
    // baked. The dynamic node gets both, 0xC0; the lightmapped node and the one with baked probes
    // get 0x80 alone. Lights with baked parts later test the second bit to stay off the pixels
    // that already hold their light.
    EXPECT_EQ(refs[0], 0x80);
    EXPECT_EQ(refs[1], 0xC0);
    EXPECT_EQ(refs[2], 0x80) << "baked probes are lit like lightmaps";
    EXPECT_EQ(refs.count(3), 0u);
    EXPECT_TRUE(leftovers.empty()) << "nor is it handed to the forward loop";
}

TEST_F(DeferredShadingTest, GBufferNodesThatAskForInstancingDrawInstancedUnlessLitPerObject)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    const bool hadInstancing = caps.hasInstancing;
    const auto hadBufferSize = caps.maxConstantBufferSize;
    caps.hasInstancing = true;
    caps.maxConstantBufferSize = 65536;
    // InitInstancingCaps works the instancing limits out from the device caps, so it has to run
    // again after the caps are changed here, and once more after they are put back at the end of
    // the test.
    InitInstancingCaps();
    ASSERT_TRUE(InstancingAvailable());
    // Three things must agree for an instanced draw: the pass has an instancing variant, the
    // material has instancing on, and the node asks for it through its batch flags. The table
    // varies the last one.
    const_cast<RuntimeShader*>(objectShader->GetRuntimeShader())->GetActiveSubShader().GetPass(0).SetHasInstancingVariant(true);
    SharedMaterialData* shared = MakeMaterial();
    shared->SetFlag(SharedMaterialData::kInstancingVariants, true);
    for (int32_t i = 0; i < 3; ++i)
        AddNode(0, 0xFFFF, shared);
    struct Case
    {
        const char* what;
        uint32_t nodeFlags;
        uint16_t lightmapIndex;
        uint32_t batchSize;
        bool instanced;
    };
    const uint32_t sprite = kNodeBatchingDynamic | kNodeBatchingInstancing;
    // Three nodes with one material form a batch of three either way; the flag decides whether it
    // is drawn instanced. With lightmaps the batches shrink to one node, yet such a batch still
    // counts as instanced.
    const Case cases[] = {
        {"nodes that ask", sprite, 0xFFFF, 3, true},
        {"nodes that do not ask", kNodeBatchingDynamic, 0xFFFF, 3, false},
        // Each lightmapped node is an instanced draw of its own.
        {"lightmapped nodes that ask", sprite, 3, 1, true},
    };
    for (const Case& c : cases)
    {
        for (RenderNode& node : nodes)
        {
            node.batchKey = c.nodeFlags;
            node.lightmapIndex = c.lightmapIndex;
        }
        RenderLoopContext& context = MakeContext();
        DeferredDraws().clear();
        Run(context);
        ASSERT_EQ(DeferredDraws().size(), 3u) << c.what;
        for (const DeferredDraw& draw : DeferredDraws())
        {
            EXPECT_EQ(draw.batchSize, c.batchSize) << c.what;
            EXPECT_EQ(draw.instanced, c.instanced) << c.what;
        }
    }

    // The light pre-pass applies its passes with the masked flags: its normals pass masks for
    // lightmaps and probes, its final pass for probes only.
    UsePrePass();
    for (int32_t pass = 0; pass < 2; ++pass)
        const_cast<RuntimeShader*>(objectShader->GetRuntimeShader())->GetActiveSubShader().GetPass(pass).SetHasInstancingVariant(true);
    struct PrePassCase
    {
        const char* what;
        uint16_t lightmapIndex;
        int32_t probeMode;
        bool normalsInstanced, finalInstanced;
        // In the final pass each lightmapped node sets its own scale-offset, which ends the
        // batch; the normals pass sets none.
        uint32_t finalBatchSize;
    };
    for (const PrePassCase& c : {PrePassCase{"unlit nodes", 0xFFFF, 0, true, true, 3}, PrePassCase{"lightmapped nodes", 3, 0, false, true, 1},
                                 PrePassCase{"probe-lit nodes", 0xFFFF, 2, false, false, 3}})
    {
        lighting.probeModes.clear();
        for (RenderNode& node : nodes)
        {
            node.batchKey = sprite;
            node.lightmapIndex = c.lightmapIndex;
        }
        RenderLoopContext& context = MakeContext();
        for (RenderNode& node : nodes)
            lighting.probeModes[&node] = c.probeMode;
        DeferredDraws().clear();
        Run(context);
        ASSERT_EQ(DeferredDraws().size(), 6u) << c.what;
        // The loop draws the nodes twice, so entries 0 to 2 come from the normals pass and 3 to 5
        // from the final pass. Lightmapped nodes show the difference: not instanced in the normals
        // pass but in one batch of 3, then instanced in the final pass in batches of 1.
        for (size_t i = 0; i < 6; ++i)
        {
            EXPECT_EQ(DeferredDraws()[i].batchSize, i < 3 ? 3u : c.finalBatchSize) << c.what << " draw " << i;
            EXPECT_EQ(DeferredDraws()[i].instanced, i < 3 ? c.normalsInstanced : c.finalInstanced) << c.what << " draw " << i;
        }
    }
    caps.hasInstancing = hadInstancing;
    caps.maxConstantBufferSize = hadBufferSize;
    InitInstancingCaps();
}

TEST_F(DeferredShadingTest, AShaderWithoutDeferredPassesGoesToTheLeftovers)
{
    AddNode();
    RenderLoopContext& context = MakeContext(forwardShader);
    Run(context);
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].nodeIndex, 0);
    EXPECT_TRUE(DeferredDraws().empty());
}

// The leftovers of deferred shading join the fogless lit image: fog goes off for their forward
// draw and comes back after it only when it was on. The legacy path keeps fog as it is.
TEST_F(DeferredShadingTest, TheForwardLeftoversOfDeferredShadingDrawWithoutFog)
{
    AddNode();
    RenderLoopContext& context = MakeContext(forwardShader);
    Run(context);
    ASSERT_EQ(leftovers.size(), 1u);
    struct Case
    {
        int32_t path;
        bool fogOn;
        std::vector<bool> requests;
    };
    // With fog on, deferred shading asks for off and then for on: {false, true}. With fog already
    // off the first request returns false and no second one follows. The legacy path makes no
    // request at all, and in all four rows fog ends as it began.
    for (const Case& c : {Case{kRenderingPathDeferred, true, {false, true}}, Case{kRenderingPathDeferred, false, {false}},
                          Case{kRenderingPathLegacyDeferred, true, {}}, Case{kRenderingPathLegacyDeferred, false, {}}})
    {
        lighting.fog = c.fogOn;
        lighting.fogRequests.clear();
        RenderForwardLeftovers(c.path, context, results, false, nullptr, nullptr, leftovers);
        EXPECT_EQ(lighting.fogRequests, c.requests) << c.path << " " << c.fogOn;
        EXPECT_EQ(lighting.fog, c.fogOn);
    }
    lighting.fogRequests.clear();
    RenderForwardLeftovers(kRenderingPathDeferred, context, results, false, nullptr, nullptr,
                           dynamic_array<RenderObjectData>(kMemTempAlloc));
    EXPECT_TRUE(lighting.fogRequests.empty()) << "no leftovers, nothing drawn";
}

TEST_F(DeferredShadingTest, BothDeferredPathsSetTheAmbientSkyLinearInLinearColourSpace)
{
    PlayerSettings* player = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemBaseObject, kCreateObjectDefault));
    made.push_back(player->GetInstanceID());
    SetGameManagerByIndex(kPlayerSettingsIndex, player);
    lighting.ambientSky = ColorRGBAf(0.5f, 0.02f, 1.0f, 0.25f);
    // This is the sRGB curve above its linear part, which gives about 0.214 for 0.5. The channel
    // 0.02 lies below the bend at 0.04045 and is divided by 12.92 instead, giving about 0.00155.
    // The values test both parts of the curve, 1 stays 1, and alpha is not converted.
    const float linearHalf = std::pow((0.5f + 0.055f) / 1.055f, 2.4f);
    struct Case
    {
        bool prePass;
        int32_t colorSpace;
        Vector4f expected;
    };
    for (const Case& c : {Case{false, 0, Vector4f(0.5f, 0.02f, 1.0f, 0.25f)}, Case{false, 1, Vector4f(linearHalf, 0.02f / 12.92f, 1.0f, 0.25f)},
                          Case{true, 1, Vector4f(linearHalf, 0.02f / 12.92f, 1.0f, 0.25f)}, Case{true, 0, Vector4f(0.5f, 0.02f, 1.0f, 0.25f)}})
    {
        if (c.prePass && !prePass)
            UsePrePass();
        player->m_ActiveColorSpace = c.colorSpace;
        // A value that no row expects is put in first, so a match shows that this run wrote the
        // vector and that it was not left there by the row before.
        SetDeferredBuiltinVector("tolva_Ambient", Vector4f(-1.0f, -1.0f, -1.0f, -1.0f));
        RenderLoopContext& context = MakeContext();
        Run(context);
        const Vector4f ambient = Device().GetBuiltinParamValues().vectors[GetBuiltinVectorIndex("tolva_Ambient")];
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(ambient[k], c.expected[k], 1e-6f) << "pre-pass " << c.prePass << " colour space " << c.colorSpace << " channel " << k;
    }
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
}

TEST_F(DeferredShadingTest, LayersExcludedByLightsIgnoreLightsWithoutAMask)
{
    struct Case
    {
        std::vector<uint32_t> masks;
        uint32_t expected;
    };
    // In the last row ~0x6 leaves out layers 1 and 2 and ~0x2 leaves out layer 1, which together
    // give 0x6. The third light has culling mask 0 and is passed over; counted literally it would
    // exclude all 32 layers. A full mask excludes nothing.
    for (const Case& c : {Case{{}, 0u}, Case{{0u, 0u}, 0u}, Case{{0xFFFFFFFFu}, 0u}, Case{{~0x6u, ~0x2u, 0u}, 0x6u}})
    {
        lighting.lights.clear();
        for (uint32_t mask : c.masks)
        {
            lighting.lights.emplace_back();
            lighting.lights.back().cullingMask = mask;
        }
        EXPECT_EQ(GetLayersExcludedByLights(lighting.GetActiveLights(results)), c.expected);
    }
}

TEST(DeferredReceiverBounds, GrowOnlyBoundsThatSomeReceiverTouched)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Vector3f min, max;
        bool grows;
    };
    // Bounds start with min at plus and max at minus infinity and shrink onto the receivers. If
    // either corner is still wholly infinite no receiver was met, and the bounds are left alone.
    // One infinite component is not enough to count as untouched: in the last row only min.x is
    // infinite and the bounds still grow.
    for (const Case& c : {Case{Vector3f(inf, inf, inf), Vector3f(-inf, -inf, -inf), false},
                          Case{Vector3f(inf, inf, inf), Vector3f(1.0f, 2.0f, 3.0f), false},
                          Case{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(-inf, -inf, -inf), false},
                          Case{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f), true},
                          Case{Vector3f(inf, 0.0f, 0.0f), Vector3f(1.0f, 2.0f, 3.0f), true}})
    {
        MinMaxAABB bounds;
        bounds.min = c.min;
        bounds.max = c.max;
        GrowReceiverBounds(bounds);
        const float d = c.grows ? 0.01f : 0.0f;
        EXPECT_EQ(bounds.min.y, c.min.y - d) << "min " << c.min.x << " grows " << c.grows;
        EXPECT_EQ(bounds.max.z, c.max.z + d) << "max " << c.max.x << " grows " << c.grows;
    }
}

TEST(DeferredShadowMaskMode, FollowsTheShadowMaskFlagsAndTheTargetCount)
{
    struct Case
    {
        bool directional, local;
        int32_t maxRenderTargets, expected;
    };
    // Mode 0 means no shadow-mask light, 1 a mask target in the G-buffer, 2 no room for one. The
    // mask is the fifth target, so a device with four is one short and one with five is just
    // enough. A directional or a local light asking for it has the same effect.
    for (const Case& c : {Case{false, false, 4, 0}, Case{false, false, 8, 0}, Case{true, false, 4, 2}, Case{false, true, 3, 2},
                          Case{true, false, 5, 1}, Case{true, true, 8, 1}})
    {
        ActiveLightsView lights;
        lights.directionalShadowMask = c.directional;
        lights.localShadowMask = c.local;
        EXPECT_EQ(GetDeferredShadowMaskMode(lights, c.maxRenderTargets), c.expected)
            << c.directional << c.local << " targets " << c.maxRenderTargets;
    }
}

TEST_F(DeferredShadingTest, OnlyTheFourLowestExcludedLayersOfGBufferObjectsGetStencilBits)
{
    for (uint32_t layer : {9u, 1u, 5u, 2u, 7u, 12u})
        AddNode(layer);
    RenderLoopContext& context = MakeContext();
    DeferredRenderLoop loop(context);
    loop.objects.assign(context.opaque.begin(), context.opaque.end());
    loop.leftovers = &leftovers;
    SortDeferredObjects(loop);
    DeferredPrepareSettings prepare;
    // All layers but 12 are left out by some light. Of the layers that objects use, 1, 2, 5 and 7
    // are the four lowest excluded ones and get the bits 3, 2, 1 and 0 in that order. Layer 9
    // comes fifth and finds no bit left.
    prepare.excludedLayers = 0xFFFFFFFFu & ~(1u << 12);
    PrepareDeferredObjects(loop, prepare);
    EXPECT_EQ(loop.lightLayers.slots[1], 3);
    EXPECT_EQ(loop.lightLayers.slots[2], 2);
    EXPECT_EQ(loop.lightLayers.slots[5], 1);
    EXPECT_EQ(loop.lightLayers.slots[7], 0);
    EXPECT_EQ(loop.lightLayers.slots[9], -1) << "the fifth excluded layer is lit regardless";
    EXPECT_EQ(loop.lightLayers.slots[12], -1) << "no light leaves layer 12 out";
    EXPECT_EQ(loop.lightLayers.slots[3], -1) << "no object is on layer 3";

    // The bits reach the stencil: layer 5's object writes bit 1.
    const uint32_t reference = GetGBufferStencilReference(nodes[2], 1, loop.lightLayers.slots[5]);
    // 0xC0 are the two lighting bits of a dynamic object, and slot 1 adds 1 << 1 = 0x2. nodes[2]
    // is the object on layer 5, since the layers were added in the order 9, 1, 5.
    EXPECT_EQ(reference, 0xC0u | 0x2u);

    // Without a light that has a mask the map stays empty.
    DeferredRenderLoop empty(context);
    empty.objects.assign(context.opaque.begin(), context.opaque.end());
    dynamic_array<RenderObjectData> otherLeftovers(kMemTempAlloc);
    empty.leftovers = &otherLeftovers;
    SortDeferredObjects(empty);
    PrepareDeferredObjects(empty, DeferredPrepareSettings());
    EXPECT_EQ(empty.lightLayers.mask, 0u);
    for (int8_t slot : empty.lightLayers.slots)
        EXPECT_EQ(slot, -1);
}

TEST_F(DeferredShadingTest, ABakingMainLightSendsLightmappedAndBakedProbeObjectsForward)
{
    AddNode(0, 2);                           // lightmapped
    RenderNode& probes = AddNode(0, 0xFFFF); // probe mode 2
    AddNode(0, 0xFFFF);                      // dynamic
    lighting.probeModes[&probes] = 2;
    lighting.lights.emplace_back();
    lighting.lights.back().type = 1;
    lighting.lights.back().bakeMode = 1;
    lighting.hasMainLight = true;
    RenderLoopContext& context = MakeContext();
    Run(context);
    // The indices are copied out and sorted because the test is about which objects go forward and
    // not about their order. The lightmapped node 0 and the baked-probe node 1 are expected; node
    // 2 takes its light in the G-buffer.
    std::vector<int32_t> forward;
    for (const RenderObjectData& object : leftovers)
        forward.push_back(object.nodeIndex);
    std::sort(forward.begin(), forward.end());
    EXPECT_EQ(forward, std::vector<int32_t>({0, 1}));
    ASSERT_EQ(DeferredDraws().size(), 1u);
    EXPECT_EQ(DeferredDraws()[0].node, 2u);

    // A real-time main light keeps them all in the G-buffer.
    lighting.lights.back().bakeMode = 0;
    leftovers.clear();
    DeferredDraws().clear();
    Run(context);
    EXPECT_TRUE(leftovers.empty());
    EXPECT_EQ(DeferredDraws().size(), 3u);
}

TEST_F(DeferredShadingTest, ShadowMaskModeTwoDrawsLightmappedObjectsForwardAndMakesNoFifthTarget)
{
    lighting.shadowMask = true;
    for (int32_t targets : {4, 8})
    {
        stackState.reset();
        stackState = std::make_unique<ScopedCameraStackRenderingState>(*camera);
        GetGraphicsCaps().maxRenderTargets = targets;
        // A device with four targets gives shadow-mask mode 2, where the lightmapped node is drawn
        // forward and only the dynamic one is left for the G-buffer. With eight there is room for
        // the fifth target and both nodes stay. Clearing the vectors keeps their reserved room.
        nodes.clear();
        slots.clear();
        AddNode(0, 2);
        AddNode(0, 0xFFFF);
        leftovers.clear();
        lighting.maskTargets.clear();
        RenderLoopContext& context = MakeContext();
        Run(context);
        EXPECT_EQ(leftovers.size(), targets == 4 ? 1u : 0u) << targets;
        RenderTexture* mask = BuiltinTexture(kBuiltinRTGBuffer4);
        EXPECT_EQ(mask != nullptr, targets == 8) << targets;
        // With the mask target the objects' shadow masks are bound for writing into it.
        ASSERT_FALSE(lighting.maskTargets.empty()) << targets;
        for (bool maskTarget : lighting.maskTargets)
            EXPECT_EQ(maskTarget, targets == 8) << targets;
        if (mask != nullptr)
        {
            EXPECT_EQ((mask->GetDesc().flags & kRTCreateSRGB) != 0, false);
        }
    }
}

TEST_F(DeferredShadingTest, ReceiverBoundsGrowByAHundredthOnlyWhenAReceiverWasFound)
{
    lighting.lights.emplace_back();
    lighting.lights.back().instanceID = 7;
    lighting.lights.back().shadowCullingIndex = 0;
    results.shadowCullData = TOLVA_NEW(ShadowCullData, kMemTempJobAlloc)();
    results.shadowCullData->shadowDistance = 50.0f;

    RenderNode& receiver = AddNode();
    RenderLoopContext& context = MakeContext();
    Run(context);
    ASSERT_EQ(lighting.receiverBounds.size(), 1u);
    EXPECT_TRUE(std::isinf(lighting.receiverBounds[0].min.x)) << "no receiver: the bounds stay empty";
    EXPECT_TRUE(std::isinf(lighting.receiverBounds[0].max.y));
    EXPECT_EQ(lighting.released, std::vector<int32_t>({7})) << "the list gives the shadows back";

    receiver.packedSettings |= kRendererReceiveShadows;
    Run(context);
    ASSERT_EQ(lighting.receiverBounds.size(), 2u);
    const MinMaxAABB& bounds = lighting.receiverBounds[1];
    // The node's bounds have centre (0, 0, -5) and reach 1 to each side, so x runs from -1 to 1
    // and z from -6 to -4. Grown by 0.01 that gives -1.01 and 1.01, and -6.01 and -3.99.
    EXPECT_FLOAT_EQ(bounds.min.x, -1.01f);
    EXPECT_FLOAT_EQ(bounds.min.z, -6.01f);
    EXPECT_FLOAT_EQ(bounds.max.y, 1.01f);
    EXPECT_FLOAT_EQ(bounds.max.z, -3.99f);

    // Beyond the shadow distance an object receives nothing.
    results.shadowCullData->shadowDistance = 3.0f;
    Run(context);
    ASSERT_EQ(lighting.receiverBounds.size(), 3u);
    EXPECT_TRUE(std::isinf(lighting.receiverBounds[2].min.x));
}

TEST_F(DeferredShadingTest, TheLightListKeepsOnScreenLightsAndTheMainLightApart)
{
    for (int32_t id : {1, 2, 3})
    {
        lighting.lights.emplace_back();
        lighting.lights.back().instanceID = id;
    }
    lighting.lights[2].onScreen = false;
    lighting.hasMainLight = true;
    DeferredLightList list;
    // The first light is the main one and is kept in its own place, so that it can be drawn last.
    // The third is off screen and is left out, which leaves light 2 as the single entry. No shadow
    // cache is passed, and the bounds are the empty default.
    BuildDeferredLightList(list, lighting.GetActiveLights(results), results, nullptr, MinMaxAABB());
    ASSERT_EQ(list.entries.size(), 1u);
    EXPECT_EQ(list.entries[0].light->instanceID, 2);
    ASSERT_NE(list.mainLight.light, nullptr);
    EXPECT_EQ(list.mainLight.light->instanceID, 1);
    list.Release();
    EXPECT_TRUE(list.entries.empty());
    EXPECT_EQ(list.mainLight.light, nullptr);
}

namespace
{
class DeferredLightTest : public DeferredShadingTest
{
protected:
    explicit DeferredLightTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : DeferredShadingTest(renderer) {}
    // The light covers the whole screen until a test changes its rectangle. The reference points
    // into the vector, so it may be left dangling by the next AddLight; a test fills a light in
    // before adding another.
    ActiveLight& AddLight(int32_t type, int32_t id)
    {
        ActiveLight& light = lighting.lights.emplace_back();
        light.type = type;
        light.instanceID = id;
        light.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        return light;
    }
    // The device calls made while the lights were drawn (between the lighting events).
    std::vector<GfxRecordedCall> LightingCalls()
    {
        const std::vector<GfxRecordedCall> calls = Device().GetCalls();
        // Events 4, 5, 6, 7, ...: the lights run between the third and the fourth.
        if (callsAtEvent.size() < 4)
            return {};
        // Entries 2 and 3 are the events 6 and 7, before and after lighting. That holds as long as
        // no reflections pass runs: its events 21 and 22 would then take these two places, and the
        // reflection tests cut the list with CallsBetween instead.
        return std::vector<GfxRecordedCall>(calls.begin() + long(callsAtEvent[2]), calls.begin() + long(callsAtEvent[3]));
    }
    size_t CountIn(const std::vector<GfxRecordedCall>& calls, const char* name)
    {
        return size_t(std::count_if(calls.begin(), calls.end(), [&](const GfxRecordedCall& c) { return c.name == name; }));
    }
    // Whether the lights set this stencil state with the reference.
    bool LightsSetStencil(const GfxStencilState& desc, int32_t reference)
    {
        // The device records a state by its pointer, so the test asks for a state with the same
        // description and looks for that pointer. This rests on the recording device giving back
        // the same object for an equal description. The text to match is the pointer, a comma and
        // the reference.
        const DeviceStencilState* state = Device().CreateStencilState(desc);
        const std::string expected = GfxDeviceRecording::FormatPointer(state) + ", " + std::to_string(reference);
        for (const GfxRecordedCall& call : LightingCalls())
            if (call.name == "SetStencilState" && call.arguments == expected)
                return true;
        return false;
    }
    void RunAndRecord()
    {
        // The context is made before the calls are cleared, so its own device calls do not count.
        // The calls and both event lists are emptied together, because callsAtEvent holds indices
        // into the call list.
        RenderLoopContext& context = MakeContext();
        Device().ClearCalls();
        callsAtEvent.clear();
        events.clear();
        Run(context);
    }
};
} // namespace

TEST_F(DeferredLightTest, VolumeMeshesFollowTheLightTypeAndItsScreenHeight)
{
    struct Case
    {
        int32_t type;
        float height;
        bool forceQuad;
        int32_t expected;
    };
    // Type 1 is a directional light, which has no volume and gives -1, a quad. Type 2, a point
    // light, takes the finer icosphere above a screen height of 0.25 and the icosahedron at 0.25
    // and below. Type 0, a spot light, takes the pyramid at any size tested. Forcing the quad wins
    // over a height of 0.9.
    const Case cases[] = {{1, 0.5f, false, -1},
                          {2, 0.3f, false, kLightVolumeIcosphere},
                          {2, 0.25f, false, kLightVolumeIcosahedron},
                          {2, 0.9f, true, -1},
                          {0, 0.1f, false, kLightVolumePyramid}};
    for (const Case& c : cases)
    {
        ActiveLight light;
        light.type = c.type;
        light.screenRects[0] = Rectf(0.0f, 0.0f, 0.5f, c.height);
        EXPECT_EQ(ChooseDeferredLightVolumeMesh(light, c.forceQuad), c.expected) << c.type << " " << c.height;
    }
    EXPECT_STREQ(GetDeferredLightVolumeMeshName(kLightVolumeIcosphere), "icosphere.fbx");
    EXPECT_STREQ(GetDeferredLightVolumeMeshName(kLightVolumeIcosahedron), "icosahedron.fbx");
    EXPECT_STREQ(GetDeferredLightVolumeMeshName(kLightVolumePyramid), "pyramid.fbx");
}

TEST_F(DeferredLightTest, AnEyeQuadDrawsInThatEyeAloneWithItsUnitSquareMatrices)
{
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    Matrix4x4f sentinel;
    sentinel.SetTranslate(Vector3f(7.0f, 0.0f, 0.0f));
    for (int32_t eye : {int32_t(kCameraEyeLeft), int32_t(kCameraEyeRight), int32_t(kCameraEyeMono)})
    {
        for (int32_t e : {0, 1})
            device.SetStereoMatrix(e, kStereoMatrixProjection, sentinel);
        device.SetStereoActiveEye(kStereoActiveEyeBoth);
        Material* material = GetDeferredShadingMaterial();
        ASSERT_NE(material, nullptr);
        material->SetPass(0, GetDefaultPassContext(), -1);
        Device().ClearCalls();
        DrawScreenQuadWithFrustumRays(device, *camera, Rectf(0.0f, 0.0f, 1.0f, 1.0f), eye, 0.5f);
        EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 1u) << eye;
        EXPECT_EQ(device.GetStereoActiveEye(), int32_t(kStereoActiveEyeBoth)) << "the eye mask is put back, eye " << eye;
        for (int32_t e : {0, 1})
        {
            const Matrix4x4f found = device.GetStereoMatrix(e, kStereoMatrixProjection);
            // The left and the right eye are 0 and 1, so the quad's matrix is expected in the slot
            // of the eye drawn and the sentinel in the other. The mono value matches neither
            // index: drawing for it must leave both stereo matrices as they were.
            const Matrix4x4f& expected = e == eye ? ortho : sentinel;
            for (int32_t i = 0; i < 16; ++i)
                EXPECT_FLOAT_EQ(found.m_Data[i], expected.m_Data[i]) << eye << " " << e << " " << i;
        }
    }
}

TEST_F(DeferredLightTest, ADirectionalLightIsAQuadAndALightWithoutItsVolumeMeshIsSkipped)
{
    AddLight(1, 1);
    RunAndRecord();
    std::vector<GfxRecordedCall> calls = LightingCalls();
    EXPECT_EQ(CountIn(calls, "DynamicVBO::DrawChunk"), 1u) << "one quad";
    EXPECT_EQ(CountIn(calls, "DrawBuffers"), 0u);
    EXPECT_EQ(GetDefaultPassContext().properties.GetFloat(
                  GetDefaultPassContext().properties.FindProperty(GetPropertyID("_LightAsQuad"), kShaderPropFloat)),
              1.0f);

    // This test world has no built-in meshes: a point light's volume is missing and the light
    // is left out; a point light whose volume holds the camera past the far plane is a quad.
    lighting.lights.clear();
    ActiveLight& point = AddLight(2, 2);
    point.range = 3.0f;
    RunAndRecord();
    EXPECT_EQ(GetDeferredLightVolumeMesh(kLightVolumeIcosphere), nullptr);
    calls = LightingCalls();
    EXPECT_EQ(CountIn(calls, "DynamicVBO::DrawChunk") + CountIn(calls, "DrawBuffers"), 0u);
    // A volume that holds the camera shows no front faces, and one that passes the far plane has
    // its back faces cut away, so neither side can be relied on. With both flags set the light
    // becomes a quad and no longer needs the mesh.
    point.cameraInside = true;
    point.farClipped = true;
    RunAndRecord();
    EXPECT_EQ(CountIn(LightingCalls(), "DynamicVBO::DrawChunk"), 1u);
}

TEST_F(DeferredLightTest, InStereoAQuadLightDrawsEachEyesOwnRectangle)
{
    GfxDevice& device = GetGfxDevice();
    ActiveLight& light = AddLight(1, 1);
    light.screenRects[0] = Rectf(0.0f, 0.0f, 0.25f, 1.0f);
    light.screenRects[1] = Rectf(0.5f, 0.0f, 0.5f, 0.75f);
    Material* material = GetDeferredShadingMaterial();
    ASSERT_NE(material, nullptr);
    for (int32_t stereoMode : {0, 1})
    {
        device.SetSinglePassStereo(stereoMode);
        material->SetPass(0, GetDefaultPassContext(), -1);
        Device().ClearCalls();
        EXPECT_TRUE(DrawDeferredLightVolume(device, *camera, light, true));
        device.SetSinglePassStereo(0);
        EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), stereoMode == 0 ? 1u : 2u) << stereoMode;
        // The last quad drawn: the right eye's rectangle in stereo, else the mono one.
        const Rectf& rect = light.screenRects[stereoMode == 0 ? 0 : 1];
        const std::vector<uint8_t>& bytes = Device().GetLastReleasedChunkVertices();
        // A quad is four vertices, so a quarter of the released bytes is one vertex, whatever else
        // it carries after its position. The third vertex is the corner at x + width and y +
        // height: (0.25, 1) without stereo and (1, 0.75) for the right eye, which is drawn second.
        ASSERT_EQ(bytes.size() % 4u, 0u);
        const size_t stride = bytes.size() / 4u;
        ASSERT_GE(stride, sizeof(Vector3f));
        Vector3f corner;
        std::memcpy(&corner, bytes.data() + 2 * stride, sizeof(corner));
        EXPECT_FLOAT_EQ(corner.x, rect.x + rect.width) << stereoMode;
        EXPECT_FLOAT_EQ(corner.y, rect.y + rect.height) << stereoMode;
    }
}

TEST_F(DeferredLightTest, StencilKeepsLightsToTheirPixelsAndBakingLightsToDynamicOnes)
{
    struct Case
    {
        int32_t bakeMode;
        uint32_t cullingMask;
        uint8_t readMask;
        int32_t reference;
    };
    // Layer 3 carries stencil bit 3 (the lowest excluded layer present).
    AddNode(3);
    // The read mask picks the stencil bits a light looks at, and the reference is what they have
    // to be. Reading 0x80 accepts a pixel of any G-buffer object; 0xC0 asks for the unbaked bit as
    // well. For a light that leaves layer 3 out the mask is 0x80 | 0x08 while the reference stays
    // 0x80, so a pixel of that layer, 0xC8, reads 0x88 and is passed over.
    const Case cases[] = {{0, 0xFFFFFFFFu, 0x80, 0x80}, {1, 0xFFFFFFFFu, 0xC0, 0xC0}, {0, ~(1u << 3), 0x88, 0x80}};
    for (const Case& c : cases)
    {
        lighting.lights.clear();
        ActiveLight& light = AddLight(1, 1);
        light.bakeMode = c.bakeMode;
        light.cullingMask = c.cullingMask;
        RunAndRecord();
        GfxStencilState expected;
        expected.stencilEnable = true;
        expected.readMask = c.readMask;
        expected.writeMask = 0xFF;
        expected.front = GfxStencilFace{3, 0, 0, 0};
        expected.back = expected.front;
        EXPECT_TRUE(LightsSetStencil(expected, c.reference)) << "bake mode " << c.bakeMode << " mask " << c.cullingMask;
    }
    ActiveLight layered;
    layered.cullingMask = ~((1u << 3) | (1u << 9));
    BitChannelMap map;
    // Layers 3 and 5 get bits, the lowest one bit 3. The light leaves out 3 and 9, but 9 is not in
    // the map, so the result is 1 << 3. The match of layer number and bit number is a coincidence
    // of this choice.
    map.Init((1u << 3) | (1u << 5));
    EXPECT_EQ(GetLightStencilExclusionBits(layered.cullingMask, map), 1u << 3) << "only layers with a stencil bit count";
    EXPECT_EQ(GetLightStencilExclusionBits(0xFFFFFFFFu, map), 0u);
}

TEST_F(DeferredLightTest, LDRMultipliesWithTheDestinationAndHDRAdds)
{
    AddLight(1, 1);
    for (bool hdr : {false, true})
    {
        camera->SetHDR(hdr);
        RunAndRecord();
        Material* material = GetDeferredShadingMaterial();
        ASSERT_NE(material, nullptr);
        // The blend factors live on the shared light material and depend on the camera, so they
        // have to be set on a run. An LDR light buffer starts white and is multiplied down, an HDR
        // one starts black and is added to.
        EXPECT_EQ(material->GetFloat(GetPropertyID("_SrcBlend")), hdr ? 1.0f : 2.0f);
        EXPECT_EQ(material->GetFloat(GetPropertyID("_DstBlend")), hdr ? 1.0f : 0.0f);
    }
}

// The cookie matrix takes a world point into the cookie's texture space of each light type.
TEST_F(DeferredLightTest, TheCookieMatrixMapsWorldPointsIntoTheCookieByLightType)
{
    UsePrePass();
    int32_t index = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("tolva_WorldToLight", &index));
    const Vector3f lightPosition(1.0f, 2.0f, 3.0f);
    struct Case
    {
        int32_t type;
        Vector3f world;
        Vector3f cookie; // after the divide by w
    };
    // Directional, cookie size 4: a local (2, -2) lands on the cookie's (1, 0). Spot of 90
    // degrees: its axis lands on the cookie's centre, the cone's edge on its border. Point: the
    // light's own space. Area: the matrix stays as it was.
    const Case cases[] = {{1, lightPosition + Vector3f(2.0f, -2.0f, 7.0f), Vector3f(1.0f, 0.0f, 0.0f)},
                          {0, lightPosition + Vector3f(0.0f, 0.0f, 4.0f), Vector3f(0.5f, 0.5f, 0.0f)},
                          {0, lightPosition + Vector3f(4.0f, 0.0f, 4.0f), Vector3f(1.0f, 0.5f, 0.0f)},
                          {0, lightPosition + Vector3f(0.0f, -4.0f, 4.0f), Vector3f(0.5f, 0.0f, 0.0f)},
                          {2, lightPosition + Vector3f(0.5f, 0.25f, -2.0f), Vector3f(0.5f, 0.25f, -2.0f)},
                          {3, Vector3f(5.0f, 6.0f, 7.0f), Vector3f(5.0f + 9.0f, 6.0f, 7.0f)}};
    for (const Case& c : cases)
    {
        lighting.lights.clear();
        ActiveLight& light = AddLight(c.type, 1);
        // With the camera inside and the far plane cutting the volume, spot and point lights are
        // drawn as quads. They would be skipped otherwise, as this fixture has no volume meshes,
        // and the matrix would not be set.
        light.cameraInside = true;
        light.farClipped = true;
        light.cookieSize = 4.0f;
        light.spotAngle = 90.0f;
        light.range = 8.0f;
        light.position = lightPosition;
        light.worldToLocal.SetTranslate(-lightPosition);
        Matrix4x4f sentinel;
        sentinel.SetTranslate(Vector3f(9.0f, 0.0f, 0.0f));
        // The matrix is preset to a move by 9 along x. An area light, type 3, has no cookie matrix
        // and must leave it, so its world x of 5 comes out as 14. For the other types the preset
        // would show if the light had not written the matrix.
        GetGfxDevice().GetBuiltinParamValues().matrices[index] = sentinel;
        RunAndRecord();
        const Matrix4x4f& m = GetGfxDevice().GetBuiltinParamValues().matrices[index];
        float out[4];
        // The light's local space is the world moved by its position, so the local point is the
        // offset added in the table. For the directional light 2 / 4 + 0.5 = 1 and -2 / 4 + 0.5 =
        // 0. For the spot, at depth 4 the 90 degree cone is 4 wide to each side, so x = 4 lands on
        // 1 after the division by w.
        for (int row = 0; row < 4; ++row)
            out[row] = m.Get(row, 0) * c.world.x + m.Get(row, 1) * c.world.y + m.Get(row, 2) * c.world.z + m.Get(row, 3);
        ASSERT_NE(out[3], 0.0f) << c.type;
        EXPECT_NEAR(out[0] / out[3], c.cookie.x, 1e-5f) << "type " << c.type;
        EXPECT_NEAR(out[1] / out[3], c.cookie.y, 1e-5f) << "type " << c.type;
        if (c.type != 0)
        {
            EXPECT_NEAR(out[2] / out[3], c.cookie.z, 1e-5f) << "type " << c.type;
        }
    }
}

TEST_F(DeferredLightTest, ALightReadsItsCookieOrTheDefaultSpotCookieAndItsKeywordFollows)
{
    lighting.spotCookie = MakeRenderTexture(16, 16);
    RenderTexture* own = MakeRenderTexture(32, 32);
    struct Case
    {
        int32_t type;
        int32_t cookieID;
        Texture* expected;
        const char* keyword;
    };
    // A cookie ID that no longer resolves counts as no cookie.
    const Case cases[] = {{1, 0, lighting.spotCookie, "DIRECTIONAL"},
                          {1, own->GetInstanceID(), own, "DIRECTIONAL_COOKIE"},
                          {1, 987654, lighting.spotCookie, "DIRECTIONAL"},
                          {2, own->GetInstanceID(), own, "POINT_COOKIE"},
                          {2, 0, lighting.spotCookie, "POINT"}};
    // The keywords the last light was drawn with.
    ShaderKeywordSet atAfterLighting;
    // The callback is a plain function, so the lambda captures nothing and gets the keyword set
    // through the data pointer. It copies the set at AfterLighting, when the keywords of the one
    // light are still on. The variable lives as long as the runs that write to it.
    AttachCameraEventProbe(
        *camera, kCameraEventAfterLighting,
        [](int32_t, void* data) { *static_cast<ShaderKeywordSet*>(data) = GetDefaultPassContext().keywords; }, &atAfterLighting);
    for (const Case& c : cases)
    {
        lighting.lights.clear();
        ActiveLight& light = AddLight(c.type, 1);
        light.cookieID = c.cookieID;
        light.cameraInside = true;
        light.farClipped = true;
        RunAndRecord();
        const Material* material = GetDeferredShadingMaterial();
        ASSERT_NE(material, nullptr);
        ASSERT_NE(material->GetSharedMaterialData(), nullptr);
        const ShaderTextureSlot* slot = material->GetSharedMaterialData()->properties.FindTextureSlot(GetPropertyID("_LightTexture0"));
        ASSERT_NE(slot, nullptr) << c.type << " " << c.cookieID;
        EXPECT_EQ(slot->textureID, c.expected->GetTextureID().m_ID) << c.type << " " << c.cookieID;
        EXPECT_TRUE(atAfterLighting.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword(c.keyword))) << c.keyword;
    }
    // Three of the five rows fall back to the default cookie, yet the lighting services were asked
    // once. The point light without a cookie also has the default texture bound, but its keyword
    // is POINT, so the shader variant does not depend on it.
    EXPECT_EQ(lighting.spotCookieRequests, 1) << "the default cookie is fetched once while it lives";
}

TEST_F(DeferredLightTest, EveryLightSetsItsBakingKeywordsWithThePlainShadowMaskOfTheQualityLevel)
{
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(quality->GetInstanceID());
    quality->Reset();
    struct Case
    {
        const char* name;
        QualitySettings* quality;
        bool plain;
    };
    const Case cases[] = {{"no quality settings", nullptr, true},
                          {"the current level", quality, quality->GetCurrent().shadowmaskMode == 0}};
    for (const Case& c : cases)
    {
        SetGameManagerByIndex(kQualitySettingsIndex, c.quality);
        lighting.lights.clear();
        lighting.bakingKeywordRequests.clear();
        for (int32_t id : {1, 2})
        {
            ActiveLight& light = AddLight(1, id);
            light.cameraInside = light.farClipped = true;
        }
        lighting.hasMainLight = true;
        RunAndRecord();
        // With hasMainLight set the first light, ID 1, is the main one. It is drawn after light 2,
        // so the order of the requests is reversed against the list. Without quality settings the
        // plain shadow mask is assumed.
        const std::vector<std::pair<int32_t, bool>> expected = {{2, c.plain}, {1, c.plain}};
        EXPECT_EQ(lighting.bakingKeywordRequests, expected) << c.name << ": once per light, the main light last";
    }
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
}

TEST_F(DeferredLightTest, AShadowedPointLightSetsTheDepthEncodingOfItsCubeMap)
{
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(quality->GetInstanceID());
    quality->Reset();
    SetGameManagerByIndex(kQualitySettingsIndex, quality);
    lighting.shadowMap = MakeRenderTexture(256, 256);
    int32_t positionRange = -1, projection = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("_LightPositionRange", &positionRange));
    ASSERT_TRUE(FindBuiltinVectorParam("_LightProjectionParams", &projection));
    struct Case
    {
        const char* name;
        int32_t type;
        float nearPlane;
        Vector4f range;
        Vector4f params;
    };
    // A value no light computes. A spot light has to leave both vectors as they are, so its row
    // expects this back.
    const Vector4f untouched(7.0f, 7.0f, 7.0f, 7.0f);
    // Range 10: the far plane at 10.1, the near plane the larger of the light's and 0.1.
    const Case cases[] = {
        {"a point light", 2, 0.2f, Vector4f(1, 2, 3, 0.1f), Vector4f(10.1f / -9.9f, 2.02f / -9.9f, 0.05f, 0.97f)},
        {"a point light with a small near plane", 2, 0.01f, Vector4f(1, 2, 3, 0.1f), Vector4f(10.1f / -10.0f, 1.01f / -10.0f, 0.05f, 0.97f)},
        {"a spot light", 0, 0.2f, untouched, untouched},
    };
    // The w of the position vector is 1 / 10 = 0.1. With a near plane of 0.2 and a far plane of
    // 10.1 the first two parameters are far / (near - far) = 10.1 / -9.9 and near x far / (near -
    // far) = 2.02 / -9.9. A near plane of 0.01 is raised to 0.1, which makes them 10.1 / -10 and
    // 1.01 / -10. The third is the light's bias.
    for (const Case& c : cases)
    {
        lighting.lights.clear();
        ActiveLight& light = AddLight(c.type, 1);
        light.position = Vector3f(1, 2, 3);
        light.range = 10.0f;
        light.shadowNearPlane = c.nearPlane;
        light.shadowBias = 0.05f;
        light.shadowCullingIndex = 0;
        light.shadowType = 1;
        light.cameraInside = light.farClipped = true;
        BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
        values.vectors[positionRange] = values.vectors[projection] = untouched;
        RunAndRecord();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(values.vectors[positionRange][i], c.range[i], 1e-5f) << c.name << " " << i;
            EXPECT_NEAR(values.vectors[projection][i], c.params[i], 1e-5f) << c.name << " " << i;
        }
    }
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
}

TEST_F(DeferredLightTest, TheMainLightIsLastAndShadowOffsetsComeFromTheMap)
{
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(quality->GetInstanceID());
    quality->Reset();
    SetGameManagerByIndex(kQualitySettingsIndex, quality);
    ASSERT_NE(quality->GetCurrent().shadows, 0);
    // Directional lights draw with their cascades collected on the screen.
    lighting.shadowMap = MakeRenderTexture(256, 256);
    lighting.screenSpaceMap = MakeRenderTexture(1024, 512);
    for (int32_t id : {1, 2, 3})
    {
        ActiveLight& light = AddLight(1, id);
        light.shadowCullingIndex = 0;
        light.shadowType = 1;
    }
    lighting.hasMainLight = true;
    // It starts as true, so the check below passes just when the probe has run and found the
    // keyword off.
    bool shadowKeywordAtAfterLighting = true;
    AttachCameraEventProbe(
        *camera, kCameraEventAfterLighting,
        [](int32_t, void* data) {
            *static_cast<bool*>(data) = GetDefaultPassContext().keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_DEPTH"));
        },
        &shadowKeywordAtAfterLighting);
    // The camera's clip planes are back once the lights are drawn.
    struct Planes
    {
        Vector4f found;
        Vector4f expected;
    } planes;
    AttachCameraEventProbe(
        *camera, kCameraEventAfterLighting,
        [](int32_t, void* data) {
            Planes& out = *static_cast<Planes*>(data);
            int32_t first = -1;
            ASSERT_TRUE(FindBuiltinVectorParam("tolva_CameraWorldClipPlanes0", &first));
            BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
            // The planes found at the event are copied first; then they are worked out afresh into
            // the same place and read again as the expected value. The order must not be turned
            // round. PrepareLightShadows overwrote them with nines, so equality means that the
            // loop had put the camera's planes back.
            out.found = values.vectors[first];
            SetCameraWorldClipPlanes(GetGfxDevice());
            out.expected = values.vectors[first];
        },
        &planes);
    RunAndRecord();
    EXPECT_EQ(planes.found, planes.expected) << "clip planes recomputed after the shadow maps";
    EXPECT_NE(planes.found, Vector4f(9.0f, 9.0f, 9.0f, 9.0f));
    EXPECT_EQ(lighting.prepared, std::vector<int32_t>({2, 3, 1})) << "the main light is drawn after the others";
    EXPECT_TRUE(lighting.shadowKeywordOnAtPrepare);
    EXPECT_FALSE(shadowKeywordAtAfterLighting) << "shadow keywords are cleared after the last light";
    const ShaderPropertySheet& sheet = GetDefaultPassContext().properties;
    const char* names[] = {"_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3"};
    // The offsets are half a texel of the map the light is drawn with, in the four diagonal
    // directions. The lights read the screen-space map of 1024 x 512 and not the 256 x 256 shadow
    // map, so x is 0.5 / 1024 and y is 0.5 / 512.
    const Vector4f expected[] = {Vector4f(-0.5f / 1024, -0.5f / 512, 0, 0), Vector4f(0.5f / 1024, -0.5f / 512, 0, 0),
                                 Vector4f(-0.5f / 1024, 0.5f / 512, 0, 0), Vector4f(0.5f / 1024, 0.5f / 512, 0, 0)};
    for (int i = 0; i < 4; ++i)
    {
        const int32_t index = sheet.FindProperty(GetPropertyID(names[i]), kShaderPropVector);
        ASSERT_GE(index, 0) << names[i];
        const Vector4f value = sheet.GetVector(index);
        EXPECT_FLOAT_EQ(value.x, expected[i].x) << names[i];
        EXPECT_FLOAT_EQ(value.y, expected[i].y) << names[i];
    }
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
}

// Both paths draw a directional light with its cascades collected on the screen, except from a
// mono camera's cached map (collected when it was drawn); a camera that renders both stereo
// eyes draws the shadow map with its mono matrices and gets its own back.
TEST_F(DeferredLightTest, ShadowMapsDrawWithMonoMatricesInStereoAndDirectionalLightsCollectOnTheScreen)
{
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(quality->GetInstanceID());
    quality->Reset();
    SetGameManagerByIndex(kQualitySettingsIndex, quality);
    struct ActiveStereoDevice : IVRDevice
    {
        bool IsActive() override { return true; }
    } stereoDevice;
    RenderTexture* drawnMap = MakeRenderTexture(1024, 512);
    RenderTexture* screenMap = MakeRenderTexture(64, 32);
    lighting.shadowMap = drawnMap;
    lighting.watchedCamera = camera;
    Matrix4x4f monoView;
    monoView.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    Matrix4x4f monoProjection;
    monoProjection.SetOrtho(-4.0f, 4.0f, -2.0f, 2.0f, 0.5f, 50.0f);
    enum Drawn
    {
        kNone,
        kDrawnMap,
        kScreenMap
    };
    struct Case
    {
        bool prePass;
        int32_t type;
        bool stereo;
        bool cached;
        bool collects;    // the screen-space pass gives a map
        bool collected;   // the pass is asked
        bool monoAtDraw;  // the camera had the mono matrices when the map was prepared
        Drawn drawn;
    };
    // Deferred shading first: the pre-pass rows keep the path on.
    const Case cases[] = {
        {false, 1, true, false, true, true, true, kScreenMap},  {false, 1, false, false, true, true, false, kScreenMap},
        {false, 1, false, true, true, false, false, kDrawnMap}, {false, 1, true, true, true, true, false, kScreenMap},
        {false, 1, false, false, false, true, false, kNone},    {false, 0, true, false, true, false, true, kDrawnMap},
        {true, 1, false, false, true, true, false, kScreenMap}, {true, 1, false, true, true, false, false, kDrawnMap},
        {true, 1, true, false, true, true, true, kScreenMap},   {true, 1, true, true, true, true, false, kScreenMap},
        {true, 1, false, false, false, true, false, kNone},     {true, 0, false, false, true, false, false, kDrawnMap},
        {true, 0, true, false, true, false, true, kDrawnMap},
    };
    // The rows follow three rules, the same on both paths. A directional light is collected on the
    // screen unless its map is cached and the camera is mono; a spot light is not collected. The
    // mono matrices are in place while a map is drawn for a stereo camera, and not for a cached
    // one, where nothing is drawn. If the collection was asked and gave nothing, the light is
    // drawn without shadows and not with the raw map.
    for (const Case& c : cases)
    {
        if (c.prePass && !prePass)
            UsePrePass();
        SetIVRDevice(c.stereo ? &stereoDevice : nullptr);
        ASSERT_EQ(camera->RendersBothStereoEyes(), c.stereo);
        lighting.lights.clear();
        ActiveLight& light = AddLight(c.type, 5);
        light.shadowCullingIndex = 0;
        light.shadowType = 1;
        light.cameraInside = true;
        light.farClipped = true;
        lighting.cachedShadows = c.cached;
        lighting.screenSpaceMap = c.collects ? screenMap : nullptr;
        lighting.screenSpaceCollected.clear();
        lighting.released.clear();
        lighting.pendingClearsAtPrepare = 0;
        ShaderPropertySheet& sheet = GetDefaultPassContext().properties;
        // The offsets are preset to 7. A light drawn without shadows writes none, so the 7 is
        // still there afterwards; with shadows x becomes half a texel of the map used, for example
        // 0.5 / 64.
        sheet.SetVector(GetPropertyID("_ShadowOffsets0"), Vector4f(7.0f, 7.0f, 7.0f, 7.0f));
        const CameraMatrixState own = camera->GetMatrixState();
        RenderLoopContext& context = MakeContext();
        // These go into the context after MakeContext, which builds a new one. They differ from
        // the camera's own matrices, so the copy taken in PrepareLightShadows tells which set was
        // in use.
        context.monoWorldToCamera = monoView;
        context.monoProjection = monoProjection;
        Device().ClearCalls();
        callsAtEvent.clear();
        events.clear();
        Run(context);
        SetIVRDevice(nullptr);

        SCOPED_TRACE(testing::Message() << "pre-pass " << c.prePass << " type " << c.type << " stereo " << c.stereo << " cached "
                                        << c.cached << " collects " << c.collects);
        EXPECT_EQ(lighting.screenSpaceCollected, c.collected ? std::vector<Texture*>({drawnMap}) : std::vector<Texture*>());
        EXPECT_EQ(lighting.viewAtPrepare.CompareApproximately(monoView, 0.0f), c.monoAtDraw);
        EXPECT_EQ(lighting.projectionAtPrepare.CompareApproximately(monoProjection, 0.0f), c.monoAtDraw);
        EXPECT_TRUE(camera->GetWorldToCameraMatrix().CompareApproximately(own.worldToCamera, 0.0f)) << "the camera's own view is back";
        EXPECT_TRUE(camera->GetProjectionMatrix().CompareApproximately(own.projection, 0.0f)) << "and its projection";
        EXPECT_EQ(lighting.released, std::vector<int32_t>({5})) << "the light's shadows go back once it is drawn";
        // The light pre-pass tells the device the active targets' contents are spent before a
        // map is drawn; a cached map draws nothing.
        EXPECT_EQ(Device().CountCalls("RenderTargetHook"), c.prePass && !c.cached ? 1u : 0u);
        EXPECT_EQ(lighting.pendingClearsAtPrepare, c.prePass && !c.cached ? 1u : 0u);
        const int32_t index = sheet.FindProperty(GetPropertyID("_ShadowOffsets0"), kShaderPropVector);
        ASSERT_GE(index, 0);
        const Vector4f offsets = sheet.GetVector(index);
        const float width = c.drawn == kScreenMap ? 64.0f : c.drawn == kDrawnMap ? 1024.0f : 0.0f;
        if (c.drawn == kNone)
        {
            EXPECT_FLOAT_EQ(offsets.x, 7.0f) << "drawn without shadows";
        }
        else
        {
            EXPECT_FLOAT_EQ(offsets.x, -0.5f / width) << "the offsets follow the map drawn with";
        }
        // A new camera render: its own temporaries.
        stackState.reset();
        stackState = std::make_unique<ScopedCameraStackRenderingState>(*camera);
    }
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
}

namespace
{
class DeferredReflectionsTest : public DeferredLightTest
{
protected:
    explicit DeferredReflectionsTest(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : DeferredLightTest(renderer) {}
    // Setting this shader turns the reflections pass on. Without it the G-buffer objects sample
    // their own probes, the events 21 and 22 do not appear, and no reflections texture is made.
    void UseReflectionsShader(int passes)
    {
        const std::string name = "Hidden/Internal-DeferredReflections" + std::to_string(passes);
        Shader* shader = AddNamedShader(name.c_str(), passes);
        settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Shader.SetInstanceID(shader->GetInstanceID());
    }
    // Device calls between two recorded events (by their position in the event list).
    std::vector<GfxRecordedCall> CallsBetween(size_t from, size_t to)
    {
        // The arguments are positions in the event list and not event numbers. With the
        // reflections pass the list is 4, 5, 21, 22, 6 and so on, so 2 to 3 is the rendering of
        // the reflections and 3 to 4 what comes between it and the lights.
        const std::vector<GfxRecordedCall> calls = Device().GetCalls();
        return std::vector<GfxRecordedCall>(calls.begin() + long(callsAtEvent[from]), calls.begin() + long(callsAtEvent[to]));
    }
    bool Sets(const std::vector<GfxRecordedCall>& calls, const char* name, const void* state, const char* suffix = "")
    {
        const std::string expected = GfxDeviceRecording::FormatPointer(state) + suffix;
        return std::any_of(calls.begin(), calls.end(), [&](const GfxRecordedCall& c) { return c.name == name && c.arguments == expected; });
    }
    // A probe whose sphere lies around a point at a view depth.
    ReflectionProbeRecord& AddProbe(float depth, float halfSize, float blend = 0.0f)
    {
        const Vector3f axis = -Normalize(camera->GetCameraToWorldMatrix().GetAxisZ());
        ReflectionProbeRecord& probe = lighting.probes.emplace_back();
        // The camera looks along its negative z axis, so the centre lies depth units in front of
        // it; this works because the camera is at the origin. boxSize is the full edge, twice the
        // half size: AddProbe(20, 1) gives a box of edge 2 from 19 to 21.
        probe.boxCenter = axis * depth;
        probe.boxSize = Vector3f(2 * halfSize, 2 * halfSize, 2 * halfSize);
        probe.blendDistance = blend;
        return probe;
    }
};
} // namespace

TEST_F(DeferredReflectionsTest, GBufferObjectsSampleTheirProbesOnlyWithoutTheReflectionsPass)
{
    for (int i = 0; i < 3; ++i)
        AddNode();
    RenderLoopContext& context = MakeContext();
    lighting.nodeProbeCubes[&context.nodes[0]] = 5;
    lighting.nodeProbeCubes[&context.nodes[2]] = 6;
    // Without the reflections pass each object reflects its own probes; the middle one uses
    // none and keeps the default reflection.
    Run(context);
    ASSERT_EQ(DeferredDraws().size(), 3u);
    // Nodes 0 and 2 have a cubemap of their own and node 1 has none, so it must show the default
    // 3. This catches a loop that keeps the probe of the node before: node 1 would then read 5.
    EXPECT_EQ(DeferredDraws()[0].probeCube, 5);
    EXPECT_EQ(DeferredDraws()[1].probeCube, 3);
    EXPECT_EQ(DeferredDraws()[2].probeCube, 6);
    EXPECT_EQ(lighting.sampleRequests, 3);

    // With it the G-buffer reflects nothing: both slots hold the built-in black cubemap,
    // decoded as a plain texture, for every object, and no node is asked for its probes.
    UseReflectionsShader(2);
    DeferredDraws().clear();
    lighting.sampleRequests = 0;
    Run(context);
    ASSERT_EQ(DeferredDraws().size(), 3u);
    // The reflections are added later by a pass of their own, so anything but black here would
    // count them twice. The nodes still have the cubemaps 5 and 6 listed, and not being asked for
    // them is part of the check.
    for (const DeferredDraw& draw : DeferredDraws())
        EXPECT_EQ(draw.probeCube, GetBlackCubeTextureID().m_ID) << draw.node;
    EXPECT_EQ(lighting.sampleRequests, 0);
    int32_t slot = -1;
    ASSERT_TRUE(FindBuiltinTexEnvParam("tolva_SpecCube1", &slot));
    EXPECT_EQ(Device().GetBuiltinParamValues().texEnvs[slot].values[0], GetBlackCubeTextureID().m_ID);
    const TextureDecodeValues plain = GetTextureDecodeValues(0, GetActiveColorSpace() == 1);
    int32_t hdr = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("tolva_SpecCube1_HDR", &hdr));
    EXPECT_EQ(Device().GetBuiltinParamValues().vectors[hdr], Vector4f(plain.x, plain.y, plain.z, plain.w));
    EXPECT_NE(Vector4f(plain.x, plain.y, plain.z, plain.w), Vector4f(0, 0, 0, 0)) << "not the cleared sample";
}

TEST_F(DeferredReflectionsTest, ProbesAreQuadsBoxesOrStencilledVolumesByTheirDepth)
{
    struct Case
    {
        float depth;
        float radius;
        ReflectionProbeDrawKind expected;
    };
    // The planes lie at 0.3 and 1000. Radius 2000 crosses both, so neither side of the box is
    // whole and a quad is drawn. Around depth 0 the near plane cuts the probe, and at 1.3 - 1 it
    // just touches 0.3, which counts the same. At 999 + 5 = 1004 the far plane cuts it, which
    // rules out the stencil volume. From 9 to 11 it is clear of both and takes the volume.
    const Case cases[] = {{5.0f, 2000.0f, kProbeDrawQuad}, {0.0f, 1.0f, kProbeDrawBoxInside}, {10.0f, 1.0f, kProbeDrawBoxVolume},
                          {999.0f, 5.0f, kProbeDrawBox}, {1.3f, 1.0f, kProbeDrawBoxInside}};
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyReflectionProbe(c.depth, c.radius, 0.3f, 1000.0f), c.expected) << c.depth << " " << c.radius;

    ReflectionProbeRecord a, b, c;
    a.importance = 2;
    b.importance = 1;
    b.boxSize = Vector3f(1, 1, 1);
    c.importance = 1;
    c.boxSize = Vector3f(4, 4, 4);
    std::vector<ReflectionProbeRecord> sorted = {a, b, c};
    // The probes b and c tie on importance 1, so the larger box decides and c comes before b. The
    // more important a comes last although its box is the default one.
    std::stable_sort(sorted.begin(), sorted.end(), ReflectionProbeLess);
    EXPECT_EQ(sorted[0].boxSize.x, 4.0f) << "smaller importance first, then larger bounds";
    EXPECT_EQ(sorted[2].importance, 2);
}

TEST_F(DeferredReflectionsTest, TheDefaultQuadNeedsADefaultCubemapAndProbesDrawByKind)
{
    UseReflectionsShader(2);
    RunAndRecord();
    ASSERT_EQ(events, std::vector<int32_t>({4, 5, 21, 22, 6, 7, 8, 9}));
    RenderTexture* reflections = BuiltinTexture(kBuiltinRTReflections);
    ASSERT_NE(reflections, nullptr);
    EXPECT_STREQ(reflections->GetName(), "Deferred Reflections");
    EXPECT_EQ(CountIn(CallsBetween(2, 3), "DynamicVBO::DrawChunk"), 0u) << "no default cubemap: no default quad";

    lighting.defaultCubemap = MakeRenderTexture(16, 16);
    events.clear();
    RunAndRecord();
    EXPECT_EQ(CountIn(CallsBetween(2, 3), "DynamicVBO::DrawChunk"), 1u);

    // A probe reaching both planes is a quad; one cut by the near plane culls front faces and
    // tests depth greater; one between the planes takes the stencil volume pass.
    lighting.defaultCubemap = nullptr;
    AddProbe(5.0f, 2000.0f);
    AddProbe(0.0f, 1.0f);
    AddProbe(20.0f, 1.0f);
    events.clear();
    RunAndRecord();
    const std::vector<GfxRecordedCall> calls = CallsBetween(2, 3);
    // The first probe spans both planes and is the one quad. The other two are boxes and are drawn
    // by another device call, so they do not raise this count.
    EXPECT_EQ(CountIn(calls, "DynamicVBO::DrawChunk"), 1u);
    GfxRasterState cullFront;
    cullFront.cullMode = 1;
    GfxDepthState greater;
    greater.depthWrite = false;
    greater.depthFunc = 5;
    EXPECT_TRUE(Sets(calls, "SetRasterState", Device().CreateRasterState(cullFront)));
    EXPECT_TRUE(Sets(calls, "SetDepthState", Device().CreateDepthState(greater)));
    GfxStencilState volume;
    volume.stencilEnable = true;
    volume.readMask = 0xFF;
    volume.writeMask = 0x10;
    volume.front = GfxStencilFace{8, 0, 0, 5};
    volume.back = volume.front;
    EXPECT_TRUE(Sets(calls, "SetStencilState", Device().CreateStencilState(volume), ", 128")) << "the stencil volume pass";
    // This is the second half of the volume draw. The first pass set 0x10 where the probe's volume
    // meets the scene; the box is then drawn where both 0x80 and 0x10 are set, 144 = 0x90, and its
    // write mask lets it take back just the 0x10. The next probe finds the mark clear and the
    // lighting bits untouched.
    GfxStencilState clearMark;
    clearMark.stencilEnable = true;
    clearMark.readMask = 0x90;
    clearMark.writeMask = 0x10;
    clearMark.front = GfxStencilFace{3, 1, 1, 1};
    clearMark.back = clearMark.front;
    EXPECT_TRUE(Sets(calls, "SetStencilState", Device().CreateStencilState(clearMark), ", 144")) << "the box clears bit 4 again";
}

namespace
{
class DeferredReflectionsGLES2Test : public DeferredReflectionsTest
{
protected:
    DeferredReflectionsGLES2Test() : DeferredReflectionsTest(kGfxRendererOpenGLES20) {}
};
} // namespace

TEST_F(DeferredReflectionsGLES2Test, AnHDRCameraOnOpenGLES2ReflectsIntoALowRangeBuffer)
{
    // The reflections buffer is a deferred target: a device that cannot blend half floats
    // keeps it low range even when the tier and the camera ask for HDR.
    UseReflectionsShader(2);
    TierGraphicsSettings tier = settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier);
    tier.useHDR = true;
    tier.hdrMode = 1;
    settings->SetTierSettings(GetGraphicsCaps().shaderHardwareTier, tier);
    // The device does support the half-float format, so the low-range buffer expected below cannot
    // come from a lack of support. It comes from the blending the deferred targets need. The last
    // check asks for a forward target under the same settings and gets half floats.
    ASSERT_TRUE(GetGraphicsCaps().renderTextureFormatSupported[kRTFormatARGBHalf]);
    camera->SetHDR(true);
    RunAndRecord();
    RenderTexture* reflections = BuiltinTexture(kBuiltinRTReflections);
    ASSERT_NE(reflections, nullptr) << "the reflections pass ran";
    EXPECT_EQ(reflections->GetDesc().colorFormat, kRTFormatA2R10G10B10);
    EXPECT_EQ(GetCameraTargetTextureFormat(true, false, 0), kRTFormatARGBHalf) << "a forward target keeps the half floats";
}

TEST_F(DeferredReflectionsTest, BlendDistanceZeroStillGivesAThousandthAndOnePassNeverAddsIntoTheLightBuffer)
{
    UseReflectionsShader(2);
    AddProbe(20.0f, 1.0f, 0.0f);
    RunAndRecord();
    const Vector4f probe1 = Device().GetBuiltinParamValues().vectors[GetBuiltinVectorIndex("tolva_SpecCube1_ProbePosition")];
    EXPECT_FLOAT_EQ(probe1.w, 0.001f);
    // With two passes the reflections are added into the light buffer before the lights.
    ASSERT_EQ(events, std::vector<int32_t>({4, 5, 21, 22, 6, 7, 8, 9}));
    // Entries 3 and 4 are event 22 and the start of lighting. The second pass of the shader draws
    // one full-screen quad there, which adds the reflections to the light buffer. A one-pass
    // shader has no such pass: the reflections texture is still rendered, but this quad is absent.
    EXPECT_EQ(CountIn(CallsBetween(3, 4), "DynamicVBO::DrawChunk"), 1u);

    UseReflectionsShader(1);
    events.clear();
    RunAndRecord();
    ASSERT_EQ(events, std::vector<int32_t>({4, 5, 21, 22, 6, 7, 8, 9})) << "the reflections are still rendered";
    EXPECT_EQ(CountIn(CallsBetween(3, 4), "DynamicVBO::DrawChunk"), 0u);
}

namespace
{
class DeferredMetalTest : public DeferredShadingTest
{
protected:
    DeferredMetalTest() : DeferredShadingTest(kGfxRendererMetal) {}
};
class DeferredGLES2Test : public DeferredShadingTest
{
protected:
    DeferredGLES2Test() : DeferredShadingTest(kGfxRendererOpenGLES20) {}
};

// Shared checks for a renderer whose G-buffer depth can be sampled directly. The depth handed back
// is then the first G-buffer target itself, and depthResolved is false so that callers know no
// separate texture was made.
void ExpectNoResolvedDepth(DeferredShadingTest& test, RenderTexture* gbuffer0, RenderTexture* resolved, RenderTexture* depth,
                           bool depthResolved, size_t resolves)
{
    ASSERT_NE(gbuffer0, nullptr) << "the loop ran";
    EXPECT_EQ(resolved, nullptr);
    EXPECT_FALSE(depthResolved);
    EXPECT_EQ(depth, gbuffer0) << "the G-buffer's depth is read directly";
    EXPECT_EQ(resolves, 0u);
    (void)test;
}
} // namespace

TEST_F(DeferredShadingTest, OpenGLES3ResolvesTheDepthIntoDeferredDepth)
{
    RenderLoopContext& context = MakeContext();
    Device().ClearCalls();
    Run(context);
    RenderTexture* resolved = BuiltinTexture(kBuiltinRTResolvedDepth);
    ASSERT_NE(resolved, nullptr);
    EXPECT_STREQ(resolved->GetName(), "Deferred Depth");
    EXPECT_EQ(resolved->GetDesc().colorFormat, kRTFormatDepth);
    EXPECT_TRUE(depthResolved);
    EXPECT_EQ(depth, resolved);
    EXPECT_EQ(Device().CountCalls("ResolveDepthIntoTexture"), 1u);
}

TEST_F(DeferredMetalTest, MetalNeverCreatesDeferredDepth)
{
    // The test programs do not run on this renderer, so the resolve is asked directly.
    bool resolved = false;
    // The call is made with null surfaces and a size, so an attempt to resolve would have nothing
    // to work on. It has to return before that, make no texture and write false to the flag.
    EXPECT_EQ(ResolveDeferredDepth(1024, 768, 2, nullptr, nullptr, resolved), nullptr);
    EXPECT_FALSE(resolved);
    EXPECT_EQ(BuiltinTexture(kBuiltinRTResolvedDepth), nullptr);
    EXPECT_EQ(Device().CountCalls("ResolveDepthIntoTexture"), 0u);
}

TEST_F(DeferredGLES2Test, OpenGLES2NeverCreatesDeferredDepth)
{
    RenderLoopContext& context = MakeContext();
    Device().ClearCalls();
    Run(context);
    ExpectNoResolvedDepth(*this, BuiltinTexture(kBuiltinRTGBuffer0), BuiltinTexture(kBuiltinRTResolvedDepth), depth, depthResolved,
                          Device().CountCalls("ResolveDepthIntoTexture"));
}

TEST_F(DeferredShadingTest, TheDepthNormalsTextureStartsNeutralAndAMissingShaderIsTriedAgain)
{
    camera->SetDepthTextureMode(2);
    RenderLoopContext& context = MakeContext();
    // Depth texture mode 2 asks for depth-normals. With no combine shader registered the output
    // stays null and the rest of the loop still runs. The failed lookup must not be remembered, or
    // the shader added below would not be found on the second run.
    Run(context);
    EXPECT_EQ(depthNormals, nullptr) << "no combine shader";

    AddNamedShader("Hidden/Internal-CombineDepthNormals", 1);
    Device().ClearCalls();
    Run(context);
    ASSERT_NE(depthNormals, nullptr) << "found on the next frame";
    EXPECT_STREQ(depthNormals->GetName(), "Camera DepthNormals");
    EXPECT_EQ(depthNormals->GetDesc().colorFormat, kRTFormatARGB32);
    bool neutralClear = false;
    for (const GfxRecordedCall& call : Device().GetCalls())
        if (call.name == "Clear" && call.arguments.find("(0.5,0.5,1,1)") != std::string::npos)
            neutralClear = true;
    EXPECT_TRUE(neutralClear) << "cleared to (0.5, 0.5, 1, 1) before the combine";
    const ShaderPropertySheet& sheet = GetDefaultPassContext().properties;
    EXPECT_GE(sheet.FindProperty(GetPropertyID("_CameraDepthNormalsTexture"), kShaderPropTexture), 0);
}

TEST_F(DeferredShadingTest, ALightsShadowMapOutlivesItOnlyForLeftoverReceiversThatCanReadIt)
{
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(quality->GetInstanceID());
    quality->Reset();
    SetGameManagerByIndex(kQualitySettingsIndex, quality);
    results.shadowCullData = TOLVA_NEW(ShadowCullData, kMemTempJobAlloc)();
    results.shadowCullData->shadowDistance = 50.0f;
    // A stereo device that is on makes the camera render both eyes; both paths then keep every
    // map they draw (the pre-pass rows come last: the path stays on).
    struct ActiveStereoDevice : IVRDevice
    {
        bool IsActive() override { return true; }
    } stereoDevice;
    struct Case
    {
        bool leftoverReceiver;
        int32_t type;
        bool cascades;
        bool stereo;
        bool prePass;
        bool kept;
    };
    const Case cases[] = {{false, 2, true, false, false, false}, {true, 2, true, false, false, true},
                          {true, 1, false, false, false, false}, {true, 1, true, false, false, true},
                          {false, 2, true, true, false, true},   {false, 1, false, true, false, true},
                          {false, 2, true, false, true, false},
                          {true, 1, false, false, true, false},  {false, 2, true, true, true, true},
                          {false, 1, false, true, true, true}};
    // For a mono camera the map is kept when an object left for the forward draw receives shadows
    // and can read it: a point light's map qualifies, a directional light's just with cascades
    // enabled in the tier settings. A camera rendering both eyes keeps the map in all rows, with
    // or without such a receiver. Keeping the map does not change the handle, which is released
    // once.
    for (const Case& c : cases)
    {
        if (c.prePass && !prePass)
            UsePrePass();
        SetIVRDevice(c.stereo ? &stereoDevice : nullptr);
        TierGraphicsSettings tier = settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier);
        tier.useCascadedShadowMaps = c.cascades;
        settings->SetTierSettings(GetGraphicsCaps().shaderHardwareTier, tier);
        nodes.clear();
        slots.clear();
        AddNode();
        RenderNode& leftover = AddNode();
        if (c.leftoverReceiver)
            leftover.packedSettings |= kRendererReceiveShadows;
        lighting.lights.clear();
        ActiveLight& light = lighting.lights.emplace_back();
        light.type = c.type;
        light.instanceID = 4;
        light.shadowCullingIndex = 0;
        light.shadowType = 1;
        light.cameraInside = true;
        light.farClipped = true;
        light.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        lighting.kept.clear();
        lighting.released.clear();
        leftovers.clear();
        RenderLoopContext& context = MakeContext();
        // The second object gets a shader without deferred passes after the context is made, which
        // sends it to the leftovers while the first stays in the path. Whether it receives shadows
        // was set on the node above.
        context.opaque[1].shader = forwardShader;
        Run(context);
        SetIVRDevice(nullptr);
        EXPECT_EQ(leftovers.size(), 1u);
        ASSERT_EQ(lighting.kept.size(), 1u) << c.type;
        EXPECT_EQ(lighting.kept[0], c.kept) << "receiver " << c.leftoverReceiver << " type " << c.type << " cascades " << c.cascades
                                            << " stereo " << c.stereo << " pre-pass " << c.prePass;
        EXPECT_EQ(lighting.released, std::vector<int32_t>({4})) << "the handle goes back once";
    }
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
}

TEST_F(DeferredShadingTest, AShadowedMainDirectionalLightGetsTheLeftoverReceiversDepth)
{
    SerializedShader casterSource = MakeOneSubShaderSource(
        "Caster Object", {MakeTestPass("", "vs", "fs", "FORWARDBASE"), MakeTestPass("", "vs", "fs", "SHADOWCASTER")});
    Shader* caster = MakeShader("Caster Object", casterSource);
    RenderNode& receiver = AddNode();
    receiver.packedSettings |= kRendererReceiveShadows;
    AddNode();
    RenderLoopContext& context = MakeContext(caster);
    Run(context);
    // The shader has a forward and a shadow caster pass but no deferred one, so both objects are
    // left over. Their depth would be drawn through the caster pass, but at this point nobody
    // needs it: the camera asks for no depth and there is no main light with shadows.
    EXPECT_EQ(leftovers.size(), 2u);
    EXPECT_TRUE(DeferredDraws().empty()) << "no depth asked and no shadowed main light";

    ActiveLight& main = lighting.lights.emplace_back();
    main.type = 1;
    main.shadowType = 1;
    lighting.hasMainLight = true;
    leftovers.clear();
    Run(context);
    ASSERT_EQ(DeferredDraws().size(), 1u) << "only the receiver with a caster pass";
    EXPECT_EQ(DeferredDraws()[0].node, 0u);

    EXPECT_EQ(DeferredDraws()[0].depthBias, 0.0f) << "no bias unless the device asks for it";

    // Asking for depth draws every left-over object; a device that asks for it gets the
    // global depth bias 1 for those draws only.
    camera->SetDepthTextureMode(1);
    // The flag is a global device cap, so it is lowered right after the run. The bias has to be
    // set around these draws and put back to 0; the earlier run without the flag drew with 0.
    GetGraphicsCaps().needsDepthBiasForDepthDraws = true;
    DeferredDraws().clear();
    leftovers.clear();
    Run(context);
    GetGraphicsCaps().needsDepthBiasForDepthDraws = false;
    ASSERT_EQ(DeferredDraws().size(), 2u);
    for (const DeferredDraw& draw : DeferredDraws())
        EXPECT_EQ(draw.depthBias, 1.0f) << draw.node;
    EXPECT_EQ(CurrentDepthBias(), 0.0f) << "the bias goes back to 0 after the depth draws";
}

// The objects drawn after a deferred path (its leftovers, the transparent list) join the depth
// textures it handed back: their depth when the camera asks for depth and it is not skipped,
// their depth-normals through the graphics settings' shader when that is on.
TEST_F(DeferredShadingTest, ObjectsAfterTheDeferredPathJoinTheDepthTexturesItHandedBack)
{
    GetGraphicsCaps().hasDepthTexture = true;
    SerializedShader casterSource = MakeOneSubShaderSource(
        "Caster Object", {MakeTestPass("", "vs", "fs", "FORWARDBASE"), MakeTestPass("", "vs", "fs", "SHADOWCASTER")});
    Shader* caster = MakeShader("Caster Object", casterSource);
    SerializedShader normalsSource = MakeOneSubShaderSource("Depth Normals", {MakeTestPass("", "vs", "fs")});
    // Replacement picks a subshader by matching its RenderType tag with that of the object's
    // material, so both are set to Opaque. Without the match the object would be left out of the
    // depth-normals pass and the counts below would be lower.
    normalsSource.m_SubShaders[0].m_Tags.tags[GetShaderTagID("RenderType")] = GetShaderTagID("Opaque");
    Shader* normals = MakeShader("Depth Normals", normalsSource);
    BuiltinShaderSettings& normalsSetting = settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals);
    normalsSetting.m_Shader.SetInstanceID(normals->GetInstanceID());
    SharedMaterialData* material = MakeMaterial();
    material->SetTag(GetShaderTagID("RenderType"), GetShaderTagID("Opaque"));
    AddNode(0, 0xFFFF, material);
    RenderLoopContext& context = MakeContext(caster);
    RenderTexture* depthTexture = MakeRenderTexture(64, 64, kRTFormatDepth);
    RenderTexture* normalsTexture = MakeRenderTexture(64, 64);
    struct Case
    {
        int32_t depthMode;
        bool withDepth, withNormals, skipDepth;
        int32_t normalsMode;
        size_t draws;
    };
    // Mode 1 asks for depth, 2 for depth-normals and 3 for both, and a pass that runs adds one
    // draw for the one object. skipDepth drops the depth draw but not the normals: mode 3 goes
    // from 2 draws to 1. The normals need their texture and a settings mode of 1. Without the
    // depth texture nothing is drawn, even when the normals texture is there.
    for (const Case& c : {Case{1, true, false, false, 1, 1}, Case{1, true, false, true, 1, 0}, Case{0, true, true, false, 1, 0},
                          Case{2, true, true, false, 1, 1}, Case{2, true, true, false, 0, 0}, Case{3, true, true, false, 1, 2},
                          Case{3, true, true, true, 1, 1}, Case{3, false, true, false, 1, 0}, Case{2, true, false, false, 1, 0}})
    {
        camera->SetDepthTextureMode(c.depthMode);
        normalsSetting.m_Mode = c.normalsMode;
        DeferredDraws().clear();
        RenderCameraDepthTextures(context, c.withDepth ? depthTexture : nullptr, c.withNormals ? normalsTexture : nullptr,
                                  context.opaque, false, c.skipDepth, false, GetDefaultPassContext());
        EXPECT_EQ(DeferredDraws().size(), c.draws)
            << "mode " << c.depthMode << " depth " << c.withDepth << " normals " << c.withNormals << " skip " << c.skipDepth
            << " normals mode " << c.normalsMode;
    }
    camera->SetDepthTextureMode(3);
    normalsSetting.m_Mode = 1;
    DeferredDraws().clear();
    RenderCameraDepthTextures(context, depthTexture, normalsTexture, dynamic_array<RenderObjectData>(kMemTempAlloc), false,
                              false, false, GetDefaultPassContext());
    EXPECT_TRUE(DeferredDraws().empty()) << "an empty list draws nothing";
}

// A renderer that only casts shadows is not drawn into the camera's depth texture; the
// replacement pass over the nodes still draws it.
TEST_F(DeferredShadingTest, TheDepthPassOverTheNodesLeavesShadowsOnlyNodesOut)
{
    SerializedShader casterSource = MakeOneSubShaderSource("Caster Object", {MakeTestPass("", "vs", "fs", "SHADOWCASTER")});
    Shader* caster = MakeShader("Caster Object", casterSource);
    SharedMaterialData* material = MakeMaterial();
    material->shader = caster;
    // The node's index equals its shadow casting value. Value 3 is the one that casts without
    // being seen, so the expected list ends at 2. The whole of packedSettings is overwritten,
    // which leaves the other renderer settings at zero.
    for (uint32_t casting : {0u, 1u, 2u, 3u})
        AddNode(0, 0xFFFF, material).packedSettings = casting << kRendererShadowCastingShift;
    RenderLoopContext& context = MakeContext(caster);
    RenderNodesDepth(context.nodes, context.nodeCount, context.worldToCamera, ReplacementData(), false, GetDefaultPassContext());
    std::vector<uint32_t> drawn;
    for (const DeferredDraw& draw : DeferredDraws())
        drawn.push_back(draw.node);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<uint32_t>{0, 1, 2}));
    DeferredDraws().clear();
    RenderNodesWithReplacementShader(context.nodes, context.nodeCount, context.worldToCamera, caster, nullptr,
                                     GetDefaultPassContext());
    EXPECT_EQ(DeferredDraws().size(), 4u);
}

TEST_F(DeferredEventTest, ACameraDestroyedByALightingEventEndsTheLoopCleanly)
{
    lighting.lights.emplace_back().type = 1;
    lighting.lights.back().shadowCullingIndex = 0;
    lighting.lights.back().instanceID = 5;
    GameObject* owner = &camera->GetGameObject();
    // The camera's object is destroyed from inside event 6, while the loop is in the middle of its
    // work. The fixture's own probe was attached earlier, which is why 6 is still in the list. The
    // light already holds its shadows by then, so they must be released although no light is
    // drawn.
    AttachCameraEventProbe(*camera, kCameraEventBeforeLighting,
                           [](int32_t, void* data) { DestroyObjectChecked(static_cast<GameObject*>(data)); }, owner);
    RenderLoopContext& context = MakeContext();
    Run(context);
    EXPECT_EQ(events, std::vector<int32_t>({4, 5, 6})) << "nothing runs for the destroyed camera";
    EXPECT_EQ(lighting.released, std::vector<int32_t>({5})) << "the light list still gives its shadows back";
    EXPECT_TRUE(GetDefaultPassContext().applyFlag);
    // Both pointers refer to the destroyed camera. They are cleared so that releasing the context
    // and ending the fixture do not use it.
    context.camera = nullptr;
    camera = nullptr;
}

TEST_F(DeferredShadingTest, APassStencilReferenceJoinsTheGBufferBits)
{
    SerializedPass pass = MakeTestPass("", "vs", "fs", "DEFERRED");
    // The shader brings its own stencil reference 5. A dynamic object has 0xC0, so the draw uses
    // 0xC0 | 5 = 0xC5 and the lighting bits survive a shader that uses the low bits for itself.
    pass.m_State.stencilRef.val = 5.0f;
    Shader* marked = MakeShader("Marked Object", MakeOneSubShaderSource("Marked Object", {pass}));
    AddNode();
    RenderLoopContext& context = MakeContext(marked);
    Run(context);
    ASSERT_EQ(DeferredDraws().size(), 1u);
    EXPECT_EQ(DeferredDraws()[0].stencilRef, 0xC0 | 5) << "the pass's own reference is OR'ed into the G-buffer's";
}

TEST_F(DeferredShadingTest, BasePassDepthDrawsThePrepassBasePassesInSortedOrder)
{
    Shader* prepass = MakeShader("Prepass Object", MakeOneSubShaderSource("Prepass Object", {MakeTestPass("", "vs", "fs", "PREPASSBASE")}));
    AddNode();
    AddNode();
    AddNode();
    RenderLoopContext& context = MakeContext(prepass);
    // Object 1 gets a shader without a PREPASSBASE pass. It is skipped in the base pass depth, so
    // the sorted order 2, 1, 0 draws as 2, 0.
    context.opaque[1].shader = forwardShader;
    dynamic_array<int32_t> sorted(kMemTempAlloc);
    for (int32_t index : {2, 1, 0})
        sorted.push_back(index);
    RenderTexture* texture = RenderDeferredBasePassDepth(context, context.opaque, sorted, 1024, 768, GetDefaultPassContext());
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Deferred BasePassDepth");
    EXPECT_EQ(texture->GetDesc().colorFormat, kRTFormatDepth);
    EXPECT_EQ(texture, BuiltinTexture(kBuiltinRTBasePassDepth));
    std::vector<uint32_t> drawn;
    for (const DeferredDraw& draw : DeferredDraws())
        drawn.push_back(draw.node);
    EXPECT_EQ(drawn, std::vector<uint32_t>({2, 0})) << "sorted order; the forward-only object has no base pass";
}

// ---- Legacy deferred lighting (the light pre-pass) ---------------------------------------------

namespace
{
class PrePassTest : public DeferredLightTest
{
protected:
    PrePassTest() { UsePrePass(); }
    ~PrePassTest() override
    {
        if (meshesRegistered)
            GetBuiltinResourceManager().DestroyAllResources();
        GetGraphicsCaps().hasLegacyDeferred = false;
    }
    // Empty light volume meshes under the built-in names, so volume lights draw.
    void RegisterVolumeMeshes()
    {
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        resources.RegisterResources();
        meshesRegistered = true;
        // A mesh is produced under the instance ID that the resource manager has for the built-in
        // name, so a lookup by name finds this object. The meshes are empty: the tests look at the
        // states set for a volume and not at its geometry. The destructor destroys them again when
        // the flag is set.
        for (int32_t mesh = 0; mesh < kLightVolumeMeshCount; ++mesh)
        {
            const int32_t id = resources.GetResourceInstanceID(TypeOf<Mesh>(), GetDeferredLightVolumeMeshName(DeferredLightVolumeMesh(mesh)));
            ASSERT_NE(id, 0) << GetDeferredLightVolumeMeshName(DeferredLightVolumeMesh(mesh));
            Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), id, kMemTest, kCreateObjectDefault);
        }
    }
    bool LightingSets(const char* name, const void* state, const std::string& suffix = "")
    {
        const std::string expected = GfxDeviceRecording::FormatPointer(state) + suffix;
        for (const GfxRecordedCall& call : LightingCalls())
            if (call.name == name && call.arguments == expected)
                return true;
        return false;
    }
    std::map<uint32_t, int32_t> FirstStencilRefs()
    {
        std::map<uint32_t, int32_t> refs;
        // emplace leaves an existing key alone, so the map keeps a node's first draw, the one of
        // the normals pass. The final pass draws the same nodes again, and plain assignment would
        // keep its reference instead.
        for (const DeferredDraw& draw : DeferredDraws())
            refs.emplace(draw.node, draw.stencilRef);
        return refs;
    }
    bool meshesRegistered = false;
};

class PrePassGLES2Test : public DeferredShadingTest
{
protected:
    PrePassGLES2Test() : DeferredShadingTest(kGfxRendererOpenGLES20) { UsePrePass(); }
    ~PrePassGLES2Test() override { GetGraphicsCaps().hasLegacyDeferred = false; }
};
} // namespace

TEST_F(PrePassTest, ThreePassesDrawEachObjectTwiceAndObjectsWithoutThemAreLeftOver)
{
    AddNode();
    AddNode();
    RenderLoopContext& context = MakeContext();
    // One of the two objects is given the forward shader, so the path has to sort it out and hand
    // it back. The other is drawn twice, in the normals pass and again in the final pass, which
    // reads the light.
    RenderObjectData forward = context.opaque[1];
    forward.shader = forwardShader;
    context.opaque[1] = forward;
    Run(context);
    EXPECT_EQ(events, std::vector<int32_t>({4, 5, 6, 7, 8, 9}));
    RenderTexture* normals = BuiltinTexture(kBuiltinRTPrepassNormalsSpec);
    ASSERT_NE(normals, nullptr);
    EXPECT_STREQ(normals->GetName(), "Deferred NormalsSpec");
    EXPECT_EQ(normals->GetColorFormat(), 0);
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_EQ(leftovers[0].shader, forwardShader);
    std::vector<uint32_t> drawn;
    for (const DeferredDraw& draw : DeferredDraws())
        drawn.push_back(draw.node);
    EXPECT_EQ(drawn, std::vector<uint32_t>({0, 0})) << "the normals pass, then the final pass";
    EXPECT_EQ(context.refCount.load(), 1);
    EXPECT_TRUE(GetDefaultPassContext().applyFlag) << "pass stencil is back on";
}

TEST_F(PrePassTest, ClearFlagsNothingClearsTheNormalsTargetInColourOnly)
{
    AddNode();
    for (const std::pair<uint32_t, uint32_t>& c : {std::make_pair(4u, uint32_t(kGfxClearColor)), std::make_pair(2u, uint32_t(kGfxClearAll))})
    {
        camera->SetClearFlags(c.first);
        RenderLoopContext& context = MakeContext();
        Device().ClearCalls();
        Run(context);
        std::string first;
        for (const GfxRecordedCall& call : Device().GetCalls())
            if (call.name == "Clear")
            {
                first = call.arguments;
                break;
            }
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first.substr(0, first.find(',')), std::to_string(c.second)) << "clear flags " << c.first;
    }
}

TEST_F(PrePassTest, ObjectsMarkTheirLightingBitsAndTheFirstFourExcludedLayers)
{
    // One light leaves five layers out; the lowest four get bits 3, 2, 1, 0.
    ActiveLight& light = AddLight(1, 1);
    light.cullingMask = ~((1u << 1) | (1u << 2) | (1u << 5) | (1u << 7) | (1u << 9));
    // The light is off screen and is not drawn, yet its culling mask still decides which layers
    // get a stencil bit. Without this line the test would pass for a loop that looks at drawn
    // lights alone or at all of them; with it just the second one passes.
    light.onScreen = false;
    for (uint32_t layer : {1u, 2u, 5u, 7u, 9u})
        AddNode(layer);
    AddNode(0, 3);                          // lightmapped
    RenderNode& ambient = AddNode(0);       // probe mode 0
    RenderNode& baked = AddNode(0);         // baked probes
    lighting.probeModes[&ambient] = 0;
    lighting.probeModes[&baked] = 2;
    RenderLoopContext& context = MakeContext();
    Run(context);
    std::map<uint32_t, int32_t> refs = FirstStencilRefs();
    ASSERT_EQ(refs.size(), 8u);
    EXPECT_EQ(refs[0], 0xC0 | 0x8);
    EXPECT_EQ(refs[1], 0xC0 | 0x4);
    EXPECT_EQ(refs[2], 0xC0 | 0x2);
    EXPECT_EQ(refs[3], 0xC0 | 0x1);
    EXPECT_EQ(refs[4], 0xC0) << "a fifth excluded layer has no bit";
    EXPECT_EQ(refs[5], 0x80) << "lightmapped";
    EXPECT_EQ(refs[6], 0xC0) << "probe mode 0";
    EXPECT_EQ(refs[7], 0x80) << "baked probes are lit like lightmaps";

    // The stencil bits the device keeps join every normals reference.
    Device().SetExtraStencilRefBits(0x10);
    DeferredDraws().clear();
    leftovers.clear();
    Run(context);
    // The extra bits belong to the device, so they are taken away again before the checks. They
    // join both kinds of object: 0xC0 | 0x10 | 0x8 for layer 1 and 0x80 | 0x10 for the lightmapped
    // one.
    Device().SetExtraStencilRefBits(0);
    refs = FirstStencilRefs();
    ASSERT_EQ(refs.size(), 8u);
    EXPECT_EQ(refs[0], 0xC0 | 0x10 | 0x8);
    EXPECT_EQ(refs[5], 0x80 | 0x10);
}

TEST_F(PrePassTest, WithoutLightsTheFinalPassReadsASixteenSquareFakeLightBuffer)
{
    AddNode();
    for (bool hdr : {false, true})
    {
        camera->SetHDR(hdr);
        RunAndRecord();
        RenderTexture* buffer = BuiltinTexture(kBuiltinRTPrepassLight);
        ASSERT_NE(buffer, nullptr);
        EXPECT_STREQ(buffer->GetName(), "Fake Light Buffer");
        EXPECT_EQ(buffer->GetWidth(), 16);
        EXPECT_EQ(buffer->GetHeight(), 16);
        std::string clear;
        for (const GfxRecordedCall& call : LightingCalls())
            if (call.name == "Clear")
                clear = call.arguments;
        // The small buffer has to read as no light. An LDR light buffer is multiplied down from
        // white, so no light is white; an HDR one is added up from black, so no light is black.
        // The final pass can then use the same shader with or without lights.
        const std::string colour = hdr ? "(0,0,0,0)" : "(1,1,1,1)";
        EXPECT_NE(clear.find(colour), std::string::npos) << clear;
        // After its clear, the camera target's depth is marked as not to be kept.
        const std::vector<GfxRecordedCall> calls = LightingCalls();
        size_t lastClear = 0, pendingClears = 0, at = 0;
        std::string cleared;
        for (const GfxRecordedCall& call : calls)
        {
            ++at;
            if (call.name == "Clear")
                lastClear = at;
            if (call.name == "RenderSurfaceHook")
            {
                ++pendingClears;
                // Positions count from 1, so lastClear is 0 while no clear has been seen. The
                // depth may be given up after the small buffer has been bound and cleared, and the
                // single surface named has to be the back buffer's depth.
                EXPECT_GT(at, lastClear);
                cleared = call.arguments;
            }
        }
        EXPECT_EQ(pendingClears, 1u);
        EXPECT_EQ(cleared, GfxDeviceRecording::FormatPointer(Device().GetBackBufferDepthSurface()));
        const ShaderTextureSlot* slot = GetDefaultPassContext().properties.FindTextureSlot(GetPropertyID("_LightBuffer"));
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->textureID, buffer->GetTextureID().m_ID);
        // A new camera render: its own temporaries.
        stackState.reset();
        stackState = std::make_unique<ScopedCameraStackRenderingState>(*camera);
    }
}

TEST_F(PrePassTest, ALightMakesTheLightBufferAndDrawsWithThePassOfTheCamera)
{
    AddNode();
    AddLight(1, 1);
    RunAndRecord();
    RenderTexture* buffer = BuiltinTexture(kBuiltinRTPrepassLight);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer->GetName(), "Light Buffer");
    EXPECT_EQ(buffer->GetWidth(), 1024) << "camera size";
    EXPECT_EQ(buffer->GetColorFormat(), 0) << "an LDR camera";
    EXPECT_EQ(CountIn(LightingCalls(), "DynamicVBO::DrawChunk"), 1u) << "a directional light is a quad";
    GfxStencilState marking;
    marking.stencilEnable = true;
    marking.readMask = 0xFF;
    marking.writeMask = 0x10;
    marking.front = GfxStencilFace{8, 0, 0, 5};
    marking.back = marking.front;
    // 192 is 0xC0, the reference that volume lights are marked with on this path. A directional
    // light covers the screen, so there is no volume to mark. The check is on the marking state
    // and leaves room for the light's own stencil test.
    EXPECT_FALSE(LightingSets("SetStencilState", Device().CreateStencilState(marking), ", 192")) << "never stencil-marked";

    stackState.reset();
    stackState = std::make_unique<ScopedCameraStackRenderingState>(*camera);
    camera->SetHDR(true);
    RunAndRecord();
    EXPECT_EQ(BuiltinTexture(kBuiltinRTPrepassLight)->GetColorFormat(), Device().GetDefaultHDRRTFormat());
}

TEST_F(PrePassTest, APointLightHoldingTheCameraCullsFrontFacesWithoutStencilMarking)
{
    // A point light that is not forced to a quad is skipped when its volume mesh cannot be found.
    // The meshes have to be registered before the first run, or there would be no states to look
    // for.
    RegisterVolumeMeshes();
    AddNode();
    ActiveLight& point = AddLight(2, 1);
    point.range = 5.0f;
    // From inside a volume its front faces lie behind the camera, so they are culled and the back
    // faces are drawn where the scene is in front of them, which the greater depth test picks.
    // Marking first would gain nothing here. The later run puts the camera outside and expects the
    // marking pass.
    point.cameraInside = true;
    point.screenRects[0] = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    RunAndRecord();
    GfxRasterState cullFront;
    cullFront.cullMode = 1;
    GfxDepthState greater;
    greater.depthWrite = false;
    greater.depthFunc = 5;
    EXPECT_TRUE(LightingSets("SetRasterState", Device().CreateRasterState(cullFront)));
    EXPECT_TRUE(LightingSets("SetDepthState", Device().CreateDepthState(greater)));
    GfxStencilState marking;
    marking.stencilEnable = true;
    marking.readMask = 0xFF;
    marking.writeMask = 0x10;
    marking.front = GfxStencilFace{8, 0, 0, 5};
    marking.back = marking.front;
    EXPECT_FALSE(LightingSets("SetStencilState", Device().CreateStencilState(marking), ", 192"));

    // In front of the camera the volume is stencil-marked first.
    point.cameraInside = false;
    RunAndRecord();
    EXPECT_TRUE(LightingSets("SetStencilState", Device().CreateStencilState(marking), ", 192"));
}

TEST_F(PrePassTest, ABakingLightLightsOnlyUnlightmappedPixels)
{
    for (int32_t bakeMode : {0, 1})
    {
        lighting.lights.clear();
        ActiveLight& light = AddLight(1, 1);
        light.bakeMode = bakeMode;
        RunAndRecord();
        GfxStencilState expected;
        expected.stencilEnable = true;
        // A lightmapped pixel holds 0x80 and a dynamic one 0xC0. Reading with 0xC0 and comparing
        // with 0xC0 keeps a baking light off the lightmapped pixel, where its light is already in
        // the lightmap. With bake mode 0 the second bit is not read and both are lit.
        expected.readMask = bakeMode == 1 ? 0xC0 : 0x80;
        expected.writeMask = 0xFF;
        expected.front = GfxStencilFace{3, 0, 0, 0};
        expected.back = expected.front;
        EXPECT_TRUE(LightsSetStencil(expected, bakeMode == 1 ? 0xC0 : 0x80)) << "bake mode " << bakeMode;
    }
}

TEST_F(PrePassTest, QualityShadowsOneMakesSoftShadowsHard)
{
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    made.push_back(quality->GetInstanceID());
    quality->Reset();
    SetGameManagerByIndex(kQualitySettingsIndex, quality);
    lighting.shadowMap = MakeRenderTexture(512, 512);
    ActiveLight& light = AddLight(1, 1);
    light.shadowCullingIndex = 0;
    light.shadowType = 2;
    // The light asks for soft shadows, type 2. A quality level of 2 allows them, so both keywords
    // are on; a level of 1 allows hard shadows, so SHADOWS_DEPTH stays on and SHADOWS_SOFT goes
    // off. The light itself is not changed between the rounds.
    for (int32_t shadows : {2, 1})
    {
        // The settings have no setter for a level's fields; the test edits the current one.
        const_cast<QualitySetting&>(quality->GetCurrent()).shadows = shadows;
        RunAndRecord();
        EXPECT_TRUE(lighting.shadowKeywordOnAtPrepare) << shadows;
        EXPECT_EQ(lighting.softKeywordOnAtPrepare, shadows == 2) << shadows;
    }
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
}

TEST_F(PrePassGLES2Test, OpenGLES2DrawsTheBasePassDepthAsTheDepthTexture)
{
    AddNode();
    RenderLoopContext& context = MakeContext();
    Run(context);
    ASSERT_NE(depth, nullptr);
    // This differs from deferred shading on the same renderer, where the first G-buffer target is
    // handed back and depthResolved is false. Here the depth is drawn again from the objects' base
    // passes into a texture of its own, and the flag is true.
    EXPECT_EQ(depth, BuiltinTexture(kBuiltinRTBasePassDepth));
    EXPECT_STREQ(depth->GetName(), "Deferred BasePassDepth");
    EXPECT_TRUE(depthResolved) << "the depth texture was made";
}

TEST(PrePassSort, StaticBatchesFirstThenLightmapsThenNearer)
{
    std::vector<RenderNode> nodes(4);
    nodes[1].staticBatchSubMeshCount = 1;
    nodes[1].staticBatchIndex = 2;
    nodes[2].lightmapIndex = 1;
    RenderObjectPrePassLess less;
    // The comparison reads static batch and lightmap data through this pointer by node index, so
    // it has to be set before sorting and the nodes must stay where they are.
    less.nodes = nodes.data();
    std::vector<RenderObjectData> objects(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        objects[size_t(i)].nodeIndex = i;
        // The distances run from -10 for node 0 to -7 for node 3 and differ for all four, but
        // stronger keys settle the order. The queue puts 3 in front, the static batch puts 1
        // before 0 and 2, and lightmap index 1 puts 2 before 0, whose index is the default.
        objects[size_t(i)].sortDistance = -float(10 - i);
        objects[size_t(i)].renderQueue = 2000;
    }
    objects[3].renderQueue = 1000; // an earlier queue comes first whatever else
    std::sort(objects.begin(), objects.end(), less);
    std::vector<int32_t> order;
    for (const RenderObjectData& object : objects)
        order.push_back(object.nodeIndex);
    // 3: earlier queue; 1: statically batched; 2: lightmap index 1 below none; 0.
    EXPECT_EQ(order, std::vector<int32_t>({3, 1, 2, 0}));
}
