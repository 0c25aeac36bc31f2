/*
 * Works out how many bytes a stored texture shape needs and refuses records whose numbers cannot
 * be right. CheckSerializedTextureShape builds on GetRequiredTextureDataSize; once the bytes are
 * read, FinishSerializedTextureRead takes the verdict as `valid`, can only lower it, and logs a
 * refusal. No state is kept between calls.
 */
#include "graphics/textures/TextureDataChecks.h"

#include "core/logging/Log.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture3D.h"

uint64_t GetRequiredTextureDataSize(const TextureDataShape& shape)
{
    // UINT64_MAX is above the limit CheckSerializedTextureShape tests, so a bad shape fails there
    // instead of passing as one that needs no bytes.
    if (shape.width < 1 || shape.height < 1 || shape.depth < 1 || shape.mipCount < 1 || !IsValidTextureFormat(shape.format))
        return UINT64_MAX;
    if (shape.volume)
        return ComputeTexture3DSize(shape.mipCount, shape.width, shape.height, shape.depth, shape.format);
    // A cube array of depth 2 with 6 faces holds 12 images. Widening before the multiplication
    // keeps large counts from overflowing 32 bits.
    const uint64_t elements = uint64_t(shape.depth) * uint64_t(shape.imagesPerDepth);
    return CalculateMipChainSize(shape.width, shape.height, shape.format, shape.mipCount) * elements;
}

bool CheckSerializedTextureShape(const TextureDataShape& shape, uint64_t dataSize)
{
    // A texture that was never given storage is written with nothing in it.
    if (shape.width == 0 && shape.height == 0 && shape.depth == 0 && dataSize == 0)
        return true;
    if (!IsValidTextureFormat(shape.format))
        return false;
    const int32_t maxSide = shape.volume ? kMaxTexture3DSize : kMaxTextureDimension;
    if (shape.width < 1 || shape.height < 1 || shape.depth < 1 || shape.width > maxSide || shape.height > maxSide)
        return false;
    if (shape.volume && (shape.depth > kMaxTexture3DSize || IsCompressedTextureFormat(shape.format)))
        return false;
    // Only a volume's depth halves along the chain; slices and faces keep their count at each
    // level, so they count as depth 1 here.
    const int32_t fullChain = CalculateMipMapCount(shape.width, shape.height, shape.volume ? shape.depth : 1);
    if (shape.mipCount < 1 || shape.mipCount > fullChain)
        return false;
    // Surplus bytes are accepted, missing ones are not. For arrays this total is also what bounds
    // the depth, which has no limit of its own above.
    const uint64_t required = GetRequiredTextureDataSize(shape);
    return required <= uint64_t(INT32_MAX) && dataSize >= required && dataSize <= uint64_t(INT32_MAX);
}

bool FinishSerializedTextureRead(const Texture& texture, const char* className, const TextureDataShape& shape, uint64_t dataSize,
                                 bool valid, bool hasBytes)
{
    // Without inline bytes the pixels must come from the resource file.
    if (valid && !hasBytes && dataSize != 0 && texture.GetStreamData().path.empty())
        valid = false;
    if (!valid)
        LogTextureMessageFormat(kLogError, texture.GetInstanceID(),
                                "%s '%s' has invalid data (size %dx%dx%d, format %d, %d mips, %llu bytes of data); it is loaded without "
                                "pixels",
                                className, texture.GetName(), shape.width, shape.height, shape.depth, shape.format, shape.mipCount,
                                static_cast<unsigned long long>(dataSize));
    return valid;
}

GraphicsFormat GetUploadGraphicsFormat(int32_t textureFormat, int32_t colorSpace)
{
    GraphicsFormat format = GetGraphicsFormat(TextureFormat(textureFormat), colorSpace == 1);
    // 0 means no format was found; the linear lookup may still return 0.
    if (format == 0)
        format = GetGraphicsFormat(TextureFormat(textureFormat), false);
    return format;
}
