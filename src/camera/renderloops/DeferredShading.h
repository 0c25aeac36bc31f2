#pragma once
// Deferred shading (rendering path 3). The render loop core hands over the camera's opaque
// list; one call draws the objects into a set of screen-sized G-buffer targets, derives the
// camera's depth textures, adds the reflection probes, lights the G-buffer light by light into
// the light buffer and, for a camera that does not render in HDR, writes the lit result into
// the camera target. Objects the G-buffer cannot hold come back in the left-over list, which
// the core draws with the forward loop.
#include <cstdint>

#include "camera/commandbuffers/CameraEventCommandBuffers.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/lighting/LightingServices.h"
#include "camera/renderloops/LightProbeContext.h"
#include "camera/renderloops/RenderLoopContext.h"
#include "core/containers/dynamic_array.h"
#include "core/math/MinMaxAABB.h"
#include "core/math/Rectf.h"
#include "shaders/tags/ShaderTags.h"

class Camera;
class GfxDevice;
class Material;
class RenderSurfaceBase;
class RenderTexture;
struct CullResults;
struct ShaderPassContext;

// The shader render path whose sub-shader holds the "DEFERRED" passes.
inline constexpr int32_t kShaderPathDeferred = 4;
// Lightmap indices: below kLightmapIndexReal a real lightmap; kNoLightmapIndex none at all.
inline constexpr uint16_t kLightmapIndexReal = 0xFFFE;
inline constexpr uint16_t kNoLightmapIndex = 0xFFFF;

// Per-object flag bit: the object is drawn forward (left-over), not into the G-buffer.
inline constexpr uint8_t kDeferredObjectLeftover = 1u << 0;

// Loop flag bits.
enum DeferredLoopFlags : uint8_t
{
    kDeferredLoopReflections = 1u << 0,
    kDeferredLoopDynamicBatching = 1u << 1,
};

// One call's state: the copied opaque list in its sorted order and what the preparation
// decided of each object.
struct DeferredRenderLoop
{
    explicit DeferredRenderLoop(RenderLoopContext& context);
    ~DeferredRenderLoop();
    DeferredRenderLoop(const DeferredRenderLoop&) = delete;
    DeferredRenderLoop& operator=(const DeferredRenderLoop&) = delete;

    RenderLoopContext* context;
    dynamic_array<RenderObjectData> objects{kMemTempJobAlloc};
    dynamic_array<uint8_t> objectFlags{kMemTempJobAlloc};
    // The bounds of the shadow receivers within the shadow range (empty: none found).
    MinMaxAABB receiverBounds;
    // Some left-over object receives shadows within the shadow range.
    bool forwardReceivers = false;
    dynamic_array<RenderObjectData>* leftovers = nullptr;
    dynamic_array<int32_t> sortedOrder{kMemTempJobAlloc};
    // The layers some light leaves out, the first four with a stencil bit.
    BitChannelMap lightLayers;
    Vector4f lightmapDecode{1, 1, 0, 0};
    Vector4f realtimeLightmapDecode{1, 1, 0, 0};
    LightProbeContext probes;
    uint8_t flags = kDeferredLoopDynamicBatching;
    // The shader render path and the pass type the objects are drawn with (the light pre-pass
    // draws its own two kinds).
    int32_t shaderPath = kShaderPathDeferred;
    ShaderPassType objectPass = kPassDeferred;
    // Copied from the main pass set-up.
    bool mainLightBakes = false;
    int32_t shadowMaskMode = 0;
};

// The sub-shader an object is drawn into the G-buffer with: its own, else its shader's
// deferred one; -1 when there is none (the object is drawn forward).
int32_t GetDeferredSubShader(const RenderObjectData& object, int32_t shaderPath = kShaderPathDeferred);

// What the preparation needs besides the loop.
struct DeferredPrepareSettings
{
    uint32_t excludedLayers = 0;
    float shadowDistance = 0.0f;
};

// Sorts the objects (front to back unless the camera asks otherwise), then splits them: the
// left-over list, the flag bytes, the receiver bounds, the forward-receivers flag and the
// light layer map of the G-buffer objects' layers.
void SortDeferredObjects(DeferredRenderLoop& loop);
void PrepareDeferredObjects(DeferredRenderLoop& loop, const DeferredPrepareSettings& settings);

// The layers some light with a culling mask leaves out: the complement of the AND of those
// masks; 0 without such a light.
uint32_t GetLayersExcludedByLights(const ActiveLightsView& lights);

// The shadow mask mode: 0 without shadow-mask lights; with them 2 on devices with four or
// fewer render targets (lightmapped objects are then drawn forward), else 1 (a fifth target).
int32_t GetDeferredShadowMaskMode(const ActiveLightsView& lights, int32_t maxRenderTargets);

// One light to draw, with its shadows (the lighting library's handle, null for none).
struct DeferredLightEntry
{
    const ActiveLight* light = nullptr;
    void* shadows = nullptr;
};

struct DeferredLightList
{
    dynamic_array<DeferredLightEntry> entries{kMemTempAlloc};
    DeferredLightEntry mainLight;

    DeferredLightList() = default;
    ~DeferredLightList();
    DeferredLightList(const DeferredLightList&) = delete;
    DeferredLightList& operator=(const DeferredLightList&) = delete;
    // Gives every entry's shadows back (also when the list goes away).
    void Release();
};

// The on-screen lights other than the main light in order, and the main light apart.
void BuildDeferredLightList(DeferredLightList& list, const ActiveLightsView& lights, const CullResults& results,
                            ShadowMapCache* cache, const MinMaxAABB& receiverBounds);


// The whole deferred shading of one camera. The three outs are cleared first; without the
// deferred material (or with fewer than two passes) nothing is drawn.
void DoDeferredRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque,
                          dynamic_array<RenderObjectData>& leftovers, CullResults& results, RenderTexture*& outDepth,
                          RenderTexture*& outDepthNormals, bool& outDepthResolved);

// The deferred shading material (pass 0 lights, pass 1 the LDR final pass); null without one.
Material* GetDeferredShadingMaterial();

// Writes a device built-in vector of the deferred passes by name (unknown names do nothing).
void SetDeferredBuiltinVector(const char* name, const Vector4f& value);

// The render settings' ambient sky colour as "tolva_Ambient" (its colour channels made linear
// first in linear colour space; alpha as it is), for the deferred paths' lighting passes.
void SetDeferredAmbient(LightingServices& lighting);

// Draws the screen rectangle at the depth once for the mono eye, or per eye on a stereo
// device.
void DrawFullScreenQuadPerEye(GfxDevice& device, Camera& camera, const Rectf& rect, float depth);
