/*
 * Tracks camera matrices, viewports, scissors and the active eye for stereo rendering, and feeds a
 * back end the constants and eye changes it needs. Initialize sets up the constant buffers;
 * afterwards SetStereoMatrix stores a matrix in an eye's record, writes it to a constant block and
 * uploads it. Around draws, BeginSinglePassStereo hides the eye that is not drawn and
 * BeginSinglePassStereoKeepingMatrices puts its matrices back from the CPU block. DrawStereo and
 * SwitchStereoEye share m_ActiveEye, which SetSinglePassMode resets when the mode changes. Eye 2
 * uses the left eye's record but has block 0 to itself.
 */
#include "gfx/stereo/SinglePassStereoState.h"

#include <cstring>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/shaderprops/FastPropertyName.h"

namespace
{
// The implementation every stereo part uses until its back end passes itself: nothing reaches
// a GPU.
class DefaultGfxDeviceImpl final : public ISinglePassStereoImpl
{
public:
    // Just the pure virtual methods need bodies here; the interface gives the buffer, eye and draw
    // hooks empty defaults.
    void SetStereoViewport(const RectInt&) override {}
    void EnableStereoScissor(bool) override {}
    void SetStereoScissorRect(const RectInt&) override {}
    void UploadMatrix(int32_t, uint32_t, const Matrix4x4f&) override {}
    void UploadVector(int32_t, uint32_t, const float*) override {}
    void UploadConstantBlock(int32_t, const void*) override {}
};

// Its paired-buffer flag stays false, so Initialize run with this instance takes the branch with
// one eye-index buffer per eye.
DefaultGfxDeviceImpl gDefaultGfxDeviceImpl;
}

SinglePassStereoState::SinglePassStereoState(GfxDevice& device) : m_Device(device), m_Impl(&gDefaultGfxDeviceImpl) {}

void SinglePassStereoState::SetSinglePassStereoImpl(ISinglePassStereoImpl* impl)
{
    // The pointer is borrowed, and the interface's protected destructor prevents deletion through
    // it. Constants already in the blocks are not sent again on a swap.
    m_Impl = impl != nullptr ? impl : &gDefaultGfxDeviceImpl;
}

namespace
{
// The stereo constant buffers: name and size in bytes.
enum StereoBufferName
{
    kStereoGlobals,
    kStereoGlobalsLeftRight,
    kStereoEyeIndex,
    kEyeIndexLeft,
    kEyeIndexRight,
    kStereoEyeIndices,
    kStereoEyeIndicesLeftRight,
    kStereoBufferNameCount,
};
struct StereoBufferInfo
{
    const char* name;
    int32_t size;
};
// Indexed by StereoBufferName, so the rows must keep the enum's order. The sizes matter twice:
// they form part of the buffer key and set how many bytes an upload reads.
const StereoBufferInfo kStereoBuffers[kStereoBufferNameCount] = {
    {"TolvaStereoGlobals", kStereoBlockBytes},
    {"TolvaStereoGlobals_LeftRight", kStereoBlockBytes},
    {"TolvaStereoEyeIndex", 16},
    {"TolvaEyeIndex_Left", 16},
    {"TolvaEyeIndex_Right", 16},
    {"TolvaStereoEyeIndices", 32},
    {"TolvaStereoEyeIndices_LeftRight", 32},
};

// Looked up at each start-up: the name registry may have been remade since the last one.
ConstantBufferKey StereoBufferKey(StereoBufferName buffer)
{
    return MakeConstantBufferKey(kStereoBuffers[buffer].size, GetPropertyID(kStereoBuffers[buffer].name));
}

// Reads the table's full size from `data`, so the source must be at least that long: four 32-bit
// values for a 16-byte buffer, eight for a 32-byte one.
void UploadStereoBuffer(GfxDevice& device, StereoBufferName buffer, const void* data)
{
    device.UpdateConstantBuffer(StereoBufferKey(buffer), data, uint32_t(kStereoBuffers[buffer].size));
}

void MapStereoBuffers(GfxDevice& device, StereoBufferName left, StereoBufferName right, StereoBufferName target)
{
    device.SetStereoConstantBufferMapping(kStereoBuffers[left].name, kStereoBuffers[right].name,
                                          kStereoBuffers[target].name, kStereoBuffers[target].size);
}
}

void SinglePassStereoState::Initialize(ISinglePassStereoImpl* impl)
{
    if (impl != nullptr)
        m_Impl = impl;
    for (int32_t block = 0; block < 2; ++block)
    {
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            // Block 0 covers the whole target for either eye; block 1 puts the eyes side by side.
            const float scaleOffset[4] = {block == 0 ? 1.0f : 0.5f, 1.0f, block == 0 ? 0.0f : 0.5f * float(eye), 0.0f};
            // Offsets are 1056 for eye 0 and 1072 for eye 1, ending exactly at the block's 1088
            // bytes. In block 1 the left eye gets (0.5, 1, 0, 0) and the right (0.5, 1, 0.5, 0),
            // the two halves of the target.
            std::memcpy(m_Blocks[block] + kStereoBlockEyeScaleOffset + 16 * eye, scaleOffset, sizeof(scaleOffset));
        }
        // Runs after both eyes' entries are written, because the buffer's first contents are taken
        // from the block.
        m_Impl->CreateConstantBuffer(block, StereoBufferKey(block == 0 ? kStereoGlobals : kStereoGlobalsLeftRight),
                                     m_Blocks[block]);
    }
    // Left and right name the same buffer because one block carries both eyes' entries.
    MapStereoBuffers(m_Device, kStereoGlobalsLeftRight, kStereoGlobalsLeftRight, kStereoGlobals);

    if (m_Impl->UsesPairedEyeIndexBuffers())
    {
        const float zero[8] = {};
        UploadStereoBuffer(m_Device, kStereoEyeIndices, zero);
        UploadStereoBuffer(m_Device, kStereoEyeIndicesLeftRight, zero);
        // The first 16 bytes hold the left eye's index and the next 16 the right eye's, repeated
        // across all four components.
        const float leftRight[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        UploadStereoBuffer(m_Device, kStereoEyeIndicesLeftRight, leftRight);
        MapStereoBuffers(m_Device, kStereoEyeIndicesLeftRight, kStereoEyeIndicesLeftRight, kStereoEyeIndices);
    }
    else
    {
        const int32_t zero[4] = {};
        UploadStereoBuffer(m_Device, kStereoEyeIndex, zero);
        const int32_t left[4] = {0, 0, 0, 0};
        UploadStereoBuffer(m_Device, kEyeIndexLeft, left);
        // Here the index is an integer in the first component alone, unlike the repeated floats of
        // the paired buffer.
        const int32_t right[4] = {1, 0, 0, 0};
        UploadStereoBuffer(m_Device, kEyeIndexRight, right);
        MapStereoBuffers(m_Device, kEyeIndexLeft, kEyeIndexRight, kStereoEyeIndex);
    }

    m_Device.SetSinglePassStereo(kSinglePassStereoNone);
    // Set explicitly because the member starts at 0, and a device whose mode is already off does
    // not pass the change on to SetSinglePassMode.
    m_ActiveEye = kStereoscopicEyeMono;
    m_Device.SetStereoActiveEye(kStereoActiveEyeBoth);
}

bool SinglePassStereoState::CheckEye(int32_t eye)
{
    if (eye >= kStereoscopicEyeLeft && eye <= kStereoscopicEyeMono)
        return true;
    ErrorStringMsg("Invalid stereo eye %d: only 0 (left), 1 (right) and 2 (mono) are stereo eyes.", eye);
    return false;
}

// Reading eye 2 gives the left eye's matrices, so after a left-eye set the mono result changes
// too.
Matrix4x4f SinglePassStereoState::GetStereoMatrix(int32_t eye, int32_t kind) const
{
    if (!CheckEye(eye))
        return Matrix4x4f();
    const EyeRecord& record = m_Eyes[EyeIndex(eye)];
    switch (kind)
    {
        case kStereoMatrixProjection: return record.projection;
        case kStereoMatrixView: return record.view;
        // Uses the device-adjusted projection, so it need not equal the returned projection times
        // the returned view.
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

void SinglePassStereoState::StoreMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    EyeRecord& record = m_Eyes[EyeIndex(eye)];
    switch (kind)
    {
        case kStereoMatrixProjection:
            record.projection = matrix;
            record.deviceProjection = matrix;
            // The adjustment is made when the projection is set, and later view changes reuse its
            // result. The unadjusted matrix stays in `projection` for GetStereoMatrix.
            m_Device.CalculateDeviceProjectionMatrix(record.deviceProjection, GetGraphicsCaps().usesMinusOneToOneClipDepth,
                                                     m_Device.GetInvertProjectionMatrix());
            break;
        case kStereoMatrixView: record.view = matrix; break;
        case kStereoMatrixWorldToCamera: record.worldToCamera = matrix; break;
        case kStereoMatrixCameraToWorld: record.cameraToWorld = matrix; break;
        case kStereoMatrixCameraProjection: record.cameraProjection = matrix; break;
        case kStereoMatrixCameraInvProjection: record.cameraInvProjection = matrix; break;
        default: break;
    }
}

void SinglePassStereoState::PutMatrix(int32_t block, uint32_t offset, const Matrix4x4f& matrix)
{
    // Keeps the CPU block in step with the upload; saving, restoring and un-hiding an eye all read
    // this copy. Block and offset are not checked.
    std::memcpy(m_Blocks[block] + offset, matrix.m_Data, sizeof(matrix.m_Data));
    m_Impl->UploadMatrix(block, offset, matrix);
}

void SinglePassStereoState::WriteConstants(int32_t eye, int32_t kind)
{
    const EyeRecord& record = m_Eyes[EyeIndex(eye)];
    const int32_t block = eye == kStereoscopicEyeMono ? 0 : 1;
    // A matrix is 64 bytes, so the right eye's view, for example, goes to 128 + 64 = 192 in block
    // 1. A mono view goes to 128 in block 0.
    const uint32_t pair = eye == kStereoscopicEyeRight ? 64u : 0u;
    switch (kind)
    {
        case kStereoMatrixProjection: PutMatrix(block, kStereoBlockProjection + pair, record.deviceProjection); break;
        case kStereoMatrixView:
        {
            PutMatrix(block, kStereoBlockView + pair, record.view);
            Matrix4x4f inverse;
            // Derived at each view write and not stored in the record, so the two entries stay
            // consistent.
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
            // The camera's position is the translation in elements 12 to 14. Its entries are
            // 16-byte vectors: 1024 for the left eye, 1040 for the right.
            const float position[4] = {record.cameraToWorld.m_Data[12], record.cameraToWorld.m_Data[13],
                                       record.cameraToWorld.m_Data[14], 1.0f};
            const uint32_t offset = kStereoBlockCameraPosition + (eye == kStereoscopicEyeRight ? 16u : 0u);
            std::memcpy(m_Blocks[block] + offset, position, sizeof(position));
            m_Impl->UploadVector(block, offset, position);
            break;
        }
        default: ErrorString("Invalid param to SetStereoMatrix()"); break;
    }
}

void SinglePassStereoState::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    if (!CheckEye(eye))
        return;
    // Refusing here, before any store, keeps an unsupported kind from changing anything.
    // View-projection is refused because it is derived.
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
    // Needs the record already updated by StoreMatrix, since the product reads both factors from
    // it.
    if (kind == kStereoMatrixProjection || kind == kStereoMatrixView)
        UpdateStereoViewProjection(eye);
    if (eye == kStereoscopicEyeMono && m_SinglePassActive)
    {
        // Eye 0's slots are eye 2's: only the right eye and the per-eye block still need it.
        StoreMatrix(kStereoscopicEyeRight, kind, matrix);
        // The mono write above reached block 0 only, so block 1 is now filled for both eyes from
        // their records.
        WriteConstants(kStereoscopicEyeLeft, kind);
        WriteConstants(kStereoscopicEyeRight, kind);
        UpdateStereoViewProjection(kStereoscopicEyeLeft);
        UpdateStereoViewProjection(kStereoscopicEyeRight);
    }
}

void SinglePassStereoState::UpdateStereoViewProjection(int32_t eye)
{
    if (!CheckEye(eye))
        return;
    EyeRecord& record = m_Eyes[EyeIndex(eye)];
    MultiplyMatrices4x4(record.deviceProjection, record.view, record.viewProjection);
    const int32_t block = eye == kStereoscopicEyeMono ? 0 : 1;
    PutMatrix(block, kStereoBlockViewProjection + (eye == kStereoscopicEyeRight ? 64u : 0u), record.viewProjection);
}

// Covers block 1 only; records, viewports and block 0 are not saved. A second save replaces the
// first.
void SinglePassStereoState::SaveStereoConstants()
{
    std::memcpy(m_Blocks[2], m_Blocks[1], kStereoBlockBytes);
    m_Saved = true;
}

// Does not look at m_Saved, so callers should check HasSavedStereoConstants first. The eye records
// are not rolled back, so a later view-projection update again uses their current matrices.
void SinglePassStereoState::RestoreStereoConstants()
{
    std::memcpy(m_Blocks[1], m_Blocks[2], kStereoBlockBytes);
    m_Impl->UploadConstantBlock(1, m_Blocks[1]);
    m_Saved = false;
}

// Writes block 0 without touching the eye records, so GetStereoMatrix does not see these matrices.
// The view and its inverse share one bit so that they cannot drift apart.
void SinglePassStereoState::UploadMonoStereoMatrices(uint32_t entries)
{
    const Matrix4x4f* matrices = m_Device.GetBuiltinParamValues().matrices;
    if ((entries & kMonoStereoProjection) != 0)
        PutMatrix(0, kStereoBlockProjection, matrices[kShaderMatProj]);
    if ((entries & kMonoStereoView) != 0)
    {
        PutMatrix(0, kStereoBlockView, matrices[kShaderMatView]);
        PutMatrix(0, kStereoBlockInvView, matrices[kShaderMatInvView]);
    }
    if ((entries & kMonoStereoViewProjection) != 0)
        PutMatrix(0, kStereoBlockViewProjection, matrices[kShaderMatViewProj]);
}

// Returns a pointer into this object's own storage, so its contents change with later matrix
// writes.
const uint8_t* SinglePassStereoState::GetStereoConstantBlock(int32_t block) const
{
    if (block < 0 || block > 2)
    {
        ErrorStringMsg("Invalid stereo constant block %d: the blocks are 0 to 2.", block);
        return nullptr;
    }
    return m_Blocks[block];
}

void SinglePassStereoState::SetEyeIndexConstantRange(int32_t eye, const StereoConstantRange& range)
{
    // Eye 2 is refused rather than mapped to the left, because the raw eye number indexes a
    // two-entry array.
    if (eye == kStereoscopicEyeLeft || eye == kStereoscopicEyeRight)
        m_EyeIndexRanges[eye] = range;
    else
        ErrorStringMsg("Invalid stereo eye %d for an eye-index range: only 0 (left) and 1 (right) have one.", eye);
}

// With both eyes active there is nothing to hide, so the two pass-begin methods then do nothing.
bool SinglePassStereoState::InSinglePassPass() const
{
    return (m_SinglePassStereo == kSinglePassStereoInstancing || m_SinglePassStereo == kSinglePassStereoMultiview) &&
           m_Device.GetStereoActiveEye() != kStereoActiveEyeBoth;
}

// The range is bound first; constants follow only for back ends that reported needing them.
void SinglePassStereoState::BindEyeIndex()
{
    m_Impl->BindConstantBufferRange(ActiveEyeIndex(), m_EyeIndexRanges[ActiveEyeIndex()]);
    if (m_EyeIndexNeedsConstants)
        m_Impl->SetEyeIndexConstants(ActiveEyeIndex());
}

void SinglePassStereoState::BeginSinglePassStereo()
{
    if (!InSinglePassPass())
        return;
    const int32_t activeEye = m_Device.GetStereoActiveEye();
    // Both eyes were excluded above, so this means the right eye; a left-eye pass leaves the flag
    // as it was.
    if (activeEye != kStereoActiveEyeLeft)
        m_SinglePassActive = true;
    // The inactive entries read as zero for this pass; the kept copy in block 1 is untouched.
    const uint32_t pair = (activeEye & 1) != 0 ? 64u : 0u;
    // Selects the eye that is not drawn: mask 1 (left) zeroes the right entries at 64 and 448,
    // mask 2 (right) zeroes the left ones at 0 and 384. Uploading directly instead of through
    // PutMatrix is what preserves the CPU copy.
    Matrix4x4f zero;
    std::memset(zero.m_Data, 0, sizeof(zero.m_Data));
    m_Impl->UploadMatrix(1, kStereoBlockProjection + pair, zero);
    m_Impl->UploadMatrix(1, kStereoBlockViewProjection + pair, zero);
    if (activeEye == kStereoActiveEyeRight)
        BindEyeIndex();
    m_Impl->SelectEye(ActiveEyeIndex(), false);
}

void SinglePassStereoState::BeginSinglePassStereoKeepingMatrices()
{
    if (!InSinglePassPass())
        return;
    const int32_t activeEye = m_Device.GetStereoActiveEye();
    m_SinglePassActive = true;
    const uint32_t pair = (activeEye & 1) != 0 ? 64u : 0u;
    // Must name the same two entries that BeginSinglePassStereo zeroes, or an eye would stay
    // hidden after the draw.
    for (uint32_t offset : {kStereoBlockProjection + pair, kStereoBlockViewProjection + pair})
    {
        Matrix4x4f kept;
        std::memcpy(kept.m_Data, m_Blocks[1] + offset, sizeof(kept.m_Data));
        m_Impl->UploadMatrix(1, offset, kept);
    }
    if (activeEye == kStereoActiveEyeRight)
        BindEyeIndex();
}

void SinglePassStereoState::SwitchStereoEye()
{
    // ActiveEyeIndex maps eye 2 to 0 first, so the toggle always lands on 0 or 1: from 2 it goes
    // to 1. The new eye must be stored before BindEyeIndex, which reads it.
    m_ActiveEye = ActiveEyeIndex() ^ 1;
    BindEyeIndex();
    m_Impl->SelectEye(m_ActiveEye, true);
}

void SinglePassStereoState::DrawStereo(const StereoDrawArgs& draw)
{
    const int32_t activeEye = m_Device.GetStereoActiveEye();
    if (m_SinglePassStereo == kSinglePassStereoSideBySide && !(activeEye == kStereoActiveEyeBoth && m_DrawsBothEyesAtOnce))
    {
        const auto eyeBit = [](int32_t eye) { return eye == 0 ? kStereoActiveEyeLeft : kStereoActiveEyeRight; };
        // Starts with the current eye to spare a switch. With mask 3 and eye 0 current, the order
        // is 0, switch, 1, and the next draw runs 1, then 0. With mask 2 and eye 0 current, this
        // test fails and only the switched draw is issued.
        if ((activeEye & eyeBit(ActiveEyeIndex())) != 0)
            m_Impl->DrawSinglePass(draw, false);
        if ((activeEye & eyeBit(ActiveEyeIndex() ^ 1)) != 0)
        {
            SwitchStereoEye();
            m_Impl->DrawSinglePass(draw, false);
        }
        return;
    }
    m_Impl->DrawSinglePass(draw, m_SinglePassStereo == kSinglePassStereoInstancing && m_SinglePassActive);
}

void SinglePassStereoState::SetEyeViewport(int32_t eye, const RectInt& rect, uint32_t flags)
{
    RectInt& stored = m_Eyes[EyeIndex(eye)].viewport;
    stored = rect;
    // Compares the raw eye number, so a call for eye 2 updates the left eye's record without
    // applying it at once.
    if ((flags & 1u) == 0 && m_SinglePassStereo == kSinglePassStereoSideBySide && eye == m_ActiveEye)
        m_Impl->SetStereoViewport(stored);
}

RectInt SinglePassStereoState::GetStereoViewport(int32_t eye) const
{
    return m_Eyes[EyeIndex(eye)].viewport;
}

void SinglePassStereoState::SetEyeScissorRects(const RectInt rects[2], bool enableScissor)
{
    // The enable state is passed on even when no eye is active and no rectangle follows.
    m_Impl->EnableStereoScissor(enableScissor);
    m_Eyes[0].scissor = rects[0];
    m_Eyes[1].scissor = rects[1];
    // Outside the single-pass modes no eye is active and no eye's rectangle applies.
    if (m_ActiveEye == 0 || m_ActiveEye == 1)
        m_Impl->SetStereoScissorRect(m_Eyes[m_ActiveEye].scissor);
}

void SinglePassStereoState::SetSinglePassMode(int32_t mode)
{
    if (mode == kSinglePassStereoSideBySide)
    {
        m_Impl->SetStereoViewport(m_Eyes[0].viewport);
        m_ActiveEye = 0;
    }
    else if (mode == kSinglePassStereoNone)
    {
        // Reads the old mode, so m_SinglePassStereo must not be assigned until the end. Only
        // side-by-side mode replaced the viewport on entry, so only leaving it puts the device's
        // own back.
        if (m_SinglePassStereo == kSinglePassStereoSideBySide)
            m_Impl->SetStereoViewport(m_Device.GetViewport());
        m_ActiveEye = kStereoscopicEyeMono;
    }
    else
    {
        m_ActiveEye = 0;
    }
    m_SinglePassStereo = mode;
}

RectInt SinglePassStereoState::GetStereoScissorRect(int32_t eye) const
{
    return m_Eyes[EyeIndex(eye)].scissor;
}

// Rebuilds block 1's view-projections from the records, for example after those entries were
// overwritten; block 0 is left alone.
void SinglePassStereoState::UpdateStereoState()
{
    UpdateStereoViewProjection(kStereoscopicEyeLeft);
    UpdateStereoViewProjection(kStereoscopicEyeRight);
}

void SinglePassStereoState::ApplyStereoState()
{
    // With stereo off, the eyes' stored rectangles must not override the device's own viewport and
    // scissor.
    if (m_SinglePassStereo == kSinglePassStereoNone)
        return;
    const EyeRecord& record = m_Eyes[ActiveEyeIndex()];
    m_Impl->SetStereoViewport(record.viewport);
    m_Impl->SetStereoScissorRect(record.scissor);
}
