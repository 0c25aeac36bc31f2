// Textures and samplers of the GL wrapper: names with storage, uploads, copies, sampling
// parameters, sampler objects, sparse pages and the texture-target probe.
#include <algorithm>
#include <vector>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gles/GLEnumsGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "graphics/formats/GraphicsFormat.h"

namespace
{
using namespace glenum;


// The ARB sparse texture values (no ES header names them).
constexpr GLenum kTextureSparse = 0x91A6;
constexpr GLenum kVirtualPageSizeX = 0x9195;
constexpr GLenum kVirtualPageSizeY = 0x9196;
constexpr GLenum kNumSparseLevels = 0x91AA;
constexpr GLenum kTextureLodBias = 0x8501;
constexpr GLenum kTextureMaxAnisotropy = 0x84FE;
constexpr GLenum kTextureSRGBDecode = 0x8A48;
constexpr GLenum kTextureTarget = 0x1006;

// Dimensions whose images are addressed as layers of a 3D call.
bool IsLayeredDimension(int32_t dimension)
{
    // For these two dimensions the z offset of a 3D call selects the layer and its depth counts
    // layers, unlike dimension 3, where both are real texel depth.
    return dimension == 5 || dimension == 6;
}

// The largest block extent of a block-compressed format, 1 for every other format.
int32_t FormatBlockExtent(uint32_t format)
{
    const FormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & kFormatPropertyBlockCompressed) == 0)
        return 1;
    // The 1 in the list keeps the result positive, so FloorLog2 gets a usable value even if a
    // block extent were 0.
    return std::max<int32_t>({desc.blockWidth, desc.blockHeight, desc.blockDepth, 1});
}

// Counts the halvings until 1 is reached: 4 gives 2, 12 gives 3 (12, 6, 3, 1). Values of 1 or less
// give 0.
int32_t FloorLog2(int32_t value)
{
    int32_t result = 0;
    while (value > 1)
    {
        value >>= 1;
        ++result;
    }
    return result;
}
} // namespace

// Binds the texture on the active unit and returns what the cache held there. Each call must be
// paired with RestoreBinding on every way out, or the caller's texture stays displaced.
GLWrapperGLES::SavedBinding GLWrapperGLES::BindForUpdate(uint32_t name, uint32_t target)
{
    // A negative active unit means none has been chosen yet; the arrays are then read at unit 0
    // instead of out of bounds.
    const int32_t unit = m_ActiveTextureUnit < 0 ? 0 : m_ActiveTextureUnit;
    const SavedBinding saved = {m_BoundTexture[unit], m_BoundTextureTarget[unit]};
    BindTexture(name, target);
    return saved;
}

void GLWrapperGLES::RestoreBinding(const SavedBinding& saved)
{
    BindTexture(saved.name, saved.target);
}

// The name has no target or storage yet: GL fixes the target at the first bind.
uint32_t GLWrapperGLES::GenTexture()
{
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    return name;
}

// The usable level count that AllocateTextureStorage returns is dropped here; callers that need it
// have to call that method themselves.
uint32_t GLWrapperGLES::CreateTexture(uint32_t target, uint32_t format, int32_t mipCount, int32_t samples, int32_t width, int32_t height,
                                      int32_t depth)
{
    const uint32_t name = GenTexture();
    AllocateTextureStorage(name, target, format, mipCount, samples, width, height, depth);
    return name;
}

// Gives an existing name its storage and returns the number of levels that sampling may use, which
// can be less than mipCount for block-compressed formats. The previous binding is restored on both
// ways out.
int32_t GLWrapperGLES::AllocateTextureStorage(uint32_t name, uint32_t target, uint32_t format, int32_t mipCount, int32_t samples,
                                              int32_t width, int32_t height, int32_t depth)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GLESCaps& gles = caps.gles;
    const int32_t dimension = m_Tables->GetTextureDimension(target);
    const GLFormatDescGLES& desc = m_Tables->GetFormat(format);

    // A block-compressed chain stops at the level whose size is one block.
    int32_t levels = mipCount;
    if (mipCount >= 2)
    {
        // With 4x4 blocks this is FloorLog2(4) + 1 = 3 levels (4, 2 and 1 texels). A 256x256
        // texture with 9 mips then keeps 9 - 3 + 1 = 7, and its level 6 is 4x4. Uncompressed
        // formats give 1, so all mips stay. A chain shorter than blockLevels is cut to one level.
        const int32_t blockLevels = FloorLog2(FormatBlockExtent(format)) + 1;
        levels = blockLevels <= mipCount ? mipCount - blockLevels + 1 : 1;
    }
    // Affects only how many levels are allocated through glTexStorage; GL_TEXTURE_MAX_LEVEL and
    // the return value still follow levels.
    const int32_t storageLevels = gles.useRequestedMipCount ? mipCount : levels;

    const SavedBinding saved = BindForUpdate(name, target);
    if (gles.hasTextureStorage)
    {
        GLint immutable = 0;
        gl.glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
        // Immutable storage cannot be specified a second time, so a texture that already has it is
        // left as it is and only the level count is reported.
        if (immutable == 1)
        {
            RestoreBinding(saved);
            return levels;
        }
    }

    // GL rejects sampler parameters such as the filters on multisample targets, so the block below
    // is skipped for them.
    const bool multisampledStorage = gles.hasTexStorageMultisample && target == GL_TEXTURE_2D_MULTISAMPLE;
    if (!multisampledStorage)
    {
        // GL's default minification filter expects mipmaps, which would leave a texture with a
        // single level incomplete. SetTextureSamplerState can replace these filters later.
        gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipCount < 2 ? GL_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
        gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        if (gles.hasTextureBaseLevel)
            gl.glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        // Completeness is judged only up to this level, so the small levels left out above do not
        // make the texture incomplete. With 7 levels the value is 6.
        if (caps.hasMipMaxLevel)
            gl.glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
    }

    // This path allocates every level at once and makes the storage immutable; uploads then have
    // to go through the SubImage calls, which UploadTextureImage selects by the same flag.
    if (desc.flags & kGLFormatUseTexStorage)
    {
        // For layered dimensions, depth is the number of layers and does not shrink from level to
        // level.
        if (dimension == 3 || IsLayeredDimension(dimension))
            gl.glTexStorage3D(target, storageLevels, desc.internalFormat, width, height, depth);
        else if (multisampledStorage)
            gl.glTexStorage2DMultisample(target, samples, desc.internalFormat, width, height, GL_TRUE);
        else
            gl.glTexStorage2D(target, storageLevels, desc.internalFormat, width, height);
    }
    else
    {
        const bool compressed = IsCompressedFormat(format);
        // OpenGL ES 2.0 takes the external format as internal format.
        const uint32_t internal = !compressed && gles.level == 1 ? desc.externalFormat : desc.internalFormat;
        if (compressed)
        {
            if (dimension == 2)
            {
                gl.glCompressedTexImage2D(target, 0, internal, width, height, 0, 0, nullptr);
            }
            else if (dimension == 4)
            {
                // Each cube face is an image of its own and the six face targets have consecutive
                // values, so adding the index reaches them all.
                for (GLenum face = 0; face < 6; ++face)
                    gl.glCompressedTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0, 0, nullptr);
            }
            else if (dimension == 3 || IsLayeredDimension(dimension))
            {
                gl.glCompressedTexImage3D(target, 0, internal, width, height, depth, 0, 0, nullptr);
            }
        }
        else if (dimension == 2)
        {
            if (target == GL_TEXTURE_2D_MULTISAMPLE)
                gl.glTexImage2DMultisample(target, samples, internal, width, height, GL_TRUE);
            else
                gl.glTexImage2D(target, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
        }
        else if (dimension == 4)
        {
            // All six faces need the same size and format, or the cube map is not complete.
            for (GLenum face = 0; face < 6; ++face)
                gl.glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internal, width, height, 0, desc.externalFormat, desc.type, nullptr);
        }
        else if (dimension == 3 || IsLayeredDimension(dimension))
        {
            gl.glTexImage3D(target, 0, internal, width, height, depth, 0, desc.externalFormat, desc.type, nullptr);
        }
        // The calls above define level 0 only. For formats GL can generate mips for, this brings
        // the remaining levels into existence; their contents are placeholders until the uploads.
        if (mipCount >= 2)
            gl.glGenerateMipmap(target);
    }
    RestoreBinding(saved);
    return levels;
}

// Works on whatever texture is bound to target, so the caller binds it first. On a size mismatch
// it returns false before any storage is made: the tile size is already written out, but
// sparseLevels is untouched.
bool GLWrapperGLES::AllocateSparseTexture(uint32_t target, uint32_t format, int32_t levels, int32_t width, int32_t height,
                                          int32_t& tileWidth, int32_t& tileHeight, int32_t& sparseLevels)
{
    const GLFormatDescGLES& desc = m_Tables->GetFormat(format);
    // The zeros remain if a query writes nothing, and the check below then refuses every size
    // other than 0.
    GLint tile[2] = {0, 0};
    gl.glGetInternalformativ(target, desc.internalFormat, kVirtualPageSizeX, 1, &tile[0]);
    gl.glGetInternalformativ(target, desc.internalFormat, kVirtualPageSizeY, 1, &tile[1]);
    tileWidth = tile[0];
    tileHeight = tile[1];
    // A tile size of 0 fits only a size of 0.
    auto fits = [](int32_t size, int32_t tileSize) { return tileSize != 0 ? size % tileSize == 0 : size == 0; };
    if (!fits(width, tileWidth) || !fits(height, tileHeight))
    {
        ErrorStringMsg("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create "
                       "texture of size %ix%i",
                       tileWidth, tileHeight, width, height);
        return false;
    }
    // Has to come before glTexStorage2D: the storage is created as sparse or not, and this can no
    // longer change once it is immutable.
    gl.glTexParameteri(target, kTextureSparse, GL_TRUE);
    gl.glTexStorage2D(target, levels, desc.internalFormat, width, height);
    GLint count = 0;
    // The count is known only after the storage exists, since it depends on the size and format
    // given to it.
    gl.glGetTexParameteriv(target, kNumSparseLevels, &count);
    sparseLevels = count;
    // The mip tail is not made of whole tiles: it is committed at once.
    if (sparseLevels < levels)
    {
        const int32_t n = sparseLevels;
        // The first level of the tail is n. If a 1024x1024 texture with 11 levels reports 4 sparse
        // levels, level 4 is committed at 64x64; the max keeps a narrow side from shifting down to
        // 0.
        gl.glTexPageCommitment(target, n, 0, 0, 0, std::max(width >> n, 1), std::max(height >> n, 1), 1, GL_TRUE);
    }
    return true;
}

// Commits or releases memory for a region of the texture bound to target, so the caller binds it
// first. GL wants offsets in multiples of the tile size, and sizes too unless the region reaches
// the edge of the level.
void GLWrapperGLES::CommitSparsePages(uint32_t target, int32_t level, int32_t x, int32_t y, int32_t z, int32_t width, int32_t height,
                                      int32_t depth, bool commit)
{
    gl.glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// The texture gets no storage of its own: texel fetches read the buffer, interpreted in the given
// format.
void GLWrapperGLES::AttachTextureBuffer(uint32_t name, uint32_t format, uint32_t buffer)
{
    const SavedBinding saved = BindForUpdate(name, GL_TEXTURE_BUFFER);
    gl.glTexBuffer(GL_TEXTURE_BUFFER, m_Tables->GetFormat(format).internalFormat, buffer);
    RestoreBinding(saved);
}

// Fills one whole level of one face, layer or volume. faceOrLayer is the face for dimension 4 and
// the first layer for layered dimensions; imageSize matters only to compressed formats.
void GLWrapperGLES::UploadTextureImage(uint32_t name, uint32_t target, int32_t faceOrLayer, uint32_t format, int32_t level, int32_t width,
                                       int32_t height, int32_t depth, uint32_t imageSize, const void* data)
{
    const GLFormatDescGLES& desc = m_Tables->GetFormat(format);
    const int32_t dimension = m_Tables->GetTextureDimension(target);
    const bool storage = (desc.flags & kGLFormatUseTexStorage) != 0;
    const bool compressed = IsCompressedFormat(format);
    // Image calls address a cube map by face, while binding takes the cube target itself. Face 3,
    // for example, becomes GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
    const uint32_t imageTarget = dimension == 4 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + uint32_t(faceOrLayer) : target;
    // Follows the same OpenGL ES 2.0 rule as AllocateTextureStorage, so that both specify a level
    // with the same internal format.
    const uint32_t uncompressedInternal = GetGraphicsCaps().gles.level == 1 ? desc.externalFormat : desc.internalFormat;

    const SavedBinding saved = BindForUpdate(name, target);
    if (compressed)
    {
        // Layers are always written as a sub-image, as specifying the image anew would replace all
        // layers. The storage must therefore exist before the first layer is uploaded.
        if (IsLayeredDimension(dimension))
            gl.glCompressedTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.internalFormat, GLsizei(imageSize), data);
        else if (storage)
            gl.glCompressedTexSubImage2D(imageTarget, level, 0, 0, width, height, desc.internalFormat, GLsizei(imageSize), data);
        else
            gl.glCompressedTexImage2D(imageTarget, level, desc.internalFormat, width, height, 0, GLsizei(imageSize), data);
    }
    else if (dimension == 3)
    {
        // Immutable storage accepts only sub-image updates; otherwise the level is specified again
        // together with its data.
        if (storage)
            gl.glTexSubImage3D(target, level, 0, 0, 0, width, height, depth, desc.externalFormat, desc.type, data);
        else
            gl.glTexImage3D(target, level, GLint(uncompressedInternal), width, height, depth, 0, desc.externalFormat, desc.type, data);
    }
    else if (IsLayeredDimension(dimension))
    {
        gl.glTexSubImage3D(target, level, 0, 0, faceOrLayer, width, height, depth, desc.externalFormat, desc.type, data);
    }
    else if (storage)
    {
        gl.glTexSubImage2D(imageTarget, level, 0, 0, width, height, desc.externalFormat, desc.type, data);
    }
    else
    {
        gl.glTexImage2D(imageTarget, level, GLint(uncompressedInternal), width, height, 0, desc.externalFormat, desc.type, data);
    }
    RestoreBinding(saved);
}

// Updates a rectangle of a level that must already exist. z and depth count only for uncompressed
// textures of dimension 3.
void GLWrapperGLES::UploadTextureSubImage(uint32_t name, uint32_t target, uint32_t format, int32_t level, int32_t x, int32_t y, int32_t z,
                                          int32_t width, int32_t height, int32_t depth, uint32_t imageSize, const void* data)
{
    const GLFormatDescGLES& desc = m_Tables->GetFormat(format);
    const SavedBinding saved = BindForUpdate(name, target);
    // The offsets of a compressed update have to lie on block boundaries, and its size has to be
    // whole blocks unless it reaches the edge of the level.
    if (IsCompressedFormat(format))
        gl.glCompressedTexSubImage2D(target, level, x, y, width, height, desc.internalFormat, GLsizei(imageSize), data);
    else if (m_Tables->GetTextureDimension(target) == 3)
        gl.glTexSubImage3D(target, level, x, y, z, width, height, depth, desc.externalFormat, desc.type, data);
    else
        gl.glTexSubImage2D(target, level, x, y, width, height, desc.externalFormat, desc.type, data);
    RestoreBinding(saved);
}

// Copies layerCount layers and levelCount levels from texture to texture. The names go straight to
// GL, so no binding is touched.
void GLWrapperGLES::CopyTextureRegion(uint32_t source, uint32_t sourceTarget, int32_t sourceLevel, int32_t sourceX, int32_t sourceY,
                                      int32_t sourceZ, uint32_t destination, uint32_t destinationTarget, int32_t destinationLevel,
                                      int32_t destinationX, int32_t destinationY, int32_t destinationZ, int32_t width, int32_t height,
                                      int32_t depth, int32_t layerCount, int32_t levelCount)
{
    // Without copy support the call silently does nothing; a caller that needs the copy has to
    // check the capability and use another way.
    if (GetGraphicsCaps().copyTextureSupport == 0)
        return;
    const bool destination3D = m_Tables->GetTextureDimension(destinationTarget) == 3;
    for (int32_t i = 0; i < layerCount; ++i)
    {
        for (int32_t j = 0; j < levelCount; ++j)
        {
            // The depth of a volume halves with each level, while for other targets it is a layer
            // count and stays. A 16x4x8 region of a volume is copied as 16x4x8, 8x2x4, 4x1x2 and
            // 2x1x1.
            const int32_t copyDepth = destination3D ? std::max(depth >> j, 1) : depth;
            gl.glCopyImageSubData(source, sourceTarget, sourceLevel + j, sourceX, sourceY, sourceZ + i, destination, destinationTarget,
                                  destinationLevel + j, destinationX, destinationY, destinationZ + i, std::max(width >> j, 1),
                                  std::max(height >> j, 1), copyDepth);
        }
    }
}

// Rebuilds the levels above the base level from it, overwriting what they held, so it has to run
// after the base level is uploaded.
void GLWrapperGLES::GenerateMipmaps(uint32_t name, uint32_t target)
{
    const SavedBinding saved = BindForUpdate(name, target);
    gl.glGenerateMipmap(target);
    RestoreBinding(saved);
}

// Sets the parameters on the texture bound to target, which the caller has to bind. Settings the
// GPU lacks are skipped, because GL would raise an error for an unknown parameter.
void GLWrapperGLES::SetTextureSamplerState(uint32_t target, const GfxTextureParams& sampler, int32_t srgbDecode)
{
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Mirror-once falls back to plain mirroring where the GPU lacks it.
    auto wrap = [&](int32_t mode) { return GetGLWrapMode(mode == 3 && !caps.hasMirrorOnce ? 2 : mode); };
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, GLint(wrap(sampler.wrapU)));
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, GLint(wrap(sampler.wrapV)));
    if (caps.has3DTextures)
        gl.glTexParameteri(target, GL_TEXTURE_WRAP_R, GLint(wrap(sampler.wrapW)));
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(GetGLMagFilter(sampler.filterMode)));
    // hasMipMap takes part in the choice because a mipmapping filter on a texture without its mips
    // would make it incomplete.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(GetGLMinFilter(sampler.filterMode, sampler.hasMipMap)));
    // The level is capped at what the GPU offers: 16 requested with a limit of 8 gives 8. A level
    // below 1 leaves the current value in place.
    if (sampler.anisoLevel >= 1 && caps.hasAnisoFilter)
        gl.glTexParameteri(target, kTextureMaxAnisotropy, std::min(caps.maxAnisotropy, sampler.anisoLevel));
    if (caps.hasMipLevelBias)
        gl.glTexParameterf(target, kTextureLodBias, sampler.mipBias);
    if (caps.hasShadowSamplers)
    {
        // Mode 1 samples plain depth values, mode 0 compares; another mode leaves the comparison
        // state as it was.
        if (sampler.shadowSamplingMode == 1)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        }
        else if (sampler.shadowSamplingMode == 0)
        {
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            // The lookup passes where the reference depth is less than or equal to the stored one.
            gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    if (caps.gles.hasSRGBDecode)
        gl.glTexParameteri(target, kTextureSRGBDecode, GLint(GetGLSRGBDecode(srgbDecode)));
}

// Changes which channel a shader sees when it samples the bound texture; the stored texels stay
// the same.
void GLWrapperGLES::SetTextureSwizzle(uint32_t target, int32_t r, int32_t g, int32_t b, int32_t a)
{
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, GLint(GetGLSwizzleChannel(r)));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, GLint(GetGLSwizzleChannel(g)));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, GLint(GetGLSwizzleChannel(b)));
    gl.glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, GLint(GetGLSwizzleChannel(a)));
}

// Makes a sampler object, whose state replaces the texture's own parameters on the unit it is
// bound to. It is edited by name, so no unit changes.
uint32_t GLWrapperGLES::CreateSampler(int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, int32_t anisotropy)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    GLuint sampler = 0;
    gl.glGenSamplers(1, &sampler);
    // The same mirror-once fallback as in SetTextureSamplerState, so a texture wraps alike through
    // either route.
    auto wrap = [&](int32_t mode) { return GLint(GetGLWrapMode(mode == 3 && !caps.hasMirrorOnce ? 2 : mode)); };
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(wrapU));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(wrapV));
    if (caps.has3DTextures)
        gl.glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, wrap(wrapW));
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GLint(GetGLMagFilter(filter)));
    // The filter is picked as for a texture without mips, so the sampler also works with
    // single-level textures.
    gl.glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GLint(GetGLMinFilter(filter, false)));
    if (anisotropy > 0 && caps.hasAnisoFilter)
        gl.glSamplerParameteri(sampler, kTextureMaxAnisotropy, std::min(caps.maxAnisotropy, anisotropy));
    return sampler;
}

// Resets the caller's variable to kGLNoName, which makes a repeated call harmless.
void GLWrapperGLES::DeleteSampler(uint32_t& name)
{
    if (name == 0 || name == kGLNoName)
        return;
    const GLuint sampler = name;
    gl.glDeleteSamplers(1, &sampler);
    name = kGLNoName;
}

// Clears the texture from the cached units before deleting it. GL may hand out the same name
// again, and a leftover entry would then pass for a binding of the new texture.
void GLWrapperGLES::DeleteTexture(uint32_t& name)
{
    if (name == 0 || name == kGLNoName)
        return;
    // Unbinding on other units can move the active unit, so it is remembered and set again after
    // the loop.
    const int32_t previousUnit = m_ActiveTextureUnit;
    // The GPU may offer more units than the cache arrays hold, so the smaller count bounds the
    // loop.
    const int32_t units = std::min<int32_t>(GetGraphicsCaps().maxTextureUnits, kMaxTextureUnits);
    for (int32_t unit = 0; unit < units; ++unit)
    {
        if (m_BoundTexture[unit] == name)
            BindTexture(unit, 0, m_BoundTextureTarget[unit]);
    }
    if (previousUnit >= 0)
        ActivateTextureUnit(previousUnit);
    const GLuint texture = name;
    gl.glDeleteTextures(1, &texture);
    name = kGLNoName;
}

// Finds the target of a texture through a method pointer kept per dimension, so the costly probe
// can replace itself with the method it picks. Dimensions outside 0 to 7, and those without a
// method, give 0.
uint32_t GLWrapperGLES::GetTextureTarget(int32_t dimension, uint32_t name)
{
    if (dimension < 0 || dimension >= 8 || m_TextureTargetQuery[dimension] == nullptr)
        return 0;
    return (this->*m_TextureTargetQuery[dimension])(dimension, name);
}

// Ignores the name and answers with the first target of the dimension, which is exact where there
// is just one.
uint32_t GLWrapperGLES::DefaultTargetOfDimension(int32_t dimension, uint32_t)
{
    return m_Tables->GetTextureTarget(dimension, 0);
}

// Tests the three query methods on this GPU, stores the first reliable one for the dimension and
// answers the pending query through it.
uint32_t GLWrapperGLES::ProbeTextureTargets(int32_t dimension, uint32_t name)
{
    // Set before any test, so it stays in force when the dimension has a single target or no
    // method passes.
    m_TextureTargetQuery[dimension] = &GLWrapperGLES::DefaultTargetOfDimension;
    const int32_t count = m_Tables->GetTextureTargetCount(dimension);
    if (count > 1)
    {
        // One small test texture per candidate target; the first way that tells every one of
        // them apart is kept for the dimension.
        std::vector<uint32_t> names(size_t(count), 0);
        // The test textures are bound on the active unit, so its cached binding is kept for the
        // end.
        const SavedBinding saved = {m_BoundTexture[std::max(m_ActiveTextureUnit, 0)], m_BoundTextureTarget[std::max(m_ActiveTextureUnit, 0)]};
        for (int32_t i = 0; i < count; ++i)
        {
            const uint32_t target = m_Tables->GetTextureTarget(dimension, i);
            // An external texture takes its image from outside GL and cannot be given storage
            // here; the bind alone fixes its target.
            if (target == GL_TEXTURE_EXTERNAL_OES)
            {
                names[i] = GenTexture();
                BindTexture(names[i], target);
            }
            else
            {
                names[i] = CreateTexture(target, 7, 1, 1, 1, 1, 1);
                BindTexture(names[i], target);
            }
        }
        // The order is a preference: a later method is tried only after the earlier ones have
        // failed.
        const TextureTargetQuery methods[3] = {&GLWrapperGLES::QueryTargetByParameter, &GLWrapperGLES::QueryTargetByBinding,
                                               &GLWrapperGLES::QueryTargetByFramebuffer};
        for (TextureTargetQuery method : methods)
        {
            bool works = true;
            // A method has to name the right target for every candidate; the first wrong answer
            // ends its test.
            for (int32_t i = 0; i < count && works; ++i)
                works = (this->*method)(dimension, names[i]) == m_Tables->GetTextureTarget(dimension, i);
            if (works)
            {
                m_TextureTargetQuery[dimension] = method;
                break;
            }
        }
        for (int32_t i = 0; i < count; ++i)
        {
            if (m_Tables->GetTextureTarget(dimension, i) == GL_TEXTURE_EXTERNAL_OES)
            {
                const GLuint texture = names[i];
                gl.glDeleteTextures(1, &texture);
            }
            else
            {
                DeleteTexture(names[i]);
            }
        }
        // Has to follow the deletions, since DeleteTexture binds 0 wherever a test texture was
        // still bound.
        RestoreBinding(saved);
    }
    return (this->*m_TextureTargetQuery[dimension])(dimension, name);
}

// Asks GL directly. Without the query it returns 0, which matches no candidate, so the probe moves
// on to the next method.
uint32_t GLWrapperGLES::QueryTargetByParameter(int32_t dimension, uint32_t name)
{
    if (!GetGraphicsCaps().gles.hasTextureTargetQuery || gl.glGetTextureParameteriv == nullptr)
        return 0;
    GLint target = 0;
    gl.glGetTextureParameteriv(name, kTextureTarget, &target);
    // If the answer belongs to another dimension, or the query left 0, the first target is used.
    // In the probe that can match only candidate 0, so a broken query still fails on the others.
    if (m_Tables->GetTextureDimension(uint32_t(target)) == dimension)
        return uint32_t(target);
    return m_Tables->GetTextureTarget(dimension, 0);
}

// Relies on GL refusing to bind a texture to a target other than that of its first bind. The name
// must have been bound before; a fresh one would accept the first candidate and be fixed to it.
uint32_t GLWrapperGLES::QueryTargetByBinding(int32_t dimension, uint32_t name)
{
    // Empties the error queue, or an error from an earlier call would be blamed on the first bind
    // below.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    const SavedBinding saved = {m_BoundTexture[std::max(m_ActiveTextureUnit, 0)], m_BoundTextureTarget[std::max(m_ActiveTextureUnit, 0)]};
    uint32_t found = 0;
    const int32_t count = m_Tables->GetTextureTargetCount(dimension);
    for (int32_t i = 0; i < count && found == 0; ++i)
    {
        const uint32_t target = m_Tables->GetTextureTarget(dimension, i);
        gl.glBindTexture(target, name);
        if (gl.glGetError() == GL_NO_ERROR)
            found = target;
    }
    // The binding above went around the cache: GL gets the cached one back.
    gl.glBindTexture(saved.target, saved.name);
    return found;
}

// Attaches level 0 to the framebuffer bound for reading, which has to be the scratch one; a name
// of 0 detaches.
void GLWrapperGLES::AttachToScratch(int32_t dimension, uint32_t target, uint32_t name)
{
    if (dimension == 2)
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, 0);
    else if (gl.glFramebufferTexture3D != nullptr)
        gl.glFramebufferTexture3D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, name, 0, 0);
    else
        // OpenGL ES 3 attaches layer 0 of a 3D texture through the layer entry.
        gl.glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, name, 0, 0);
}

// Tries each candidate as a colour attachment: a target that does not fit the texture leaves the
// framebuffer incomplete. It handles dimensions 2 and 3 only and returns 0 for others or when
// nothing fits.
uint32_t GLWrapperGLES::QueryTargetByFramebuffer(int32_t dimension, uint32_t name)
{
    if (dimension != 2 && dimension != 3)
        return 0;
    // Created on first use and kept for later queries.
    if (m_ScratchFramebuffer == kInvalidFramebufferGLES)
        m_ScratchFramebuffer = GenFramebuffer();
    const FramebufferHandleGLES previous = m_BoundFramebuffer[1];
    BindFramebuffer(1, m_ScratchFramebuffer);
    uint32_t found = 0;
    const int32_t count = m_Tables->GetTextureTargetCount(dimension);
    for (int32_t i = 0; i < count && found == 0; ++i)
    {
        const uint32_t target = m_Tables->GetTextureTarget(dimension, i);
        AttachToScratch(dimension, target, name);
        if (gl.glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            found = target;
        // Detached whether it fitted or not, so the next check sees only its own candidate and the
        // scratch framebuffer keeps no hold on the texture.
        AttachToScratch(dimension, target, 0);
    }
    // Puts the caller's read framebuffer back, as slot 1 is the read binding used above.
    BindFramebuffer(1, previous);
    return found;
}
