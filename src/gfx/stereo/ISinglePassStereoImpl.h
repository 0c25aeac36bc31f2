#pragma once
// What the device's stereo part hands to the GPU for single-pass stereo rendering. A back end
// passes itself; until then the stereo part uses a shared implementation that does nothing.
#include <cstdint>

#include "gfx/device/GfxDeviceTypes.h"

struct Matrix4x4f;

class ISinglePassStereoImpl
{
public:
    virtual void SetStereoViewport(const RectInt& rect) = 0;
    virtual void EnableStereoScissor(bool enable) = 0;
    virtual void SetStereoScissorRect(const RectInt& rect) = 0;
    // Uploads one 64-byte matrix of the stereo constants at a byte offset of a slot's block.
    virtual void UpdateStereoMatrix(int32_t slot, uint32_t offset, const Matrix4x4f& matrix) = 0;
    // One 16-byte vector at a byte offset, and a slot's whole 1088-byte block.
    virtual void UpdateStereoVector(int32_t slot, uint32_t offset, const float* vector4) = 0;
    virtual void UpdateStereoGlobals(int32_t slot, const void* block) = 0;

protected:
    ~ISinglePassStereoImpl() = default;
};
