// Render textures (or the back buffer) as the device's active render targets, resolves of
// multisampled targets, viewports and the projection flip, and the per-texture operations on
// created surfaces: discard, mips, grabs and shader bindings.
#include <algorithm>
#include <cmath>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/RenderPassSetup.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gfx/stereo/SinglePassStereoState.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "player/platform/ScreenManager.h"

namespace
{
// Raised once for each GrabIntoRenderTexture call and read through GetRenderTextureGrabCount;
// nothing here sets it back.
uint64_t gRenderTextureGrabCount = 0;

// Two bit layouts live side by side: the kActive values belong to the flags callers pass to
// SetActive, the kSetup values to RenderTargetSetup::flags. The same bit differs between them: 0x8
// asks for a depth load in the first and for resolving targets that stay bound in the second.
constexpr uint32_t kActiveKeepViewport = 0x1;
constexpr uint32_t kActiveResolveStaying = 0x2;
constexpr uint32_t kActiveColorLoad = 0x4;
constexpr uint32_t kActiveDepthLoad = 0x8;
constexpr uint32_t kSetupResolveStaying = 0x8;
constexpr uint32_t kSetupNoResolve = 0x20;
constexpr uint8_t kRequestedLoadAction = 2;

// Translates caller flags to setup flags. 0x4 and 0x8 move down to 0x1 and 0x2, 0x2 moves up to
// 0x8, and 0x10 and 0x20 pass unchanged, so 0x26 becomes 0x29. The keep-viewport bit 0x1 is
// dropped here; ApplyRenderTargets reads it from the original flags.
uint32_t RenderTargetSetupFlags(uint32_t flags) { return (flags & 0x30) | ((flags >> 2) & 0x3) | ((flags << 2) & 0x8); }

// Pending load and store actions count for one activation: they are copied out and then cleared on
// the surface. A memoryless surface keeps its actions for the next activation too. With a null
// surface the outputs stay as the caller had them.
void TakePendingActions(RenderSurfaceBase* surface, bool requestLoad, uint8_t& load, uint8_t& store)
{
    if (surface == nullptr)
        return;
    load = requestLoad ? kRequestedLoadAction : surface->loadAction;
    store = surface->storeAction;
    if ((surface->flags & kSurfaceMemoryless) == 0)
        surface->loadAction = surface->storeAction = 0;
}

bool IsActiveColorSurfaceIn(const RenderSurfaceBase* surface, const RenderTargetSetup& setup)
{
    for (int32_t j = 0; j < setup.colorCount; ++j)
        if (setup.color[j] == surface)
            return true;
    return false;
}

RectInt RoundEyeRect(const float rect[4], int32_t width, int32_t height)
{
    RectInt result;
    result.x = int32_t(std::floor(rect[0] * float(width) + 0.5f));
    result.y = int32_t(std::floor(rect[1] * float(height) + 0.5f));
    result.width = int32_t(std::floor(rect[2] * float(width) + 0.5f));
    result.height = int32_t(std::floor(rect[3] * float(height) + 0.5f));
    return result;
}

void ApplyRenderTargets(GfxDevice& device, RenderTargetSetup& setup, RenderTexture* texture, uint32_t flags)
{
    // Resolving has to come before the new targets are set, because both the active surfaces and
    // RenderTexture::GetActive are read from the device's current state.
    if ((setup.flags & kSetupNoResolve) == 0)
    {
        const int32_t activeCount = device.GetActiveRenderTargetCount();
        for (int32_t i = 0; i < activeCount; ++i)
        {
            const RenderSurfaceBase* active = device.GetActiveRenderColorSurface(i);
            // A target that remains bound is still being drawn to, so its resolve waits unless the
            // caller asked for it with the resolve-staying flag.
            if (IsActiveColorSurfaceIn(active, setup) && (setup.flags & kSetupResolveStaying) == 0)
                continue;
            RenderTexture* previous = RenderTexture::GetActive(i);
            if (previous != nullptr && previous->GetAntiAliasing() >= 2 &&
                (previous->GetDesc().flags & kRTCreateNoResolvedColorSurface) == 0 && previous->GetDesc().bindMS == 0)
                previous->ResolveAntiAliasedSurface();
        }
    }
    ValidateSetRenderTargets(device, setup);

    const RenderSurfaceBase* first = setup.color[0];
    int32_t targetWidth = 1, targetHeight = 1;
    if (first != nullptr)
    {
        // The size is that of the chosen mip level: level 2 of 1024 by 2 gives 256 by 1, the lower
        // limit keeping the short side from reaching 0.
        targetWidth = std::max(first->width >> setup.mipLevel, 1);
        targetHeight = std::max(first->height >> setup.mipLevel, 1);
        if ((first->flags & kSurfaceDynamicScale) != 0)
        {
            const DynamicResolutionRegistry& scale = GetDynamicResolutionRegistry();
            // Dynamic scale is applied after the mip shift and rounds up, so 101 pixels at scale
            // 0.5 become 51.
            targetWidth = int32_t(std::ceil(float(targetWidth) * scale.WidthScale()));
            targetHeight = int32_t(std::ceil(float(targetHeight) * scale.HeightScale()));
        }
    }
    const bool backBuffer = texture == nullptr;
    RenderTextureCameraHooks& cameras = GetRenderTextureCameraHooks();
    const int32_t stereoMode = GetTemporaryRenderTexturePool().GetStereoMode();
    if ((flags & kActiveKeepViewport) == 0)
    {
        RectInt viewport;
        // Outside stereo a texture gets its whole target as viewport. Otherwise the rendering
        // camera is asked first, and the full texture or screen size is used when it has no
        // answer. By the time the hook is called, its first argument is true exactly for the back
        // buffer.
        if (!backBuffer && stereoMode == 0)
            viewport = RectInt{0, 0, targetWidth, targetHeight};
        else if (cameras.GetRenderingCameraViewport(backBuffer || stereoMode == 0, texture, targetWidth, targetHeight, viewport))
        {
        }
        else if (!backBuffer)
            viewport = RectInt{0, 0, texture->GetWidth(), texture->GetHeight()};
        else
            viewport = RectInt{0, 0, GetScreenManager().GetWidth(), GetScreenManager().GetHeight()};
        device.SetViewport(viewport);
    }
    if (device.GetRenderState().singlePassStereo == kSinglePassStereoSideBySide)
    {
        float reference[4] = {0, 0, 1, 1};
        // The full rectangle is written again here so that a failed hook call cannot leave a
        // half-filled reference behind.
        if (stereoMode == 0 || !cameras.GetCurrentCameraNormalizedRect(reference))
            reference[0] = 0, reference[1] = 0, reference[2] = 1, reference[3] = 1;
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            float eyeRect[4];
            // An eye for which the hook gives no rectangle keeps the stereo viewport it had.
            if (cameras.GetStereoEyeRect(eye, reference, eyeRect))
                device.SetStereoViewport(eye, RoundEyeRect(eyeRect, targetWidth, targetHeight));
        }
    }
    // Set on every activation, so the flip of the previous target does not carry over; the back
    // buffer is never flipped through this path.
    device.SetInvertProjectionMatrix(!backBuffer && texture->NeedsVerticalFlip());
}
} // namespace

uint64_t GetRenderTextureGrabCount() { return gRenderTextureGrabCount; }

// A texture that cannot be created is replaced by the back buffer instead of making the call fail,
// so a true result does not prove that the texture itself is active.
bool RenderTexture::SetActive(RenderTexture* texture, int32_t mipLevel, int32_t face, int32_t slice, uint32_t flags)
{
    if (texture != nullptr && (!texture->Create() || !texture->IsCreated()))
        texture = nullptr;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    if (texture != nullptr)
    {
        color = texture->m_ColorSurface;
        depth = texture->m_DepthSurface;
        // The mip level is dropped when the texture has a single level and also for the back
        // buffer.
        if (texture->GetMipCount() <= 1)
            mipLevel = 0;
    }
    else
    {
        mipLevel = 0;
    }
    RenderTexture* textures[1] = {texture};
    return SetActiveSurfaces(1, &color, depth, textures, mipLevel, face, slice, flags);
}

bool RenderTexture::SetActiveSurfaces(int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth,
                                      RenderTexture* const* textures, int32_t mipLevel, int32_t face, int32_t slice,
                                      uint32_t flags)
{
    GfxDevice& device = GetTextureDevice();
    // A count of 0 is raised to 1, so colors must hold at least one entry, which may be null. Null
    // entries, like a null depth, stand for the back buffer's surface.
    count = std::clamp(count, 1, RenderTargetSetup::kMaxColorTargets);
    RenderTargetSetup setup;
    for (int32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = colors[i] != nullptr ? colors[i] : device.GetBackBufferColorSurface();
        setup.color[i] = surface;
        TakePendingActions(surface, (flags & kActiveColorLoad) != 0, setup.colorLoadAction[i], setup.colorStoreAction[i]);
    }
    setup.depth = depth != nullptr ? depth : device.GetBackBufferDepthSurface();
    TakePendingActions(setup.depth, (flags & kActiveDepthLoad) != 0, setup.depthLoadAction, setup.depthStoreAction);
    const RenderSurfaceBase* first = setup.color[0];
    // A device that has no back-buffer records yet (start-up before the display made its
    // surface) has no target to make active.
    if (first == nullptr && setup.depth == nullptr)
        return true;
    // The level is held to the chain the surface's size allows: with a count of 9 it may run from
    // 0 to 8. The back buffer always uses level 0.
    if (first == nullptr || first->backBuffer)
        mipLevel = 0;
    else
        mipLevel = std::clamp(mipLevel, 0, std::max(CalculateMipMapCount(first->width, first->height, 1) - 1, 0));
    setup.colorCount = count;
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    setup.depthSlice = slice;
    setup.flags = RenderTargetSetupFlags(flags);
    // Only the first texture is passed on; it decides the viewport and the projection flip for all
    // targets.
    ApplyRenderTargets(device, setup, textures != nullptr ? textures[0] : nullptr, flags);
    return true;
}

RenderTexture* RenderTexture::GetActive(int32_t index)
{
    GfxDevice& device = GetTextureDevice();
    const RenderSurfaceBase* surface = device.GetActiveRenderColorSurface(index);
    // With no colour surface at this index the active depth surface identifies the texture. The
    // result is null when the surface found has no registered owner, so null does not mean that
    // nothing is bound.
    if (surface == nullptr)
        surface = device.GetActiveRenderDepthSurface();
    return FindRenderTextureBySurface(surface);
}

void RenderTexture::ResolveAntiAliasedSurface()
{
    // Create makes the resolve surface only for some multisampled textures; for the others this
    // call does nothing.
    if (m_ResolvedColorSurface != nullptr)
        GetTextureDevice().ResolveColorSurface(m_ColorSurface, m_ResolvedColorSurface);
}

void RenderTexture::DiscardContents() { DiscardContents(true, true); }

void RenderTexture::DiscardContents(bool color, bool depth)
{
    // Surfaces that were never made have nothing to discard, and this call does not create them.
    if (!IsCreated())
        return;
    GfxDevice& device = GetTextureDevice();
    if (color && m_ColorSurface != nullptr)
        device.DiscardContents(m_ColorSurface);
    if (color && m_ResolvedColorSurface != nullptr)
        device.DiscardContents(m_ResolvedColorSurface);
    if (depth && m_DepthSurface != nullptr)
        device.DiscardContents(m_DepthSurface);
}

void RenderTexture::GenerateMips()
{
    // The tests run in order and only the first failure is logged. Textures with automatic mips
    // are refused, as their chain is not the caller's to fill.
    const char* failure = nullptr;
    if (m_ColorSurface == nullptr)
        failure = "RenderTexture.GenerateMips failed: render texture is not rendered into yet, or does not have a color surface.";
    else if ((m_Desc.flags & kRTCreateMipMap) == 0)
        failure = "RenderTexture.GenerateMips failed: render texture does not have mip maps (set useMipMap to true).";
    else if ((m_Desc.flags & kRTCreateAutoGenerateMips) != 0)
        failure = "RenderTexture.GenerateMips failed:  mipmaps for this render texture are generated automatically (set "
                  "autoGenerateMips to false to disable that behavior).";
    if (failure != nullptr)
    {
        LogTextureMessage(failure, kLogError, GetInstanceID());
        return;
    }
    GetTextureDevice().GenerateMips(m_ColorSurface);
}

// A negative origin is cut off the size: x -10 with width 100 becomes x 0 with width 90. The size
// is then capped at that of the receiving texture, without regard to x and y.
void ClampGrabRect(const RenderTexture* texture, int32_t& x, int32_t& y, int32_t& width, int32_t& height)
{
    if (x < 0)
    {
        width += x;
        x = 0;
    }
    if (y < 0)
    {
        height += y;
        y = 0;
    }
    width = std::min(width, texture->GetWidth());
    height = std::min(height, texture->GetHeight());
}

void GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int32_t x, int32_t y, int32_t width, int32_t height)
{
    GetTextureDevice().GrabIntoRenderTexture(color, x, y, width, height);
    ++gRenderTextureGrabCount;
}

void RenderTexture::GrabPixels(RenderTexture* texture, int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (texture == nullptr)
        return;
    texture->Create();
    // A multisampled texture receives the grab in its resolve surface. If it has none, or if
    // Create failed and left no surfaces, the grab is skipped silently.
    RenderSurfaceBase* target = texture->GetAntiAliasing() > 1 ? texture->m_ResolvedColorSurface : texture->m_ColorSurface;
    if (target == nullptr)
        return;
    ClampGrabRect(texture, x, y, width, height);
    GrabIntoRenderTexture(target, texture->m_DepthSurface, x, y, width, height);
}

bool RenderTexture::NeedsVerticalFlip() const
{
    // A flip needs both the texture's permission and a device whose origin is not at the bottom
    // left.
    return (m_Desc.flags & kRTCreateAllowVerticalFlip) != 0 && !GetGraphicsCaps().usesBottomLeftOrigin;
}

void RenderTexture::CorrectVerticalTexelSize(RenderTexture* texture, bool upright)
{
    if (texture == nullptr || GetGraphicsCaps().usesBottomLeftOrigin)
        return;
    // Taking the absolute value first makes repeated calls harmless: for a height of 512 the
    // result is 1/512 when upright and -1/512 when not, whatever the sign was before.
    const float size = std::fabs(texture->m_TexelSizeY);
    texture->m_TexelSizeY = upright ? size : -size;
}

void SetRenderTextureProperty(RenderTexture* texture, ShaderTexturePropertyName& name, ShaderPropertySheet& sheet)
{
    sheet.SetTextureWithScaleOffset(name, texture, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

void RenderTexture::NotifySurfacesTaken(RenderTexture* texture, uint32_t mask, int32_t, int32_t, int32_t, float)
{
    if (texture == nullptr || !texture->IsCreated())
        return;
    GfxDevice& device = GetTextureDevice();
    // Bit 0x2 selects the colour surface, 0x4 the resolve surface, and either bit of 0x18 the
    // depth surface. NotifySurfacesReturned takes no mask and reports each surface that exists.
    if ((mask & 0x2) != 0 && texture->m_ColorSurface != nullptr)
        device.ColorSurfaceHook(texture->m_ColorSurface);
    if ((mask & 0x4) != 0 && texture->m_ResolvedColorSurface != nullptr)
        device.ColorSurfaceHook(texture->m_ResolvedColorSurface);
    if ((mask & 0x18) != 0 && texture->m_DepthSurface != nullptr)
        device.DepthSurfaceHook(texture->m_DepthSurface);
}

void RenderTexture::NotifySurfacesReturned(RenderTexture* texture, int32_t)
{
    if (texture == nullptr || !texture->IsCreated())
        return;
    GfxDevice& device = GetTextureDevice();
    RenderSurfaceBase* surfaces[] = {texture->m_ColorSurface, texture->m_ResolvedColorSurface, texture->m_DepthSurface};
    for (RenderSurfaceBase* surface : surfaces)
        if (surface != nullptr)
            device.SurfaceUpdateHook(surface);
}
