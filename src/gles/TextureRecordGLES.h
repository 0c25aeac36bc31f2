#pragma once
// The OpenGL ES device's record of a texture, kept in the device-wide texture ID map: the GL
// object, what it holds, and the stamp of the last shader write into it.
#include <cstdint>

#include "gfx/device/GfxDeviceTypes.h"

struct TextureRecordGLES
{
    // 0: no GL texture yet.
    uint32_t glName = 0;
    // The device's command count at the last random write (memory barriers compare it).
    uint64_t writeStamp = 0;
    uint32_t glTarget = 0x0DE1; // GL_TEXTURE_2D
    // Graphics format of the storage.
    uint32_t format = 8;
    int32_t width = 1;
    int32_t height = 1;
    // Depth or layer count.
    int32_t depth = 1;
    int32_t mipCount = 1;
    // Kept for binding the texture as an image.
    uint32_t internalFormat = 0;
    // A linear view of an sRGB texture for image binding; 0 none.
    uint32_t linearViewName = 0;
};

// Null when the ID has no record.
TextureRecordGLES* FindTextureRecordGLES(TextureID texture);
// The ID's record, made with the defaults above and entered in the map when absent; null when
// there is no texture map.
TextureRecordGLES* FindOrCreateTextureRecord(TextureID texture);
// Enters a record made elsewhere; an ID that already has one keeps it and `record` is freed.
// Answers the record the map holds.
TextureRecordGLES* EnterTextureRecordGLES(TextureID texture, TextureRecordGLES* record);
TextureRecordGLES* NewTextureRecordGLES();
// Removes the ID from the map and frees its record (the GL texture stays).
void ForgetTextureRecordGLES(TextureID texture);
