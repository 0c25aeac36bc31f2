#pragma once
// The compiled form of a clip that animators sample: every curve of the clip in one of three
// encodings (streamed cubic segments, densely sampled frames, constants), the humanoid
// delta pose, the root-motion reference transforms and the loop settings. A blob owned by
// its clip's chained allocator; read-only once read and checked.
#include <cstddef>
#include <cstdint>

#include "animation/controller/BlobArray.h"
#include "animation/controller/ValueArrayConstant.h"
#include "animation/runtime/HumanPose.h"

namespace kinetor
{
namespace animation
{
// Slots of the humanoid value layout that an index array maps to curves.
inline constexpr int32_t kClipIndexArraySize = 200;

// Frames of {time, key count} followed by keys of {curve index, a, b, c, d}, in 32-bit words.
struct StreamedClip
{
    TOLVA_BLOB_RECORD("StreamedClip", 8)
    uint32_t dataSize = 0;
    OffsetPtr<uint32_t> data;
    uint32_t curveCount = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, data, dataSize, "data");
        transfer.Transfer(curveCount, "curveCount");
    }
};

// Frame-major samples: curve k of frame i is m_SampleArray[i × m_CurveCount + k].
struct DenseClip
{
    TOLVA_BLOB_RECORD("DenseClip", 8)
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0;
    float m_BeginTime = 0;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_FrameCount, "m_FrameCount");
        transfer.Transfer(m_CurveCount, "m_CurveCount");
        transfer.Transfer(m_SampleRate, "m_SampleRate");
        transfer.Transfer(m_BeginTime, "m_BeginTime");
        TransferBlobArray(transfer, m_SampleArray, m_SampleArraySize, "m_SampleArray");
    }
};

struct ConstantClip
{
    TOLVA_BLOB_RECORD("ConstantClip", 8)
    uint32_t dataSize = 0;
    OffsetPtr<float> data;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, data, dataSize, "data");
    }
};

// Curves are numbered streamed first, then dense, then constant.
struct Clip
{
    TOLVA_BLOB_RECORD("Clip", 8)
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    OffsetPtr<ValueArrayConstant> m_Binding;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StreamedClip, "m_StreamedClip");
        transfer.Transfer(m_DenseClip, "m_DenseClip");
        transfer.Transfer(m_ConstantClip, "m_ConstantClip");
        TransferOffsetPtr(transfer, m_Binding, "m_Binding");
    }
};

struct ValueDelta
{
    TOLVA_BLOB_RECORD("ValueDelta", 4)
    static constexpr bool kBulkCopyable = true;
    static constexpr uint64_t kMinStreamSize = 8;
    float m_Start = 0;
    float m_Stop = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct alignas(16) ClipMuscleConstant
{
    TOLVA_BLOB_RECORD("ClipMuscleConstant", 16)
    human::HumanPose m_DeltaPose;
    math::xform m_StartX;
    math::xform m_StopX;
    math::xform m_LeftFootStartX;
    math::xform m_RightFootStartX;
    math::float3 m_AverageSpeed;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0;
    float m_StopTime = 1;
    float m_OrientationOffsetY = 0;
    float m_Level = 0;
    float m_CycleOffset = 0;
    float m_AverageAngularSpeed = 0;
    int32_t m_IndexArray[kClipIndexArraySize];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_ValueArrayDelta;
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;

    // The defaults of a constant that is created rather than read: identity transforms, a
    // zero pose, times 0 to 1, no index mapped.
    ClipMuscleConstant();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Version-2 constants had three slots fewer before the translation DoFs of the index array.
void UpgradeClipIndexArray(ClipMuscleConstant& constant);

template<class TransferFunction>
void ClipMuscleConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(m_DeltaPose, "m_DeltaPose");
    human::TransferStoredXform(transfer, m_StartX, "m_StartX");
    human::TransferStoredXform(transfer, m_StopX, "m_StopX");
    human::TransferStoredXform(transfer, m_LeftFootStartX, "m_LeftFootStartX");
    human::TransferStoredXform(transfer, m_RightFootStartX, "m_RightFootStartX");
    transfer.Transfer(m_AverageSpeed, "m_AverageSpeed");
    TransferOffsetPtr(transfer, m_Clip, "m_Clip");
    transfer.Transfer(m_StartTime, "m_StartTime");
    transfer.Transfer(m_StopTime, "m_StopTime");
    transfer.Transfer(m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(m_Level, "m_Level");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_AverageAngularSpeed, "m_AverageAngularSpeed");
    TransferStaticVector(transfer, m_IndexArray, "m_IndexArray");
    TransferBlobArray(transfer, m_ValueArrayDelta, m_ValueArrayDeltaCount, "m_ValueArrayDelta");
    TransferBlobArray(transfer, m_ValueArrayReferencePose, m_ValueArrayReferencePoseCount, "m_ValueArrayReferencePose");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Transfer(m_LoopTime, "m_LoopTime");
    transfer.Transfer(m_LoopBlend, "m_LoopBlend");
    if constexpr (TransferFunction::kIsConverting && TransferFunction::kIsReading)
    {
        if (transfer.IsVersionSmallerOrEqual(1) && transfer.DidReadLastTransfer())
            m_LoopTime = m_LoopBlend;
    }
    transfer.Transfer(m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(m_StartAtOrigin, "m_StartAtOrigin");
    transfer.Transfer(m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(m_HeightFromFeet, "m_HeightFromFeet");
    transfer.Align();
    if constexpr (TransferFunction::kIsConverting && TransferFunction::kIsReading)
    {
        if (transfer.IsVersionSmallerOrEqual(2))
            UpgradeClipIndexArray(*this);
    }
}

// Curves of each encoding and in all.
uint32_t GetStreamedCurveCount(const Clip& clip);
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

// Whether an encoding could send a sampler outside its arrays: a streamed key naming a curve
// outside 0 to curveCount - 1, frames running past the data or a stream not ending with a
// frame no time reaches, fewer dense samples than frames × curves (or curves without
// frames), fewer constant values than the curves the clip needs beyond the other two
// encodings, or an index entry naming a curve the clip does not have.
bool IsClipMuscleConstantSampleable(const ClipMuscleConstant& constant, uint32_t requiredCurveCount);

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
bool HasHumanCurves(const ClipMuscleConstant& constant);
} // namespace animation
} // namespace kinetor
