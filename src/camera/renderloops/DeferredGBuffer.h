#pragma once
// The G-buffer pass of deferred shading: the screen-sized targets are made and cleared, and
// every object the loop keeps is drawn with its sub-shader's "DEFERRED" passes, writing the
// stencil bits that the reflection and light passes test later.
#include <cstdint>

class RenderSurfaceBase;
class RenderTexture;
struct DeferredRenderLoop;
class GfxDevice;
struct DeviceStencilState;
struct ShaderPassContext;
struct RenderNode;

inline constexpr int32_t kGBufferMaxTargets = 5;
// Target 3 is the light buffer; target 4 the shadow mask.
inline constexpr int32_t kGBufferLightBuffer = 3;
inline constexpr int32_t kGBufferShadowMask = 4;
inline constexpr char kGBufferTextureName[] = "Deferred GBuffer";

// Stencil bits of the G-buffer: bit 7 an object, bit 6 not lightmapped (lit by every light,
// also the baked main light's), bits 0 to 3 the light layers, bits 4 and 5 never written
// (bit 4 marks light volumes).
enum GBufferStencilBits : uint32_t
{
    kGBufferStencilObject = 0x80u,
    kGBufferStencilDynamic = 0x40u,
    kGBufferStencilVolume = 0x10u,
    kGBufferStencilWriteMask = 0xCFu,
};

struct DeferredGBuffer
{
    RenderTexture* targets[kGBufferMaxTargets] = {};
    // 5, or 4 without the shadow mask target.
    int32_t count = 0;
    // The shared depth surface: the explicit one, else the camera target's.
    RenderSurfaceBase* depthSurface = nullptr;
    // What stands as target 3 (the camera target for an HDR camera).
    RenderTexture* lightBuffer = nullptr;
};

// The object passes' stencil state: every pixel drawn takes the reference in the written bits.
const DeviceStencilState* CreateGBufferStencilState(GfxDevice& device);

// The stencil reference an object writes (before the pass's own reference is OR'ed in).
uint32_t GetGBufferStencilReference(const RenderNode& node, int32_t probeMode, int32_t layerStencilBit);

// The loop's objects [first, last) of its sorted order with their sub-shader's passes of the
// loop's pass type, batched; with a stencil state, each batch sets it with its reference.
void DrawDeferredObjectPasses(const DeferredRenderLoop& loop, ShaderPassContext& passContext, const DeviceStencilState* stencil,
                              uint32_t first, uint32_t last);

// Makes and clears the targets, runs the G-buffer events around the drawing jobs.
void RenderDeferredGBuffer(DeferredRenderLoop& loop, RenderTexture* cameraTarget, bool hdr,
                           RenderSurfaceBase* explicitDepth, DeferredGBuffer& out);
