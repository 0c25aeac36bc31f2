#pragma once
// What the device's stereo part hands to the GPU for single-pass stereo rendering. A back end
// passes itself; until then the stereo part uses a shared implementation that does nothing.
#include <cstdint>

#include "gfx/device/GfxDeviceTypes.h"

struct Matrix4x4f;
struct VertexStreamSource;
struct DrawBuffersRange;
class GfxBuffer;
class VertexDeclaration;

// The eye-index constants of one eye: a byte range of the eye-index constant buffer.
struct StereoConstantRange
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

// A draw as the device received it, handed on by the stereo part's draw hook.
struct StereoDrawArgs
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexFormat = 0;
    const VertexStreamSource* streams = nullptr;
    int32_t streamCount = 0;
    const DrawBuffersRange* ranges = nullptr;
    int32_t rangeCount = 0;
    VertexDeclaration* declaration = nullptr;
};

class ISinglePassStereoImpl
{
public:
    virtual void SetStereoViewport(const RectInt& rect) = 0;
    virtual void EnableStereoScissor(bool enable) = 0;
    virtual void SetStereoScissorRect(const RectInt& rect) = 0;
    // Uploads one 64-byte matrix of the stereo constants at a byte offset of a block.
    virtual void UploadMatrix(int32_t block, uint32_t offset, const Matrix4x4f& matrix) = 0;
    // One 16-byte vector at a byte offset, and a block's whole 1088 bytes.
    virtual void UploadVector(int32_t block, uint32_t offset, const float* vector4) = 0;
    virtual void UploadConstantBlock(int32_t block, const void* data) = 0;
    // Makes stereo constant buffer `index` (0 the mono globals, 1 the per-eye globals) under
    // `id` with its first contents; at start-up.
    virtual void CreateConstantBuffer(int32_t /*index*/, ConstantBufferKey /*id*/, const void* /*data*/) {}

    // Set by back ends whose shaders read both eyes' indices from one paired buffer
    // ("TolvaStereoEyeIndices") instead of one buffer per eye.
    bool UsesPairedEyeIndexBuffers() const { return m_PairedEyeIndexBuffers; }

    // What the stereo part's pass, eye and draw hooks ask for. A back end that runs its own
    // single-pass draw path and never calls those hooks has nothing to do here.
    virtual void BindConstantBufferRange(int32_t /*eye*/, const StereoConstantRange& /*range*/) {}
    virtual void SetEyeIndexConstants(int32_t /*eye*/) {}
    // `switched` is set when the eye changes in the middle of a pass (a draw for the other eye
    // follows), clear when a pass begins on it.
    virtual void SelectEye(int32_t /*eye*/, bool /*switched*/) {}
    virtual void DrawSinglePass(const StereoDrawArgs& /*draw*/, bool /*singlePass*/) {}

protected:
    ~ISinglePassStereoImpl() = default;
    void SetUsesPairedEyeIndexBuffers(bool paired) { m_PairedEyeIndexBuffers = paired; }

private:
    bool m_PairedEyeIndexBuffers = false;
};
