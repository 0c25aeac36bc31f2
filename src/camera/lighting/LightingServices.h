#pragma once
// What cameras use of lights, probes, lightmaps and shadows. The lighting library sits above
// the cameras and installs its implementation at start-up; until then the Null services
// answer: there is nothing to light with, no skybox, and a camera's shadow map cache keeps
// nothing.
#include <cstdint>

#include "camera/lighting/LightmapSetupContext.h"
#include "camera/renderloops/LightProbeContext.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Rectf.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "core/math/Vector3f.h"
#include "core/math/Vector4f.h"
#include "core/memory/MemLabel.h"

class Camera;
class Material;
struct CullResults;
struct LightProbeData;
struct RenderNode;
class RenderNodeQueue;
class Texture;
struct SceneCullingParameters;
struct ShaderPassContext;

// What a forward loop knows of the lights of one object: its SH (the ambient probe, or zeros
// when light probes fill it), probe mode, main light and the counts and fades of its additive
// pixel lights and vertex lights. The lights themselves follow in the loop's light list.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    int32_t probeMode = 0;
    const void* mainLight = nullptr;
    float mainLightFade = 1.0f;
    int32_t additiveLightCount = 0;
    int32_t vertexLightCount = 0;
    float lastAdditiveFade = 1.0f;
    float lastVertexFade = 1.0f;
    // Names the block's additive and vertex lights and their per-light values, so that two
    // blocks with equal counts but other lights light differently.
    uint64_t lightsKey = 0;
};

// A camera's cache of the shadow maps its render loops drew, kept between the loops of one
// frame. The lighting library defines what an entry holds; the camera owns the cache and
// clears it after each mono render loop.
// What the deferred render loop reads of one of the results' active lights.
struct ActiveLight
{
    // 0 spot, 1 directional, 2 point, 3 area.
    int32_t type = 2;
    int32_t instanceID = 0;
    // -1 when the light casts no shadows this frame.
    int32_t shadowCullingIndex = -1;
    // 0 none, 1 hard, 2 soft.
    int32_t shadowType = 0;
    bool onScreen = true;
    // The light-baking mode value: 0 real-time, 1 baked indirect with a baked main light.
    int32_t bakeMode = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    // The camera lies inside the light's volume; the volume reaches past the far plane.
    bool cameraInside = false;
    bool farClipped = false;
    Rectf screenRects[2];
    Vector3f position;
    float range = 10.0f;
    float spotAngle = 30.0f;
    float cookieSize = 10.0f;
    // The instance ID of the light's cookie texture; 0 without a cookie.
    int32_t cookieID = 0;
    Matrix4x4f localToWorld;
    Matrix4x4f worldToLocal;
    Vector4f finalColor{1, 1, 1, 1};
    float shadowStrength = 1.0f;
    float shadowBias = 0.05f;
    float shadowNearPlane = 0.2f;
    // Baked as mixed with a shadow mask, and its shadow-mask channel (0..3, -1 for none).
    bool shadowMaskLight = false;
    int32_t occlusionMaskChannel = -1;
};

// The active lights of a camera's culling results; the main light, when there is one, is the
// first. The two shadow-mask flags: some directional or some local light uses a shadow mask.
struct ActiveLightsView
{
    const ActiveLight* lights = nullptr;
    int32_t count = 0;
    bool hasMainLight = false;
    bool directionalShadowMask = false;
    bool localShadowMask = false;
    const ActiveLight* GetMainLight() const { return hasMainLight && count > 0 ? lights : nullptr; }
};

// A visible reflection probe as deferred reflections draw it.
struct ReflectionProbeRecord
{
    int32_t importance = 1;
    float blendDistance = 1.0f;
    Vector3f boxCenter;
    Vector3f boxSize{10, 10, 10};
    // The position of the probe's game object.
    Vector3f position;
    bool boxProjection = false;
    Texture* texture = nullptr;
    Vector4f hdrDecode{1, 1, 0, 0};
};

// The two reflection probes a node blends and the weight of the first. Each probe: its box
// (centre and extent), its cubemap's texture ID, HDR decode values and position (w 1 when
// the probe projects onto its box). Plain 4-byte fields, compared byte-wise.
struct ReflectionProbeSample
{
    struct Probe
    {
        Vector3f boxCenter{0, 0, 0};
        Vector3f boxExtent{0, 0, 0};
        int32_t textureID = 0;
        Vector4f hdrDecode{0, 0, 0, 0};
        Vector4f position{0, 0, 0, 0};
    };
    Probe probes[2];
    float blendWeight = 0.0f;

    // Everything zero: no cubemaps.
    void Clear() { *this = ReflectionProbeSample(); }
    bool SameAs(const ReflectionProbeSample& other) const;
};

// The scene's default reflection (null without one) and the visible probes.
struct ReflectionProbesView
{
    Texture* defaultCubemap = nullptr;
    Vector4f defaultDecode{1, 1, 0, 0};
    const ReflectionProbeRecord* probes = nullptr;
    int32_t count = 0;
};

class ShadowMapCache
{
public:
    virtual ~ShadowMapCache() = default;
    virtual void Clear() = 0;
};

class LightingServices
{
public:
    virtual ~LightingServices() = default;
    // A new empty cache, allocated with the label; the caller deletes it with the same label.
    virtual ShadowMapCache* CreateShadowMapCache(MemLabelId label) = 0;
    // The skybox a camera clears with: the material of an enabled skybox component on the
    // camera's game object, else the scene's render-settings skybox; null for none.
    virtual Material* GetSkyboxMaterial(const Camera& camera) = 0;
    // Draws the skybox with the material for the camera.
    virtual void DrawSkybox(Material& material, Camera& camera) = 0;
    // Every loaded light recomputes its shared data (after the light colour flags changed).
    virtual void RefreshAllLights() = 0;
    // The number of lights in the light manager's list; culling schedules no light job
    // without one.
    virtual int32_t GetLightCount() { return 0; }
    // Fills the results' active lights and starts the light and shadow-caster culling job
    // (its fence: the results' light culling fence). Only called when there are lights or
    // light-culling hooks.
    virtual void ScheduleLightCulling(const SceneCullingParameters&, CullResults&) {}
    // Once the pass's render-node queue is made: the per-object light lists of its nodes.
    virtual void PrepareObjectLightLists(RenderNodeQueue&, CullResults&) {}
    // Frees the results' active lights and light lists (the results are going away).
    virtual void ReleaseLightRecords(CullResults&) {}
    // Culls the active culling groups for the camera and sends the events of those that
    // target it (scripts hear them: the camera may be gone afterwards).
    virtual void CullCullingGroups(const SceneCullingParameters&, int32_t /*cameraInstanceID*/) {}
    // Whether the lightmap settings use shadow-mask lightmaps: culling then tells the
    // shadow-caster culling to leave lightmapped casters to the mask (in shadowmask mode 0).
    virtual bool UsesShadowmaskLightmaps() { return false; }
    // The projectors' custom nodes join the camera pass's render-node queue (after the
    // culled renderers' nodes).
    virtual void AddProjectorNodes(RenderNodeQueue&, const CullResults&) {}
    // After the offscreen cameras: the reflection probes due this frame render and the
    // time-sliced updates advance.
    virtual void UpdateReflectionProbes() {}
    // Before the frame's cameras render: the light probe volumes bring their boxes, grids and
    // textures up to date.
    virtual void UpdateProbeVolumes() {}

    // ---- Forward lighting of the render loops
    // The scene's ambient probe and the realtime probe weight.
    virtual void GetAmbientProbe(SphericalHarmonicsL2& out, float& realtimeProbeWeight)
    {
        out.Clear();
        realtimeProbeWeight = 1.0f;
    }
    // The scene's light probes; null without any.
    virtual const LightProbeData* GetLightProbeData() { return nullptr; }
    // The frame's light probe proxy volumes, appended in the order nodes index them (none
    // without a volume manager).
    virtual void GetLightProbeVolumes(dynamic_array<LightProbeVolumeShaderData>&) {}
    // The number of light probe volumes in this frame's records (0: none is in use).
    virtual int32_t GetLightProbeVolumeCount() { return 0; }
    // This frame's index of the light probe volume on the game object with the instance ID;
    // -1 when it has none.
    virtual int16_t GetLightProbeVolumeIndex(int32_t /*gameObjectInstanceID*/) { return -1; }
    // This frame's data index and the importance of the cube reflection probe on the game
    // object with the instance ID; false when it has none.
    virtual bool FindAnchorReflectionProbe(int32_t /*gameObjectInstanceID*/, int16_t& /*dataIndex*/, int16_t& /*importance*/)
    {
        return false;
    }
    // How the node is probe lit (0 none, 1 ambient probe, 2 baked, 4 realtime, 6 both).
    virtual int32_t GetNodeProbeMode(const RenderNode&, bool lightmapped) { return lightmapped ? 0 : 1; }
    // The object's light block for the forward loop (flag byte as the loop keeps it: bit 0
    // lightmapped, bit 1 vertex lit, bits 2-4 probe mode, bit 5 no additive pass, bit 6 only
    // the main directional light). Without lights: no main, pixel or vertex lights and zero SH.
    virtual void ComputeForwardObjectLights(const RenderNode&, const CullResults*, uint32_t flags, int32_t /*pixelLightLimit*/,
                                            ForwardLightsBlock& block)
    {
        block = ForwardLightsBlock();
        block.probeMode = int32_t((flags >> 2) & 7u);
    }
    // What the per-object lightmap set-up of a render loop reads alike for all its objects;
    // a loop makes it once when it starts and hands it to each SetupObjectLightmaps and
    // SetupForwardAddLight call (see LightmapSetupContext.h).
    virtual LightmapSetupContext MakeLightmapSetupContext() { return LightmapSetupContext(); }
    // The per-object set-up of a forward base or vertex-lit pass, before the pass is applied
    // (keywords of the pass context, built-in values of the device). The node's baked and
    // real-time lightmaps and the shadow mask of the block's main light.
    virtual void SetupObjectLightmaps(const LightmapSetupContext&, const RenderNode&, const ForwardLightsBlock&, ShaderPassContext&) {}
    // The per-object set-up of a G-buffer pass: the node's lightmaps, and its shadow mask bound
    // for writing into the G-buffer's shadow mask target when maskTarget is set.
    virtual void SetupDeferredObjectLightmaps(const LightmapSetupContext&, const RenderNode&, bool /*maskTarget*/, ShaderPassContext&) {}
    // The light's baking keywords for a light pass: a shadow-mask light sets
    // "SHADOWS_SHADOWMASK" (and "LIGHTMAP_SHADOW_MIXING" with a plain shadow mask) and selects
    // its mask channel; any other light clears "SHADOWS_SHADOWMASK" and sets
    // "LIGHTMAP_SHADOW_MIXING" only when it is baked (bakeMode not 0).
    virtual void SetLightBakingKeywords(bool /*plainShadowMask*/, const ActiveLight&, ShaderPassContext&) {}
    // The base pass's main light and vertex lights of the node (flags and limit as for
    // ComputeForwardObjectLights).
    virtual void SetupForwardBaseLights(const RenderNode&, const CullResults*, uint32_t /*flags*/, int32_t /*pixelLightLimit*/,
                                        ShaderPassContext&)
    {
    }
    // One additive pixel light of the node's block (block order): its position, matrix,
    // keywords, colour (times its fade) and light texture, and its shadow-mask selection;
    // for a local light also the device scissor of its screen area within the viewport.
    // Answers what was set up.
    enum ForwardAddLightSetup : int32_t
    {
        kForwardAddNone = 0,
        kForwardAddLight = 1,
        kForwardAddLightWithScissor = 2,
    };
    virtual int32_t SetupForwardAddLight(const LightmapSetupContext&, const RenderNode&, const CullResults*, uint32_t /*flags*/,
                                         int32_t /*pixelLightLimit*/, int32_t /*light*/, ShaderPassContext&)
    {
        return kForwardAddNone;
    }
    // The vertex-lit constants of up to eight of the node's lights (in view space of the
    // device's view matrix) and the light-type keywords; a null node sets none (and clears
    // the keywords), as passes that take no lights want.
    virtual void SetupForwardVertexLights(const RenderNode*, const CullResults*, uint32_t /*flags*/, int32_t /*pixelLightLimit*/,
                                          ShaderPassContext&)
    {
    }
    // The ambient, fog and shadow colour shader values of the render settings.
    virtual void ApplyRenderSettingsShaderValues(ShaderPassContext&) {}
    // The decode values of the baked and the real-time lightmaps ("tolva_Lightmap_HDR",
    // "tolva_DynamicLightmap_HDR") on the pass context's sheet, for the objects drawn next.
    virtual void SetLightmapDecodeValues(ShaderPassContext&) {}
    // The fog density lens flares fade with: the render settings' density while fog is on,
    // else 0.
    virtual float GetFlareFogDensity() { return 0.0f; }
    // The render settings' ambient sky colour (black without render settings).
    virtual ColorRGBAf GetAmbientSkyColor() { return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f); }
    // The scene's default spot cookie (lights without a cookie of their own use it), or null.
    virtual Texture* GetDefaultSpotCookie() { return nullptr; }
    // Switches the render settings' fog on or off and answers whether it was on (false
    // without render settings).
    virtual bool SetFogEnabled(bool) { return false; }

    // ---- Reflection probe samples of the render loops
    // The sample of the scene's default reflection (a loop's starting sample); cleared
    // without reflection probes.
    virtual void GetDefaultReflectionProbeSample(ReflectionProbeSample& out) { out.Clear(); }
    // The node's sample: the starting one when the node uses no reflection probes, else the
    // two probes chosen for its blend box (the default reflection where none is found).
    virtual void GetNodeReflectionProbeSample(const RenderNode&, const ReflectionProbeSample& start, ReflectionProbeSample& out)
    {
        out = start;
    }

    // ---- Deferred shading
    // The reflection probes manager's default reflection and the probes the results' camera
    // sees; the view stays valid until the next call.
    virtual ReflectionProbesView GetReflectionProbes(const CullResults&) { return ReflectionProbesView(); }
    // The results' active lights; none without the lighting library.
    virtual ActiveLightsView GetActiveLights(const CullResults&) { return ActiveLightsView(); }
    // Writes the shadow fade centre and type of the results' shadow culling to the device and
    // answers the light shadow data for strength 1 (fade scale and offset in x and y); zeros
    // without shadows.
    virtual Vector4f ComputeLightShadowData(const CullResults&) { return Vector4f(0, 0, 0, 0); }
    // ---- Shadows of the deferred and forward loops
    // A light takes its shadows: the camera's cached shadow data for the light, else, for a
    // light that casts shadows, its casters culled against the receiver bounds now. The handle
    // (null for no shadows) goes back through ReleaseLightShadows.
    virtual void* AcquireLightShadows(const CullResults&, const ActiveLight&, ShadowMapCache*, const MinMaxAABB&)
    {
        return nullptr;
    }
    virtual void ReleaseLightShadows(void*) {}
    // Before a light is drawn: the shadow map of its shadows handle (the cached one, or rendered
    // now) with the light's shadow matrices and cascade values set on the device; null when the
    // map failed. A map rendered now goes into the camera's cache for its later loops when keep
    // is set; otherwise the handle holds it until ReleaseLightShadows.
    virtual Texture* PrepareLightShadows(void* /*shadows*/, const ActiveLight&, ShaderPassContext&, bool /*keep*/)
    {
        return nullptr;
    }
    // Whether the handle's shadow data came from the camera's shadow map cache.
    virtual bool IsCachedLightShadows(void*) { return false; }
    // The first world-to-shadow matrix of the handle's shadow data.
    virtual Matrix4x4f GetLightShadowMatrix(void*) { return Matrix4x4f(); }
    // A directional light's shadow map collected into the camera's screen-space shadow map;
    // null when none was made. For a mono camera the collected map takes the drawn map's place
    // in the handle's shadow data (a cached map is not collected again); for a camera that
    // renders both stereo eyes the shadow data keeps the drawn map and the handle holds the
    // collected one until ReleaseLightShadows.
    virtual Texture* RenderScreenSpaceShadows(void* /*shadows*/, const ActiveLight&, Texture* /*shadowMap*/, ShaderPassContext&)
    {
        return nullptr;
    }
    // The build, the device and the quality level allow shadows (a shadow distance above 0);
    // and soft ones.
    virtual bool AreShadowsEnabled() { return false; }
    virtual bool AreSoftShadowsEnabled() { return false; }
    // The results' active light a forward light block names; null for none.
    virtual const ActiveLight* GetForwardLightRecord(const CullResults*, const void* /*light*/) { return nullptr; }
    // The node's additive pixel lights in block order (at most capacity), named as a block
    // names its main light; flags and limit as for ComputeForwardObjectLights. Answers how
    // many were written.
    virtual int32_t GetForwardAddLights(const RenderNode&, const CullResults*, uint32_t /*flags*/, int32_t /*pixelLightLimit*/,
                                        const void** /*out*/, int32_t /*capacity*/)
    {
        return 0;
    }
};

class NullShadowMapCache : public ShadowMapCache
{
public:
    void Clear() override {}
};

class NullLightingServices : public LightingServices
{
public:
    ShadowMapCache* CreateShadowMapCache(MemLabelId label) override;
    Material* GetSkyboxMaterial(const Camera&) override { return nullptr; }
    void DrawSkybox(Material&, Camera&) override {}
    // No light class is registered, so there is no light to refresh.
    void RefreshAllLights() override {}
};

LightingServices& GetLightingServices();
// Null restores the Null services.
void SetLightingServices(LightingServices* services);
