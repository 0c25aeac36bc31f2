#include "gfx/stereo/DefaultGfxDeviceImpl.h"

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
};

NullSinglePassStereoImpl gNullSinglePassStereoImpl;
}

DefaultGfxDeviceImpl::DefaultGfxDeviceImpl(GfxDevice& device) : m_Device(device), m_Impl(&gNullSinglePassStereoImpl) {}

void DefaultGfxDeviceImpl::SetSinglePassStereoImpl(ISinglePassStereoImpl* impl)
{
    m_Impl = impl != nullptr ? impl : &gNullSinglePassStereoImpl;
}

Matrix4x4f DefaultGfxDeviceImpl::GetStereoMatrix(int32_t eye, int32_t kind) const
{
    const EyeRecord& record = m_Eyes[EyeIndex(eye)];
    switch (kind)
    {
        case kStereoMatrixProjection: return record.projection;
        case kStereoMatrixView: return record.view;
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

void DefaultGfxDeviceImpl::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    EyeRecord& record = m_Eyes[EyeIndex(eye)];
    switch (kind)
    {
        case kStereoMatrixProjection:
            record.projection = matrix;
            record.deviceProjection = matrix;
            m_Device.CalculateDeviceProjectionMatrix(record.deviceProjection, GetGraphicsCaps().usesMinusOneToOneClipDepth,
                                                     m_Device.GetInvertProjectionMatrix());
            UpdateStereoViewProjection(eye);
            return;
        case kStereoMatrixView:
            record.view = matrix;
            UpdateStereoViewProjection(eye);
            return;
        case kStereoMatrixWorldToCamera: record.worldToCamera = matrix; return;
        case kStereoMatrixCameraToWorld: record.cameraToWorld = matrix; return;
        case kStereoMatrixCameraProjection: record.cameraProjection = matrix; return;
        case kStereoMatrixCameraInvProjection: record.cameraInvProjection = matrix; return;
        default: break;
    }
    ErrorString("Trying to set an unsupported stereo matrix.");
}

void DefaultGfxDeviceImpl::UpdateStereoViewProjection(int32_t eye)
{
    EyeRecord& record = m_Eyes[EyeIndex(eye)];
    MultiplyMatrices4x4(record.deviceProjection, record.view, record.viewProjection);
}

void DefaultGfxDeviceImpl::SetStereoViewport(int32_t eye, const RectInt& rect)
{
    m_Eyes[EyeIndex(eye)].viewport = rect;
    if (m_SinglePassStereo == kSinglePassStereoMultiPass && EyeIndex(eye) == m_CurrentEye)
        m_Impl->SetStereoViewport(rect);
}

RectInt DefaultGfxDeviceImpl::GetStereoViewport(int32_t eye) const
{
    return m_Eyes[EyeIndex(eye)].viewport;
}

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
    UpdateStereoViewProjection(kStereoscopicEyeLeft);
    UpdateStereoViewProjection(kStereoscopicEyeRight);
}

void DefaultGfxDeviceImpl::ApplyStereoState()
{
    if (m_SinglePassStereo == kSinglePassStereoNone)
        return;
    const EyeRecord& record = m_Eyes[m_CurrentEye];
    m_Impl->SetStereoViewport(record.viewport);
    m_Impl->SetStereoScissorRect(record.scissor);
}
