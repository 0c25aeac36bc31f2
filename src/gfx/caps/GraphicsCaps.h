#pragma once
// The process-wide record of what the GPU and its API can do, as far as the device layer
// reads it. The back ends fill it while the device is created; the shader side owns the rest
// of the record and completes it once the device exists.
#include <cstdint>

#include "core/strings/String.h"
#include "gfx/caps/GLESCaps.h"

// Bits of formatUsage, per graphics format.
enum FormatUsage : uint32_t
{
    kFormatUsageSample = 2,
    kFormatUsageLoadStore = 4,
    kFormatUsageBlend = 8,
    kFormatUsageRender = 16,
};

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


    // Driver strings: renderer, vendor, version, the version as an API name, driver build.
    core::string deviceName;
    core::string vendorName;
    core::string versionText;
    core::string apiVersionText;
    core::string driverText;
    int32_t vendorCode = 0;
    int32_t deviceCode = 0;
    int32_t isModernIosGpu = 0;
    int32_t batchChannelMask = 0;
    float videoMemoryMB = 0.0f;
    // Render textures keep GL's bottom-left origin; renderers flip only when this is false.
    bool usesBottomLeftOrigin = false;
    int32_t maxAnisotropy = 1;
    int32_t maxTextureUnits = 0;
    int32_t maxTextureSize = 0;
    int32_t maxCubeMapSize = 0;
    int32_t maxTextureArraySlices = 0;
    int32_t maxRenderTargets = 1;
    int32_t maxRandomWriteTargets = 0;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasStereoBuffers = false;
    bool hasMultiSample = false;
    bool hasMultisampledRenderToTexture = false;
    bool hasMultisampleTextureArrays = false;
    bool hasMultiviewMultisampledRenderToTexture = false;
    bool hasPerTargetBlend = false;
    bool hasBlendMinMax = false;
    bool hasAdvancedBlend = false;
    bool hasAdvancedBlendCoherent = false;
    bool has32BitIndexBuffers = false;
    bool hasTimerQuery = false;
    bool hasMultisampleTextureSampling = false;
    bool hasHalfFloatFiltering = false;
    bool hasFloatFiltering = false;
    bool usesDesktopGL = false;
    bool hasMirrorOnce = false;
    bool isOpenGLES = false;
    bool has3DTextures = false;
    bool hasSRGB = false;
    bool clearThroughDeviceAlways = false;
    bool hasRenderTo3D = false;
    bool hasShadowCompare = false;
    bool hasShadowCompareRT = false;
    bool hasDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    bool hasShadowSamplers = false;
    // Surfaces whose contents are discarded start with don't-care loads.
    bool prefersClearOverLoad = false;
    bool hasDesktopTextureFeatures = false;
    bool hasTransformFeedback = false;
    bool hasSparseTextures = false;
    bool isES2Level = false;
    bool disableSRGBWriteOnBlit = false;
    int32_t npotRenderTextureSupport = 0;
    int32_t singlePassStereoSupport = 0;
    int32_t copyTextureSupport = 0;
    // Per graphics format, a mask of FormatUsage bits.
    static constexpr int kGraphicsFormatCount = 146;
    uint32_t formatUsage[kGraphicsFormatCount] = {};
    // Per vertex component format: bit n-1 set allows n components.
    static constexpr int kVertexFormatCount = 13;
    uint32_t vertexFormatDimensions[kVertexFormatCount] = {};
    // Per render-texture format code: can be rendered, written at random, blended.
    static constexpr int kRenderTextureFormatCount = 28;
    bool renderTextureFormatSupported[kRenderTextureFormatCount] = {};
    bool renderTextureFormatRandomWrite[kRenderTextureFormatCount] = {};
    bool renderTextureFormatBlendable[kRenderTextureFormatCount] = {};
    GLESCaps gles;

    bool SupportsGlslProgramType(int32_t type) const;
};

GraphicsCaps& GetGraphicsCaps();
// Back to the record's defaults (start-up of a new device in tests).
void ResetGraphicsCaps();
// Runs the engine's caps-ready callback list once the back end has filled the record.
void NotifyGraphicsCapsReady();
