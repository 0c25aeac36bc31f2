#pragma once
// The rules the array, volume and cube-array textures share for their stored data: what a
// serialized record must hold before its bytes are kept, and the graphics format an upload
// hands the device.
#include <cstdint>

#include "graphics/formats/GraphicsFormat.h"

class Texture;

// The stored shape of one of these textures: `elements` images (slices, cube faces) of
// width x height, or one width x height x depth volume when `volume` is set.
struct TextureDataShape
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 0;
    // Images per unit of depth: 1 for slices, 6 for the faces of a cube array.
    int32_t imagesPerDepth = 1;
    int32_t format = 0;
    int32_t mipCount = 1;
    bool volume = false;
};

// The bytes the shape's images or volume need with all their mips; 0 when the shape is
// out of range (then it needs more than any file can hold).
uint64_t GetRequiredTextureDataSize(const TextureDataShape& shape);

// Whether a serialized record may keep its "image data": an empty record, or a valid format,
// sizes the texture could be made with (3D: uncompressed and at most 2048 a side), a mip count
// within the full chain, below 2 GB, and a data size that covers every image or the volume.
bool CheckSerializedTextureShape(const TextureDataShape& shape, uint64_t dataSize);

// After the bytes and the stream record were read: a valid record without its bytes must
// have them in a resource file. Logs the refusal for the texture (which then holds no
// pixels) and answers false when the record is not kept.
bool FinishSerializedTextureRead(const Texture& texture, const char* className, const TextureDataShape& shape, uint64_t dataSize,
                                 bool valid, bool hasBytes);

// The device format of an upload: the sRGB one when the active colour space asks for it,
// else (or where the format has no sRGB form) the linear one.
GraphicsFormat GetUploadGraphicsFormat(int32_t textureFormat, int32_t colorSpace);
