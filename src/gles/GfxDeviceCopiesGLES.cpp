// The OpenGL ES device's pixel moves: multisample and depth resolves, grabs of the bound
// target into render textures, read-back into CPU images, screenshots and texture-to-texture
// copies, with the memory barriers taken before reading what a shader may have written.
#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GfxDeviceGLES.h"
#include "graphics/formats/FormatSupport.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/image/ImageReference.h"

namespace
{
// Barrier bits in stamp order (the index of m_BarrierStamps).
constexpr uint32_t kBarrierBits[13] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,    GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,  GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT, GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};
static_assert(GL_FRAMEBUFFER_BARRIER_BIT == 0x400 && GL_SHADER_STORAGE_BARRIER_BIT == 0x2000, "GL barrier bits");
// Positions in kBarrierBits, not GL bits: entry 7 is the texture-update bit, 6 the pixel-buffer
// bit and 9 the framebuffer bit. Reordering the table means changing these too, since
// BarrierIfNewer uses one index for both the bit and its stamp.
constexpr int32_t kTextureUpdateBarrier = 7;
constexpr int32_t kPixelBufferBarrier = 6;
constexpr int32_t kFramebufferBarrier = 9;
constexpr uint32_t kFormatRGBA8 = 8;
constexpr uint32_t kFormatRGBA32F = 52;
// Colour attachment i is handed to the blits as this value plus i, so attachment 2 is passed as 5.
constexpr int32_t kReadBufferColor0 = 3;
// RGBA16 SFloat: the HDR render textures.
constexpr uint32_t kHDRGraphicsFormat = 48;

// Temporary pixel memory that lives as long as its scope, so an early return frees it too. Copying
// is deleted because two owners would free the same block.
struct PixelScratch
{
    // A size of zero still asks for one byte, so the allocator does not get an empty request.
    explicit PixelScratch(uint64_t size) : data(static_cast<uint8_t*>(TOLVA_MALLOC(kMemTempAlloc, size_t(std::max<uint64_t>(size, 1))))) {}
    ~PixelScratch() { TOLVA_FREE(kMemTempAlloc, data); }
    PixelScratch(const PixelScratch&) = delete;
    PixelScratch& operator=(const PixelScratch&) = delete;
    uint8_t* data;
};

// False for depth and stencil formats, because FormatComponentCounts reports no channels for them.
bool HasComponents(uint32_t format)
{
    uint32_t color = 0, alpha = 0;
    FormatComponentCounts(format, &color, &alpha);
    return color + alpha != 0;
}

// The destination keeps no more colour and alpha channels than the source has.
bool ComponentsFit(uint32_t source, uint32_t destination)
{
    // The test is per kind, not on the total: four-channel RGBA (3 colour, 1 alpha) fits into RGB
    // (3, 0), but RGB does not fit into RGBA, since 1 alpha channel is more than 0.
    uint32_t sourceColor = 0, sourceAlpha = 0, destinationColor = 0, destinationAlpha = 0;
    FormatComponentCounts(source, &sourceColor, &sourceAlpha);
    FormatComponentCounts(destination, &destinationColor, &destinationAlpha);
    return destinationColor <= sourceColor && destinationAlpha <= sourceAlpha;
}

// Formats a framebuffer copy may move between: same block size and same numeric kind.
bool SameCopyClass(uint32_t a, uint32_t b)
{
    // Equal block size alone is not enough: RGBA8 and a single 32-bit float channel both take 4
    // bytes, yet they differ in numeric kind and are kept apart here.
    return GetBlockSize(a) == GetBlockSize(b) && IsFloatFormat(a) == IsFloatFormat(b) && IsUnnormalizedFormat(a) == IsUnnormalizedFormat(b);
}

// Format 0 counts as unknown and is refused together with compressed, depth and stencil formats.
// CopyIntoRenderTexture draws a texture source with such a format instead of copying it.
bool AllowsFramebufferCopy(uint32_t format)
{
    return format != 0 && !IsCompressedFormat(format) && !IsDepthFormat(format) && !IsStencilFormat(format);
}
} // namespace

// Returns false just for a null output pointer and then writes neither count. A depth or stencil
// format succeeds with both counts at zero, which is what HasComponents relies on.
bool FormatComponentCounts(uint32_t format, uint32_t* outColor, uint32_t* outAlpha)
{
    if (outColor == nullptr || outAlpha == nullptr)
        return false;
    const bool depthOrStencil = IsDepthFormat(format) || IsStencilFormat(format);
    *outColor = depthOrStencil ? 0 : GetColorComponentCount(format);
    *outAlpha = depthOrStencil ? 0 : GetAlphaComponentCount(format);
    return true;
}

// ---- Memory barriers

uint32_t GfxDeviceGLES::BarrierBit(int32_t index)
{
    // An index outside the table gives 0, a mask with no barrier in it.
    return index >= 0 && index < 13 ? kBarrierBits[index] : 0;
}

// Takes a barrier of one kind if the resource was written after the last barrier of that kind.
// With a write stamp of 10, a barrier stamp of 7 and a command count of 12, the barrier is issued,
// its stamp becomes 12 and the count 13; a second call with stamp 10 then returns at once.
void GfxDeviceGLES::BarrierIfNewer(uint64_t stamp, int32_t index)
{
    if (index < 0 || index >= 13 || m_BarrierStamps[index] >= stamp)
        return;
    // Where the entry point is absent the bookkeeping below still advances, so the same stamp is
    // not examined again.
    if (m_Api.gl.glMemoryBarrier != nullptr)
        m_Api.gl.glMemoryBarrier(kBarrierBits[index]);
    // The counter moves past the value stored here, so a stamp taken from it later compares as
    // newer than this barrier.
    m_BarrierStamps[index] = m_CommandCount;
    ++m_CommandCount;
    m_PendingBarriers &= ~kBarrierBits[index];
}

// A texture without a record has no write stamp to compare, so nothing is issued for it.
void GfxDeviceGLES::FramebufferBarrier(TextureID texture)
{
    if (const TextureRecordGLES* record = FindTextureRecordGLES(texture))
        BarrierIfNewer(record->writeStamp, kFramebufferBarrier);
}

// ---- Formats

uint32_t GfxDeviceGLES::SurfaceFormat(const RenderSurfaceBase* surface) const
{
    // The back buffer's format comes from the device's default render texture format instead of
    // the surface. The sRGB variant is chosen if the surface carries the flag and such a variant
    // exists; a result of 0 falls back to the linear one.
    if (!surface->backBuffer)
        return AsSurfaceGLES(surface)->format;
    const int32_t code = GetGraphicsCaps().gles.defaultRenderTextureFormat;
    const uint32_t sRGB = GetRenderTextureGraphicsFormat(code, true);
    return (surface->flags & kSurfaceSRGB) != 0 && sRGB != 0 ? sRGB : GetRenderTextureGraphicsFormat(code, false);
}

int32_t GfxDeviceGLES::GetDefaultRTFormat() const
{
    return GetGraphicsCaps().gles.defaultRenderTextureFormat;
}

int32_t GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // Support is asked for with no fallback allowed, so a device that would merely substitute
    // another format gets the ordinary default code.
    return IsFormatSupportedForRendering(kHDRGraphicsFormat, 0, kFormatFallbackNone) ? 2 : GetDefaultRTFormat();
}

// ---- Resolves

bool GfxDeviceGLES::NeedsResolve(const RenderSurfaceBase* source, const RenderSurfaceBase* destination)
{
    // Decides whether the source's pixels must pass through a resolve before they can be copied.
    // Devices that render multisampled straight into textures answer no at once, as do devices
    // without multisampling.
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasMultiSample || caps.hasMultisampledRenderToTexture)
        return false;
    // A float source with a non-float destination, or the reverse, is sent through the resolve
    // even at one sample, so that the framebuffer blit does the conversion. When both arguments
    // are the same surface this test cannot succeed.
    if (destination != nullptr && caps.gles.hasBlitFramebuffer && IsFloatFormat(SurfaceFormat(source)) != IsFloatFormat(SurfaceFormat(destination)))
        return true;
    if (source->backBuffer)
    {
        // GL_SAMPLES describes the framebuffer bound for drawing, so the back buffer has to be
        // bound there when this is asked.
        GLint samples = 0;
        m_Api.gl.glGetIntegerv(GL_SAMPLES, &samples);
        return samples > 0;
    }
    return source->samples > 1;
}

// Resolves the source's colour into the destination through framebuffers and then applies the
// bound setup's store actions. The capability test below passes whenever NeedsResolve has returned
// true, because that requires multisampling without multisampled render-to-texture. Neither
// surface may be null.
void GfxDeviceGLES::ResolveInto(FramebufferGLES& framebuffers, RenderSurfaceBase* destination, RenderSurfaceBase* source)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!((caps.hasMultiSample && !caps.hasMultisampledRenderToTexture) || caps.gles.msaaBroken))
        return;
    const RenderTargetSetup& bound = framebuffers.GetBoundSetup();
    // Depth that nobody wants kept is discarded before the resolve rather than after it. Resetting
    // the action keeps the ApplyStoreActions call at the end from treating this depth as
    // don't-care a second time.
    if (bound.depth != nullptr && bound.depth->storeAction == kGfxRTStoreActionDontCare)
    {
        framebuffers.InvalidateAttachments(nullptr, true, caps.gles.invalidateStencilSeparately);
        bound.depth->storeAction = 0;
    }
    // The bound attachment holding the source; a source that is not bound is read from a
    // framebuffer of its own.
    const RenderSurfaceGLES* wanted = AsSurfaceGLES(source);
    // Stays -1 if none of the bound colour targets is the source.
    int32_t attachment = -1;
    for (int32_t i = 0; i < bound.colorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
    {
        const RenderSurfaceGLES* color = AsSurfaceGLES(bound.color[i]);
        if (color == nullptr)
            continue;
        const bool sameRenderbuffer = color->renderbuffer != 0 && color->renderbuffer == wanted->renderbuffer;
        const bool sameTexture = color->textureID.IsValid() && color->textureID == wanted->textureID;
        // Surfaces with neither a texture nor a renderbuffer count as the same one, since there is
        // no GL name by which to tell them apart.
        const bool bothNone = !color->textureID.IsValid() && !wanted->textureID.IsValid() && color->renderbuffer == 0 && wanted->renderbuffer == 0;
        if (sameRenderbuffer || sameTexture || bothNone)
        {
            attachment = i;
            break;
        }
    }
    // A source found in slot 2 is read from the bound framebuffer with read buffer 3 + 2 = 5. A
    // source that is not bound gets a framebuffer where it is the first colour attachment, hence
    // the reset to 0 below.
    const FramebufferHandleGLES sourceFramebuffer = attachment >= 0 ? framebuffers.GetBoundFramebuffer() : framebuffers.FramebufferForColorSurface(source);
    if (attachment < 0)
        attachment = 0;
    const FramebufferHandleGLES target = framebuffers.FramebufferForColorSurface(destination);
    // This entry point takes no arguments: it resolves the read framebuffer into the draw
    // framebuffer. Both are therefore bound here (1 is read, 0 is draw) and put back afterwards.
    if (caps.hasMultiSample && source->samples > 1 && caps.gles.level == 1 && m_Api.gl.glResolveMultisampleFramebufferAPPLE != nullptr)
    {
        const FramebufferHandleGLES draw = m_Api.GetFramebufferBinding(0);
        const FramebufferHandleGLES read = m_Api.GetFramebufferBinding(1);
        m_Api.BindFramebuffer(1, sourceFramebuffer);
        m_Api.BindFramebuffer(0, target);
        m_Api.gl.glResolveMultisampleFramebufferAPPLE();
        m_Api.BindFramebuffer(0, draw);
        m_Api.BindFramebuffer(1, read);
    }
    else
    {
        // The blit is sized by the destination, so source and destination are expected to cover
        // the same area.
        m_Api.BlitFramebufferSimple(sourceFramebuffer, kReadBufferColor0 + attachment, target, destination->width, destination->height, kGLBlitColor);
    }
    // Must follow the resolve, because a store action may drop contents that the resolve still has
    // to read.
    framebuffers.ApplyStoreActions();
}

// Returns null if the source can be read as it is, and the caller then goes on with the source.
// Otherwise the result is a single-sample surface with the source's size and the destination's
// format, already bound for reading. The caller has to pass it to FinishTemporary.
RenderSurfaceBase* GfxDeviceGLES::ResolveToTemporary(FramebufferGLES& framebuffers, RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (!NeedsResolve(source, destination))
        return nullptr;
    RenderSurfaceBase* temporary = AllocRenderSurface(true);
    temporary->textureID = AllocateTextureID();
    temporary->dim = kTexDim2D;
    // Keeping the source's size means that a region given in source coordinates also holds in the
    // temporary.
    temporary->width = source->width;
    temporary->height = source->height;
    temporary->depth = 1;
    temporary->samples = 1;
    // Must be 0 so that SurfaceFormat looks at the surface's own format and not at the back
    // buffer's.
    temporary->backBuffer = 0;
    // Using the destination's format puts any change between float and non-float into the resolve,
    // so the later copy works between equal formats.
    CreateSurfaceStorage(*AsSurfaceGLES(temporary), SurfaceFormat(destination));
    ResolveInto(framebuffers, temporary, source);
    m_Api.BindFramebuffer(1, framebuffers.FramebufferForColorSurface(temporary));
    return temporary;
}

// Ends a copy that may have used ResolveToTemporary. The draw binding is restored even when the
// temporary is null, so callers can call this unconditionally.
void GfxDeviceGLES::FinishTemporary(FramebufferGLES& framebuffers, const FramebufferHandleGLES& drawBinding, RenderSurfaceBase* temporary)
{
    m_Api.BindFramebuffer(0, drawBinding);
    if (temporary == nullptr)
        return;
    // The order matters: first the framebuffers that refer to the surface, then its storage, and
    // the surface object last, since both earlier steps still use it.
    framebuffers.DestroyRenderSurface(temporary, nullptr);
    ReleaseSurfaceStorage(temporary);
    DeallocRenderSurface(temporary);
}

// Explicit resolve of a multisampled renderbuffer into a texture. The source must have a
// renderbuffer and the destination a live GL texture; otherwise a warning is logged and nothing
// changes.
void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    if (source == nullptr || destination == nullptr || !source->colorSurface || !destination->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const TextureRecordGLES* record = FindTextureRecordGLES(destination->textureID);
    if (record == nullptr || record->glName == 0 || AsSurfaceGLES(source)->renderbuffer == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    // Shader writes to the destination texture have to be finished before it is used as a
    // framebuffer attachment.
    FramebufferBarrier(destination->textureID);
    FramebufferGLES& framebuffers = CurrentFramebuffers();
    // Makes the pending render targets current, because ResolveInto searches the bound setup for
    // the source.
    framebuffers.BindPending();
    ResolveInto(framebuffers, destination, source);
}

// The first surface is ignored: depth is read from the framebuffer that is bound now. On devices
// without framebuffer blits the pending targets are still bound, but no depth is copied.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase* depth)
{
    if (depth == nullptr)
        return;
    FramebufferBarrier(depth->textureID);
    FramebufferGLES& framebuffers = CurrentFramebuffers();
    framebuffers.BindPending();
    if (!GetGraphicsCaps().gles.hasBlitFramebuffer)
        return;
    m_Api.BlitFramebufferSimple(framebuffers.GetBoundFramebuffer(), kReadBufferColor0, framebuffers.FramebufferForDepthSurface(depth), depth->width,
                                depth->height, kGLBlitDepth);
    // Makes the bound setup current again after the blit into the depth surface's own framebuffer.
    framebuffers.ActivateSetup(FramebufferGLES::kBoundSetup);
}

// Works on the texture behind the surface; a null surface or one without a texture record is left
// alone.
void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (const TextureRecordGLES* record = FindTextureRecordGLES(surface->textureID))
        m_Api.GenerateMipmaps(record->glName, record->glTarget);
}

// ---- Read-back

bool GfxDeviceGLES::CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32)
{
    // The caller provides width * height * 4 bytes: a 1280 x 720 shot needs 3,686,400.
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return false;
    FramebufferGLES& framebuffers = CurrentFramebuffers();
    framebuffers.BindPending();
    // glReadPixels reads from the read binding, which may differ from the framebuffer being drawn
    // to, so it is pointed there first.
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    return true;
}

// Copies a region of the first bound colour target into a CPU image, resolving first if needed.
// Pixels go straight into the image if format and row layout match; otherwise they pass through a
// scratch buffer and BlitImage converts them. A rejected region leaves the image untouched.
bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY)
{
    FramebufferGLES& framebuffers = CurrentFramebuffers();
    framebuffers.BindPending();
    RenderSurfaceBase* source = framebuffers.GetBoundSetup().colorCount > 0 ? framebuffers.GetBoundSetup().color[0] : nullptr;
    // The region comes from scripts: it must lie inside both the image and the source.
    const int64_t right = int64_t(x) + width, top = int64_t(y) + height;
    // The sums are made in 64 bits because 32-bit ones could wrap: x = 2147483600 with width 100
    // would turn negative and pass the test. Touching the edge is allowed, so destX 32 with width
    // 32 fits an image 64 wide.
    const int64_t destRight = int64_t(destX) + width, destTop = int64_t(destY) + height;
    if (source == nullptr || image.GetImageData() == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0 || destX < 0 || destY < 0 ||
        right > source->width || top > source->height || destRight > image.GetWidth() || destTop > image.GetHeight())
    {
        ErrorStringMsg("ReadbackImage: the region (%i, %i, %i x %i) at (%i, %i) does not fit the image or the render target", x, y, width,
                           height, destX, destY);
        return false;
    }
    // Both bindings are saved before the resolve below can move them.
    const FramebufferHandleGLES draw = m_Api.GetFramebufferBinding(0);
    const FramebufferHandleGLES read = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, draw);
    RenderSurfaceGLES* gles = AsSurfaceGLES(source);
    // An off-screen surface without a format is taken as RGBA8. The value is stored in the surface
    // itself and has to be set before SurfaceFormat is asked, or the later format lookups would
    // work with 0.
    if (gles->format == 0 && !source->backBuffer)
        gles->format = kFormatRGBA8;
    // A multisampled framebuffer cannot be read with glReadPixels. Passing the source as its own
    // destination keeps its format and leaves the sample count as the one reason for a temporary.
    RenderSurfaceBase* temporary = ResolveToTemporary(framebuffers, source, source);

    const uint32_t sourceFormat = SurfaceFormat(source);
    const uint32_t imageFormat = GetGraphicsFormat(TextureFormat(image.GetFormat()), false);
    // Row offset plus pixel offset, in 64 bits: with 256 bytes per row and 4 bytes per pixel,
    // destX 2 and destY 3 start at byte 768 + 8 = 776.
    uint8_t* destination = image.GetImageData() + int64_t(image.GetRowBytes()) * destY + int64_t(GetBlockSize(imageFormat)) * destX;
    // Half-float pixels can be read straight into a 32-bit float image, since GL widens them when
    // asked for GL_FLOAT.
    const bool floatWiden = IsFloat32Format(imageFormat) && IsHalfFormat(sourceFormat);
    const int32_t pixelBytes = int32_t(GetBlockSize(imageFormat));
    // The direct read writes rows one after another, so the region must fill the image's whole
    // row. A region 64 wide in an RGBA8 image with 256-byte rows qualifies; one 32 wide gives 128
    // and takes the scratch path.
    if (GetColorComponentCount(imageFormat) + GetAlphaComponentCount(imageFormat) == 4 && (imageFormat == sourceFormat || floatWiden) &&
        image.GetRowBytes() == pixelBytes * width)
    {
        const GLFormatDescGLES& gl = m_Api.GetTables().GetFormat(sourceFormat);
        m_Api.gl.glReadPixels(x, y, width, height, gl.externalFormat, floatWiden ? GL_FLOAT : gl.type, destination);
    }
    else
    {
        // Float sources are read as 32-bit floats to keep their range, the rest as RGBA8.
        const uint32_t readFormat = IsFloatFormat(sourceFormat) ? kFormatRGBA32F : kFormatRGBA8;
        const int32_t readPixelBytes = int32_t(GetBlockSize(readFormat));
        PixelScratch pixels(uint64_t(width) * uint64_t(height) * uint64_t(readPixelBytes));
        const GLFormatDescGLES& gl = m_Api.GetTables().GetFormat(readFormat);
        m_Api.gl.glReadPixels(x, y, width, height, gl.externalFormat, gl.type, pixels.data);
        // Inside this block the name hides the saved read binding; the restore at the end of the
        // method uses the outer one.
        const ImageReference read(width, height, width * readPixelBytes, int32_t(GetTextureFormat(readFormat)), pixels.data);
        image.BlitImage(destX, destY, read);
    }
    // The temporary's framebuffer is still bound for reading here, so the old read binding is
    // restored after the temporary is gone.
    FinishTemporary(framebuffers, draw, temporary);
    m_Api.BindFramebuffer(1, read);
    return true;
}

// ---- Grabs into render textures

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // The back buffer has no texture to copy into, so it cannot be the destination.
    if (surface == nullptr || surface->backBuffer || width <= 0 || height <= 0)
        return;
    FramebufferGLES& framebuffers = CurrentFramebuffers();
    framebuffers.BindPending();
    RenderSurfaceBase* source = framebuffers.GetBoundSetup().colorCount > 0 ? framebuffers.GetBoundSetup().color[0] : nullptr;
    const TextureRecordGLES* destinationRecord = FindTextureRecordGLES(surface->textureID);
    // CopyIntoRenderTexture uses the destination's record without testing it again, so this check
    // must stay ahead of that call.
    if (source == nullptr || destinationRecord == nullptr || destinationRecord->glName == 0)
        return;
    const FramebufferHandleGLES draw = m_Api.GetFramebufferBinding(0);
    const FramebufferHandleGLES read = m_Api.GetFramebufferBinding(1);
    // The copy and read calls further down take their pixels from the read binding, so it has to
    // name the framebuffer being drawn to.
    m_Api.BindFramebuffer(1, draw);

    RenderSurfaceBase* temporary = nullptr;
    FramebufferHandleGLES sourceFramebuffer = framebuffers.GetBoundFramebuffer();
    if (NeedsResolve(source, surface))
    {
        BarrierIfNewer(destinationRecord->writeStamp, kFramebufferBarrier);
        const uint32_t sourceFormat = SurfaceFormat(source), destinationFormat = SurfaceFormat(surface);
        // ResolveInto has no source offset, so the direct route is open just to a grab that covers
        // the whole source.
        const bool whole = x == 0 && y == 0 && width == source->width && height == source->height;
        // Different formats are accepted if the destination asks for no channel the source lacks:
        // RGBA into RGB passes, RGB into RGBA goes through a temporary.
        const bool compatible = sourceFormat == destinationFormat ||
                                (HasComponents(sourceFormat) && HasComponents(destinationFormat) && ComponentsFit(sourceFormat, destinationFormat));
        if (whole && compatible)
        {
            ResolveInto(framebuffers, surface, source);
            // This early exit skips the shared ending, so it restores both bindings itself.
            m_Api.BindFramebuffer(0, draw);
            m_Api.BindFramebuffer(1, read);
            return;
        }
        // The whole source is resolved first, and the wanted region is then cut out of the
        // temporary with unchanged coordinates.
        temporary = ResolveToTemporary(framebuffers, source, surface);
        if (temporary != nullptr)
        {
            // From here on the copy sees a single-sample source that has a texture, so it can also
            // be drawn with the blit program.
            source = temporary;
            sourceFramebuffer = framebuffers.FramebufferForColorSurface(temporary);
        }
    }
    CopyIntoRenderTexture(framebuffers, source, sourceFramebuffer, surface, x, y, width, height);
    m_Api.BindFramebuffer(1, read);
    FinishTemporary(framebuffers, draw, temporary);
}

// Copies a region of the source to the destination's origin by the first route that works: a GL
// copy, a framebuffer blit, a trip through the CPU, or a scaled draw. The source must already be
// bound for reading. The caller restores that binding, since the drawn route changes it.
void GfxDeviceGLES::CopyIntoRenderTexture(FramebufferGLES& framebuffers, RenderSurfaceBase* source, const FramebufferHandleGLES& sourceFramebuffer,
                                          RenderSurfaceBase* destination, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // glCopyTexSubImage2D writes to the texture that is currently bound, so this binding selects
    // the destination.
    BindSurfaceTexture(destination->textureID);
    TextureRecordGLES* record = FindTextureRecordGLES(destination->textureID);
    BarrierIfNewer(record->writeStamp, kTextureUpdateBarrier);
    const uint32_t sourceFormat = SurfaceFormat(source), destinationFormat = SurfaceFormat(destination);
    // Null means there is no texture to sample, as with a plain renderbuffer, and that rules out
    // the drawn route.
    const TextureRecordGLES* sourceRecord = source->textureID.IsValid() ? FindTextureRecordGLES(source->textureID) : nullptr;
    // A region larger than the destination cannot be copied texel for texel: a texture
    // source is drawn scaled instead; of a renderbuffer the part that fits is copied.
    if (sourceRecord == nullptr)
    {
        // A 1920 x 1080 region going into a 1024 x 1024 texture is cut to 1024 x 1024, starting at
        // the same x and y.
        width = std::min(width, destination->width);
        height = std::min(height, destination->height);
    }
    const bool fits = width <= destination->width && height <= destination->height;
    // Sources without a texture have to take this branch whatever their format; the clamp above
    // has already made them fit.
    if (sourceRecord == nullptr || (AllowsFramebufferCopy(sourceFormat) && fits))
    {
        // At levels 5 to 12 a shared copy class is enough for the GL copy. Elsewhere the source
        // must also be non-float and carry every channel the destination keeps.
        const bool desktop = caps.gles.level >= 5 && caps.gles.level <= 12;
        const bool sameClass = SameCopyClass(sourceFormat, destinationFormat);
        const bool channelsFit = !IsFloatFormat(sourceFormat) && HasComponents(sourceFormat) && HasComponents(destinationFormat) &&
                                 ComponentsFit(sourceFormat, destinationFormat);
        if (sourceFormat == destinationFormat || (sameClass && (desktop || channelsFit)))
        {
            m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        }
        else if (caps.gles.hasBlitFramebuffer && sameClass)
        {
            // Reached when the copy class matches but the channels do not. Both rectangles have
            // the same size, so nothing is scaled.
            m_Api.BlitFramebuffer(sourceFramebuffer, kReadBufferColor0, framebuffers.FramebufferForColorSurface(destination), kInvalidFramebufferGLES,
                                  x, y, width, height, 0, 0, width, height, kGLBlitColor);
        }
        else
        {
            // The last resort: through the CPU as RGBA8.
            BarrierIfNewer(record->writeStamp, kPixelBufferBarrier);
            // Four bytes per pixel, multiplied in 64 bits: 1024 x 1024 comes to 4,194,304.
            const uint64_t size = uint64_t(width) * uint64_t(height) * 4;
            PixelScratch pixels(size);
            m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data);
            m_Api.UploadTextureImage(record->glName, GL_TEXTURE_2D, 0, kFormatRGBA8, 0, width, height, 1, uint32_t(size), pixels.data);
        }
        return;
    }
    if (sourceRecord == nullptr)
        return;
    // Drawn with the blit program into the destination's framebuffer.
    BlitProgramGLES* blit = framebuffers.BlitHelper(*this);
    // Without the blit program the destination keeps its old contents.
    if (blit == nullptr)
        return;
    const FramebufferHandleGLES draw = m_Api.GetFramebufferBinding(0);
    const FramebufferHandleGLES target = framebuffers.FramebufferForColorSurface(destination);
    // Both bindings move to the destination, but just the draw binding is put back below.
    // GrabIntoRenderTexture restores the read binding.
    m_Api.BindFramebuffer(0, target);
    m_Api.BindFramebuffer(1, target);
    // The source region is stretched over the whole destination: 1920 x 1080 into 512 x 512
    // shrinks each axis by its own factor.
    blit->BlitRect(*this, source->width, source->height, source->textureID, RectInt(x, y, width, height),
                   RectInt(0, 0, destination->width, destination->height));
    m_Api.BindFramebuffer(0, draw);
}

// ---- Texture copies

bool GfxDeviceGLES::CheckCopyTexture(const TextureRecordGLES* source, const TextureRecordGLES* destination)
{
    // Shared gate of the three copy methods. Each side must have a live GL object, and the formats
    // must agree in block size, not in format: RGBA8 and a single 32-bit float channel, both 4
    // bytes, may be copied as raw bits.
    if (source == nullptr || source->glName == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    if (destination == nullptr || destination->glName == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    const uint32_t sourceBlock = GetBlockSize(source->format), destinationBlock = GetBlockSize(destination->format);
    if (sourceBlock == destinationBlock)
        return true;
    ErrorStringMsg("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, blockSize=%i ; "
                       "dst=%i, blockSize=%i)",
                       int32_t(m_Api.GetTables().GetFormat(source->format).internalFormat), int32_t(sourceBlock),
                       int32_t(m_Api.GetTables().GetFormat(destination->format).internalFormat), int32_t(destinationBlock));
    return false;
}

void GfxDeviceGLES::CopyTexture(TextureID source, TextureID destination)
{
    const TextureRecordGLES* from = FindTextureRecordGLES(source);
    const TextureRecordGLES* to = FindTextureRecordGLES(destination);
    if (!CheckCopyTexture(from, to))
        return;
    // The record's depth means slices for a 3D texture and elements otherwise. A depth of 16 is
    // passed as 16 slices of one element for a volume, but as one slice of 16 elements for an
    // array.
    const bool volume = to->glTarget == GL_TEXTURE_3D;
    // Size and mip count come from the source, so the destination must have at least as many of
    // each.
    m_Api.CopyTextureRegion(from->glName, from->glTarget, 0, 0, 0, 0, to->glName, to->glTarget, 0, 0, 0, 0, from->width, from->height,
                            volume ? from->depth : 1, volume ? 1 : from->depth, from->mipCount);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement,
                                       int32_t destinationMip)
{
    const TextureRecordGLES* from = FindTextureRecordGLES(source);
    const TextureRecordGLES* to = FindTextureRecordGLES(destination);
    if (!CheckCopyTexture(from, to))
        return;
    // The clamp keeps the shift within what a 32-bit integer allows. Mip 3 of a 256 x 100 texture
    // is 32 x 12; at mip 4 of a 256 x 4 texture the height would shift to 0 and is held at 1.
    const int32_t shift = std::clamp(sourceMip, 0, 31);
    m_Api.CopyTextureRegion(from->glName, from->glTarget, sourceMip, 0, 0, sourceElement, to->glName, to->glTarget, destinationMip, 0, 0,
                            destinationElement, std::max(from->width >> shift, 1), std::max(from->height >> shift, 1), 1, 1, 1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width,
                                      int32_t height, TextureID destination, int32_t destinationElement, int32_t destinationMip,
                                      int32_t destinationX, int32_t destinationY)
{
    const TextureRecordGLES* from = FindTextureRecordGLES(source);
    const TextureRecordGLES* to = FindTextureRecordGLES(destination);
    if (!CheckCopyTexture(from, to))
        return;
    // The rectangle is passed on as given, in texels of the chosen mips, for one element and one
    // mip level.
    m_Api.CopyTextureRegion(from->glName, from->glTarget, sourceMip, sourceX, sourceY, sourceElement, to->glName, to->glTarget, destinationMip,
                            destinationX, destinationY, destinationElement, width, height, 1, 1, 1);
}
