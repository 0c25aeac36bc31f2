#pragma once
// The process-wide record of what the GPU and its API can do. A runtime static holds it from
// start-up to the final clean-up; the back end fills it while the device is created,
// FinishDeviceCaps completes it once the device exists, and everything else only reads it.
// The record also decides whether the player can start on this GPU at all.
#include <cstdint>

#include "core/strings/String.h"
#include "gfx/caps/GLESCaps.h"
#include "gfx/caps/MetalCaps.h"

// Bits of formatUsage, per graphics format.
enum FormatUsage : uint32_t
{
    kFormatUsageSample = 2,
    kFormatUsageLoadStore = 4,
    kFormatUsageBlend = 8,
    kFormatUsageRender = 16,
};

// Bits of featureFlags (what shader variants may require and the device can do).
enum GraphicsFeatureFlags : uint32_t
{
    kGfxFeatureFourRenderTargets = 0x10,
    // The multiple-render-target support deferred shading needs.
    kGfxFeatureDeferredTargets = 0x80,
    kGfxFeature2DArrays = 0x400,
    kGfxFeatureInstancing = 0x800,
    kGfxFeatureGeometryShaders = 0x1000,
    kGfxFeatureCubeArrays = 0x2000,
    // Compute shaders; the GLES device also binds sampler objects only with it.
    kGfxFeatureCompute = 0x4000,
    kGfxFeatureRandomWrite = 0x8000,
    // Tessellation sets both bits; hull and domain stages ask for the upper one.
    kGfxFeatureTessellation = 0x30000,
    kGfxFeatureTessellationStages = 0x20000,
    kGfxFeatureEightRenderTargets = 0x200000,
};

struct GraphicsCaps
{
    // GraphicsFeatureFlags bits.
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
    // The device draws quads itself; otherwise the dynamic buffer turns them into triangles.
    bool hasNativeQuad = false;
    // Channels a vertex program is always fed, from default streams when a mesh lacks them
    // (normal, colour and tangent).
    uint32_t requiredShaderChannels = 0x86;
    // The device runs render passes itself; without, passes run as render targets and clears.
    bool hasNativeRenderPass = false;
    // Bytes; 0 when the API reports no limit for constant buffers.
    int32_t maxConstantBufferSize = 0;
    // Non-power-of-two textures: 0 none, 1 restricted (no mip maps, clamp only), 2 full.
    int32_t npotSupport = 0;
    // Compressed textures need power-of-two sizes unless NPOT support is full.
    bool compressedTexturesNeedPOT = false;
    // Per texture format code: the device samples it natively.
    static constexpr int kTextureFormatCodeCount = 66;
    bool textureFormatSupported[kTextureFormatCodeCount] = {};

    // Driver strings: renderer, vendor, version, the version as an API name, driver build.
    core::string deviceName;
    core::string vendorName;
    core::string versionText;
    core::string apiVersionText;
    core::string driverText;
    int32_t vendorCode = 0;
    int32_t deviceCode = 0;
    int32_t isModernIosGpu = 2;
    int32_t batchChannelMask = 4;
    float videoMemoryMB = 16.0f;
    // Render textures keep GL's bottom-left origin; renderers flip only when this is false.
    bool usesBottomLeftOrigin = false;
    int32_t maxAnisotropy = 1;
    int32_t maxTextureUnits = 8;
    int32_t maxTextureSize = 256;
    int32_t maxCubeMapSize = 64;
    int32_t maxTextureArraySlices = 1;
    int32_t maxRenderTargets = 1;
    int32_t maxRandomWriteTargets = 0;
    bool hasAnisoFilter = false;
    bool hasMipLevelBias = false;
    bool hasMipMaxLevel = false;
    bool hasStereoBuffers = false;
    bool hasMultiSample = false;
    // Render targets may be drawn at a fraction of their size (no back end here reports it).
    bool hasDynamicResolution = false;
    bool hasMultisampledRenderToTexture = false;
    bool hasMultisampleTextureArrays = false;
    bool hasMultiviewMultisampledRenderToTexture = false;
    bool hasPerTargetBlend = false;
    bool hasBlendMinMax = false;
    bool hasAdvancedBlend = false;
    bool hasAdvancedBlendCoherent = false;
    // Logical blend operations (codes 5 to 20).
    bool hasBlendLogicOps = false;
    // The device's shader hardware tier (0 to 2): variants built for another tier are skipped.
    int32_t shaderHardwareTier = 0;
    bool has32BitIndexBuffers = true;
    bool hasTimerQuery = false;
    bool hasMultisampleTextureSampling = false;
    bool hasHalfFloatFiltering = false;
    bool hasFloatFiltering = false;
    // The GLES back end does not report it: depth textures count as filterable.
    bool hasDepthTextureFiltering = true;
    bool usesDesktopGL = false;
    bool hasMirrorOnce = false;
    bool isOpenGLES = false;
    bool has3DTextures = false;
    bool hasSRGB = false;
    // The back buffer can hold the wide (P3) gamut; no OpenGL ES surface here offers one.
    bool hasWideColorBackbuffer = false;
    bool clearThroughDeviceAlways = true;
    // Every clear is drawn as a quad (devices whose clear ignores the viewport badly).
    bool forceDrawnClears = false;
    // The depth draws into a deferred path's depth buffer take a global depth bias of 1; no
    // back end here asks for it.
    bool needsDepthBiasForDepthDraws = false;
    // Cameras that draw a skybox still clear colour as well (tiled GPUs keep no old contents).
    bool needsFullClearOnSkybox = false;
    // Times 1e-6, the depth epsilon of projections whose far plane is at infinity (the sky's):
    // it keeps the sky just in front of the far plane. A device of low depth precision asks for
    // a larger one; no back end here does.
    float depthEpsilonFactor = 1.0f;
    bool hasRenderTo3D = false;
    bool hasShadowCompare = false;
    bool hasShadowCompareRT = false;
    bool hasDepthTexture = false;
    bool hasStencilInDepthTexture = false;
    bool hasShadowSamplers = false;
    // Shadow maps are always sampled with depth compare (the device's programs read them
    // through compare samplers), so every shadow map asks for it, not only soft or cascaded ones.
    bool hasShadowCompareAlways = false;
    // Soft shadow filtering is not affordable on the device: soft shadows draw as hard ones.
    bool noSoftShadows = false;
    // The depth bias of point and spot light shadow maps is doubled (depth of low precision).
    bool doublesShadowBias = false;
    // Surfaces whose contents are discarded start with don't-care loads.
    bool prefersClearOverLoad = false;
    bool hasDesktopTextureFeatures = false;
    bool hasTransformFeedback = false;
    bool hasSparseTextures = false;
    bool isES2Level = false;
    bool disableSRGBWriteOnBlit = false;
    int32_t npotRenderTextureSupport = 0;
    int32_t singlePassStereoSupport = 0;
    // Both stereo eyes drawn as instances of one draw.
    bool hasStereoInstancing = false;
    int32_t copyTextureSupport = 0;
    // Per graphics format, a mask of FormatUsage bits.
    static constexpr int kGraphicsFormatCount = 146;
    uint32_t formatUsage[kGraphicsFormatCount] = {};
    // Per vertex component format: bit n-1 set allows n components.
    static constexpr int kVertexFormatCount = 13;
    uint32_t vertexFormatDimensions[kVertexFormatCount] = {};
    // Per render-texture format code: can be rendered, written at random, blended. Until a
    // back end says otherwise only the two 16-bit colour formats (codes 7 and 9) render.
    static constexpr int kRenderTextureFormatCount = 28;
    bool renderTextureFormatSupported[kRenderTextureFormatCount] = {};
    bool renderTextureFormatRandomWrite[kRenderTextureFormatCount] = {};
    bool renderTextureFormatBlendable[kRenderTextureFormatCount] = {};
    // Render textures: cubemap targets (and depth ones), 2D-array and cubemap-array
    // textures, mip maps on render textures (and on 3D ones), memoryless multisampling, and
    // the supported sample counts (bit n = n samples) by render-texture format, linear and
    // sRGB, and by depth format (none, 16-bit, full). A device without them renders only
    // single-sampled 2D targets.
    bool hasRenderToCubemap = false;
    bool hasRenderToCubeDepth = false;
    bool has2DArrayTextures = false;
    bool hasCubeArrayTextures = false;
    bool hasMipMappedRenderTextures = false;
    bool hasMipMapped3DRenderTextures = false;
    bool hasMemorylessMSAA = false;
    uint64_t renderTextureSampleMasks[kRenderTextureFormatCount] = {};
    uint64_t renderTextureSampleMasksSRGB[kRenderTextureFormatCount] = {};
    uint64_t depthSampleMasks[3] = {};
    // Set by FinishDeviceCaps: rendering path 2 (legacy deferred) and path 3 (deferred, whose
    // passes are only built with this flag) may be used.
    bool hasLegacyDeferred = false;
    bool hasDeferred = false;
    // Also by FinishDeviceCaps: the motion-vector pass's two half-float channels can be drawn.
    bool hasMotionVectors = false;
    GLESCaps gles;
    MetalCaps metal;

    GraphicsCaps();

    bool SupportsGlslProgramType(int32_t type) const;

    // Derives the deferred-rendering flags from the device's features, its render-texture
    // formats and the physical memory (MB, 0 when unknown), then runs the caps-ready callback
    // list. Device creation calls it once the device exists.
    void FinishDeviceCaps(uint64_t physicalMemoryMB, int32_t renderer);
    // Frees the five driver texts (the device is going away).
    void ClearTexts();
};

GraphicsCaps& GetGraphicsCaps();
// Back to the record's defaults (start-up of a new device in tests).
void ResetGraphicsCaps();

// Empty when the player can run on the GPU the record describes, else the reason. The forms
// without arguments read the device's renderer and the player's colour space.
core::string CheckGPURequirements(const GraphicsCaps& caps, int32_t renderer, int32_t activeColorSpace);
core::string CheckGPURequirements(const GraphicsCaps& caps);
