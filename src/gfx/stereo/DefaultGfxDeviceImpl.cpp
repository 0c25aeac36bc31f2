/*
 * Keeps camera matrices, viewports and scissor rectangles per eye, mirrors the matrices into
 * blocks of shader constants, and hands changes to a replaceable implementation. SetStereoMatrix
 * drives the main path: the matrix goes into the eye's record, from there through PutMatrix into a
 * block, and a new projection or view also rebuilds the view-projection. Eye 2 shares the left
 * eye's record but writes block 0, while eyes 0 and 1 share block 1; block 2 holds the saved copy
 * of block 1. Viewports and scissors skip the blocks and wait in the records until they apply.
 */
#include "gfx/stereo/DefaultGfxDeviceImpl.h"

#include <cstring>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/stereo/ISinglePassStereoImpl.h"

namespace
{
// The implementation every stereo part uses until its back end passes itself: nothing reaches
// a GPU.
class NullSinglePassStereoImpl final : public ISinglePassStereoImpl
{
public:
    void SetStereoViewport(const RectInt&) override {}
    void EnableStereoScissor(bool) override {}
    void SetStereoScissorRect(const RectInt&) override {}
    void UpdateStereoMatrix(int32_t, uint32_t, const Matrix4x4f&) override {}
    void UpdateStereoVector(int32_t, uint32_t, const float*) override {}
    void UpdateStereoGlobals(int32_t, const void*) override {}
};

// One instance can serve several devices because it holds no device state. As the fallback it
// keeps m_Impl non-null, so the calls through it need no check.
NullSinglePassStereoImpl gNullSinglePassStereoImpl;
}

DefaultGfxDeviceImpl::DefaultGfxDeviceImpl(GfxDevice& device) : m_Device(device), m_Impl(&gNullSinglePassStereoImpl) {}

void DefaultGfxDeviceImpl::SetSinglePassStereoImpl(ISinglePassStereoImpl* impl)
{
    // The pointer is borrowed, so the implementation must outlive its use here or be replaced
    // first. What the blocks already hold is not sent again; a new implementation sees later
    // changes.
    m_Impl = impl != nullptr ? impl : &gNullSinglePassStereoImpl;
}

bool DefaultGfxDeviceImpl::CheckEye(int32_t eye)
{
    if (eye >= kStereoscopicEyeLeft && eye <= kStereoscopicEyeMono)
        return true;
    ErrorStringMsg("Invalid stereo eye %d: only 0 (left), 1 (right) and 2 (mono) are stereo eyes.", eye);
    return false;
}

// A refused eye or kind yields a default-constructed matrix, so the logged error is the caller's
// sole sign of failure.
Matrix4x4f DefaultGfxDeviceImpl::GetStereoMatrix(int32_t eye, int32_t kind) const
{
    if (!CheckEye(eye))
        return Matrix4x4f();
    const EyeRecord& record = m_Eyes[EyeIndex(eye)];
    switch (kind)
    {
        case kStereoMatrixProjection: return record.projection;
        case kStereoMatrixView: return record.view;
        // Built from the device-adjusted projection, so it can differ from the product of the
        // projection and view returned above.
        case kStereoMatrixViewProjection: return record.viewProjection;
        case kStereoMatrixWorldToCamera: return record.worldToCamera;
        case kStereoMatrixCameraToWorld: return record.cameraToWorld;
        case kStereoMatrixCameraProjection: return record.cameraProjection;
        case kStereoMatrixCameraInvProjection: return record.cameraInvProjection;
        default: break;
    }
    ErrorString("Trying to get an unsupported stereo matrix.");
    return Matrix4x4f();
}

void DefaultGfxDeviceImpl::StoreMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    EyeRecord& record = m_Eyes[EyeIndex(eye)];
    switch (kind)
    {
        case kStereoMatrixProjection:
            record.projection = matrix;
            // The caller's projection stays as given for reading back; this second copy is
            // adjusted in place for the device and is what shaders receive.
            record.deviceProjection = matrix;
            m_Device.CalculateDeviceProjectionMatrix(record.deviceProjection, GetGraphicsCaps().usesMinusOneToOneClipDepth,
                                                     m_Device.GetInvertProjectionMatrix());
            break;
        case kStereoMatrixView: record.view = matrix; break;
        case kStereoMatrixWorldToCamera: record.worldToCamera = matrix; break;
        case kStereoMatrixCameraToWorld: record.cameraToWorld = matrix; break;
        case kStereoMatrixCameraProjection: record.cameraProjection = matrix; break;
        case kStereoMatrixCameraInvProjection: record.cameraInvProjection = matrix; break;
        // Silent because SetStereoMatrix has already refused unsupported kinds.
        default: break;
    }
}

void DefaultGfxDeviceImpl::PutMatrix(int32_t block, uint32_t offset, const Matrix4x4f& matrix)
{
    // The CPU copy is written along with the upload, because SaveStereoConstants copies from it
    // rather than from the GPU. There is no bounds check: block and offset must leave room for a
    // whole matrix.
    std::memcpy(m_Blocks[block] + offset, matrix.m_Data, sizeof(matrix.m_Data));
    m_Impl->UpdateStereoMatrix(block, offset, matrix);
}

void DefaultGfxDeviceImpl::WriteConstants(int32_t eye, int32_t kind)
{
    const EyeRecord& record = m_Eyes[EyeIndex(eye)];
    const int32_t block = eye == kStereoscopicEyeMono ? 0 : 1;
    // Matrices lie in left/right pairs of 64 bytes each, so the right eye's entry starts 64 bytes
    // after the left's. Mono uses the left position of its own block.
    const uint32_t pair = eye == kStereoscopicEyeRight ? 64u : 0u;
    switch (kind)
    {
        case kStereoMatrixProjection: PutMatrix(block, kStereoBlockProjection + pair, record.deviceProjection); break;
        case kStereoMatrixView:
        {
            PutMatrix(block, kStereoBlockView + pair, record.view);
            // The inverse view is derived here and not kept in the record, so it changes only
            // along with the view.
            Matrix4x4f inverse;
            InvertMatrix4x4Full(record.view, inverse);
            PutMatrix(block, kStereoBlockInvView + pair, inverse);
            break;
        }
        case kStereoMatrixWorldToCamera: PutMatrix(block, kStereoBlockWorldToCamera + pair, record.worldToCamera); break;
        case kStereoMatrixCameraProjection: PutMatrix(block, kStereoBlockCameraProjection + pair, record.cameraProjection); break;
        case kStereoMatrixCameraInvProjection:
            PutMatrix(block, kStereoBlockCameraInvProjection + pair, record.cameraInvProjection);
            break;
        case kStereoMatrixCameraToWorld:
        {
            PutMatrix(block, kStereoBlockCameraToWorld + pair, record.cameraToWorld);
            // Elements 12 to 14 are the matrix's translation, which for camera-to-world is the
            // camera's position. Position entries are 16-byte vectors, hence a step of 16 rather
            // than 64 for the right eye.
            const float position[4] = {record.cameraToWorld.m_Data[12], record.cameraToWorld.m_Data[13],
                                       record.cameraToWorld.m_Data[14], 1.0f};
            const uint32_t offset = kStereoBlockCameraPosition + (eye == kStereoscopicEyeRight ? 16u : 0u);
            std::memcpy(m_Blocks[block] + offset, position, sizeof(position));
            m_Impl->UpdateStereoVector(block, offset, position);
            break;
        }
        default: ErrorString("Invalid param to SetStereoMatrix()"); break;
    }
}

void DefaultGfxDeviceImpl::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    if (!CheckEye(eye))
        return;
    // Kinds are checked before anything is stored, so a refused call leaves records and blocks
    // unchanged.
    switch (kind)
    {
        case kStereoMatrixProjection:
        case kStereoMatrixView:
        case kStereoMatrixWorldToCamera:
        case kStereoMatrixCameraToWorld:
        case kStereoMatrixCameraProjection:
        case kStereoMatrixCameraInvProjection: break;
        default: ErrorString("Trying to set an unsupported stereo matrix."); return;
    }
    StoreMatrix(eye, kind, matrix);
    WriteConstants(eye, kind);
    // Must follow StoreMatrix, since the product is read from the record's device projection and
    // view.
    if (kind == kStereoMatrixProjection || kind == kStereoMatrixView)
        UpdateStereoViewProjection(eye);
    if (eye == kStereoscopicEyeMono && m_SinglePassActive)
    {
        // Eye 0's slots are eye 2's: only the right eye and the per-eye block still need it.
        StoreMatrix(kStereoscopicEyeRight, kind, matrix);
        // The mono call above wrote block 0, so both halves of block 1 are still stale and are
        // filled from the two records here.
        WriteConstants(kStereoscopicEyeLeft, kind);
        WriteConstants(kStereoscopicEyeRight, kind);
        UpdateStereoViewProjection(kStereoscopicEyeLeft);
        UpdateStereoViewProjection(kStereoscopicEyeRight);
    }
}

void DefaultGfxDeviceImpl::UpdateStereoViewProjection(int32_t eye)
{
    if (!CheckEye(eye))
        return;
    EyeRecord& record = m_Eyes[EyeIndex(eye)];
    MultiplyMatrices4x4(record.deviceProjection, record.view, record.viewProjection);
    const int32_t block = eye == kStereoscopicEyeMono ? 0 : 1;
    PutMatrix(block, kStereoBlockViewProjection + (eye == kStereoscopicEyeRight ? 64u : 0u), record.viewProjection);
}

// Copies block 1 alone; the eye records and block 0 are not part of the saved state.
void DefaultGfxDeviceImpl::SaveStereoConstants()
{
    std::memcpy(m_Blocks[2], m_Blocks[1], kStereoBlockBytes);
    m_Saved = true;
}

// The copy is unconditional, so a save must come first. The block is uploaded whole because any of
// its entries may have changed since then. The eye records keep their newer matrices.
void DefaultGfxDeviceImpl::RestoreStereoConstants()
{
    std::memcpy(m_Blocks[1], m_Blocks[2], kStereoBlockBytes);
    m_Impl->UpdateStereoGlobals(1, m_Blocks[1]);
    m_Saved = false;
}

// Writes block 0 directly and bypasses the eye records, so GetStereoMatrix does not return these
// values.
void DefaultGfxDeviceImpl::SetMonoStereoMatrices(const Matrix4x4f& projection, const Matrix4x4f& view, const Matrix4x4f& invView,
                                                 const Matrix4x4f& viewProjection)
{
    PutMatrix(0, kStereoBlockProjection, projection);
    PutMatrix(0, kStereoBlockView, view);
    PutMatrix(0, kStereoBlockInvView, invView);
    PutMatrix(0, kStereoBlockViewProjection, viewProjection);
}

void DefaultGfxDeviceImpl::SetStereoViewport(int32_t eye, const RectInt& rect)
{
    m_Eyes[EyeIndex(eye)].viewport = rect;
    // Comparing the mapped index lets a call for eye 2 count as the left eye. In other modes the
    // rectangle is just stored.
    if (m_SinglePassStereo == kSinglePassStereoMultiPass && EyeIndex(eye) == m_CurrentEye)
        m_Impl->SetStereoViewport(rect);
}

RectInt DefaultGfxDeviceImpl::GetStereoViewport(int32_t eye) const
{
    return m_Eyes[EyeIndex(eye)].viewport;
}

// Stores without applying; ApplyStereoState hands the current eye's rectangle on.
void DefaultGfxDeviceImpl::SetStereoScissorRect(const RectInt& left, const RectInt& right)
{
    m_Eyes[0].scissor = left;
    m_Eyes[1].scissor = right;
}

RectInt DefaultGfxDeviceImpl::GetStereoScissorRect(int32_t eye) const
{
    return m_Eyes[EyeIndex(eye)].scissor;
}

void DefaultGfxDeviceImpl::UpdateStereoState()
{
    // Only block 1 is refreshed; the mono entry in block 0 is left as it was.
    UpdateStereoViewProjection(kStereoscopicEyeLeft);
    UpdateStereoViewProjection(kStereoscopicEyeRight);
}

void DefaultGfxDeviceImpl::ApplyStereoState()
{
    // With stereo off the per-eye rectangles must not replace the viewport and scissor in use.
    if (m_SinglePassStereo == kSinglePassStereoNone)
        return;
    const EyeRecord& record = m_Eyes[m_CurrentEye];
    m_Impl->SetStereoViewport(record.viewport);
    m_Impl->SetStereoScissorRect(record.scissor);
}
