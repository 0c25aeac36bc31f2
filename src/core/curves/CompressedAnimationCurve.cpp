/*
 * Turns a rotation curve into three bit-packed streams and back. Compression splits the keys into
 * times, values and slopes, and each stream keeps its own item count. Decompression takes the time
 * count as the number of keys and infers from the slope count whether out-slopes were stored, so
 * the counts must stay in step. Times, values and slopes lose precision on the way, while path and
 * infinity modes are copied as they are.
 */
#include "core/curves/CompressedAnimationCurve.h"

#include <algorithm>

#include "core/logging/Log.h"

template<class Key>
void CompressedAnimationCurve::CompressTimes(const Key* keys, uint32_t count)
{
    // Starts at 0 and only goes down, so a key's time minus start is not negative when it is cast
    // to unsigned below.
    float start = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
        start = std::min(start, keys[i].time);
    dynamic_array<uint32_t> times(kMemTempAlloc);
    times.resize_uninitialized(count);
    uint32_t previous = 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The cast drops the fraction: times 0, 0.5 and 1.267 become 0, 50 and 126, stored as 0,
        // 50 and 76. Small differences keep the packed width low; a time below its predecessor
        // wraps modulo 2^32, which the running sum undoes.
        const uint32_t u = uint32_t((keys[i].time - start) * 100.0f);
        times[i] = u - previous;
        previous = u;
    }
    m_Times.PackInts(times.data(), count);
}

template<class Key>
bool CompressedAnimationCurve::DecompressTimes(Key* keys) const
{
    dynamic_array<uint32_t> times(kMemTempAlloc);
    times.resize_uninitialized(m_Times.m_NumItems);
    if (!m_Times.UnpackInts(times.data()))
        return false;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < m_Times.m_NumItems; ++i)
    {
        sum += times[i];
        keys[i].time = float(double(sum) * 0.01);
    }
    return true;
}

void CompressedAnimationCurve::CompressQuatCurve(const QuaternionCurve& curve)
{
    const dynamic_array<KeyframeTpl<Quaternionf>>& keys = curve.curve.m_Curve;
    const uint32_t count = uint32_t(keys.size());
    CompressTimes(keys.data(), count);

    dynamic_array<Quaternionf> values(kMemTempAlloc);
    values.resize_uninitialized(count);
    bool sameSlopes = true;
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i] = keys[i].value;
        // One differing component in one key is enough to store out-slopes for the whole curve.
        for (int c = 0; c < 4; ++c)
            sameSlopes = sameSlopes && keys[i].inSlope[c] == keys[i].outSlope[c];
    }
    m_Values.PackQuats(values.data(), count);

    // In-slopes of every key, then (when any differs) the out-slopes.
    dynamic_array<float> slopes(kMemTempAlloc);
    slopes.resize_uninitialized(size_t(count) * 8);
    for (uint32_t i = 0; i < count; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            slopes[size_t(i) * 4 + c] = keys[i].inSlope[c];
            slopes[size_t(count) * 4 + size_t(i) * 4 + c] = keys[i].outSlope[c];
        }
    }
    const uint32_t slopeCount = sameSlopes ? count * 4 : count * 8;
    // One-float chunks 4 bytes apart make this a flat array, so in- and out-slopes share one
    // range. With equal slopes the count stops before the out half.
    m_Slopes.PackFloats(slopes.data(), 1, 4, slopeCount, 6, false);

    m_PreInfinity = curve.curve.m_PreInfinity;
    m_PostInfinity = curve.curve.m_PostInfinity;
    m_Path = curve.path;
}

void CompressedAnimationCurve::DecompressQuatCurve(QuaternionCurve& curve) const
{
    const uint32_t count = m_Times.m_NumItems;
    const uint64_t slopeCount = m_Slopes.m_NumItems;
    // The 64-bit product keeps a large stored count from wrapping into a match.
    const bool separateOut = slopeCount == uint64_t(count) * 8;
    // Every count is checked against the others and against its data before anything is
    // sized by it.
    bool valid = m_Values.m_NumItems == count && (slopeCount == uint64_t(count) * 4 || separateOut) && m_Times.IsComplete() &&
                 m_Values.IsComplete() && m_Slopes.IsComplete();
    dynamic_array<KeyframeTpl<Quaternionf>>& keys = curve.curve.m_Curve;
    keys.clear();
    if (valid)
    {
        keys.resize_initialized(count);
        dynamic_array<Quaternionf> values(kMemTempAlloc);
        values.resize_uninitialized(count);
        dynamic_array<float> slopes(kMemTempAlloc);
        slopes.resize_uninitialized(size_t(slopeCount));
        valid = DecompressTimes(keys.data()) && m_Values.UnpackQuats(values.data()) &&
                m_Slopes.UnpackFloats(slopes.data(), 1, 4, 0, -1);
        for (uint32_t i = 0; valid && i < count; ++i)
        {
            KeyframeTpl<Quaternionf>& key = keys[i];
            key.value = values[i];
            const size_t in = size_t(i) * 4;
            // With 3 keys, key 1 has its in-slope at 4 to 7 and its out-slope at 16 to 19; without
            // separate out-slopes both come from 4 to 7.
            const size_t out = separateOut ? size_t(count) * 4 + in : in;
            key.inSlope = Quaternionf(slopes[in], slopes[in + 1], slopes[in + 2], slopes[in + 3]);
            key.outSlope = Quaternionf(slopes[out], slopes[out + 1], slopes[out + 2], slopes[out + 3]);
        }
        if (!valid)
            keys.clear();
    }
    if (!valid)
    {
        ErrorStringMsg("Compressed rotation curve '%s' is corrupt: its %u times, %u values and %u slopes disagree with "
                       "each other or with their data",
                       m_Path.c_str(), count, m_Values.m_NumItems, m_Slopes.m_NumItems);
    }
    curve.curve.m_PreInfinity = m_PreInfinity;
    curve.curve.InvalidateCache();
    curve.curve.m_PostInfinity = m_PostInfinity;
    curve.curve.InvalidateCache();
    curve.path = m_Path;
}
