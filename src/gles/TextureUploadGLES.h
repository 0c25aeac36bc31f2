#pragma once
// Uploads of whole textures (every face, slice and mip level) and of 2D regions, converted on
// the CPU when the GPU cannot sample the source format.
#include <cstdint>

#include "gles/TextureRecordGLES.h"

class GLWrapperGLES;
struct DeviceStateGLES;

// Answers the bytes uploaded (in the storage format).
uint64_t UploadTexture(GLWrapperGLES& wrapper, DeviceStateGLES& state, TextureRecordGLES& record, uint32_t sourceFormat, const void* data,
                       uint64_t faceStride, int32_t width, int32_t height, int32_t depth, int32_t mipCount);
// conversionBuffer holds the largest level in the destination format; unused when the formats
// are equal.
uint64_t UploadMipChain(GLWrapperGLES& wrapper, uint32_t name, uint32_t target, int32_t faceCount, uint32_t sourceFormat, const void* data,
                        uint64_t faceStride, uint32_t destinationFormat, int32_t width, int32_t height, int32_t depth, int32_t mipCount,
                        void* conversionBuffer);
void UploadTextureSubData2D(GLWrapperGLES& wrapper, DeviceStateGLES& state, uint32_t name, uint32_t sourceFormat, const void* data, int32_t level,
                            int32_t x, int32_t y, int32_t width, int32_t height);
