/*
 * Carries a render texture from its stored description to device surfaces and back. Loading or the
 * setters fill the description, Create checks and adjusts it and makes the surfaces, and
 * DestroySurfaces undoes that. Once surfaces exist most setters refuse to change anything, so a
 * texture must be released before it is reshaped. All textures share a global list, a running
 * memory total and a map from surface to owner, which must exist before Create runs if the active
 * texture is to be found by its surface.
 */
#include "graphics/rendertextures/RenderTexture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "core/containers/PointerHashMap.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/settings/PlayerSettings.h"
#include "objects/type/NoReferencesAttribute.h"

namespace
{
// Bytes per pixel by colour format code. The code must be checked before indexing, which
// GetRenderTextureColorBytesPerPixel does for its callers.
constexpr int32_t kRenderTextureColorBytes[kRenderTextureFormatCodeCount] = {4, 4, 8, 4, 2, 2, 2, 4, 4, 8, 8, 16, 8, 4,
                                                                             4, 2, 1, 16, 8, 4, 4, 4, 4, 4, 8, 2, 8, 4};
// Depth format codes 0, 1 and 2 take 0, 2 and 4 bytes per pixel.
constexpr int32_t kDepthBytesPerPixel[kDepthBufferFormatCount] = {0, 2, 4};
constexpr __int128 kMaxMemorySize = INT64_MAX;
int64_t SaturateMemorySize(__int128 size) { return int64_t(size < kMaxMemorySize ? size : kMaxMemorySize); }

std::list<RenderTexture*>& RenderTextureList()
{
    // Built on first use. A std::list keeps the iterators stored in the textures valid while other
    // textures join and leave.
    static std::list<RenderTexture*> list;
    return list;
}

typedef PointerHashMap<RenderTexture*> RenderSurfaceOwnerMap;
// Null until CreateRenderSurfaceOwnerMap runs and again after the release. In that state lookups
// return null and registrations are dropped without a message.
RenderSurfaceOwnerMap* gRenderSurfaceOwners = nullptr;
// The sum of m_CountedMemory over the textures that have surfaces: Create adds to it and
// DestroySurfaces subtracts.
int64_t gRenderTextureMemoryBytes = 0;

bool IsValidColorFormatCode(int32_t format) { return format >= 0 && format < kRenderTextureFormatCodeCount; }
bool IsValidDepthFormatCode(int32_t format) { return format >= 0 && format < kDepthBufferFormatCount; }

bool RenderTextureCanMipMap(int32_t dimension)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMipMappedRenderTextures)
        return false;
    // Volume textures need a capability of their own on top of the general one.
    return dimension != kTexDim3D || caps.hasMipMapped3DRenderTextures;
}

bool DeviceHasDynamicResolution() { return GetGraphicsCaps().hasDynamicResolution; }

// Rounds up, so a scaled size covers the last partial pixel: 33 at 0.5 gives 17.
int32_t ScaleUp(int32_t value, float scale) { return int32_t(std::ceil(float(value) * scale)); }
} // namespace

int32_t GetRenderTextureColorBytesPerPixel(int32_t colorFormat)
{
    // An unknown code counts as 0 bytes, so sizes can be estimated from stored data before Create
    // has checked it.
    return IsValidColorFormatCode(colorFormat) ? kRenderTextureColorBytes[colorFormat] : 0;
}

// ---- Surface owners and statistics

void CreateRenderSurfaceOwnerMap()
{
    if (gRenderSurfaceOwners == nullptr)
        gRenderSurfaceOwners = TOLVA_NEW(RenderSurfaceOwnerMap, kMemRenderer)(kMemRenderer);
}

void ReleaseRenderSurfaceOwnerMap()
{
    if (gRenderSurfaceOwners == nullptr)
        return;
    TOLVA_DELETE(gRenderSurfaceOwners, kMemRenderer);
    gRenderSurfaceOwners = nullptr;
}

RenderTexture* FindRenderTextureBySurface(const RenderSurfaceBase* surface)
{
    if (surface == nullptr || gRenderSurfaceOwners == nullptr)
        return nullptr;
    auto it = gRenderSurfaceOwners->find(surface);
    return it != gRenderSurfaceOwners->end() ? it->value : nullptr;
}

void RegisterRenderSurfaceOwner(const RenderSurfaceBase* surface, RenderTexture* texture)
{
    if (surface == nullptr || gRenderSurfaceOwners == nullptr)
        return;
    // Inserting does not replace an entry that is already there, so the owner is overwritten by
    // hand. A surface address that is used again then leads to its new texture and not to the old
    // one.
    auto inserted = gRenderSurfaceOwners->insert(surface, texture);
    if (!inserted.second)
        inserted.first->value = texture;
}

void UnregisterRenderSurfaceOwner(const RenderSurfaceBase* surface)
{
    // Null is accepted, which lets DestroySurfaces pass its surfaces without testing them.
    if (surface != nullptr && gRenderSurfaceOwners != nullptr)
        gRenderSurfaceOwners->erase(surface);
}

int64_t GetRenderTextureMemoryBytes() { return gRenderTextureMemoryBytes; }

// Estimates the bytes for one sample per pixel. A 2D texture of 256 by 256 with 4 colour bytes,
// mips and 4 depth bytes gives 262144, plus 87381 for the mips, plus 262144 for depth: 611669 in
// all. GetRuntimeMemorySize multiplies this by the sample count.
int64_t EstimateRenderTextureMemorySize(int32_t width, int32_t height, int32_t volumeDepth, int32_t colorFormat,
                                        int32_t depthFormat, int32_t dimension, bool mipMap)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The same test as IsDepthOnlyOnDevice, and the two must agree: such a texture keeps its
    // content in the depth surface, so no colour bytes are counted.
    const bool depthOnly = (colorFormat == kRTFormatShadowMap && caps.hasShadowCompareRT) ||
                           (colorFormat == kRTFormatDepth && caps.hasDepthTexture);
    // Sizes come from stored data: negative ones count as empty, and the sum is taken in 128
    // bits and saturated so no product of stored values overflows.
    const __int128 pixels = __int128(std::max(width, 0)) * __int128(std::max(height, 0));
    __int128 size = pixels * (depthOnly ? 0 : GetRenderTextureColorBytesPerPixel(colorFormat));
    if (dimension == kTexDim2DArray || dimension == kTexDimCubeArray || dimension == kTexDim3D)
        size *= std::max(volumeDepth, 1);
    else if (dimension == kTexDimCUBE)
        size *= 6;
    // Each mip level has a quarter of the pixels of the one before, so a full chain adds about a
    // third.
    if (mipMap && caps.hasMipMappedRenderTextures)
        size += size / 3;
    // Depth is counted as one layer without mips, whatever the dimension.
    size += pixels * (IsValidDepthFormatCode(depthFormat) ? kDepthBytesPerPixel[depthFormat] : 0);
    return SaturateMemorySize(size);
}

// ---- Class

void RenderTexture::RegisterClass()
{
    ObjectClassDescription description{"RenderTexture", "", kRenderTextureClassID, false, false, &InstallRenderTextureServices,
                                       nullptr, &RemoveRenderTextureServices};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<RenderTexture>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(RenderTexture)

RenderTexture::RenderTexture(MemLabelId label, ObjectCreationMode mode) : Texture(label, mode)
{
    // The second ID is kept for the object's whole life, though Create uses it only when depth can
    // be sampled beside colour. It goes back to the device in the destructor, not in
    // MainThreadCleanup.
    m_SecondaryTexID = GetTextureDevice().AllocateTextureID();
    m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
}

RenderTexture::~RenderTexture()
{
    // A texture deleted without its cleanup still leaves nothing bound or listed.
    DestroySurfaces();
    UnlinkFromGlobalList();
    if (m_SecondaryTexID.IsValid())
    {
        // The map entry is removed only if it still leads to this texture, and before the ID is
        // given back, so that no lookup finds a deleted object under a freed ID.
        if (FindTextureByID(m_SecondaryTexID) == this)
            TextureIDMapRemove(m_SecondaryTexID);
        GetTextureDevice().FreeTextureID(m_SecondaryTexID);
    }
}

void RenderTexture::MainThreadCleanup()
{
    // Release comes first because it may have to make the back buffer active, which needs the
    // surfaces and their owner entries still in place.
    Release();
    GetRenderTextureCameraHooks().OnRenderTextureDestroyed(*this);
    UnlinkFromGlobalList();
    if (m_SecondaryTexID.IsValid() && FindTextureByID(m_SecondaryTexID) == this)
        TextureIDMapRemove(m_SecondaryTexID);
    Super::MainThreadCleanup();
}

template<class TransferFunction>
void RenderTexture::Transfer(TransferFunction& transfer)
{
    // One function serves reading and writing, so the order of the calls is the stored layout.
    // Flags are unpacked into bools, transferred and packed again; when writing, packing puts back
    // the same values.
    Super::Transfer(transfer);
    transfer.Transfer(m_Desc.width, "m_Width");
    transfer.Transfer(m_Desc.height, "m_Height");
    transfer.Transfer(m_Desc.antiAliasing, "m_AntiAliasing");
    transfer.Transfer(m_Desc.depthFormat, "m_DepthFormat");
    transfer.Transfer(m_Desc.colorFormat, "m_ColorFormat");
    bool mipMap = (m_Desc.flags & kRTCreateMipMap) != 0;
    bool generateMips = (m_Desc.flags & kRTCreateAutoGenerateMips) != 0;
    bool sRGB = (m_Desc.flags & kRTCreateSRGB) != 0;
    bool dynamicScale = (m_Desc.flags & kRTCreateDynamicallyScalable) != 0;
    bool bindMS = m_Desc.bindMS != 0;
    transfer.Transfer(mipMap, "m_MipMap");
    transfer.Transfer(generateMips, "m_GenerateMips");
    transfer.Transfer(sRGB, "m_SRGB");
    transfer.Transfer(dynamicScale, "m_UseDynamicScale");
    transfer.Transfer(bindMS, "m_BindMS");
    // Pads after the run of five bools so that the settings behind them start aligned.
    transfer.Align();
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_Desc.dimension, "m_Dimension");
    transfer.Transfer(m_Desc.volumeDepth, "m_VolumeDepth");
    // Touches just the one bit it is given, so creation flags that are not stored keep their
    // values across a load.
    auto setFlag = [this](uint32_t flag, bool on) { m_Desc.flags = on ? (m_Desc.flags | flag) : (m_Desc.flags & ~flag); };
    setFlag(kRTCreateMipMap, mipMap);
    setFlag(kRTCreateAutoGenerateMips, generateMips);
    setFlag(kRTCreateSRGB, sRGB);
    setFlag(kRTCreateDynamicallyScalable, dynamicScale);
    m_Desc.bindMS = bindMS ? 1 : 0;
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(RenderTexture)

bool RenderTexture::IsDepthTexture() const
{
    // Goes by the format code alone. Whether the device really keeps such a texture in its depth
    // surface alone is answered by IsDepthOnlyOnDevice.
    return m_Desc.colorFormat == kRTFormatDepth || m_Desc.colorFormat == kRTFormatShadowMap;
}

// For arrays and volumes the stored depth is returned as it is, cube arrays included; a plain cube
// has its 6 faces.
int32_t RenderTexture::GetImageCount() const
{
    switch (m_Desc.dimension)
    {
        case kTexDim3D:
        case kTexDim2DArray:
        case kTexDimCubeArray: return m_Desc.volumeDepth;
        case kTexDimCUBE: return 6;
        default: return 1;
    }
}

void RenderTexture::LinkIntoGlobalList()
{
    // Leaving the list first means that awakening twice does not list the texture twice.
    UnlinkFromGlobalList();
    std::list<RenderTexture*>& list = RenderTextureList();
    list.push_front(this);
    // The stored position lets the texture leave the list without a search. It is valid only while
    // m_Linked is set.
    m_ListNode = list.begin();
    m_Linked = true;
}

void RenderTexture::UnlinkFromGlobalList()
{
    if (!m_Linked)
        return;
    RenderTextureList().erase(m_ListNode);
    m_Linked = false;
}

void RenderTexture::UpdateTexelSizeAndMipCount(bool mipMap)
{
    // A zero side would divide by zero, so the earlier texel size and mip count stay. Otherwise
    // the texel size becomes positive for positive sides, which discards a negative height set by
    // CorrectVerticalTexelSize.
    if (m_Desc.width == 0 || m_Desc.height == 0)
        return;
    m_TexelSizeX = 1.0f / float(m_Desc.width);
    m_TexelSizeY = 1.0f / float(m_Desc.height);
    m_MipCount = mipMap ? CalculateMipMapCount(m_Desc.width, m_Desc.height, 1) : 1;
}

void RenderTexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Stored values may be anything, so they are brought into range before other code uses them:
    // sizes and depth to at least 1, samples to between 1 and 32.
    m_Desc.width = std::max(m_Desc.width, 1);
    m_Desc.height = std::max(m_Desc.height, 1);
    m_Desc.volumeDepth = std::max(m_Desc.volumeDepth, 1);
    m_Desc.antiAliasing = std::clamp(m_Desc.antiAliasing, 1, 32);
    if (IsDepthTexture())
    {
        // Depth formats are kept without mips and with clamped wrapping, whatever was stored.
        m_Desc.flags &= ~uint32_t(kRTCreateMipMap);
        m_TextureSettings.m_WrapU = m_TextureSettings.m_WrapV = m_TextureSettings.m_WrapW = kTexWrapClamp;
    }
    // Create refuses a cube whose sides differ, so the width decides for both.
    if (m_Desc.dimension == kTexDimCUBE)
        m_Desc.height = m_Desc.width;
    LinkIntoGlobalList();
    // Runs last because it needs the corrected size and mip flag.
    UpdateTexelSizeAndMipCount((m_Desc.flags & kRTCreateMipMap) != 0);
}

bool RenderTexture::UsesSRGBReadWrite() const
{
    // The flag alone is not enough: conversion also depends on the active colour space, and the
    // device's default HDR format never uses it.
    return (m_Desc.flags & kRTCreateSRGB) != 0 && GetActiveColorSpace() == 1 &&
           m_Desc.colorFormat != GetTextureDevice().GetDefaultHDRRTFormat();
}

int32_t RenderTexture::GetScaledWidth() const
{
    // The stored size is returned unless the texture asks for scaling and the device supports it.
    // The description itself is never scaled.
    if ((m_Desc.flags & kRTCreateDynamicallyScalable) == 0 || !DeviceHasDynamicResolution())
        return m_Desc.width;
    return ScaleUp(m_Desc.width, GetDynamicResolutionRegistry().WidthScale());
}

int32_t RenderTexture::GetScaledHeight() const
{
    if ((m_Desc.flags & kRTCreateDynamicallyScalable) == 0 || !DeviceHasDynamicResolution())
        return m_Desc.height;
    return ScaleUp(m_Desc.height, GetDynamicResolutionRegistry().HeightScale());
}

int64_t RenderTexture::GetRuntimeMemorySize() const
{
    const int64_t size = EstimateRenderTextureMemorySize(m_Desc.width, m_Desc.height, m_Desc.volumeDepth, m_Desc.colorFormat,
                                                         m_Desc.depthFormat, m_Desc.dimension, (m_Desc.flags & kRTCreateMipMap) != 0);
    // Each sample is counted as a full copy, so the 611669 bytes of the estimate's example become
    // 2446676 with 4 samples. The product is again taken in 128 bits and saturated.
    return SaturateMemorySize(__int128(size) * std::max(m_Desc.antiAliasing, 1));
}

void RenderTexture::ApplySettings()
{
    AdjustSettingsForRenderTextureFormat(m_TextureSettings, m_Desc.colorFormat);
    // Anisotropy is switched off in a copy, so the value the user chose stays in
    // m_TextureSettings.
    GLTextureSettings settings = m_TextureSettings;
    if (IsDepthTexture() || m_HasSecondaryTexture || (m_Desc.flags & kRTCreateNoAnisotropy) != 0)
        settings.m_Aniso = 0;
    const bool isNPOT = !IsPowerOfTwoTextureSize(m_Desc.width) || !IsPowerOfTwoTextureSize(m_Desc.height);
    GfxDevice& device = GetTextureDevice();
    ApplyTextureSamplerSettings(settings, device, GetTextureID(), m_Desc.dimension, HasMipMap(), GetActiveTextureColorSpace(),
                                m_Desc.shadowSamplingMode, isNPOT);
    // The separate depth texture has its own ID and therefore needs the same sampler settings
    // applied a second time.
    if (m_HasSecondaryTexture)
        ApplyTextureSamplerSettings(settings, device, m_SecondaryTexID, m_Desc.dimension, HasMipMap(),
                                    GetActiveTextureColorSpace(), m_Desc.shadowSamplingMode, isNPOT);
}

bool RenderTexture::IsDepthOnlyOnDevice() const
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return (m_Desc.colorFormat == kRTFormatShadowMap && caps.hasShadowCompareRT) ||
           (m_Desc.colorFormat == kRTFormatDepth && caps.hasDepthTexture);
}

bool RenderTexture::FailCreate(const char* message)
{
    // Returns false every time, so that a failing check in Create can log and leave in one
    // statement.
    LogTextureMessage(message, kLogError, GetInstanceID());
    return false;
}

// Works in stages: check the description, adapt it to the device, choose format and samples,
// decide which surface gets which texture ID, make the surfaces, then register them. Adjustments
// are written to m_Desc and stay there after the call, so the size, depth format or memoryless
// mode may differ from what was asked for.
bool RenderTexture::Create()
{
    if (IsCreated())
        return true;
    GfxDevice& device = GetTextureDevice();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Clears whatever an earlier state left, so each failure below returns with no surfaces.
    DestroySurfaces();
    RenderTextureDesc& d = m_Desc;
    char message[160];

    if (d.width < 1 || d.height < 1)
        return FailCreate("RenderTexture.Create failed: width & height must be larger than 0");
    const bool pot = IsPowerOfTwoTextureSize(d.width) && IsPowerOfTwoTextureSize(d.height);
    if (d.dimension == kTexDimCUBE && (!pot || d.width != d.height))
        return FailCreate("RenderTexture.Create failed: cube maps must be power of two and width must match height");
    if (!device.IsRenderTargetSizeValid(d.width, d.height, d.colorFormat, d.depthFormat))
    {
        // Only power-of-two sizes are made smaller to fit; for other sizes an invalid size is an
        // error.
        if (!pot)
            return FailCreate("RenderTexture.Create failed: requested size is too large.");
        if (caps.maxRenderTextureSize < 4)
        {
            std::snprintf(message, sizeof(message), "RenderTexture.Create failed: maxRenderTextureSize(%d) is too small",
                          caps.maxRenderTextureSize);
            return FailCreate(message);
        }
        // Both sides are halved until the device accepts them, but no side goes below 4: 8192 by 8
        // becomes 4096 by 4, then 2048 by 4. A power of two above 4 can always be halved once
        // more, so the loop ends.
        while (!device.IsRenderTargetSizeValid(d.width, d.height, d.colorFormat, d.depthFormat) &&
               (d.width > 4 || d.height > 4))
        {
            d.width = d.width / 2 >= 4 ? d.width / 2 : d.width;
            d.height = d.height / 2 >= 4 ? d.height / 2 : d.height;
        }
    }
    // Stored codes come from outside data: nothing past this point indexes a table with an
    // unchecked code.
    if (!IsValidColorFormatCode(d.colorFormat) || !caps.renderTextureFormatSupported[d.colorFormat])
    {
        std::snprintf(message, sizeof(message), "RenderTexture.Create failed: format unsupported - %d.", d.colorFormat);
        return FailCreate(message);
    }
    if (!IsValidDepthFormatCode(d.depthFormat))
    {
        ErrorString("Invalid DepthBufferFormat!");
        return false;
    }
    if (caps.hasRandomWriteTargets && (d.flags & kRTCreateEnableRandomWrite) != 0 && !caps.renderTextureFormatRandomWrite[d.colorFormat])
    {
        std::snprintf(message, sizeof(message), "RenderTexture.Create failed: format unsupported for random writes - %d.",
                      d.colorFormat);
        return FailCreate(message);
    }
    // Support level 0 refuses these sizes altogether. Further down, any level other than 2 accepts
    // them but without mips.
    if (!pot && caps.npotRenderTextureSupport == 0)
        return FailCreate("RenderTexture.Create failed: non-power-of-two sizes not supported.");
    switch (d.dimension)
    {
        case kTexDimCUBE:
            if (!caps.hasRenderToCubemap || (!caps.hasRenderToCubeDepth && IsDepthTexture()))
                return FailCreate("RenderTexture.Create failed: cubemap not supported.");
            break;
        case kTexDimCubeArray:
            if (!caps.hasCubeArrayTextures)
                return FailCreate("RenderTexture.Create failed: CubeArray textures are not supported.");
            break;
        case kTexDim2DArray:
            if (!caps.has2DArrayTextures)
                return FailCreate("RenderTexture.Create failed: 2DArray textures are not supported.");
            break;
        case kTexDim3D:
            // A device that cannot render to volumes may still make one for random writes.
            if (!caps.has3DTextures || !(caps.hasRenderTo3D || (d.flags & kRTCreateEnableRandomWrite) != 0))
                return FailCreate("RenderTexture.Create failed: volume texture not supported.");
            break;
        default: break;
    }

    // Memoryless fix-ups.
    if ((d.flags & kRTCreateEnableRandomWrite) != 0 && (d.memorylessMode & kRTMemorylessColor) != 0)
    {
        LogTextureMessage("RenderTexture.Create: enableRandomWrite and RenderTextureMemoryless.Color are not compatible, "
                          "excluding RenderTextureMemoryles.Color.",
                          kLogWarning, GetInstanceID());
        d.memorylessMode &= ~uint32_t(kRTMemorylessColor);
    }
    // Memoryless colour is kept only for a single sample without random writes, and the
    // multisample bit only where there are samples and device support. The requested sample count
    // is tested here; the device may grant fewer later on.
    if ((d.memorylessMode & kRTMemorylessColor) != 0 && d.antiAliasing >= 2)
        d.memorylessMode &= ~uint32_t(kRTMemorylessColor);
    if ((d.memorylessMode & kRTMemorylessMSAA) != 0 && (d.antiAliasing < 2 || !caps.hasMemorylessMSAA))
        d.memorylessMode &= ~uint32_t(kRTMemorylessMSAA);

    const bool depthOnly = IsDepthOnlyOnDevice();
    // Here the depth surface is the texture itself, so it cannot be missing. Code 1 is the format
    // with 2 bytes per pixel.
    if (depthOnly && d.depthFormat == 0)
    {
        LogTextureMessage("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                          "Changing to a 16 bit depth buffer.",
                          kLogWarning, GetInstanceID());
        d.depthFormat = 1;
    }

    bool useMips = (d.flags & kRTCreateMipMap) != 0 && RenderTextureCanMipMap(d.dimension);
    if (!pot && caps.npotRenderTextureSupport != 2)
        useMips = false;

    // The default codes are resolved into a local, so the description keeps saying "default" and a
    // later Create asks the device again.
    int32_t format = d.colorFormat;
    if (format == kRTFormatDefaultHDR)
        format = device.GetDefaultHDRRTFormat();
    else if (format == kRTFormatDefault)
        format = device.GetDefaultRTFormat();
    // The format indexes the sample mask tables below, so a code outside them is replaced first.
    if (!IsValidColorFormatCode(format))
        format = kRTFormatARGB32;

    const bool sRGB = UsesSRGBReadWrite();
    const int32_t requested = std::clamp(d.antiAliasing, 1, 32);
    int32_t samples = 1;
    // Without depth the requested count goes to the device as it is. With depth, colour and depth
    // must agree on a count; other dimensions, or a device without multisampling, get 1.
    if (d.depthFormat == 0)
        samples = requested;
    else if (caps.hasMultiSample && (d.dimension == kTexDim2D || (d.dimension == kTexDim2DArray && caps.hasMultisampleTextureArrays)))
    {
        // Bit n set means that n samples are supported, and both surfaces must support the count.
        // With 8 requested and bits 2 and 4 in common, the loop passes over 8 to 5 and stops at 4.
        // With no common bit it ends at 1.
        const uint64_t mask = (sRGB ? caps.renderTextureSampleMasksSRGB[format] : caps.renderTextureSampleMasks[format]) &
                              caps.depthSampleMasks[d.depthFormat];
        samples = requested;
        while (samples >= 2 && ((mask >> samples) & 1u) == 0)
            --samples;
        samples = std::max(samples, 1);
    }
    // From here on the granted count decides, not the requested one.
    const bool msaa = samples >= 2;
    bool bindable = false;
    if (msaa)
    {
        useMips = false;
        const bool canSample = d.dimension == kTexDim2DArray ? caps.hasMultisampleTextureSampling && caps.hasMultisampleTextureArrays
                                                             : caps.hasMultisampleTextureSampling;
        // Bindable means that shaders read the multisampled surface itself under the main ID. If
        // not, a separate resolve surface takes that ID.
        bindable = d.bindMS != 0 || canSample;
    }

    const bool dynamicScale = (d.flags & kRTCreateDynamicallyScalable) != 0 && DeviceHasDynamicResolution();
    // These IDs start out invalid, and the surface given m_TexID is the one that samplers of this
    // texture see.
    TextureID colorTexture, resolvedTexture, depthTexture;
    m_HasSecondaryTexture = false;
    if (depthOnly)
    {
        // A multisampled depth texture gets the main ID only if it is bound multisampled or
        // flagged to keep its depth texture; otherwise its depth surface is made without an ID.
        if (!(msaa && d.bindMS == 0 && (d.flags & kRTCreateKeepMSAADepthTexture) == 0))
            depthTexture = m_TexID;
    }
    else
    {
        if (!msaa || bindable)
            colorTexture = m_TexID;
        else
            resolvedTexture = m_TexID;
        // Depth beside colour is offered under the secondary ID where the device can sample it.
        // The bind-depth flag asks for it regardless of these conditions.
        const bool sampleDepth =
            d.depthFormat != 0 && caps.hasDepthTexture &&
            ((d.dimension == kTexDim2D && !msaa) || (d.dimension == kTexDim2DArray && (!msaa || (bindable && d.usage != 0))));
        if (sampleDepth || (d.flags & kRTCreateBindMSDepth) != 0)
        {
            depthTexture = m_SecondaryTexID;
            m_HasSecondaryTexture = true;
        }
    }

    // Flags that apply to colour and depth alike are collected once; each surface then adds its
    // own.
    uint32_t both = 0;
    if (dynamicScale)
        both |= kSurfaceDynamicScale;
    if (d.usage != 0)
        both |= kSurfaceUsage;
    if ((d.flags & kRTCreateAllowVerticalFlip) == 0)
        both |= kSurfaceNoFlip;
    uint32_t colorFlags = both;
    if (useMips)
        colorFlags |= kSurfaceMipMaps;
    if ((d.flags & kRTCreateAutoGenerateMips) != 0)
        colorFlags |= kSurfaceAutoGenerateMips;
    if (sRGB)
        colorFlags |= kSurfaceSRGB;
    if ((d.flags & kRTCreateEnableRandomWrite) != 0)
        colorFlags |= kSurfaceRandomWrite;
    if ((d.memorylessMode & (kRTMemorylessColor | kRTMemorylessMSAA)) != 0)
        colorFlags |= kSurfaceMemoryless;
    // A depth-only texture still gets a colour surface, marked as having no storage, because both
    // surfaces are required below.
    if (depthOnly || (!msaa && !colorTexture.IsValid()))
        colorFlags |= kSurfaceNoStorage;
    if (d.bindMS != 0)
        colorFlags |= kSurfaceBindMS;

    const TextureDimension dim = TextureDimension(d.dimension);
    m_ColorSurface = device.CreateRenderColorSurface(colorTexture, d.width, d.height, samples, d.volumeDepth, dim, format, colorFlags);
    // The resolve target keeps what was rendered, so it is never memoryless even when the
    // multisampled surface is.
    if (msaa && !bindable && (d.flags & kRTCreateNoResolvedColorSurface) == 0)
        m_ResolvedColorSurface = device.CreateRenderColorSurface(resolvedTexture, d.width, d.height, 1, d.volumeDepth, dim, format,
                                                                 colorFlags & ~uint32_t(kSurfaceMemoryless));

    uint32_t depthFlags = both;
    if (d.colorFormat == kRTFormatShadowMap)
    {
        depthFlags |= kSurfaceShadowMap;
        // A shadow map starts each creation in mode 0. SetShadowSamplingMode can change it
        // afterwards, as it is allowed on a created texture.
        d.shadowSamplingMode = 0;
    }
    if ((d.flags & kRTCreateDepthSurfaceFlag) != 0)
        depthFlags |= kSurfaceDepthExtra;
    if ((d.memorylessMode & kRTMemorylessDepth) != 0)
        depthFlags |= kSurfaceMemoryless;
    // Even without a depth format a depth surface is made, marked as holding no depth, so later
    // code can rely on both surfaces being there.
    if (d.depthFormat == 0)
    {
        depthFlags |= kSurfaceNoDepth;
        if (!depthTexture.IsValid())
            depthFlags |= kSurfaceNoStorage;
    }
    m_DepthBoundAsMS = d.bindMS != 0 || (msaa && (d.flags & kRTCreateBindMSDepth) != 0);
    if (m_DepthBoundAsMS)
        depthFlags |= kSurfaceBindMS;
    m_DepthSurface = device.CreateRenderDepthSurface(depthTexture, d.width, d.height, samples, d.volumeDepth, dim, d.depthFormat, depthFlags);
    // Only a texture asked to be bound multisampled counts: a device that samples multisampled
    // surfaces directly keeps serving plain samplers the texture as before.
    m_TextureIsMultisampled =
        msaa && d.bindMS != 0 && m_TexID.IsValid() && (colorTexture == m_TexID || depthTexture == m_TexID);

    if (m_ColorSurface == nullptr || m_DepthSurface == nullptr)
    {
        LogTextureMessage("RenderTexture.Create failed", kLogError, GetInstanceID());
        // One of the two may have been made, and this frees it. The memory total is unaffected
        // because m_CountedMemory has not been set yet.
        DestroySurfaces();
        return false;
    }

    // The amount is remembered so that DestroySurfaces subtracts exactly what was added.
    m_CountedMemory = GetRuntimeMemorySize();
    gRenderTextureMemoryBytes += m_CountedMemory;
    TextureIDMapInsert(m_TexID, this);
    if (m_HasSecondaryTexture)
        TextureIDMapInsert(m_SecondaryTexID, this);
    device.SetRenderSurfaceName(m_ColorSurface, GetName());
    device.SetRenderSurfaceName(m_DepthSurface, GetName());
    // The resolve surface is not entered, so FindRenderTextureBySurface finds this texture by its
    // colour or depth surface.
    RegisterRenderSurfaceOwner(m_ColorSurface, this);
    RegisterRenderSurfaceOwner(m_DepthSurface, this);
    // Only stored here; ApplySettings below sends it to the device with the other sampler
    // settings.
    SetStoredColorSpaceNoApply(sRGB ? 1 : 0);
    // Uses the mips actually granted, so the count is 1 when multisampling or the device ruled
    // them out, even if the flag is set.
    UpdateTexelSizeAndMipCount(useMips);
    ApplySettings();
    return true;
}

void RenderTexture::DestroySurfaces()
{
    // Repeated calls are harmless. The resolve surface is tested as well, so that one left on its
    // own is still destroyed.
    if (!IsCreated() && m_ResolvedColorSurface == nullptr)
        return;
    // The owner entries go while the pointers are still known; afterwards a new surface at the
    // same address could be mistaken for this texture's.
    UnregisterRenderSurfaceOwner(m_ColorSurface);
    UnregisterRenderSurfaceOwner(m_DepthSurface);
    gRenderTextureMemoryBytes -= m_CountedMemory;
    m_CountedMemory = 0;
    m_TextureIsMultisampled = false;
    GfxDevice& device = GetTextureDevice();
    RenderSurfaceBase** surfaces[] = {&m_ColorSurface, &m_ResolvedColorSurface, &m_DepthSurface};
    for (RenderSurfaceBase** surface : surfaces)
    {
        if (*surface == nullptr)
            continue;
        // The camera hook is told while the surface still exists, so it can drop its references
        // before the device destroys it.
        GetRenderTextureCameraHooks().OnRenderSurfaceReleased(*surface);
        device.DestroyRenderSurface(*surface);
        *surface = nullptr;
    }
}

void RenderTexture::Release()
{
    GfxDevice& device = GetTextureDevice();
    bool warned = false;
    // GetActive(0) covers the first colour target, or the depth surface when there is no colour.
    // The other branch looks for this texture's surfaces in every colour slot and in the depth
    // slot.
    if (IsCreated() && GetActive(0) == this)
    {
        LogTextureMessage("Releasing render texture that is set to be RenderTexture.active!", kLogWarning, GetInstanceID());
        warned = true;
    }
    else if (IsCreated())
    {
        bool colorBound = false;
        for (int32_t i = 0; i < RenderTargetSetup::kMaxColorTargets && !colorBound; ++i)
        {
            const RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
            colorBound = active != nullptr && (active == m_ColorSurface || active == m_ResolvedColorSurface || active == m_DepthSurface);
        }
        if (colorBound)
            LogTextureMessage("Releasing render texture that has a target bound as an active color surface!", kLogWarning,
                              GetInstanceID());
        else if (m_DepthSurface != nullptr && device.GetActiveRenderDepthSurface() == m_DepthSurface)
            LogTextureMessage("Releasing render texture that has a target bound as an active depth surface!", kLogWarning,
                              GetInstanceID());
        warned = colorBound || (m_DepthSurface != nullptr && device.GetActiveRenderDepthSurface() == m_DepthSurface);
    }
    // The warning flag also says that a surface is bound. The back buffer is made active before
    // the surfaces are destroyed, so the device is not left with a dead target.
    if (warned)
        SetActive(nullptr, 0, -1, 0, 0);
    DestroySurfaces();
}

void RenderTexture::ReleaseAll()
{
    // Switching to the back buffer first unbinds the active texture, so the releases below need
    // not each do so.
    SetActive(nullptr, 0, -1, 0, 0);
    // Works on a copy, so the loop does not depend on the list staying unchanged during the
    // releases. Released textures remain listed and can be created again.
    std::vector<RenderTexture*> textures(RenderTextureList().begin(), RenderTextureList().end());
    for (RenderTexture* texture : textures)
        texture->Release();
}

// ---- Setters

bool RenderTexture::RefuseWhenCreated(const char* message) const
{
    // A true result tells the setter to stop: the error is logged and the description must stay as
    // it is, since the surfaces were built from it.
    if (!IsCreated())
        return false;
    LogTextureMessage(message, kLogError, GetInstanceID());
    return true;
}

void RenderTexture::SetWidth(int32_t width)
{
    // Refused on a created texture even if the width is the same; the setters that compare first
    // accept an unchanged value silently.
    if (RefuseWhenCreated("Setting width of already created render texture is not supported!"))
        return;
    m_Desc.width = width;
    UpdateTexelSizeAndMipCount((m_Desc.flags & kRTCreateMipMap) != 0);
}

void RenderTexture::SetHeight(int32_t height)
{
    if (RefuseWhenCreated("Setting height of already created render texture is not supported!"))
        return;
    m_Desc.height = height;
    UpdateTexelSizeAndMipCount((m_Desc.flags & kRTCreateMipMap) != 0);
}

void RenderTexture::SetAntiAliasing(int32_t samples)
{
    if (samples < 1)
    {
        LogTextureMessage("Invalid antiAliasing value (must be at least 1)", kLogError, GetInstanceID());
        return;
    }
    // The comparison stands first so that setting the current value on a created texture logs no
    // error.
    if (samples == m_Desc.antiAliasing ||
        RefuseWhenCreated("Setting anti-aliasing of already created render texture is not supported!"))
        return;
    m_Desc.antiAliasing = samples;
}

void RenderTexture::SetVolumeDepth(int32_t depth)
{
    if (depth == m_Desc.volumeDepth ||
        RefuseWhenCreated("Setting volume depth of already created render texture is not supported!"))
        return;
    m_Desc.volumeDepth = depth;
}

void RenderTexture::SetBindMS(bool bind)
{
    // Only 2D textures can be switched on; switching off is accepted for every dimension.
    if (bind && m_Desc.dimension != kTexDim2D)
    {
        LogTextureMessage("Invalid operation for this texture type", kLogError, GetInstanceID());
        return;
    }
    const int32_t value = bind ? 1 : 0;
    if (value == m_Desc.bindMS ||
        RefuseWhenCreated("Setting bind as Texture2DMS of already created render texture is not supported!"))
        return;
    m_Desc.bindMS = value;
}

void RenderTexture::SetColorFormat(int32_t format)
{
    // The default code is replaced by the device's actual format at once, so it is the resolved
    // code that gets stored.
    if (format == kRTFormatDefault)
        format = GetTextureDevice().GetDefaultRTFormat();
    if (!IsValidColorFormatCode(format))
    {
        ErrorString("Invalid RenderTextureFormat!");
        return;
    }
    if (RefuseWhenCreated("Setting color format of already created render texture is not supported!"))
        return;
    m_Desc.colorFormat = format;
    // Unlike ApplySettings, this clears the stored anisotropy itself, so going back to a colour
    // format later does not restore it.
    if (IsDepthTexture() || (m_Desc.flags & kRTCreateNoAnisotropy) != 0)
        m_TextureSettings.m_Aniso = 0;
}

void RenderTexture::SetDepthFormat(int32_t format)
{
    if (!IsValidDepthFormatCode(format))
    {
        ErrorString("Invalid DepthBufferFormat!");
        return;
    }
    if (format == m_Desc.depthFormat ||
        RefuseWhenCreated("Setting depth format of already created render texture is not supported!"))
        return;
    m_Desc.depthFormat = format;
}

void RenderTexture::SetDimension(int32_t dimension)
{
    // A plain range test, which relies on the supported dimensions having consecutive codes from
    // 2D to CubeArray.
    if (dimension < kTexDim2D || dimension > kTexDimCubeArray)
    {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Setting unsupported RenderTexture dimension %d (only 2D, Cube, 3D, 2DArray, CubeArray are supported)", dimension);
        LogTextureMessage(message, kLogError, GetInstanceID());
        return;
    }
    if (dimension == m_Desc.dimension ||
        RefuseWhenCreated("Setting dimension of already created render texture is not supported!"))
        return;
    m_Desc.dimension = dimension;
}

void RenderTexture::SetShadowSamplingMode(int32_t mode)
{
    // There is no created check because only sampler settings change, and ApplySettings sends them
    // at once. Formats other than the shadow map ignore the call.
    if (mode == m_Desc.shadowSamplingMode || m_Desc.colorFormat != kRTFormatShadowMap)
        return;
    m_Desc.shadowSamplingMode = mode;
    ApplySettings();
}

void RenderTexture::SetMipMap(bool mipMap)
{
    if (RefuseWhenCreated("Setting mipmap mode of already created render texture is not supported!"))
        return;
    // The flag is dropped if the device cannot mip the current dimension, so the dimension should
    // be set before this is called.
    const bool kept = mipMap && RenderTextureCanMipMap(m_Desc.dimension);
    m_Desc.flags = kept ? (m_Desc.flags | kRTCreateMipMap) : (m_Desc.flags & ~uint32_t(kRTCreateMipMap));
    UpdateTexelSizeAndMipCount(kept);
}

void RenderTexture::SetGenerateMips(bool generate)
{
    if (generate == ((m_Desc.flags & kRTCreateAutoGenerateMips) != 0) ||
        RefuseWhenCreated("Setting mipmap generation of already created render texture is not supported!"))
        return;
    // Equal values have already returned, so flipping the bit gives the requested state. SetSRGB
    // and SetUseDynamicScale work the same way.
    m_Desc.flags ^= kRTCreateAutoGenerateMips;
}

void RenderTexture::SetSRGB(bool sRGB)
{
    if (sRGB == ((m_Desc.flags & kRTCreateSRGB) != 0) ||
        RefuseWhenCreated("Setting sRGB mode of already created render texture is not supported!"))
        return;
    m_Desc.flags ^= kRTCreateSRGB;
}

void RenderTexture::SetUseDynamicScale(bool scale)
{
    if (scale == ((m_Desc.flags & kRTCreateDynamicallyScalable) != 0) ||
        RefuseWhenCreated("Setting dynamic scaling of already created render texture is not supported!"))
        return;
    m_Desc.flags ^= kRTCreateDynamicallyScalable;
}

void RenderTexture::SetRenderTextureDesc(const RenderTextureDesc& desc)
{
    if (RefuseWhenCreated("Setting render texture desc of already created render texture is not supported!"))
        return;
    // The old codes are kept so that an invalid one in the new description does not replace them;
    // the setter called further down then logs the error.
    const int32_t colorFormat = m_Desc.colorFormat;
    const int32_t depthFormat = m_Desc.depthFormat;
    m_Desc = desc;
    if (!IsValidColorFormatCode(desc.colorFormat))
        m_Desc.colorFormat = colorFormat;
    if (!IsValidDepthFormatCode(desc.depthFormat))
        m_Desc.depthFormat = depthFormat;
    // The fields are already copied, and the setters run for what else they do: texel size, mip
    // count, resolving the default format and dropping mips the device cannot make. Those that
    // compare first return at once when the value matches.
    SetWidth(desc.width);
    SetHeight(desc.height);
    SetColorFormat(desc.colorFormat);
    SetDepthFormat(desc.depthFormat);
    SetMipMap((desc.flags & kRTCreateMipMap) != 0);
    SetSRGB((desc.flags & kRTCreateSRGB) != 0);
    m_Desc.flags = (m_Desc.flags & ~uint32_t(kRTCreateKeepMSAADepthTexture)) | (desc.flags & kRTCreateKeepMSAADepthTexture);
    SetAntiAliasing(desc.antiAliasing);
    SetBindMS(desc.bindMS != 0);
    SetShadowSamplingMode(desc.shadowSamplingMode);
    SetDimension(desc.dimension);
}

RenderTexture* AsRenderTexture(Object* object)
{
    // The type test makes the cast valid; null and objects of other classes give null.
    return object != nullptr && object->Is<RenderTexture>() ? static_cast<RenderTexture*>(object) : nullptr;
}
