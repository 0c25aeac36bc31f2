/*
 * Evaluates keyed curves as cubic segments and edits their key lists. A lookup first tries the
 * cached interval; on a miss the time is wrapped or clamped, a segment is searched from the cached
 * index, and its polynomial is stored for the next call. Ping-pong and default wrapping outside
 * the keys bypass the cache and compute the value directly. Edits must keep the keys sorted by
 * time, which the searches rely on, and must invalidate the curve's caches, because a hit reads
 * stored coefficients instead of the keys.
 */
#include "core/curves/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();
} // namespace

// Not a one-to-one mapping: 1, 3 and unlisted values all become clamp, so script mode 1 comes back
// from InternalWrapModeToScript as 8.
int32_t ScriptWrapModeToInternal(int32_t scriptMode)
{
    switch (scriptMode)
    {
    case 0: return kCurveWrapDefault;
    case 1: return kCurveWrapClamp;
    case 2: return kCurveWrapRepeat;
    case 3: return kCurveWrapClamp;
    case 4: return kCurveWrapPingPong;
    default: return kCurveWrapClamp;
    }
}

int32_t InternalWrapModeToScript(int32_t internalMode)
{
    switch (internalMode)
    {
    case kCurveWrapPingPong: return 4;
    case kCurveWrapRepeat: return 2;
    case kCurveWrapClamp: return 8;
    case kCurveWrapDefault: return 0;
    default: return 8;
    }
}

// Each value type has its own pair of counters, since these are statics of a template.
template<class T>
int AnimationCurveTpl<T>::s_BinarySearchCount = 0;
template<class T>
int AnimationCurveTpl<T>::s_CacheBuildCount = 0;

template<class T>
void AnimationCurveTpl<T>::GetRange(float& first, float& last) const
{
    if (m_Curve.empty())
    {
        // The inverted range is neutral when ranges are merged by min and max.
        first = kInfinity;
        last = -kInfinity;
        return;
    }
    first = m_Curve.front().time;
    last = m_Curve.back().time;
}

template<class T>
void AnimationCurveTpl<T>::FindIndexForSampling(const Cache& cache, float t, int& lhs, int& rhs) const
{
    const int n = static_cast<int>(m_Curve.size());
    const int i = cache.index;
    // The index may be stale. The scans below compare t with the real key times, so a poor hint
    // costs a binary search but does not give a wrong segment.
    if (i != -1 && i >= 0 && i < n)
    {
        if (t > m_Curve[i].time)
        {
            // Tries the hinted segment and the two after it, which covers playback moving forward
            // in small steps.
            for (int j = i; j <= i + 2; ++j)
            {
                if (j + 1 < n && t < m_Curve[j + 1].time)
                {
                    lhs = j;
                    rhs = std::min(n - 1, j + 1);
                    return;
                }
            }
        }
        else
        {
            for (int j = i; j >= i - 2; --j)
            {
                if (j >= 0 && t >= m_Curve[j].time)
                {
                    lhs = j;
                    rhs = std::min(n - 1, j + 1);
                    return;
                }
            }
        }
    }

    ++s_BinarySearchCount;
    // Number of keys whose time is <= t.
    const auto it = std::upper_bound(m_Curve.begin(), m_Curve.end(), t,
                                     [](float time, const KeyframeType& k) { return time < k.time; });
    // With keys at 0, 1 and 2, t = 1.5 gives k = 2, so lhs = 1 and rhs = 2. At t = 2, k is 3 and
    // both indices land on key 2.
    const int k = static_cast<int>(it - m_Curve.begin());
    lhs = std::max(k - 1, 0); // a time before the first key (or NaN) uses the first segment
    rhs = std::min(k, n - 1);
}

// Turns the Hermite segment into polynomial coefficients in u, the time since the left key. For dx
// = 2, dy = 4 and zero slopes, a = -1 and b = 3, so u = 2 adds -8 + 12 = 4 and meets the right
// key. The offset moves the interval to the caller's unwrapped time.
template<class T>
void AnimationCurveTpl<T>::CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const
{
    using Tr = CurveValueTraits<T>;
    ++s_CacheBuildCount;
    const KeyframeType& l = m_Curve[lhs];
    const KeyframeType& r = m_Curve[rhs];
    cache.index = lhs;
    cache.time = l.time + timeOffset;
    cache.timeEnd = r.time + timeOffset;

    // When lhs and rhs are the same key the width is 0; the minimum keeps the divisions below
    // finite. The cached interval is then empty, so later calls don't hit it.
    const float dx = std::max(r.time - l.time, 0.0001f);
    const float dx2 = dx * dx;
    const float dx3 = dx2 * dx;
    for (int c = 0; c < Tr::kCount; ++c)
    {
        const float dy = Tr::Get(r.value, c) - Tr::Get(l.value, c);
        const float m1 = Tr::Get(l.outSlope, c);
        const float m2 = Tr::Get(r.inSlope, c);
        float a = (m1 * dx + m2 * dx - 2.0f * dy) / dx3;
        float b = (3.0f * dy - 2.0f * m1 * dx - m2 * dx) / dx2;
        float cc = m1;
        // A step on either side zeroes the three upper terms for this component, leaving the left
        // key's value.
        if (m1 == kInfinity || m2 == kInfinity)
            a = b = cc = 0.0f;
        Tr::Get(cache.coefficients[0], c) = a;
        Tr::Get(cache.coefficients[1], c) = b;
        Tr::Get(cache.coefficients[2], c) = cc;
        Tr::Get(cache.coefficients[3], c) = Tr::Get(l.value, c);
    }
}

// With the upper coefficients at zero, any finite time in [start, end) yields the value itself.
template<class T>
void AnimationCurveTpl<T>::SetConstantCache(Cache& cache, int index, float start, float end, const T& value) const
{
    cache.index = index;
    cache.time = start;
    cache.timeEnd = end;
    cache.coefficients[0] = CurveValueTraits<T>::Zero();
    cache.coefficients[1] = CurveValueTraits<T>::Zero();
    cache.coefficients[2] = CurveValueTraits<T>::Zero();
    cache.coefficients[3] = value;
}

template<class T>
T AnimationCurveTpl<T>::EvaluateCache(const Cache& cache, float t) const
{
    using Tr = CurveValueTraits<T>;
    const float u = t - cache.time;
    T result{};
    for (int c = 0; c < Tr::kCount; ++c)
    {
        Tr::Get(result, c) = ((Tr::Get(cache.coefficients[0], c) * u + Tr::Get(cache.coefficients[1], c)) * u +
                              Tr::Get(cache.coefficients[2], c)) * u + Tr::Get(cache.coefficients[3], c);
    }
    return result;
}

template<class T>
T AnimationCurveTpl<T>::Evaluate(float t, Cache* externalCache) const
{
    // Position and rotation curves always clamp: their wrap modes are kept for the
    // serialized form only.
    if constexpr (!std::is_same_v<T, float>)
        return EvaluateClamp(t, externalCache);
    const int n = static_cast<int>(m_Curve.size());
    if (n == 0)
        return CurveValueTraits<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;

    // An external cache is not reached by InvalidateCache. Its owner must invalidate it after the
    // curve changes or when using it with another curve.
    Cache& cache = externalCache != nullptr ? *externalCache : m_Cache;
    if (t >= cache.time && t < cache.timeEnd)
        return EvaluateCache(cache, t);

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    if (!std::isfinite(first) || !std::isfinite(last))
        return CurveValueTraits<T>::Zero();

    const float range = last - first;
    // floor rounds down, so this works on both sides of the keys. For keys from 1 to 3, t = 6 and
    // t = 0 both give w = 2. A zero range skips the division.
    const float w = range > 0.0f ? first + ((t - first) - range * std::floor((t - first) / range)) : first;
    int lhs = 0, rhs = 0;
    // The last key's time already counts as past the end, so a repeating curve returns the first
    // key's value there.
    if (t >= last)
    {
        if (m_PostInfinity == kCurveWrapRepeat)
        {
            // Rounding can put w slightly outside the keys; the clamp brings it back.
            const float s = std::min(std::max(first, w), last);
            FindIndexForSampling(cache, s, lhs, rhs);
            // Continuing the example, t = 6 has offset 4, so a segment from 1 to 3 is cached as
            // [5, 7) and t = 6.5 hits it directly.
            CalculateCacheData(cache, lhs, rhs, t - s);
        }
        else if (m_PostInfinity == kCurveWrapClamp)
        {
            SetConstantCache(cache, n - 1, last, kInfinity, m_Curve[n - 1].value);
        }
        else
        {
            // A mirrored ping-pong pass runs backwards through a segment, which a time offset
            // alone can't express.
            return EvaluateWithoutCache(t);
        }
    }
    else if (t < first)
    {
        if (m_PreInfinity == kCurveWrapRepeat)
        {
            FindIndexForSampling(cache, w, lhs, rhs);
            CalculateCacheData(cache, lhs, rhs, t - w);
        }
        else if (m_PreInfinity == kCurveWrapClamp)
        {
            // The interval reaches 1000 before t, so moving further back still hits for a while.
            SetConstantCache(cache, 0, t - 1000.0f, first, m_Curve[0].value);
        }
        else
        {
            return EvaluateWithoutCache(t);
        }
    }
    else
    {
        FindIndexForSampling(cache, t, lhs, rhs);
        CalculateCacheData(cache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(cache, t);
}

template<class T>
T AnimationCurveTpl<T>::EvaluateClamp(float t, Cache* externalCache) const
{
    const int n = static_cast<int>(m_Curve.size());
    if (n == 0)
        return CurveValueTraits<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;

    // Kept apart from m_Cache because a clamped interval beyond the keys would give wrong values
    // to a wrapping evaluation.
    Cache& cache = externalCache != nullptr ? *externalCache : m_ClampCache;
    if (t >= cache.time && t < cache.timeEnd)
        return EvaluateCache(cache, t);

    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    // Unlike in Evaluate, the last key's time itself still goes through the segment search, which
    // yields that key's value.
    if (t > last)
    {
        SetConstantCache(cache, n - 1, last, kInfinity, m_Curve[n - 1].value);
    }
    else if (t < first)
    {
        SetConstantCache(cache, 0, t - 1000.0f, first, m_Curve[0].value);
    }
    else
    {
        int lhs = 0, rhs = 0;
        FindIndexForSampling(cache, t, lhs, rhs);
        CalculateCacheData(cache, lhs, rhs, 0.0f);
    }
    return EvaluateCache(cache, t);
}

template<class T>
float AnimationCurveTpl<T>::WrapTime(float t) const
{
    if (m_Curve.size() < 2)
        return m_Curve.empty() ? t : m_Curve[0].time;
    const float first = m_Curve.front().time;
    const float last = m_Curve.back().time;
    const float range = last - first;
    int32_t mode;
    if (t < first)
        mode = m_PreInfinity;
    else if (t > last)
        mode = m_PostInfinity;
    else
        return t;
    // Written as a negation so that a NaN range is caught along with a zero one.
    if (!(range > 0.0f))
        return first;

    const float c = t - first;
    if (mode == kCurveWrapClamp)
        return t < first ? first : last;
    if (mode == kCurveWrapPingPong)
    {
        // Folds time over twice the range, then measures the distance from the turning point. With
        // keys from 0 to 2, t = 3 gives c2 = 1 and a wrapped time of 1, on the way back.
        const float c2 = c - 2.0f * range * std::floor(c / (2.0f * range)) - range;
        return first + (range - std::fabs(c2));
    }
    // Repeat and default both end here.
    return first + (c - range * std::floor(c / range));
}

template<class T>
T AnimationCurveTpl<T>::EvaluateWithoutCache(float t) const
{
    using Tr = CurveValueTraits<T>;
    const int n = static_cast<int>(m_Curve.size());
    if (n == 0)
        return CurveValueTraits<T>::Zero();
    if (n == 1)
        return m_Curve[0].value;

    const float wrapped = WrapTime(t);
    int lhs = 0, rhs = 0;
    const Cache hint = m_Cache; // the hint only; the cache stays as it was
    FindIndexForSampling(hint, wrapped, lhs, rhs);
    const KeyframeType& l = m_Curve[lhs];
    const KeyframeType& r = m_Curve[rhs];

    const float dt = r.time - l.time;
    T result{};
    for (int c = 0; c < Tr::kCount; ++c)
    {
        const float outSlope = Tr::Get(l.outSlope, c);
        const float inSlope = Tr::Get(r.inSlope, c);
        if (outSlope == kInfinity || inSlope == kInfinity)
        {
            Tr::Get(result, c) = Tr::Get(l.value, c);
            continue;
        }
        float s = 0.0f, m0 = 0.0f, m1 = 0.0f;
        // Zero width means both indices name one key; s stays 0 and the formula returns its value
        // without dividing by zero.
        if (dt != 0.0f)
        {
            s = (wrapped - l.time) / dt;
            m0 = dt * outSlope;
            m1 = dt * inSlope;
        }
        const float s2 = s * s;
        const float s3 = s2 * s;
        // The Hermite basis form of the cached cubic. At s = 0.5 the two values weigh 0.5 each,
        // and m0 and m1 weigh 0.125 and -0.125.
        Tr::Get(result, c) = Tr::Get(l.value, c) * (2.0f * s3 - 3.0f * s2 + 1.0f) + m0 * (s3 - 2.0f * s2 + s) +
                             m1 * (s3 - s2) + Tr::Get(r.value, c) * (3.0f * s2 - 2.0f * s3);
    }
    return result;
}

template<class T>
int AnimationCurveTpl<T>::AddKey(const KeyframeType& key)
{
    const auto it = std::lower_bound(m_Curve.begin(), m_Curve.end(), key.time,
                                     [](const KeyframeType& k, float time) { return k.time < time; });
    if (it != m_Curve.end() && it->time == key.time)
        return -1;
    // Taken before the insert, which may reallocate the array and leave the iterator dangling.
    const int index = static_cast<int>(it - m_Curve.begin());
    m_Curve.insert(it, key);
    InvalidateCache();
    return index;
}

// Removes the half-open range [first, last) after clamping it. With 5 keys, (3, 99) removes keys 3
// and 4, and (4, 2) removes nothing.
template<class T>
void AnimationCurveTpl<T>::RemoveKeys(int first, int last)
{
    const int n = static_cast<int>(m_Curve.size());
    first = std::clamp(first, 0, n);
    last = std::clamp(last, first, n);
    m_Curve.erase(m_Curve.begin() + first, m_Curve.begin() + last);
    InvalidateCache();
}

// The keys must already be in time order, as nothing here sorts them. They must not point into
// this curve, whose array is cleared before the copy.
template<class T>
void AnimationCurveTpl<T>::Assign(const KeyframeType* first, const KeyframeType* last)
{
    m_Curve.assign(first, last);
    RemoveInvalidKeys();
    InvalidateCache();
}

template<class T>
void AnimationCurveTpl<T>::RemoveInvalidKeys()
{
    using Tr = CurveValueTraits<T>;
    auto invalid = [](const KeyframeType& k) {
        if (!std::isfinite(k.time))
            return true;
        // Slopes are left unchecked because an infinite slope is a valid step marker.
        for (int c = 0; c < Tr::kCount; ++c)
            if (!std::isfinite(Tr::Get(k.value, c)))
                return true;
        return false;
    };
    m_Curve.erase(std::remove_if(m_Curve.begin(), m_Curve.end(), invalid), m_Curve.end());
    InvalidateCache();
}

// Slopes are value per time, so they shrink as time stretches: factor 2 moves a key from 3 to 6
// and turns slope 4 into 2. The factor must be positive, since zero would divide by zero and a
// negative one would reverse the key order.
template<class T>
void AnimationCurveTpl<T>::ScaleTime(float factor)
{
    using Tr = CurveValueTraits<T>;
    for (KeyframeType& k : m_Curve)
    {
        k.time *= factor;
        for (int c = 0; c < Tr::kCount; ++c)
        {
            Tr::Get(k.inSlope, c) /= factor;
            Tr::Get(k.outSlope, c) /= factor;
        }
    }
    InvalidateCache();
}

// The method bodies live in this source, so another value type needs its own CurveValueTraits and
// an instantiation here to link.
template class AnimationCurveTpl<float>;
template class AnimationCurveTpl<Vector3f>;
template class AnimationCurveTpl<Quaternionf>;
