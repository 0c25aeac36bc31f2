/*
 * Sets up a clip's compiled constant, upgrades its index table, counts its curves and checks that
 * its arrays agree before sampling. Curves are numbered across three stores in turn: streamed,
 * dense, constant. The index table holds numbers in that sequence, or -1 for an unset entry, and
 * both the range check and the motion, root and human queries rely on this.
 */
#include "animation/clips/ClipMuscleConstant.h"

#include <cmath>
#include <cstring>

namespace kinetor
{
namespace animation
{
ClipMuscleConstant::ClipMuscleConstant()
{
    human::InitHumanPose(m_DeltaPose);
    // Zero is a valid curve number, so unset entries need -1.
    for (int32_t& index : m_IndexArray)
        index = -1;
}

// Moves entries 48 to 196 up by three, to 51 to 199. It runs downwards because the ranges overlap:
// going up, entry 48 would overwrite 51 before 51 had moved. A second call would shift them again.
void UpgradeClipIndexArray(ClipMuscleConstant& constant)
{
    for (int i = 196; i >= 48; --i)
        constant.m_IndexArray[i + 3] = constant.m_IndexArray[i];
}

uint32_t GetStreamedCurveCount(const Clip& clip) { return clip.m_StreamedClip.curveCount; }

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return 0;
    // Summed in 64 bits and clamped, since three large counts could wrap to a small total.
    const uint64_t count = uint64_t(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount + clip->m_ConstantClip.dataSize;
    return count > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(count);
}

namespace
{
// Walks the frames: a time word, a key count, then five words per key, the curve number first. A
// frame with 2 keys takes 12 words.
bool IsStreamSampleable(const StreamedClip& streamed)
{
    const uint32_t* words = streamed.data.Get();
    const uint64_t size = words != nullptr ? streamed.dataSize : 0;
    if (size == 0)
        return streamed.curveCount == 0;
    uint64_t position = 0;
    float lastTime = 0;
    while (position < size)
    {
        if (size - position < 2)
            return false;
        float time;
        memcpy(&time, &words[position], 4);
        const int32_t keys = int32_t(words[position + 1]);
        position += 2;
        if (keys < 0 || uint64_t(keys) * 5 > size - position)
            return false;
        for (int32_t k = 0; k < keys; ++k, position += 5)
        {
            const int32_t curve = int32_t(words[position]);
            if (curve < 0 || uint32_t(curve) >= streamed.curveCount)
                return false;
        }
        lastTime = time;
    }
    // The closing frame must lie at plus infinity; a finite or NaN time fails.
    return std::isinf(lastTime) && lastTime > 0;
}
} // namespace

bool IsClipMuscleConstantSampleable(const ClipMuscleConstant& constant, uint32_t requiredCurveCount)
{
    const Clip* clip = constant.m_Clip.Get();
    if (clip == nullptr)
        return true;
    if (!IsStreamSampleable(clip->m_StreamedClip))
        return false;
    const DenseClip& dense = clip->m_DenseClip;
    if (dense.m_CurveCount != 0)
    {
        const uint64_t samples = dense.m_SampleArray.IsNull() ? 0 : dense.m_SampleArraySize;
        if (dense.m_FrameCount < 1 || uint64_t(dense.m_FrameCount) * dense.m_CurveCount > samples)
            return false;
    }
    const uint64_t others = uint64_t(clip->m_StreamedClip.curveCount) + dense.m_CurveCount;
    const uint64_t constants = clip->m_ConstantClip.data.IsNull() ? 0 : clip->m_ConstantClip.dataSize;
    // With 10 curves required, 4 streamed and 3 dense, at least 3 constants must exist. The first
    // comparison keeps the unsigned subtraction from wrapping.
    if (requiredCurveCount > others && requiredCurveCount - others > constants)
        return false;
    const uint64_t total = others + constants;
    for (int32_t index : constant.m_IndexArray)
    {
        if (index < -1 || (index >= 0 && uint64_t(index) >= total))
            return false;
    }
    return true;
}

namespace
{
// Both ends are inclusive.
bool AnyIndexSet(const ClipMuscleConstant& constant, int first, int last)
{
    for (int i = first; i <= last; ++i)
    {
        if (constant.m_IndexArray[i] != -1)
            return true;
    }
    return false;
}
} // namespace

bool HasMotionCurves(const ClipMuscleConstant& constant) { return AnyIndexSet(constant, 0, 6); }
bool HasRootCurves(const ClipMuscleConstant& constant) { return AnyIndexSet(constant, 7, 13); }
bool HasHumanCurves(const ClipMuscleConstant& constant) { return AnyIndexSet(constant, 14, kClipIndexArraySize - 1); }
} // namespace animation
} // namespace kinetor
