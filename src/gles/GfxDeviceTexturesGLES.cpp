// The OpenGL ES device's textures: binding, sampler parameters, uploads, deletion, native
// textures, debug names, render surface storage, surfaces over GL objects made elsewhere and
// sparse textures.
#include <algorithm>
#include <map>

#include "core/init/RuntimeStatic.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/TextureUploadGLES.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureFormatQueries.h"

namespace
{
constexpr uint32_t kNoSamplerObject = 0xFFFFFFFFu;
constexpr uint32_t kSurfaceShadowCompare = 0x8;
constexpr uint32_t kFormatD16 = 87;
constexpr uint32_t kFormatD24S8 = 89;
constexpr uint32_t kFormatS8 = 92;

// What a tile update needs to turn tile coordinates into texels and to clamp them to a level. An
// entry exists only for a texture whose sparse allocation succeeded, which is what IsSparseTexture
// tests.
struct SparseTextureGLES
{
    int32_t width;
    int32_t height;
    int32_t tileWidth;
    int32_t tileHeight;
    int32_t mipCount;
    uint32_t format;
};
typedef std::map<int32_t, SparseTextureGLES> SparseTextureTableGLES;
RuntimeStatic<SparseTextureTableGLES> gSparseTextures(kMemGfxDevice, "gSparseTexturesGLES", "GfxDevice");

SparseTextureTableGLES& SparseTextures()
{
    // Creation is requested before each access, so callers need not care whether they are the
    // first to use the table.
    gSparseTextures.Create();
    return *gSparseTextures;
}

// Only a 2D surface with kSurfaceBindMS gets the multisample target. Dimensions below kTexDim2D
// are treated as 2D.
uint32_t SurfaceTarget(const RenderSurfaceBase& surface)
{
    if (surface.dim == kTexDim2D && (surface.flags & kSurfaceBindMS) != 0)
        return GL_TEXTURE_2D_MULTISAMPLE;
    return GetGLTextureDimensionTarget(surface.dim < kTexDim2D ? int32_t(kTexDim2D) : int32_t(surface.dim));
}

// Counts the levels down to a single texel along the largest side. 256 x 64 x 1 is halved eight
// times and gives 9 levels; 100 goes 50, 25, 12, 6, 3, 1 and gives 7. Sizes of 1 or less give 1.
int32_t FullMipChain(int32_t width, int32_t height, int32_t depth)
{
    int32_t size = std::max(std::max(width, height), depth);
    int32_t levels = 1;
    while (size > 1)
    {
        size >>= 1;
        ++levels;
    }
    return levels;
}
} // namespace

// ---- Binding and parameters

void GfxDeviceGLES::SetTextures(ShaderType, int32_t count, const GfxTextureBinding* bindings)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const GfxTextureBinding& binding = bindings[i];
        // A texture without a record binds name 0, which clears the unit instead of leaving the
        // previous texture there.
        uint32_t name = 0;
        uint32_t target = GL_TEXTURE_2D;
        if (const TextureRecordGLES* record = FindTextureRecordGLES(binding.texture))
        {
            name = record->glName;
            target = record->glTarget;
            // A shader wrote it since the last texture-fetch barrier.
            if (record->writeStamp > m_BarrierStamps[3])
                m_PendingBarriers |= BarrierBit(3);
        }
        SetTexture(m_Api, m_State, name, target, uint32_t(binding.bindPoint), kNoSamplerObject);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    // Relies on the enum order: the dimensions from kTexDim2D to kTexDimCubeArray are accepted,
    // anything else is ignored.
    if (params.dimension < kTexDim2D || params.dimension > kTexDimCubeArray)
        return;
    TextureRecordGLES* record = FindOrCreateTextureRecord(texture);
    if (record == nullptr)
        return;
    // Parameters may arrive before the first upload, so the GL name is made here if needed.
    // Whoever makes the name also fixes the target; PrepareUpload keeps the target of a record
    // that already has a name.
    if (record->glName == 0)
    {
        record->glTarget = GetGLTextureDimensionTarget(params.dimension);
        record->glName = m_Api.GenTexture();
    }
    // GL sets parameters on the texture bound to a target, so the texture is bound first. This
    // replaces whatever unit 0 held.
    SetTexture(m_Api, m_State, record->glName, record->glTarget, 0, kNoSamplerObject);
    m_Api.SetTextureSamplerState(record->glTarget, params, 1);
}

// ---- Uploads

TextureRecordGLES* GfxDeviceGLES::PrepareUpload(TextureID texture, uint32_t target)
{
    // Common start of the uploads: it finds or makes the record, gives it a GL name and notes a
    // barrier if one is due. Null tells the caller to drop the upload.
    TextureRecordGLES* record = FindOrCreateTextureRecord(texture);
    if (record == nullptr)
        return nullptr;
    if (record->glName == 0)
    {
        record->glTarget = target;
        record->glName = m_Api.GenTexture();
    }
    FinishBeforeFirstUpload();
    // A shader wrote it since the last texture-update barrier.
    if (record->writeStamp > m_BarrierStamps[7])
        m_PendingBarriers |= BarrierBit(7);
    return record;
}

// Acts at most once for each time m_UploadFinishArmed is set, and only on devices whose caps ask
// for it. PrepareUpload calls it before any data is sent, so the submit covers earlier work only.
void GfxDeviceGLES::FinishBeforeFirstUpload()
{
    if (!GetGraphicsCaps().gles.finishOnceAfterUpload || !m_UploadFinishArmed)
        return;
    m_UploadFinishArmed = false;
    m_Api.Submit(1);
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, const TextureUploadDesc& upload)
{
    TextureRecordGLES* record = PrepareUpload(texture, GL_TEXTURE_2D);
    if (record == nullptr)
        return;
    UploadTexture(m_Api, m_State, *record, uint32_t(upload.format), upload.data, 0, upload.width, upload.height, 1, upload.mipCount);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const TextureUploadDesc& upload)
{
    TextureRecordGLES* record = PrepareUpload(texture, GL_TEXTURE_2D);
    if (record == nullptr)
        return;
    ::UploadTextureSubData2D(m_Api, m_State, record->glName, uint32_t(upload.format), upload.data, upload.mipLevel, upload.x, upload.y,
                             upload.width, upload.height);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const TextureUploadDesc& upload)
{
    TextureRecordGLES* record = PrepareUpload(texture, GL_TEXTURE_CUBE_MAP);
    if (record == nullptr)
        return;
    // Cube faces are square, so the width is passed for the height too and upload.height is not
    // used. faceDataSize tells where the next face's data starts.
    UploadTexture(m_Api, m_State, *record, uint32_t(upload.format), upload.data, upload.faceDataSize, upload.width, upload.width, 1,
                  upload.mipCount);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const TextureUploadDesc& upload)
{
    TextureRecordGLES* record = PrepareUpload(texture, GL_TEXTURE_3D);
    if (record == nullptr)
        return;
    UploadTexture(m_Api, m_State, *record, uint32_t(upload.format), upload.data, 0, upload.width, upload.height, upload.depth,
                  upload.mipCount);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const TextureUploadDesc& upload)
{
    TextureRecordGLES* record = PrepareUpload(texture, GL_TEXTURE_2D_ARRAY);
    if (record == nullptr)
        return;
    UploadTexture(m_Api, m_State, *record, uint32_t(upload.format), upload.data, upload.faceDataSize, upload.width, upload.height,
                  upload.depth, upload.mipCount);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const TextureUploadDesc& upload)
{
    TextureRecordGLES* record = PrepareUpload(texture, GL_TEXTURE_CUBE_MAP_ARRAY);
    if (record == nullptr)
        return;
    // The depth counts whole cubes while GL counts faces: 4 cubes become 24 layers.
    UploadTexture(m_Api, m_State, *record, uint32_t(upload.format), upload.data, upload.faceDataSize, upload.width, upload.width,
                  6 * upload.depth, upload.mipCount);
}

// ---- Deletion, native textures and names

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // Without this, a new texture that gets the same ID would be taken for a sparse one.
    SparseTextures().erase(texture.m_ID);
    // The scan is bounded by the smaller of the device's limit and the size of the cached array,
    // so it cannot run past the end.
    const int32_t units = std::min(GetGraphicsCaps().maxTextureUnits, int32_t(DeviceStateGLES::kTextureUnitCount));
    for (int32_t unit = 0; unit < units; ++unit)
    {
        // GL may hand out a deleted name again. A unit that still remembered it would seem to hold
        // the new texture already, and the bind could be skipped.
        if (m_State.textureUnits[unit].name == record->glName)
            ResetTextureUnit(m_State.textureUnits[unit]);
    }
    // The ID leaves the map before the record is freed, so no lookup can return a dangling record.
    // The record itself goes last, because its names are still read below.
    TextureIdMapRemove(texture);
    // Neither 0 nor kGLNoName stands for a texture to delete. The linear view is a second GL
    // texture owned by the record and needs its own delete.
    if (record->glName != 0 && record->glName != kGLNoName)
        m_Api.DeleteTexture(record->glName);
    if (record->linearViewName != 0)
        m_Api.DeleteTexture(record->linearViewName);
    TOLVA_DELETE(record, kMemGfxDevice);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    RegisterNativeTexture(texture, nativeTexture, kTexDim2D);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension)
{
    TextureRecordGLES* record = FindOrCreateTextureRecord(texture);
    if (record == nullptr)
        return;
    record->glName = uint32_t(nativeTexture);
    // The target is looked up from the name just stored, with the dimension as a further input.
    // Width, height and format are not filled in here.
    record->glTarget = m_Api.GetTextureTarget(dimension, record->glName);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // Only the record goes. The GL texture was made elsewhere and stays alive, unlike in
    // DeleteTexture.
    ForgetTextureRecordGLES(texture);
}

intptr_t GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    return record != nullptr ? intptr_t(record->glName) : 0;
}

void GfxDeviceGLES::GetTextureInfo(TextureID texture, int32_t* outWidth, int32_t* outHeight)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // Either pointer may be null. A texture without a record reports 1 x 1, so callers never get a
    // zero size from a failed lookup.
    if (outWidth != nullptr)
        *outWidth = record != nullptr ? record->width : 1;
    if (outHeight != nullptr)
        *outHeight = record != nullptr ? record->height : 1;
}

void GfxDeviceGLES::UpdateSurfaceTexture(RenderSurfaceBase* surface, TextureID other)
{
    RenderSurfaceGLES* gles = AsSurfaceGLES(surface);
    // The surface becomes one more holder of shared GL objects, and ReleaseSurfaceStorage later
    // takes this reference back. It is counted before the test on the other ID, because surfaces
    // made of renderbuffers have no texture but are shared too.
    if (gles->sharedCount != nullptr)
        gles->sharedCount->fetch_add(1, std::memory_order_acq_rel);
    if (!other.IsValid())
        return;
    if (const TextureRecordGLES* source = FindTextureRecordGLES(other))
    {
        // The surface's own ID gets a separate record with the same GL name. Forgetting one ID
        // then leaves the other usable, while the shared count decides when the GL texture is
        // deleted.
        TextureRecordGLES* copy = NewTextureRecordGLES();
        *copy = *source;
        EnterTextureRecordGLES(surface->textureID, copy);
    }
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    if (!GetGraphicsCaps().gles.hasDebugLabels)
        return;
    if (const TextureRecordGLES* record = FindTextureRecordGLES(texture))
        m_Api.SetObjectLabel(kGLLabelTexture, record->glName, name);
}

void GfxDeviceGLES::UpdateTextureFromPlugin(GfxTextureUpdateCallback callback, void* data)
{
    // The struct goes both ways: it names the texture on entry, receives the format and size for
    // the plugin, and brings back the plugin's pixel pointer.
    auto* params = static_cast<GfxTextureUpdateParams*>(data);
    const TextureRecordGLES* record = params != nullptr ? FindTextureRecordGLES(TextureID(params->textureID)) : nullptr;
    if (callback == nullptr || record == nullptr)
        return;
    params->format = uint32_t(GetTextureFormat(record->format));
    params->width = uint32_t(record->width);
    params->height = uint32_t(record->height);
    // The bytes of a row one pixel wide are the bytes per pixel.
    params->bpp = uint32_t(GetRowBytesFromWidthAndFormat(1, int32_t(params->format)));
    // Cleared before the call, so a pointer found afterwards can only come from this callback.
    params->texData = nullptr;
    callback(kGfxPluginTextureUpdateStart, params);
    if (params->texData != nullptr)
    {
        // The size follows from the texture's record, not from the plugin, so texData has to hold
        // a full level 0 in that format.
        const uint64_t size = ComputeGraphicsImageSize(record->width, record->height, record->format);
        m_Api.UploadTextureImage(record->glName, record->glTarget, 0, record->format, 0, record->width, record->height, 1, uint32_t(size),
                                 params->texData);
    }
    // The end event is sent even when no data came, so each start has its end and the plugin can
    // release what it set up.
    callback(kGfxPluginTextureUpdateEnd, params);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (!GetGraphicsCaps().gles.hasDebugLabels || !HasSurfaceStorage(surface))
        return;
    const RenderSurfaceGLES* gles = AsSurfaceGLES(surface);
    // A surface without a texture ID keeps its storage in a renderbuffer, which GL labels under a
    // different object type.
    if (!surface->textureID.IsValid())
        m_Api.SetObjectLabel(kGLLabelRenderbuffer, gles->renderbuffer, name);
    else
        SetTextureName(surface->textureID, name);
}

// ---- Render surfaces

void GfxDeviceGLES::BindSurfaceTexture(TextureID texture)
{
    // Goes through SetTextures, so the cached state of unit 0 stays right and a barrier due for
    // the texture is noted.
    GfxTextureBinding binding;
    binding.bindPoint = 0;
    binding.samplerBindPoint = 0;
    binding.texture = texture;
    SetTextures(kShaderFragment, 1, &binding);
}

bool GfxDeviceGLES::CreateColorSurfaceStorage(RenderSurfaceBase* surface, int32_t renderTextureFormat)
{
    const uint32_t sRGB = GetRenderTextureGraphicsFormat(renderTextureFormat, true);
    // Not every render texture format has an sRGB form. When the lookup gives 0, the linear format
    // is used although the surface asked for sRGB.
    const bool useSRGB = (surface->flags & kSurfaceSRGB) != 0 && sRGB != 0;
    CreateSurfaceStorage(*AsSurfaceGLES(surface), useSRGB ? sRGB : GetRenderTextureGraphicsFormat(renderTextureFormat, false));
    return true;
}

bool GfxDeviceGLES::CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int32_t depthFormat)
{
    // 1 selects D16 and 2 selects D24S8. Any other value gives format 0, for which
    // CreateSurfaceStorage makes no renderbuffer.
    const uint32_t format = depthFormat == 1 ? kFormatD16 : depthFormat == 2 ? kFormatD24S8 : 0;
    CreateSurfaceStorage(*AsSurfaceGLES(surface), format);
    const TextureRecordGLES* record = FindTextureRecordGLES(surface->textureID);
    // Multisampled textures cannot be sampled with a comparison.
    if (record != nullptr && record->glName != 0 && (surface->flags & kSurfaceShadowCompare) != 0 && surface->samples < 2 &&
        HasSurfaceStorage(surface))
    {
        // Has to follow CreateSurfaceStorage, which sets a 2D texture's sampler to no comparison
        // and would undo this. The bind is needed because glTexParameteri acts on the bound
        // texture.
        SetTexture(m_Api, m_State, record->glName, record->glTarget, 0, kNoSamplerObject);
        m_Api.gl.glTexParameteri(record->glTarget, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // The comparison passes when the reference is not greater than the stored depth: 0.4
        // against a stored 0.5 gives 1, 0.6 gives 0.
        m_Api.gl.glTexParameteri(record->glTarget, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return true;
}

void GfxDeviceGLES::CreateSurfaceStorage(RenderSurfaceGLES& surface, uint32_t format)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    surface.format = format;
    // The count starts at 1 for this surface. It is made before the early return for
    // kSurfaceNoStorage, so a surface without storage is released the same way as the others.
    surface.sharedCount = TOLVA_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    // Keeps the count between 1 and the device's limit: 8 samples on a device with 4 become 4, 0
    // becomes 1, and a reported limit of 0 counts as 1.
    surface.samples = std::max(1, std::min(surface.samples, std::max(caps.gles.maxSamples, 1)));

    TextureRecordGLES* record = nullptr;
    // This decides the kind of storage: a valid texture ID without a renderbuffer means a texture,
    // anything else falls through to renderbuffers at the end.
    if (surface.textureID.IsValid() && surface.renderbuffer == 0)
    {
        record = FindOrCreateTextureRecord(surface.textureID);
        if (record != nullptr)
        {
            if (record->glName == 0)
            {
                record->glTarget = SurfaceTarget(surface);
                record->glName = m_Api.GenTexture();
            }
            record->format = format;
        }
    }
    // The texture record already has its name and format at this point, only no memory behind it.
    if ((surface.flags & kSurfaceNoStorage) != 0)
        return;

    if (record != nullptr)
    {
        BindSurfaceTexture(surface.textureID);
        record->internalFormat = m_Api.GetTables().GetFormat(format).internalFormat;
        bool supplied = false;
        if ((surface.flags & kSurfaceVRSurface) != 0 && m_ExternalProvider != nullptr)
        {
            uint32_t name = record->glName;
            // The provider gets the name by reference and may replace it. A changed name is
            // adopted even when it returns false, and the storage is then allocated for the new
            // name.
            supplied = m_ExternalProvider->CreateStorage(surface, name);
            if (name != record->glName)
            {
                // Deleted before the record is overwritten, since the record holds the only copy
                // of the old name here.
                m_Api.DeleteTexture(record->glName);
                record->glName = name;
            }
        }
        if (!supplied)
        {
            const bool volume = surface.dim == kTexDim3D;
            const int32_t layers = std::max(surface.depth, 1);
            // Depth means slices for a volume, layers for a 2D array and whole cubes for a cube
            // array. With a depth of 3 these give 3, 3 and 18; other dimensions give 1.
            const int32_t depth = volume || surface.dim == kTexDim2DArray ? layers : surface.dim == kTexDimCubeArray ? 6 * layers : 1;
            // Only a volume's depth shrinks from level to level, so array layers are left out of
            // the chain. A 64 x 64 volume with depth 128 has 8 levels, a 64 x 64 array with 128
            // layers has 7.
            const int32_t mips = (surface.flags & kSurfaceMipMaps) != 0
                                     ? FullMipChain(surface.width, surface.height, volume ? surface.depth : 1)
                                     : 1;
            // The record takes the level count the allocation returns rather than the one asked
            // for.
            record->mipCount = m_Api.AllocateTextureStorage(record->glName, record->glTarget, format, mips, surface.samples, surface.width,
                                                            surface.height, depth);
            record->width = surface.width;
            record->height = surface.height;
            // A cube is allocated with a depth of 1, as its target implies the faces, but the
            // record counts all 6.
            record->depth = surface.dim == kTexDimCUBE ? 6 : depth;
        }
        if (surface.dim == kTexDim2D)
        {
            // Bilinear, clamped, no comparison.
            GfxTextureParams sampler;
            sampler.filterMode = 1;
            sampler.wrapU = sampler.wrapV = sampler.wrapW = 1;
            sampler.anisoLevel = 0;
            sampler.shadowSamplingMode = 2;
            m_Api.SetTextureSamplerState(record->glTarget, sampler, 1);
        }
        return;
    }

    // Renderbuffer storage.
    if (surface.renderbuffer == 0 && format != 0)
        surface.renderbuffer = m_Api.CreateRenderbuffer(surface.samples, format, surface.width, surface.height);
    // A second renderbuffer for stencil is made only where depth and stencil cannot share one, and
    // only for depth or stencil formats.
    if (surface.stencilRenderbuffer == 0 && format != 0 && !caps.gles.depthTextureWithoutStencil && !caps.gles.hasPackedDepthStencil &&
        (IsDepthFormat(format) || IsStencilFormat(format)))
        surface.stencilRenderbuffer = m_Api.CreateRenderbuffer(surface.samples, kFormatS8, surface.width, surface.height);
}

// Gives up this surface's share of its GL objects. While other holders remain, only the texture ID
// is forgotten; the last holder deletes the objects and the counter.
void GfxDeviceGLES::ReleaseSurfaceStorage(RenderSurfaceBase* surface)
{
    RenderSurfaceGLES* gles = AsSurfaceGLES(surface);
    std::atomic<int32_t>* count = gles->sharedCount;
    gles->sharedCount = nullptr;
    if (count == nullptr)
    {
        // Storage this device never made (a record filled by hand): only its renderbuffers.
        if (gles->renderbuffer != 0)
            m_Api.DeleteRenderbuffer(gles->renderbuffer);
        if (gles->stencilRenderbuffer != 0)
            m_Api.DeleteRenderbuffer(gles->stencilRenderbuffer);
        gles->renderbuffer = gles->stencilRenderbuffer = 0;
        return;
    }
    // fetch_sub returns the value from before: 2 means another holder remains, 1 means this was
    // the last. The acquire and release ordering makes the other holders' earlier writes visible
    // before the objects are deleted.
    if (count->fetch_sub(1, std::memory_order_acq_rel) > 1)
    {
        // Other copies still use the GL objects: only this copy's texture ID goes.
        ForgetTextureRecordGLES(surface->textureID);
        return;
    }
    TOLVA_DELETE(count, kMemGfxDevice);
    // When the provider reports that it released the storage, only the record is dropped, as a
    // second delete could hit a name GL has already reused. If it declines, the texture is deleted
    // like any other.
    if ((surface->flags & kSurfaceVRSurface) != 0 && m_ExternalProvider != nullptr && m_ExternalProvider->ReleaseStorage(*surface))
        ForgetTextureRecordGLES(surface->textureID);
    else if (surface->textureID.IsValid())
        DeleteTexture(surface->textureID);
    if (gles->renderbuffer != 0)
        m_Api.DeleteRenderbuffer(gles->renderbuffer);
    if (gles->stencilRenderbuffer != 0)
        m_Api.DeleteRenderbuffer(gles->stencilRenderbuffer);
    // CreateSurfaceStorage makes a renderbuffer only when the field is 0, so clearing the fields
    // lets the surface be given storage again.
    gles->renderbuffer = gles->stencilRenderbuffer = 0;
}

// ---- Surfaces over GL objects made elsewhere

void GfxDeviceGLES::InitPlaceholderSurface(RenderSurfaceBase* surface, bool color, const ExternalSurfaceDescGLES& desc)
{
    // Describes a target with a size but no GL objects of its own: no texture ID, one sample and
    // kSurfaceNoStorage as its only flag.
    RenderSurfaceGLES* gles = AsSurfaceGLES(surface);
    surface->textureID = TextureID();
    surface->samples = 1;
    surface->flags = kSurfaceNoStorage;
    surface->dim = kTexDim2D;
    surface->colorSurface = color ? 1 : 0;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->backBuffer = desc.backBuffer ? 1 : 0;
    // A surface set up a second time keeps its counter; a new one would leak the old and lose the
    // count of the other holders.
    if (gles->sharedCount == nullptr)
        gles->sharedCount = TOLVA_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
}

RenderSurfaceBase* GfxDeviceGLES::CreatePlaceholderSurface(bool color, const ExternalSurfaceDescGLES& desc)
{
    RenderSurfaceBase* surface = AllocRenderSurface(color);
    InitPlaceholderSurface(surface, color, desc);
    return surface;
}

TextureID GfxDeviceGLES::RegisterExternalTexture(RenderSurfaceBase* surface, uint32_t glName, const ExternalSurfaceDescGLES&)
{
    TextureID texture;
    // A given surface lends its own ID, even an invalid one. Without a surface a new ID is
    // allocated, but only for a real GL name, so the result can be invalid and nothing is
    // registered.
    if (surface != nullptr)
        texture = surface->textureID;
    else if (glName != 0)
        texture = AllocateTextureID();
    if (!texture.IsValid())
        return texture;
    TextureRecordGLES* record = FindOrCreateTextureRecord(texture);
    if (record == nullptr)
        return texture;
    record->glName = glName;
    record->format = surface != nullptr ? AsSurfaceGLES(surface)->format : 8;
    // Without a surface the size is not known here, so 1 x 1 is recorded.
    record->width = surface != nullptr ? surface->width : 1;
    record->height = surface != nullptr ? surface->height : 1;
    record->depth = 1;
    record->mipCount = 1;
    return texture;
}

RenderSurfaceBase* GfxDeviceGLES::CreateSurfaceFromGL(RenderSurfaceBase* surface, bool color, int32_t dimension, TextureID texture,
                                                      uint32_t renderbuffer, uint32_t format, uint32_t flags, const ExternalSurfaceDescGLES& desc)
{
    // With kSurfaceNoStorage the texture, renderbuffer, format and remaining flags are ignored,
    // and the result is a placeholder. A surface passed in is reused, otherwise one is allocated.
    if ((flags & kSurfaceNoStorage) != 0)
    {
        if (surface == nullptr)
            return CreatePlaceholderSurface(color, desc);
        InitPlaceholderSurface(surface, color, desc);
        return surface;
    }
    if (surface == nullptr)
        surface = AllocRenderSurface(color);
    RenderSurfaceGLES* gles = AsSurfaceGLES(surface);
    surface->textureID = texture;
    surface->flags = flags;
    surface->dim = uint8_t(dimension);
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = desc.layers;
    surface->samples = std::max(1, std::min(desc.samples, std::max(GetGraphicsCaps().gles.maxSamples, 1)));
    surface->backBuffer = desc.backBuffer ? 1 : 0;
    // Memoryless contents do not outlive the pass, so there is nothing to load before it or to
    // store after it.
    if ((flags & kSurfaceMemoryless) != 0 && GetGraphicsCaps().hasMemorylessTargets)
    {
        surface->loadAction = kGfxRTLoadActionDontCare;
        surface->storeAction = kGfxRTStoreActionDontCare;
    }
    if (gles->sharedCount == nullptr)
        gles->sharedCount = TOLVA_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
    gles->renderbuffer = renderbuffer;
    gles->format = format;
    gles->stencilRenderbuffer = 0;
    // A renderbuffer takes precedence: when both are given, the texture's record is left
    // untouched.
    if (texture.IsValid() && renderbuffer == 0)
    {
        if (TextureRecordGLES* record = FindOrCreateTextureRecord(texture))
        {
            // A name already in the record is kept, so a texture registered earlier stays the one
            // rendered to. A new name gets no storage here.
            if (record->glName == 0)
            {
                record->glTarget = SurfaceTarget(*surface);
                record->glName = m_Api.GenTexture();
            }
            record->format = format;
            record->width = surface->width;
            record->height = surface->height;
            record->depth = 1;
            record->mipCount = 1;
        }
    }
    return surface;
}

RenderSurfaceBase* GfxDeviceGLES::CreateSurfaceFromGLFormat(RenderSurfaceBase* surface, bool color, int32_t dimension, TextureID texture,
                                                            uint32_t renderbuffer, uint32_t glInternalFormat, uint32_t flags,
                                                            const ExternalSurfaceDescGLES& desc)
{
    return CreateSurfaceFromGL(surface, color, dimension, texture, renderbuffer, GetGraphicsFormatFromGLInternalFormat(glInternalFormat), flags,
                               desc);
}

// ---- Sparse textures

std::pair<int32_t, int32_t> GfxDeviceGLES::CreateSparseTexture(TextureID texture, int32_t width, int32_t height, uint32_t format,
                                                               int32_t mipCount)
{
    // Erased before any of the checks, so a failure further down leaves the ID as not sparse
    // rather than with the sizes of an earlier texture.
    SparseTextures().erase(texture.m_ID);
    // Without the extension there is no page commitment to call.
    if (!GetGraphicsCaps().hasSparseTextures || m_Api.gl.glTexPageCommitment == nullptr)
        return {1, 1};
    TextureRecordGLES* record = FindOrCreateTextureRecord(texture);
    if (record == nullptr)
        return {1, 1};
    if (record->glName == 0)
    {
        record->glTarget = GL_TEXTURE_2D;
        record->glName = m_Api.GenTexture();
    }
    record->format = format;
    record->width = width;
    record->height = height;
    record->depth = 1;
    record->mipCount = mipCount;
    // The allocation is given a target and not a name, so it works on the texture bound here.
    BindSurfaceTexture(texture);
    int32_t tileWidth = 1, tileHeight = 1, sparseLevels = 0;
    // A tile size of 1 x 1 is the answer on failure, the same as without sparse support, and no
    // table entry is made.
    if (!m_Api.AllocateSparseTexture(record->glTarget, format, mipCount, width, height, tileWidth, tileHeight, sparseLevels))
        return {1, 1};
    SparseTextures()[texture.m_ID] = SparseTextureGLES{width, height, tileWidth, tileHeight, mipCount, format};
    return {tileWidth, tileHeight};
}

void GfxDeviceGLES::UpdateSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const void* data)
{
    const auto found = SparseTextures().find(texture.m_ID);
    if (found == SparseTextures().end())
        return;
    // A copy, so the values do not depend on the table entry staying in place during the calls
    // below.
    const SparseTextureGLES entry = found->second;
    // The level shifts the texture's size: a negative or huge one would shift out of range.
    if (mip < 0 || mip > 31)
    {
        ErrorStringMsg("Sparse texture tile update: mip level %i is out of range", mip);
        return;
    }
    BindSurfaceTexture(texture);
    TextureRecordGLES* record = FindOrCreateTextureRecord(texture);
    if (record == nullptr)
        return;
    // Tile coordinates become texels of the level: with 128 x 128 tiles, tile (3, 1) starts at
    // (384, 128).
    const int32_t x = tileX * entry.tileWidth;
    const int32_t y = tileY * entry.tileHeight;
    // Null data releases the tile's pages, other data commits them. The commit has to come before
    // the upload, because texels written to uncommitted pages are not kept.
    if (mip < entry.mipCount)
        m_Api.CommitSparsePages(GL_TEXTURE_2D, mip, x, y, 0, entry.tileWidth, entry.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    // A small level can be narrower than a tile. For a texture 1024 wide with tiles of 128, level
    // 4 is 64 wide, so 64 texels are sent; the lower bound of 1 covers levels shifted down to 0.
    const int32_t width = std::min(entry.tileWidth, std::max(entry.width >> mip, 1));
    const int32_t height = std::min(entry.tileHeight, std::max(entry.height >> mip, 1));
    m_Api.UploadTextureSubImage(record->glName, GL_TEXTURE_2D, entry.format, mip, x, y, 0, width, height, 1,
                                uint32_t(ComputeGraphicsImageSize(width, height, entry.format)), data);
}

bool GfxDeviceGLES::IsSparseTexture(TextureID texture) const
{
    return SparseTextures().count(texture.m_ID) != 0;
}
