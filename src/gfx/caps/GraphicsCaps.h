#pragma once
// The process-wide record of what the GPU and its API can do, as far as the device layer
// reads it. The back ends fill it while the device is created; the shader side owns the rest
// of the record and completes it once the device exists.
#include <cstdint>

struct GraphicsCaps
{
    // Shader feature bits (0x10 four colour targets, 0x800 instancing, 0x4000 compute, ...).
    uint32_t featureFlags = 1;
    // Clip space whose depth runs from -w to w: device projections keep their depth rows.
    bool usesMinusOneToOneClipDepth = false;
    bool usesReversedDepth = false;
    // Surfaces asked for without memory may start with don't-care load and store actions.
    bool hasMemorylessTargets = false;
    // The device made its default vertex buffers at start-up and keeps them at that size.
    bool requiresDefaultVertexBuffers = false;
    // Start-up makes the deferred GPU request queue.
    bool usesGpuRequestQueue = false;
    // Shaders may write into textures and buffers bound as random-write targets.
    bool hasRandomWriteTargets = false;
    int32_t maxRenderTextureSize = 128;
    // The one field the device's SetCapabilityValue writes.
    int32_t deviceCapabilityValue = 0;
    // The GLSL program types (2 to 8) the OpenGL ES back end can make.
    static constexpr int kMaxGlslProgramTypes = 8;
    int32_t glslProgramTypes[kMaxGlslProgramTypes] = {};
    int32_t glslProgramTypeCount = 0;
    bool hasInstancing = false;
    // The device runs render passes itself; without, passes run as render targets and clears.
    bool hasNativeRenderPass = false;
    // Bytes; 0 when the API reports no limit for constant buffers.
    int32_t maxConstantBufferSize = 0;
    // Non-power-of-two textures: 0 none, 1 restricted (no mip maps, clamp only), 2 full.
    int32_t npotSupport = 0;
    // One support byte per texture format code (non-zero: the device samples it natively).
    static constexpr int kTextureFormatCodeCount = 66;
    uint8_t supportsTextureFormat[kTextureFormatCodeCount] = {};

    bool SupportsGlslProgramType(int32_t type) const;
};

GraphicsCaps& GetGraphicsCaps();
// Back to the record's defaults (start-up of a new device in tests).
void ResetGraphicsCaps();
// Runs the engine's caps-ready callback list once the back end has filled the record.
void NotifyGraphicsCapsReady();
