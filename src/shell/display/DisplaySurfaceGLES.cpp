/*
 * Builds, presents and tears down the GL objects of one display: the system colour on the layer, a
 * target texture when rendering needs its own, a multisample buffer, a depth buffer and the engine
 * surfaces wrapping them. RecreateSurfaceGLES compares the wanted parameters with the record and
 * remakes the groups that changed, in the order system, target, depth, engine surfaces, since
 * later ones read names and formats set by earlier ones. A frame is resolved from the multisample
 * buffer, blitted from the target to the system colour and presented, skipping stages the surface
 * does not have. A GL name of 0 in the record means that the object does not exist. The feature
 * flags steer these choices and have to be set before a surface is made.
 */
#include "shell/display/DisplaySurfaceGLES.h"

#include <EGL/egl.h>

#include "apple/EAGLContext.h"
#include "apple/EAGLLayer.h"
#include "gfx/shell/FrameCaptureHook.h"
#include "gfx/shell/GfxShellHooks.h"
#include "shell/app/ShellAssert.h"
#include "shell/app/TolvaAppController.h"
#include "shell/display/CVTextureCache.h"
#include "shell/display/DisplayManager.h"
#include "shell/display/ShellGLES.h"
#include "shell/engine/RenderingSurfaceBridge.h"

namespace
{
// One set for all displays. The flags are read at each use and not stored with a surface, so they
// should stay the same while surfaces exist.
SurfaceFeaturesGLES gFeatures;

// The OpenGL ES 2 extension entry points, looked up once; null where the driver has none.
struct ExtensionEntryPoints
{
    PFNGLDISCARDFRAMEBUFFEREXTPROC discardFramebuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC renderbufferStorageMultisample = nullptr;
    PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC resolveMultisampleFramebuffer = nullptr;
};

const ExtensionEntryPoints& GetExtensionEntryPoints()
{
    // The lookup runs on the first call and the result is kept. eglGetProcAddress may return a
    // pointer even for a function the driver does not support, so a non-null entry alone does not
    // prove that the extension is there.
    static const ExtensionEntryPoints entries = [] {
        ExtensionEntryPoints out;
        out.discardFramebuffer = reinterpret_cast<PFNGLDISCARDFRAMEBUFFEREXTPROC>(eglGetProcAddress("glDiscardFramebufferEXT"));
        out.renderbufferStorageMultisample =
            reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC>(eglGetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
        out.resolveMultisampleFramebuffer =
            reinterpret_cast<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>(eglGetProcAddress("glResolveMultisampleFramebufferAPPLE"));
        return out;
    }();
    return entries;
}

bool IsES3(const TolvaDisplaySurfaceGLES* surface)
{
    // Asks the surface's own context, not the selected API. A surface without a context counts as
    // ES 2 and takes the extension paths.
    return surface->context != nullptr && surface->context->GetAPI() > 2;
}

bool UsesMsaa(const TolvaDisplaySurfaceGLES* surface)
{
    // Sample counts of 0 and 1 both mean a plain buffer; 4 means multisampling if the driver can
    // do it.
    return gFeatures.msaaSupported && surface->base.sampleCount > 1;
}

// Multisample storage of the bound renderbuffer at the target size.
void MultisampleStorage(const TolvaDisplaySurfaceGLES* surface, uint32_t format)
{
    const TolvaDisplaySurfaceBase& base = surface->base;
    if (IsES3(surface))
        ShellGL().glRenderbufferStorageMultisample(GL_RENDERBUFFER, base.sampleCount, format, GLsizei(base.targetWidth), GLsizei(base.targetHeight));
    else if (GetExtensionEntryPoints().renderbufferStorageMultisample != nullptr)
        GetExtensionEntryPoints().renderbufferStorageMultisample(GL_RENDERBUFFER, base.sampleCount, format, GLsizei(base.targetWidth),
                                                                 GLsizei(base.targetHeight));
}

// Invalidates (ES 3) or discards (ES 2, when supported) attachments of a framebuffer target.
void DiscardAttachments(const TolvaDisplaySurfaceGLES* surface, GLenum target, const GLenum* attachments, GLsizei count)
{
    // Tells the driver that the contents are no longer needed, which spares tile-based GPUs
    // writing them to memory. Where neither way exists nothing is called and the picture stays the
    // same.
    if (IsES3(surface))
        ShellGL().glInvalidateFramebuffer(target, count, attachments);
    else if (gFeatures.discardSupported && GetExtensionEntryPoints().discardFramebuffer != nullptr)
        GetExtensionEntryPoints().discardFramebuffer(target, count, attachments);
}

RenderSurfaceDescriptor TargetDescriptor(const TolvaDisplaySurfaceBase& base)
{
    RenderSurfaceDescriptor desc;
    desc.width = int32_t(base.targetWidth);
    desc.height = int32_t(base.targetHeight);
    desc.samples = base.sampleCount;
    return desc;
}

RenderSurfaceDescriptor SystemDescriptor(const TolvaDisplaySurfaceBase& base)
{
    RenderSurfaceDescriptor desc;
    desc.width = int32_t(base.systemWidth);
    desc.height = int32_t(base.systemHeight);
    // The colour on the layer has one sample per pixel even when the engine renders with 4, so the
    // surface's sample count is not used here.
    desc.samples = 1;
    return desc;
}

// The framebuffer the engine renders into: multisample, else target, else system.
uint32_t RenderingFramebuffer(const TolvaDisplaySurfaceGLES* surface)
{
    // With framebuffers 5 (multisample), 7 (target) and 3 (system) the answer is 5; without
    // multisampling it is 7, and with neither it is 3. CreateEngineSurfacesGLES picks the colour
    // in the same order, and the two must agree.
    if (surface->msaaFramebuffer != 0)
        return surface->msaaFramebuffer;
    return surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer;
}

// Takes the record's field by reference and sets it to 0, so a second call on the same field does
// nothing.
void DeleteFramebuffer(uint32_t& name)
{
    if (name != 0)
        ShellGL().glDeleteFramebuffers(1, &name);
    name = 0;
}

void DeleteRenderbuffer(uint32_t& name)
{
    if (name != 0)
        ShellGL().glDeleteRenderbuffers(1, &name);
    name = 0;
}

EAGLContext* MainDisplayContext()
{
    return TolvaMainDisplayContextGLES();
}

// The surface record holds the CoreVideo objects by one reference each.
template<class Object>
void ReleaseHeld(void*& object)
{
    // The field is a void pointer, so the cast checks nothing: the caller must name the type that
    // was stored there.
    if (object != nullptr)
        static_cast<Object*>(object)->Release();
    object = nullptr;
}

// A target colour whose storage is a pixel buffer's texture: a new cache, a pixel buffer of
// the target size and its texture. Without a texture (a failed cache prints its error) the
// caller makes a plain texture.
void MakeTargetFromTextureCache(TolvaDisplaySurfaceGLES* surface)
{
    TolvaDisplaySurfaceBase& base = surface->base;
    Retained<CVOpenGLESTextureCache> cache = CreateCVTextureCache();
    if (!cache)
        return;
    Retained<CVPixelBuffer> pixels;
    Retained<CVOpenGLESTexture> texture =
        CreateCVTextureFromNewPixelBuffer(cache.Get(), int32_t(base.targetWidth), int32_t(base.targetHeight), &pixels);
    // Detach hands the reference to the record, and ReleaseHeld gives it back later. The cache is
    // stored even when the texture failed, so a non-null textureCache does not prove that there is
    // a texture; callers test textureCacheTexture.
    base.textureCache = cache.Detach();
    if (!texture)
        return;
    // The GL name belongs to the CoreVideo texture, which the record therefore keeps alive for as
    // long as it uses the name.
    surface->targetColorTexture = GetGLTextureFromCVTextureCache(texture.Get());
    base.pixelBuffer = pixels.Detach();
    base.textureCacheTexture = texture.Detach();
}
} // namespace

const SurfaceFeaturesGLES& GetSurfaceFeaturesGLES()
{
    return gFeatures;
}

void SetSurfaceFeaturesGLES(const SurfaceFeaturesGLES& features)
{
    gFeatures = features;
}

void InitRenderingGLES()
{
    const int32_t api = TolvaSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        ShellAssertionFailure(kInitRenderingApiAssertion);
        return;
    }
    if (api == apiOpenGLES3)
    {
        // ES 3 has framebuffer invalidation, multisampled renderbuffers and packed depth-stencil
        // in its core, so no extension is asked for.
        gFeatures.discardSupported = gFeatures.msaaSupported = gFeatures.packedDepthStencilSupported = true;
    }
    else
    {
        gFeatures.discardSupported = HasGLESExtension("GL_EXT_discard_framebuffer");
        gFeatures.msaaSupported = HasGLESExtension("GL_APPLE_framebuffer_multisample");
        gFeatures.packedDepthStencilSupported = HasGLESExtension("GL_OES_packed_depth_stencil");
    }
    // The picture a present binds for reading is what the frame-capture hook reads.
    SetFrameReadBack(&ReadBackBoundFrameGLES);
}

// ---- System colour

void DestroySystemColorBufferGLES(TolvaDisplaySurfaceGLES* surface)
{
    ScopedContextGLES scope(surface->context);
    ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    // The first argument picks the binding: 0 is the one drawn to, 1 the one read from. Both are
    // cleared so that neither still points at a framebuffer deleted below.
    BindFramebufferGLES(0, 0);
    BindFramebufferGLES(1, 0);
    if (surface->systemColorRenderbuffer != 0)
    {
        ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        // A null drawable detaches the renderbuffer from the layer before the name is deleted.
        if (surface->context != nullptr)
            surface->context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
        ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(surface->systemColorRenderbuffer);
    }
    // The depth went with the system framebuffer when nothing else held it.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        DeleteRenderbuffer(surface->depthRenderbuffer);
    DeleteFramebuffer(surface->systemFramebuffer);
}

void CreateSystemColorBufferGLES(TolvaDisplaySurfaceGLES* surface)
{
    ScopedContextGLES scope(surface->context);
    // Starting with the destroy lets this run on a surface that already has its objects. The scope
    // inside that call finds the context already current and switches nothing.
    DestroySystemColorBufferGLES(surface);
    // The layer's properties come before the storage call below, because the drawable's format is
    // taken from them at that moment.
    if (surface->layer != nullptr)
    {
        surface->layer->SetOpaque(true);
        surface->layer->SetDrawableProperties(false, kEAGLColorFormatRGBA8);
    }
    surface->colorFormat = kSurfaceColorFormatRGBA8;
    ShellGL().glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    // No size is passed: the storage takes its size from the layer. It goes to the bound
    // renderbuffer, so the bind above must come first.
    if (surface->context != nullptr)
        surface->context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, surface->layer);
    ShellGL().glGenFramebuffers(1, &surface->systemFramebuffer);
    BindFramebufferGLES(0, surface->systemFramebuffer);
    ShellGL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->systemColorRenderbuffer);
}

// ---- Target colour

void DestroyTargetColorBufferGLES(TolvaDisplaySurfaceGLES* surface)
{
    ScopedContextGLES scope(surface->context);
    TolvaDisplaySurfaceBase& base = surface->base;
    // Has to come before the releases below. They set textureCacheTexture to null, and that field
    // is what tells a texture made here from one owned by CoreVideo.
    if (surface->targetColorTexture != 0 && base.textureCacheTexture == nullptr)
        ShellGL().glDeleteTextures(1, &surface->targetColorTexture);
    surface->targetColorTexture = 0;
    BindFramebufferGLES(0, 0);
    BindFramebufferGLES(1, 0);
    // The cache's texture deletes its GL texture with it.
    ReleaseHeld<CVOpenGLESTexture>(base.textureCacheTexture);
    ReleaseHeld<CVPixelBuffer>(base.pixelBuffer);
    ReleaseHeld<CVOpenGLESTextureCache>(base.textureCache);
    // The names are set to 0 here, so afterwards RenderingFramebuffer falls back to the system
    // framebuffer until new ones are made.
    DeleteFramebuffer(surface->targetFramebuffer);
    DeleteRenderbuffer(surface->msaaColorRenderbuffer);
    DeleteFramebuffer(surface->msaaFramebuffer);
}

void CreateTargetColorBufferGLES(TolvaDisplaySurfaceGLES* surface)
{
    ScopedContextGLES scope(surface->context);
    DestroyTargetColorBufferGLES(surface);
    const TolvaDisplaySurfaceBase& base = surface->base;
    // A system size of 2048 x 1536 with rendering at 1024 x 768 needs a target. With equal sizes
    // and no texture cache the engine draws straight into the system colour, or into the
    // multisample buffer that resolves to it. The cache needs a target even at equal sizes, since
    // its texture has to be what is rendered to.
    const bool needTarget = base.targetWidth != base.systemWidth || base.targetHeight != base.systemHeight || base.useTextureCache != 0;
    if (needTarget)
    {
        if (base.useTextureCache != 0)
            MakeTargetFromTextureCache(surface);
        // False also when the cache was wanted but gave no texture; a plain texture is then made
        // instead.
        const bool fromCache = base.textureCacheTexture != nullptr;
        if (!fromCache)
            ShellGL().glGenTextures(1, &surface->targetColorTexture);
        // The binding found here is put back after the setup, so code that relies on the bound
        // texture sees no change.
        GLint previous = 0;
        ShellGL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        ShellGL().glBindTexture(GL_TEXTURE_2D, surface->targetColorTexture);
        // The texture has only its base level, and GL's default minifying filter expects mipmaps,
        // so without this filter it would be incomplete for sampling. Clamping is also what ES 2
        // requires for sizes that are not powers of two.
        ShellGL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        ShellGL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        ShellGL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        ShellGL().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The null data only reserves storage. A texture from the cache already has its storage in
        // the pixel buffer and must not be given another.
        if (!fromCache)
            ShellGL().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(base.targetWidth), GLsizei(base.targetHeight), 0, GL_RGBA,
                                   GL_UNSIGNED_BYTE, nullptr);
        ShellGL().glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        ShellGL().glGenFramebuffers(1, &surface->targetFramebuffer);
        BindFramebufferGLES(0, surface->targetFramebuffer);
        ShellGL().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, surface->targetColorTexture, 0);
    }
    // Does not depend on the target: with both, the samples are resolved into the target texture,
    // without a target into the system colour.
    if (UsesMsaa(surface))
    {
        ShellGL().glGenRenderbuffers(1, &surface->msaaColorRenderbuffer);
        ShellGL().glGenFramebuffers(1, &surface->msaaFramebuffer);
        BindFramebufferGLES(0, surface->msaaFramebuffer);
        ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
        // colorFormat is set by CreateSystemColorBufferGLES, so the system colour must have been
        // made at least once before this.
        MultisampleStorage(surface, surface->colorFormat);
        ShellGL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->msaaColorRenderbuffer);
    }
}

// ---- Depth

void DestroyDepthBufferGLES(TolvaDisplaySurfaceGLES* surface)
{
    ScopedContextGLES scope(surface->context);
    DeleteRenderbuffer(surface->depthRenderbuffer);
}

void CreateDepthBufferGLES(TolvaDisplaySurfaceGLES* surface)
{
    ScopedContextGLES scope(surface->context);
    DestroyDepthBufferGLES(surface);
    const TolvaDisplaySurfaceBase& base = surface->base;
    // depthRenderbuffer stays 0, and CreateEngineSurfacesGLES then gives the engine a dummy depth
    // surface.
    if (base.noDepthStencil != 0)
        return;
    surface->depthFormat = gFeatures.packedDepthStencilSupported ? kSurfaceDepthFormatDepth24Stencil8 : kSurfaceDepthFormatDepth24;
    ShellGL().glGenRenderbuffers(1, &surface->depthRenderbuffer);
    ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer);
    // The depth needs the same size and sample count as the colour it is attached beside, or the
    // framebuffer would be incomplete.
    if (!UsesMsaa(surface))
        ShellGL().glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, GLsizei(base.targetWidth), GLsizei(base.targetHeight));
    else
        MultisampleStorage(surface, surface->depthFormat);
    // Attaches to whichever framebuffer the engine renders into, so the system and target colours
    // must be in place before this runs.
    BindFramebufferGLES(0, RenderingFramebuffer(surface));
    ShellGL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
    // In the packed format one renderbuffer holds both depth and stencil, so the same name goes to
    // both attachment points.
    if (gFeatures.packedDepthStencilSupported)
        ShellGL().glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface->depthRenderbuffer);
}

// ---- Engine surfaces

void DestroyEngineSurfacesGLES(TolvaDisplaySurfaceGLES* surface)
{
    ScopedContextGLES scope(surface->context);
    TolvaDisplaySurfaceBase& base = surface->base;
    // The framebuffers registered for the pairs are this surface's own: the back end forgets
    // them without deleting them.
    UnregisterFramebufferGLES(base.engineColorBuffer, base.engineDepthBuffer);
    UnregisterFramebufferGLES(base.systemColorBuffer, base.systemDepthBuffer);
    // Goes over the addresses of the fields, so the record itself is cleared and the next
    // CreateEngineSurfacesGLES passes null as the earlier surface.
    for (RenderSurfaceBase** engine :
         {&base.engineColorBuffer, &base.engineDepthBuffer, &base.systemColorBuffer, &base.systemDepthBuffer, &surface->resolvedColorBuffer})
    {
        DestroyEngineSurface(*engine);
        *engine = nullptr;
    }
}

void CreateEngineSurfacesGLES(TolvaDisplaySurfaceGLES* surface)
{
    ScopedContextGLES scope(surface->context);
    TolvaDisplaySurfaceBase& base = surface->base;
    const RenderSurfaceDescriptor target = TargetDescriptor(base);
    const RenderSurfaceDescriptor system = SystemDescriptor(base);

    // One of the two names ends up set and the other stays 0, which tells the wrapper whether the
    // colour is a texture or a renderbuffer.
    uint32_t colorTexture = 0, colorRenderbuffer = 0;
    if (surface->msaaFramebuffer != 0)
        colorRenderbuffer = surface->msaaColorRenderbuffer;
    else if (surface->targetFramebuffer != 0)
        colorTexture = surface->targetColorTexture;
    else
        colorRenderbuffer = surface->systemColorRenderbuffer;
    base.engineColorBuffer = CreateEngineSurfaceFromGLES(base.engineColorBuffer, true, colorTexture, colorRenderbuffer, surface->colorFormat, target);
    if (surface->depthRenderbuffer != 0)
        base.engineDepthBuffer =
            CreateEngineSurfaceFromGLES(base.engineDepthBuffer, false, 0, surface->depthRenderbuffer, surface->depthFormat, target);
    else
        base.engineDepthBuffer = CreateDummyEngineSurface(base.engineDepthBuffer, false, target);
    // Links the pair to the framebuffer that already has these objects attached.
    RegisterFramebufferGLES(base.engineColorBuffer, base.engineDepthBuffer, RenderingFramebuffer(surface));

    // The engine's colour is then the system colour itself, so there is nothing to blit and the
    // system pair stays null.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        return;
    base.systemColorBuffer =
        CreateEngineSurfaceFromGLES(base.systemColorBuffer, true, 0, surface->systemColorRenderbuffer, surface->colorFormat, system);
    base.systemDepthBuffer = CreateDummyEngineSurface(base.systemDepthBuffer, false, system);
    RegisterFramebufferGLES(base.systemColorBuffer, base.systemDepthBuffer, surface->systemFramebuffer);
    // Needed as the source of the blit: engineColorBuffer wraps the multisampled renderbuffer,
    // while the resolved picture lies in the target texture.
    if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
        surface->resolvedColorBuffer =
            CreateEngineSurfaceFromGLES(surface->resolvedColorBuffer, true, surface->targetColorTexture, 0, surface->colorFormat, target);
}

// ---- Frames

void StartFrameRenderingGLES(TolvaDisplaySurfaceGLES*)
{
}

void EndFrameRenderingGLES(TolvaDisplaySurfaceGLES*)
{
}

namespace
{
// In the surface's context: the multisampled colour resolved into the target (or shown) colour.
void ResolveMsaaGLES(TolvaDisplaySurfaceGLES* surface)
{
    // The second test covers a surface whose sample count is set but whose multisample framebuffer
    // does not exist.
    if (!UsesMsaa(surface) || surface->msaaFramebuffer == 0)
        return;
    const TolvaDisplaySurfaceBase& base = surface->base;
    const uint32_t destination = surface->targetFramebuffer != 0 ? surface->targetFramebuffer : surface->systemFramebuffer;
    BindFramebufferGLES(1, surface->msaaFramebuffer);
    BindFramebufferGLES(0, destination);
    const GLenum depthStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
    // The resolve takes only colour, so depth and stencil are dropped before it. The colour must
    // stay out of this list because it is about to be read.
    DiscardAttachments(surface, GL_READ_FRAMEBUFFER, depthStencil, 2);
    // ES 3 wants equal rectangles when it resolves samples. Without a target the system size
    // equals the target size, so these numbers fit both destinations. The ES 2 extension call
    // takes no arguments and works from the read and draw bindings set above.
    if (IsES3(surface))
        ShellGL().glBlitFramebuffer(0, 0, GLint(base.targetWidth), GLint(base.targetHeight), 0, 0, GLint(base.targetWidth), GLint(base.targetHeight),
                                    GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else if (GetExtensionEntryPoints().resolveMultisampleFramebuffer != nullptr)
        GetExtensionEntryPoints().resolveMultisampleFramebuffer();
}

// In the surface's context, after the resolve: the frame-capture hook reads the picture.
void CaptureResolvedFrameGLES(TolvaDisplaySurfaceGLES* surface)
{
    const TolvaDisplaySurfaceBase& base = surface->base;
    // Tested before anything is bound, so a frame without a capture leaves the bindings alone.
    if (base.captureReady == 0 || !IsFrameCapturePending())
        return;
    const bool target = surface->targetFramebuffer != 0;
    // Pixels cannot be read directly from a multisampled framebuffer, so the resolved colour is
    // the one bound for reading.
    BindFramebufferGLES(1, target ? surface->targetFramebuffer : surface->systemFramebuffer);
    // The size has to be that of the framebuffer just bound: a 1024 x 768 target on a 2048 x 1536
    // display is captured at 1024 x 768.
    SetFrameCaptureSizeGLES(int32_t(target ? base.targetWidth : base.systemWidth), int32_t(target ? base.targetHeight : base.systemHeight));
    CaptureFrame();
}
} // namespace

void CaptureUnpresentedFrameGLES(TolvaDisplaySurfaceGLES* surface)
{
    // The same test as in CaptureResolvedFrameGLES, made early so that no context switch or
    // resolve is spent on a frame nobody wants to capture.
    if (surface->base.captureReady == 0 || !IsFrameCapturePending())
        return;
    ScopedContextGLES scope(surface->context);
    ResolveMsaaGLES(surface);
    CaptureResolvedFrameGLES(surface);
}

void PreparePresentGLES(TolvaDisplaySurfaceGLES* surface)
{
    TolvaDisplaySurfaceBase& base = surface->base;
    {
        // The block ends the scope before the delegate is called, so OnFrameResolved runs in the
        // context that was current on entry, after the resolve and before the blit.
        ScopedContextGLES scope(surface->context);
        ResolveMsaaGLES(surface);
        CaptureResolvedFrameGLES(surface);
    }
    if (TolvaAppController* controller = GetAppController())
        if (RenderPluginDelegate* delegate = controller->GetRenderDelegate())
            delegate->OnFrameResolved();
    // With a target texture the picture is not yet in the system colour. The source is the
    // resolved surface when there was multisampling, else engineColorBuffer, which already wraps
    // the target.
    if (surface->targetColorTexture != 0)
    {
        // The engine blits in the main display's context, also for another display. Contexts in
        // one share group see each other's textures and renderbuffers, though not each other's
        // framebuffers.
        ScopedContextGLES scope(MainDisplayContext());
        if (base.systemColorBuffer == nullptr || base.systemDepthBuffer == nullptr)
            ShellAssertionFailure("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        else
            BlitToSystemSurface(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer : base.engineColorBuffer,
                                base.systemColorBuffer, base.systemDepthBuffer);
    }
    // Comes after the blit, the last step that reads the multisample and target contents; an
    // earlier discard could lose the picture.
    if (gFeatures.discardSupported)
    {
        ScopedContextGLES scope(surface->context);
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFramebuffer != 0)
        {
            BindFramebufferGLES(1, surface->msaaFramebuffer);
            DiscardAttachments(surface, GL_READ_FRAMEBUFFER, all, 3);
        }
        if (surface->targetFramebuffer != 0)
        {
            BindFramebufferGLES(0, surface->targetFramebuffer);
            DiscardAttachments(surface, GL_DRAW_FRAMEBUFFER, all, 3);
        }
        BindFramebufferGLES(0, surface->systemFramebuffer);
        // Starting at all + 1 with a count of 2 leaves out the colour attachment: the system
        // colour must last until PresentGLES has shown it.
        DiscardAttachments(surface, GL_DRAW_FRAMEBUFFER, all + 1, 2);
    }
}

void PresentGLES(TolvaDisplaySurfaceGLES* surface)
{
    // A surface whose record exists but whose objects were not made yet has nothing to show.
    if (surface->context == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    ScopedContextGLES scope(surface->context);
    // PresentRenderbuffer shows the renderbuffer that is bound, and earlier steps may have left
    // another one there.
    ShellGL().glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    surface->context->PresentRenderbuffer(GL_RENDERBUFFER);
}

// ---- Recreation

SurfaceRecreation RecreateSurfaceGLES(TolvaDisplaySurfaceGLES* surface, const RenderingSurfaceParams& p, uint32_t systemWidth,
                                      uint32_t systemHeight)
{
    TolvaDisplaySurfaceBase& base = surface->base;
    // The comparisons are made before the record is overwritten below, since they need its old
    // values.
    const bool systemChanged = systemWidth != base.systemWidth || systemHeight != base.systemHeight;
    // Without multisample support the record holds a count of 0, and a wish for 4 samples would
    // look like a change on every call.
    const bool msaaChanged = gFeatures.msaaSupported && base.sampleCount != p.sampleCount;
    // A side of 0 or below asks for the system size. With a 2048 x 1536 system, a 1024 x 768
    // target and a wish of -1 x -1, 2048 differs from 1024 and the target is remade. The old
    // system size is enough for this test, because a new one sets systemChanged.
    const bool targetChanged = (p.renderWidth > 0 && uint32_t(p.renderWidth) != base.targetWidth) ||
                               (p.renderHeight > 0 && uint32_t(p.renderHeight) != base.targetHeight) ||
                               (p.renderWidth <= 0 && base.systemWidth != base.targetWidth) ||
                               (p.renderHeight <= 0 && base.targetHeight != base.systemHeight);
    const int32_t oldNoDepthStencil = base.noDepthStencil;
    const int32_t oldUseTextureCache = base.useTextureCache;

    base.noDepthStencil = p.noDepthStencil;
    base.systemWidth = systemWidth;
    base.systemHeight = systemHeight;
    base.targetWidth = p.renderWidth > 0 ? uint32_t(p.renderWidth) : systemWidth;
    base.targetHeight = p.renderHeight > 0 ? uint32_t(p.renderHeight) : systemHeight;
    base.sampleCount = gFeatures.msaaSupported ? p.sampleCount : 0;
    base.srgb = p.srgb;
    base.wideColor = p.wideColor;
    base.useTextureCache = p.useTextureCache;

    SurfaceRecreation made;
    made.systemColor = systemChanged || surface->systemFramebuffer == 0;
    // A new system size counts even when the rendering size is fixed, because whether a target is
    // needed at all depends on comparing the two.
    made.targetColor = targetChanged || systemChanged || msaaChanged || base.useTextureCache != oldUseTextureCache;
    made.depth = base.noDepthStencil != oldNoDepthStencil || msaaChanged || systemChanged || targetChanged;
    // A new depth renderbuffer is wrapped again too, so the engine never renders through a
    // deleted name.
    made.engineSurfaces = made.systemColor || made.targetColor || made.depth;
    // Nothing differs, so the existing objects and their wrappers stay in use and no context is
    // touched.
    if (!made.engineSurfaces)
        return made;

    ScopedContextGLES scope(surface->context);
    // The engine's framebuffers over the old objects go before the objects do.
    DestroyEngineSurfacesGLES(surface);
    if (made.systemColor)
        CreateSystemColorBufferGLES(surface);
    if (made.targetColor)
        CreateTargetColorBufferGLES(surface);
    if (made.depth)
        CreateDepthBufferGLES(surface);
    CreateEngineSurfacesGLES(surface);
    return made;
}

// ---- Contexts

EAGLContext* CreateSharedContextGLES(EAGLContext* context)
{
    if (context == nullptr)
        return nullptr;
    // The new context has the same API version and shares its objects with the given one. The
    // caller owns the result; for a display, DisplayConnection deletes it.
    return EAGLContext::Create(context->GetAPI(), context).release();
}

void TolvaMakeCurrentContextGLES(EAGLContext* context)
{
    // Null is a real request here: it leaves no context current, which the scope's destructor
    // needs when there was none before.
    if (context != nullptr)
        context->MakeCurrent();
    else
        EAGLContext::ClearCurrent();
}

EAGLContext* TolvaCurrentContextGLES()
{
    return EAGLContext::GetCurrent();
}

ScopedContextGLES::ScopedContextGLES(EAGLContext* context)
{
    Enter(context);
}

ScopedContextGLES::ScopedContextGLES(TolvaDisplaySurfaceBase* surface)
{
    // Only an OpenGL ES record has a context field, so a null or Metal surface enters nothing.
    if (surface != nullptr && surface->api != apiMetal)
        Enter(AsDisplaySurfaceGLES(surface)->context);
}

void ScopedContextGLES::Enter(EAGLContext* context)
{
    m_Previous = EAGLContext::GetCurrent();
    // With a null context the work in the scope runs in whatever context is current. A context
    // that is already current needs no switch, which keeps nested scopes cheap.
    if (context == nullptr || context == m_Previous)
        return;
    // Only a switch that succeeded is remembered, so after a failure the destructor restores
    // nothing.
    m_Switched = context->MakeCurrent();
    if (m_Switched)
        SetCurrentContextGLES(context);
}

ScopedContextGLES::~ScopedContextGLES()
{
    if (!m_Switched)
        return;
    // The earlier context must still exist at this point, so code inside a scope must not delete
    // it. If there was none, the current context is cleared and SetCurrentContextGLES is not
    // called.
    TolvaMakeCurrentContextGLES(m_Previous);
    if (m_Previous != nullptr)
        SetCurrentContextGLES(m_Previous);
}
