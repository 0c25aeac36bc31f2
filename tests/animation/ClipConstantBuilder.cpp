/*
 * Encodes key lists into streamed words and assembles a clip from hand-written parts. The
 * constructor links a Clip to a ClipMuscleConstant in the scratch allocator; the setters that take
 * arrays then copy their input into vectors the builder keeps and point the records at those
 * copies. The records therefore read memory owned by the builder and must not outlive it. Setters
 * can run in any order, and repeating one repoints its part.
 */
#include "animation/ClipConstantBuilder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/memory/MemLabel.h"

namespace
{
// memcpy takes the bit pattern without breaking the aliasing rules: 1.0f gives 0x3F800000.
uint32_t Bits(float value)
{
    uint32_t word;
    memcpy(&word, &value, 4);
    return word;
}
} // namespace

std::vector<uint32_t> EncodeStreamedKeys(std::vector<StreamedKey> keys, bool endFrame)
{
    // The sort is stable, so keys of equal time keep the caller's order within their frame.
    std::stable_sort(keys.begin(), keys.end(), [](const StreamedKey& a, const StreamedKey& b) { return a.time < b.time; });
    std::vector<uint32_t> words;
    for (size_t i = 0; i < keys.size();)
    {
        // The range from i up to j is a run of exactly equal times and becomes one frame of 2 + 5
        // * (j - i) words: keys at 0, 0 and 1 give 12 words, then 7, then 2 for the end frame.
        size_t j = i;
        while (j < keys.size() && keys[j].time == keys[i].time)
            ++j;
        words.push_back(Bits(keys[i].time));
        words.push_back(uint32_t(j - i));
        for (; i < j; ++i)
        {
            words.push_back(uint32_t(keys[i].curve));
            for (float c : {keys[i].c0, keys[i].c1, keys[i].c2, keys[i].c3})
                words.push_back(Bits(c));
        }
    }
    if (endFrame)
    {
        words.push_back(Bits(std::numeric_limits<float>::infinity()));
        words.push_back(0);
    }
    return words;
}

ClipConstantBuilder::ClipConstantBuilder()
    : m_Scratch(4096, kMemTest)
    , m_Clip(NewBlobRecord<kinetor::animation::Clip>(&m_Scratch))
    , m_Constant(NewBlobRecord<kinetor::animation::ClipMuscleConstant>(&m_Scratch))
{
    m_Constant->m_Clip.Set(m_Clip);
}

ClipConstantBuilder& ClipConstantBuilder::Streamed(const std::vector<uint32_t>& words, uint32_t curveCount)
{
    // Growing m_Words moves the inner vectors, which keep their heap buffers, so pointers set by
    // earlier calls stay valid.
    m_Words.push_back(words);
    m_Clip->m_StreamedClip.data.Set(words.empty() ? nullptr : m_Words.back().data());
    m_Clip->m_StreamedClip.dataSize = uint32_t(words.size());
    m_Clip->m_StreamedClip.curveCount = curveCount;
    return *this;
}

ClipConstantBuilder& ClipConstantBuilder::Dense(const std::vector<std::vector<float>>& frames, float sampleRate, float beginTime,
                                                int64_t sampleCount)
{
    std::vector<float> samples;
    for (const std::vector<float>& frame : frames)
        samples.insert(samples.end(), frame.begin(), frame.end());
    // Only the array changes length; frame and curve counts still follow frames. Three frames of
    // two curves with sampleCount 5 declare 3 x 2 values but hold 5, and a larger sampleCount pads
    // with zeros.
    if (sampleCount >= 0)
        samples.resize(size_t(sampleCount));
    m_Floats.push_back(samples);
    float* data = samples.empty() ? nullptr : m_Floats.back().data();
    kinetor::animation::DenseClip& dense = m_Clip->m_DenseClip;
    dense.m_FrameCount = int32_t(frames.size());
    // Taken from the first frame alone, so all frames should share one length.
    dense.m_CurveCount = frames.empty() ? 0 : uint32_t(frames[0].size());
    dense.m_SampleRate = sampleRate;
    dense.m_BeginTime = beginTime;
    dense.m_SampleArray.Set(data);
    dense.m_SampleArraySize = uint32_t(samples.size());
    return *this;
}

ClipConstantBuilder& ClipConstantBuilder::Constants(const std::vector<float>& values)
{
    m_Floats.push_back(values);
    float* data = values.empty() ? nullptr : m_Floats.back().data();
    m_Clip->m_ConstantClip.data.Set(data);
    m_Clip->m_ConstantClip.dataSize = uint32_t(values.size());
    return *this;
}

ClipConstantBuilder& ClipConstantBuilder::Index(int32_t generic, int32_t value)
{
    m_Constant->m_IndexArray[generic] = value;
    return *this;
}

ClipConstantBuilder& ClipConstantBuilder::Deltas(const std::vector<kinetor::animation::ValueDelta>& deltas)
{
    m_Deltas.push_back(deltas);
    m_Constant->m_ValueArrayDelta.Set(deltas.empty() ? nullptr : m_Deltas.back().data());
    m_Constant->m_ValueArrayDeltaCount = uint32_t(deltas.size());
    return *this;
}

ClipConstantBuilder& ClipConstantBuilder::ReferencePose(const std::vector<float>& values)
{
    m_Floats.push_back(values);
    m_Constant->m_ValueArrayReferencePose.Set(values.empty() ? nullptr : m_Floats.back().data());
    m_Constant->m_ValueArrayReferencePoseCount = uint32_t(values.size());
    return *this;
}
