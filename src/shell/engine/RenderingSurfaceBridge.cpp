#include "shell/engine/RenderingSurfaceBridge.h"

#include <algorithm>

#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shell/FrameCaptureHook.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/BlitProgramGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/TextureRecordGLES.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/rendertextures/LowerResBlitTexture.h"
#include "graphics/textures/ImmediateDraws.h"
#include "player/platform/ScreenManager.h"
#include "player/settings/PlayerSettings.h"
#include "shell/device/DeviceInformation.h"
#include "shell/display/DisplaySurface.h"
#include "shell/display/ShellGLES.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/engine/ShellNeighbours.h"

namespace
{
// The copy program of BlitToSystemSurface.
BlitProgramGLES gBlitProgram;
int32_t gCaptureWidth = 0;
int32_t gCaptureHeight = 0;
// The main display's engine pair and the context it renders in: the back buffer the back end
// takes again whenever that context becomes current again.
RenderSurfaceBase* gMainColor = nullptr;
RenderSurfaceBase* gMainDepth = nullptr;
void* gMainContext = nullptr;

// The running OpenGL ES device; null with another device or none.
GfxDeviceGLES* RealDeviceGLES()
{
    if (!IsGfxDevice())
        return nullptr;
    return dynamic_cast<GfxDeviceGLES*>(&GetRealGfxDevice());
}

ExternalSurfaceDescGLES ToExternalDesc(const RenderSurfaceDescriptor& desc)
{
    ExternalSurfaceDescGLES out;
    out.width = desc.width;
    out.height = desc.height;
    out.layers = desc.depth;
    out.samples = std::max(desc.samples, 1);
    return out;
}

// The pair and the framebuffer the shell made for it become the back end's back buffer, as
// copies that never own the storage.
void ApplyMainBackBuffer(GfxDeviceGLES& device)
{
    FramebufferGLES& framebuffers = device.CurrentFramebuffers();
    const FramebufferHandleGLES handle = framebuffers.GetOrCreateFramebuffer(MakeFramebufferSetup(gMainColor, gMainDepth));
    RenderSurfaceGLES backColor = *AsSurfaceGLES(gMainColor);
    RenderSurfaceGLES backDepth = *AsSurfaceGLES(gMainDepth);
    backColor.sharedCount = backDepth.sharedCount = nullptr;
    framebuffers.SetBackBuffer(backColor, backDepth, handle);
}

// Forgets a texture ID's record without touching its GL texture.
void ForgetSurfaceTexture(GfxDeviceGLES& device, RenderSurfaceBase& surface)
{
    if (!surface.textureID.IsValid())
        return;
    ForgetTextureRecordGLES(surface.textureID);
    device.FreeTextureID(surface.textureID);
    surface.textureID = TextureID();
}
} // namespace

RenderSurfaceBase* CreateEngineSurfaceFromGLES(RenderSurfaceBase* existing, bool color, uint32_t glTexture, uint32_t glRenderbuffer,
                                               uint32_t glFormat, const RenderSurfaceDescriptor& desc)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return existing;
    TextureID texture = existing != nullptr ? existing->textureID : TextureID();
    if (glTexture != 0)
    {
        if (!texture.IsValid())
            texture = device->AllocateTextureID();
        if (TextureRecordGLES* record = FindOrCreateTextureRecord(texture))
        {
            record->glName = glTexture;
            record->glTarget = GL_TEXTURE_2D;
            record->format = GetGraphicsFormatFromGLInternalFormat(glFormat);
            record->width = desc.width;
            record->height = desc.height;
            record->depth = 1;
            record->mipCount = 1;
        }
    }
    else if (existing != nullptr)
    {
        ForgetSurfaceTexture(*device, *existing);
        texture = TextureID();
    }
    RenderSurfaceBase* surface = device->CreateSurfaceFromGLFormat(existing, color, kTexDim2D, texture, glRenderbuffer, glFormat, 0, ToExternalDesc(desc));
    surface->colorSurface = color ? 1 : 0;
    return surface;
}

RenderSurfaceBase* CreateDummyEngineSurface(RenderSurfaceBase* existing, bool color, const RenderSurfaceDescriptor& desc)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return existing;
    if (existing != nullptr)
    {
        ForgetSurfaceTexture(*device, *existing);
        AsSurfaceGLES(existing)->renderbuffer = 0;
        AsSurfaceGLES(existing)->stencilRenderbuffer = 0;
    }
    return device->CreateSurfaceFromGL(existing, color, kTexDim2D, TextureID(), 0, 0, kSurfaceNoStorage, ToExternalDesc(desc));
}

void DestroyEngineSurface(RenderSurfaceBase* surface)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (surface == nullptr || device == nullptr)
        return;
    if (surface == gMainColor || surface == gMainDepth)
        gMainColor = gMainDepth = nullptr;
    // A display surface going is no render texture destroyed while in use: the back buffer
    // becomes the target first.
    FramebufferGLES& framebuffers = device->CurrentFramebuffers();
    const RenderTargetSetup& active = framebuffers.GetActiveSetup();
    if ((active.colorCount > 0 && active.color[0] == surface) || active.depth == surface)
        device->SetRenderTargets(framebuffers.GetBackBufferSetup());
    // The framebuffers made for the surface go while its names are known; the names
    // themselves are the shell's and are deleted by it.
    framebuffers.DestroyRenderSurface(surface, &device->GetContextMap());
    ForgetSurfaceTexture(*device, *surface);
    RenderSurfaceGLES* gles = AsSurfaceGLES(surface);
    gles->renderbuffer = 0;
    gles->stencilRenderbuffer = 0;
    // Without names the record's own storage bookkeeping is all that goes.
    device->ReleaseSurfaceStorage(surface);
    device->DeallocRenderSurface(surface);
}

void BindDisplayRenderTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr || color == nullptr)
        return;
    // The pending load and store actions the display code left on the surfaces (a discarded
    // frame's "don't care") go with this bind. Flag 0x10 binds now, even when the pair is the
    // active setup already.
    RenderSurfaceBase* const colors[1] = {color};
    SetRenderTargetsWithActions(*device, 1, colors, depth, 0, -1, 0, 0x10);
}

bool BlitProgramConvertsToSRGB()
{
    // Without sRGB framebuffers the program does the conversion itself.
    return IsLinearColorSpace() && !GetGraphicsCaps().hasSRGB;
}

bool SetBackBufferSize(BackBufferTextureRecord& record, int32_t api, RenderSurfaceBase* surface, int32_t width, int32_t height)
{
    if (width < 1 || height < 1)
    {
        ErrorStringMsg("SetBackBufferSize: the back buffer cannot be %d x %d", width, height);
        return false;
    }
    GfxDeviceGLES* device = api == apiMetal ? nullptr : RealDeviceGLES();
    const TextureRecordGLES* sourceRecord = surface != nullptr ? FindTextureRecordGLES(surface->textureID) : nullptr;
    if (api != apiMetal && (device == nullptr || sourceRecord == nullptr || sourceRecord->glName == 0))
        return false;
    record.width = width;
    record.height = height;
    record.texelWidth = 1.0f / float(width);
    record.texelHeight = (api == apiMetal ? -1.0f : 1.0f) / float(height);
    // No Metal back end runs here, so only OpenGL ES binds.
    if (device == nullptr)
        return true;
    if (!record.textureID.IsValid())
        record.textureID = device->AllocateTextureID();
    if (TextureRecordGLES* texture = FindOrCreateTextureRecord(record.textureID))
    {
        texture->glName = sourceRecord->glName;
        texture->glTarget = GL_TEXTURE_2D;
        texture->format = sourceRecord->format;
        texture->width = width;
        texture->height = height;
        texture->depth = 1;
        texture->mipCount = 1;
    }
    return true;
}

void BlitToSystemSurface(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr || source == nullptr || systemColor == nullptr)
        return;
    BackBufferTextureRecord& backBuffer = GetBackBufferTexture();
    // The screen manager's lower-resolution blit texture stands for the copied buffer: its
    // own texture ID is the one mapped to the source, so whatever samples that texture reads
    // the frame, and it carries the size and texel size shaders see.
    LowerResBlitTexture* blitTexture = GetScreenManager().GetLowerResBlitTexture();
    if (blitTexture != nullptr && !backBuffer.textureID.IsValid())
        backBuffer.textureID = blitTexture->GetTextureID();
    if (!SetBackBufferSize(backBuffer, apiOpenGLES3, source, source->width, source->height))
        return;
    if (blitTexture != nullptr && backBuffer.textureID == blitTexture->GetTextureID())
    {
        blitTexture->SetSize(backBuffer.width, backBuffer.height);
        blitTexture->SetTexelSize(backBuffer.texelWidth, backBuffer.texelHeight);
    }
    BindDisplayRenderTarget(systemColor, systemDepth);
    device->SetViewport(RectInt(0, 0, systemColor->width, systemColor->height));
    device->DisableScissor();
    device->Clear(kGfxClearColor, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    BlitProgramGLES* program = GetBlitProgramGLES();
    if (program == nullptr)
        return;
    device->BeforeDrawCall();
    program->Blit(*device, backBuffer.textureID);
}

void ReleaseCamerasOnSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (RealDeviceGLES() != nullptr)
        ShellGL().glFinish();
    GetShellNeighbours().ReleaseCamerasOnSurfaces(color, depth);
}

void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The shell calls from its own thread, which need not own the device while rendering is
    // threaded.
    ScopedRealDeviceOwnership ownership;
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr || color == nullptr || depth == nullptr)
        return;
    gMainColor = color;
    gMainDepth = depth;
    gMainContext = GetGfxShellHooks().CurrentContextGLES();
    ApplyMainBackBuffer(*device);
    SetScreenSize(color->width, color->height);
    BindDisplayRenderTarget(color, depth);
}

void ClearActiveTargetColor(const float rgba[4])
{
    if (!IsGfxDevice())
        return;
    // All of it, whatever viewport and scissor the last camera left.
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectInt(0, 0, device.GetCurrentTargetWidth(), device.GetCurrentTargetHeight()));
    device.DisableScissor();
    device.Clear(kGfxClearColor, ColorRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]), 1.0f, 0);
}

bool GetNoDepthStencilSetting()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->disableDepthAndStencilBuffers;
}

int32_t GetMsaaSampleSetting(int32_t defaultSamples)
{
    int32_t samples = defaultSamples;
    if (const QualitySettings* quality = GetQualitySettings())
        samples = quality->GetCurrent().antiAliasing;
    return std::clamp(samples, 0, 4);
}

bool IsLinearColorSpace()
{
    return GetActiveColorSpace() == 1;
}

bool GetFramebufferOnlySetting()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->metalFramebufferOnly;
}

bool IsWideColorActive()
{
    return IsActiveColorGamutDisplayP3();
}

namespace
{
bool DeviceHasWideColorBackbuffer()
{
    return GetGraphicsCaps().hasWideColorBackbuffer;
}
} // namespace

void InstallShellColorGamutQueries()
{
    ColorGamutQueries queries;
    queries.displayHasWideGamut = &TolvaDisplayWideGamut;
    queries.deviceSupportsWideGamut = &DeviceHasWideColorBackbuffer;
    SetColorGamutQueries(queries);
}

bool HasGLESExtension(const char* name)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (HasCommandLineArgument("no-extensions") || device == nullptr || name == nullptr)
        return false;
    return device->GetApi().QueryExtension(name);
}

void BindFramebufferGLES(int32_t targetIndex, uint32_t framebuffer)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
    {
        ShellGL().glBindFramebuffer(targetIndex == 1 ? GL_READ_FRAMEBUFFER : GL_DRAW_FRAMEBUFFER, framebuffer);
        return;
    }
    device->GetApi().BindFramebuffer(targetIndex, FramebufferHandleGLES{framebuffer, device->GetApi().GetCurrentContext()});
}

bool SetCurrentContextGLES(void* context)
{
    if (GLContextHandleGLES(context) == kNoContext)
        return false;
    if (GfxDeviceGLES* device = RealDeviceGLES())
    {
        device->SetActiveContext(context);
        // Back in the main display's context: its back buffer is the display's pair again.
        if (context == gMainContext && gMainColor != nullptr && gMainDepth != nullptr)
            ApplyMainBackBuffer(*device);
    }
    return true;
}

void RegisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth, uint32_t framebuffer)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr)
        return;
    device->CurrentFramebuffers().RegisterFramebuffer(MakeFramebufferSetup(color, depth),
                                                      FramebufferHandleGLES{framebuffer, device->GetApi().GetCurrentContext()});
}

void UnregisterFramebufferGLES(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr || color == nullptr)
        return;
    // An entry without a framebuffer is dropped by the next purge without a GL delete.
    device->CurrentFramebuffers().RegisterFramebuffer(MakeFramebufferSetup(color, depth), kInvalidFramebufferGLES);
}

BlitProgramGLES* GetBlitProgramGLES()
{
    GfxDeviceGLES* device = RealDeviceGLES();
    if (device == nullptr || !gBlitProgram.Create(device->GetApi(), *device, 0, BlitProgramConvertsToSRGB()))
        return nullptr;
    return &gBlitProgram;
}

void DestroyBlitProgramGLES()
{
    gBlitProgram.Destroy();
    BackBufferTextureRecord& backBuffer = GetBackBufferTexture();
    if (backBuffer.textureID.IsValid())
        ForgetTextureRecordGLES(backBuffer.textureID);
    backBuffer = BackBufferTextureRecord();
}

void SetFrameCaptureSizeGLES(int32_t width, int32_t height)
{
    gCaptureWidth = width;
    gCaptureHeight = height;
}

bool ReadBackBoundFrameGLES(CapturedFramePixels& out)
{
    const int32_t width = gCaptureWidth, height = gCaptureHeight;
    if (width <= 0 || height <= 0 || GetGfxShellHooks().CurrentContextGLES() == nullptr)
        return false;
    out.width = width;
    out.height = height;
    out.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    GLint packAlignment = 4;
    ShellGL().glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    ShellGL().glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Errors left by others are not this read's (a lost context keeps answering one).
    for (int32_t i = 0; i < 8 && ShellGL().glGetError() != GL_NO_ERROR; ++i)
    {
    }
    ShellGL().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    const bool read = ShellGL().glGetError() == GL_NO_ERROR;
    ShellGL().glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    return read;
}
