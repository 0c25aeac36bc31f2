/*
 * Uploads texture data through the GL wrapper, converting it on the CPU when the source format
 * cannot be sampled. UploadTexture binds the texture, picks the stored format, fills in the
 * record, allocates storage where needed and then hands the pixels to UploadMipChain, which walks
 * faces and levels. UploadTextureSubData2D does the same choice and conversion for one 2D region
 * and leaves records alone. Both choose the format with DestinationFormat, so a region ends up in
 * the format its texture was stored in as long as the source format is the same.
 */
#include "gles/TextureUploadGLES.h"

#include <algorithm>

#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/DeviceStateGLES.h"
#include "gles/GLTranslationTablesGLES.h"
#include "gles/GLWrapperGLES.h"
#include "graphics/formats/FormatSupport.h"
#include "graphics/formats/GraphicsFormat.h"
#include "graphics/image/ImageBlit.h"

namespace
{
constexpr uint32_t kNoSamplerState = 0xFFFFFFFFu;

// The format uploads store in place of the source format; the source itself when nothing
// along its chain can be sampled (GL reports what it makes of that).
uint32_t DestinationFormat(uint32_t sourceFormat)
{
    const uint32_t usable = GetCompatibleSamplingFormat(sourceFormat);
    return usable != 0 ? usable : sourceFormat;
}

// Scratch memory for converted pixels, freed when the scope ends. Size 0 holds null. Copying is
// deleted because two copies would free the same block.
struct TempBuffer
{
    explicit TempBuffer(uint64_t size) : data(size != 0 ? TOLVA_MALLOC(kMemTempAlloc, size_t(size)) : nullptr) {}
    ~TempBuffer() { TOLVA_FREE(kMemTempAlloc, data); }
    TempBuffer(const TempBuffer&) = delete;
    TempBuffer& operator=(const TempBuffer&) = delete;
    void* data;
};
} // namespace

// Expects the data face by face, each face's levels tightly packed from the largest down, with
// faceStride bytes from one face to the next. Answers the sum of the level sizes in the
// destination format.
uint64_t UploadMipChain(GLWrapperGLES& wrapper, uint32_t name, uint32_t target, int32_t faceCount, uint32_t sourceFormat, const void* data,
                        uint64_t faceStride, uint32_t destinationFormat, int32_t width, int32_t height, int32_t depth, int32_t mipCount,
                        void* conversionBuffer)
{
    const bool convert = sourceFormat != destinationFormat;
    uint64_t total = 0;
    for (int32_t face = 0; face < faceCount; ++face)
    {
        const uint8_t* source = static_cast<const uint8_t*>(data) + uint64_t(face) * faceStride;
        for (int32_t level = 0; level < mipCount; ++level)
        {
            // Sizes halve per level and stop at 1: an 8x2 texture has levels 8x2, 4x1, 2x1 and
            // 1x1.
            const int32_t w = std::max(width >> level, 1);
            const int32_t h = std::max(height >> level, 1);
            const int32_t d = std::max(depth >> level, 1);
            const uint64_t destinationSize = ComputeGraphicsImageSize3D(w, h, d, destinationFormat);
            const void* upload = source;
            if (convert)
            {
                // Every level is converted into the same buffer, so the upload below must be done
                // with it before the next one overwrites it.
                ConvertImageFormat(int32_t(sourceFormat), source, int32_t(destinationFormat), conversionBuffer, w, h, d);
                upload = conversionBuffer;
            }
            wrapper.UploadTextureImage(name, target, face, destinationFormat, level, w, h, d, uint32_t(destinationSize), upload);
            // Advances by the size in the source format, while total counts the destination
            // format; the two differ when converting.
            source += ComputeGraphicsImageSize3D(w, h, d, sourceFormat);
            total += destinationSize;
        }
    }
    return total;
}

uint64_t UploadTexture(GLWrapperGLES& wrapper, DeviceStateGLES& state, TextureRecordGLES& record, uint32_t sourceFormat, const void* data,
                       uint64_t faceStride, int32_t width, int32_t height, int32_t depth, int32_t mipCount)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int32_t dimension = wrapper.GetTables().GetTextureDimension(record.glTarget);
    // The texture must be bound before the swizzle, storage and image calls that follow.
    SetTexture(wrapper, state, record.glName, record.glTarget, 0, kNoSamplerState);

    const uint32_t destinationFormat = DestinationFormat(sourceFormat);
    if (destinationFormat == sourceFormat && caps.gles.hasTextureSwizzle)
    {
        const FormatDesc& desc = GetGraphicsFormatDesc(destinationFormat);
        wrapper.SetTextureSwizzle(record.glTarget, int32_t(desc.swizzleR), int32_t(desc.swizzleG), int32_t(desc.swizzleB), int32_t(desc.swizzleA));
    }
    record.format = destinationFormat;
    // Binding the texture as an image names its internal format.
    record.internalFormat = wrapper.GetTables().GetFormat(destinationFormat).internalFormat;
    record.width = width;
    record.height = height;
    record.depth = depth;
    record.mipCount = mipCount;
    if (destinationFormat != sourceFormat && IsCompressedFormat(sourceFormat))
        WarnFormatDecompressed(sourceFormat);

    const bool layered = dimension == 5 || dimension == 6;
    // Layered textures get their storage up front because their slices are uploaded one by one.
    // The allocation answers the level count, and the upload loop uses that count, not the one
    // requested.
    if (layered || (wrapper.GetTables().GetFormat(destinationFormat).flags & kGLFormatUseTexStorage) != 0)
        record.mipCount = wrapper.AllocateTextureStorage(record.glName, record.glTarget, destinationFormat, mipCount, 1, width, height, depth);

    int32_t faces = 1;
    int32_t volumeDepth = depth;
    if (dimension == 4)
    {
        // A cube is uploaded as six flat faces. The record's depth becomes 6, whatever depth was
        // passed in.
        faces = 6;
        record.depth = 6;
        volumeDepth = 1;
    }
    else if (layered)
    {
        // One slice at a time.
        faces = depth;
        volumeDepth = 1;
    }

    if (destinationFormat == sourceFormat)
        return UploadMipChain(wrapper, record.glName, record.glTarget, faces, sourceFormat, data, faceStride, destinationFormat, width, height,
                              volumeDepth, record.mipCount, nullptr);
    // Sized for level 0, the largest, so that each later level fits too.
    TempBuffer conversion(ComputeGraphicsImageSize3D(width, height, volumeDepth, destinationFormat));
    return UploadMipChain(wrapper, record.glName, record.glTarget, faces, sourceFormat, data, faceStride, destinationFormat, width, height,
                          volumeDepth, record.mipCount, conversion.data);
}

void UploadTextureSubData2D(GLWrapperGLES& wrapper, DeviceStateGLES& state, uint32_t name, uint32_t sourceFormat, const void* data, int32_t level,
                            int32_t x, int32_t y, int32_t width, int32_t height)
{
    SetTexture(wrapper, state, name, GL_TEXTURE_2D, 0, kNoSamplerState);
    const uint32_t destinationFormat = DestinationFormat(sourceFormat);
    const uint64_t size = ComputeGraphicsImageSize(width, height, destinationFormat);
    // Without conversion the caller's pixels go to GL directly and no buffer is allocated.
    if (destinationFormat == sourceFormat)
    {
        wrapper.UploadTextureSubImage(name, GL_TEXTURE_2D, destinationFormat, level, x, y, 0, width, height, 1, uint32_t(size), data);
        return;
    }
    TempBuffer conversion(size);
    ConvertImageFormat(int32_t(sourceFormat), data, int32_t(destinationFormat), conversion.data, width, height, 1);
    wrapper.UploadTextureSubImage(name, GL_TEXTURE_2D, destinationFormat, level, x, y, 0, width, height, 1, uint32_t(size), conversion.data);
}
