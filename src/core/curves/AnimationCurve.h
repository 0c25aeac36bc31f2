#pragma once
// Piecewise cubic Hermite curves over time: sorted keys with tangents, wrap modes before the
// first and after the last key, and an evaluation cache that turns repeated evaluation within
// one segment into one cubic polynomial. Float, Vector3 and quaternion forms share the code.
#include <cstdint>
#include <limits>

#include "core/containers/dynamic_array.h"
#include "core/math/Quaternionf.h"
#include "core/math/Vector3f.h"
#include "core/strings/String.h"

// Component access shared by the three value types.
template<class T> struct CurveValueTraits;
template<> struct CurveValueTraits<float>
{
    static constexpr int kCount = 1;
    static float Zero() { return 0.0f; }
    static float& Get(float& v, int) { return v; }
    static float Get(const float& v, int) { return v; }
};
template<> struct CurveValueTraits<Vector3f>
{
    static constexpr int kCount = 3;
    static Vector3f Zero() { return Vector3f(0, 0, 0); }
    static float& Get(Vector3f& v, int i) { return v[i]; }
    static float Get(const Vector3f& v, int i) { return v[i]; }
};
template<> struct CurveValueTraits<Quaternionf>
{
    static constexpr int kCount = 4;
    static Quaternionf Zero() { return Quaternionf(0, 0, 0, 0); }
    static float& Get(Quaternionf& v, int i) { return v[i]; }
    static float Get(const Quaternionf& v, int i) { return v[i]; }
};

template<class T>
struct KeyframeTpl
{
    float time = 0.0f;
    T value{};
    T inSlope{};  // +infinity marks a step: the segment holds the left key's value
    T outSlope{};

    KeyframeTpl() = default;
    KeyframeTpl(float t, const T& v) : time(t), value(v), inSlope(), outSlope() {}
    KeyframeTpl(float t, const T& v, const T& in, const T& out) : time(t), value(v), inSlope(in), outSlope(out) {}
};

using Keyframe = KeyframeTpl<float>;

// Inside [time, timeEnd) the value is a·u³ + b·u² + c·u + d with u = t - time;
// coefficients[0..3] hold a, b, c, d (one per component each).
template<class T>
struct AnimationCurveCache
{
    int32_t index = 0;
    float time = std::numeric_limits<float>::infinity();
    float timeEnd = std::numeric_limits<float>::infinity();
    T coefficients[4] = {};

    void Invalidate()
    {
        index = 0;
        time = std::numeric_limits<float>::infinity();
        timeEnd = std::numeric_limits<float>::infinity();
    }
};

// Internal wrap modes.
enum CurveWrapMode : int32_t
{
    kCurveWrapPingPong = 0,
    kCurveWrapRepeat = 1,
    kCurveWrapClamp = 2,
    kCurveWrapDefault = 3, // the script API's default; behaves as repeat
};

// Script wrap mode <-> internal wrap mode.
int32_t ScriptWrapModeToInternal(int32_t scriptMode);
int32_t InternalWrapModeToScript(int32_t internalMode);

template<class T>
class AnimationCurveTpl
{
public:
    using KeyframeType = KeyframeTpl<T>;
    using Cache = AnimationCurveCache<T>;

    AnimationCurveTpl() : m_Curve(kMemAnimation), m_PreInfinity(kCurveWrapClamp), m_PostInfinity(kCurveWrapClamp), m_RotationOrder(4) {}

    // Wrapping evaluation; the curve's own cache is used when none is given. An empty curve
    // evaluates to 0. Vector3 and quaternion curves evaluate clamped (with the clamped cache).
    T Evaluate(float time, Cache* cache = nullptr) const;
    // Clamped evaluation; an empty curve evaluates to 0.
    T EvaluateClamp(float time, Cache* cache = nullptr) const;
    T EvaluateWithoutCache(float time) const;

    // A cache index from another curve (or from before keys were removed) is only a hint:
    // out-of-range indices fall back to the binary search.
    void FindIndexForSampling(const Cache& cache, float time, int& lhs, int& rhs) const;
    void CalculateCacheData(Cache& cache, int lhs, int rhs, float timeOffset) const;
    float WrapTime(float time) const;
    // (+infinity, -infinity) for an empty curve.
    void GetRange(float& first, float& last) const;

    // The insertion index, or -1 when a key with exactly that time exists.
    int AddKey(const KeyframeType& key);
    void RemoveKeys(int first, int last);
    void Assign(const KeyframeType* first, const KeyframeType* last);
    void RemoveInvalidKeys();
    void ScaleTime(float factor);

    void SetPreInfinity(int32_t scriptMode) { m_PreInfinity = ScriptWrapModeToInternal(scriptMode); InvalidateCache(); }
    void SetPostInfinity(int32_t scriptMode) { m_PostInfinity = ScriptWrapModeToInternal(scriptMode); InvalidateCache(); }
    int32_t GetPreInfinity() const { return InternalWrapModeToScript(m_PreInfinity); }
    int32_t GetPostInfinity() const { return InternalWrapModeToScript(m_PostInfinity); }
    void SetPreInfinityInternal(int32_t mode) { m_PreInfinity = mode; InvalidateCache(); }
    void SetPostInfinityInternal(int32_t mode) { m_PostInfinity = mode; InvalidateCache(); }
    int32_t GetPreInfinityInternal() const { return m_PreInfinity; }
    int32_t GetPostInfinityInternal() const { return m_PostInfinity; }
    int32_t GetRotationOrder() const { return m_RotationOrder; }
    void SetRotationOrder(int32_t order) { m_RotationOrder = order; }

    void InvalidateCache()
    {
        m_Cache.Invalidate();
        m_ClampCache.Invalidate();
    }

    int GetKeyCount() const { return static_cast<int>(m_Curve.size()); }
    const KeyframeType& GetKey(int index) const { return m_Curve[static_cast<size_t>(index)]; }
    const dynamic_array<KeyframeType>& GetKeys() const { return m_Curve; }
    const Cache& GetCache() const { return m_Cache; }
    const Cache& GetClampCache() const { return m_ClampCache; }

    // Segment searches that could not use the cache hint, and cubic segments built (for tests
    // and profiling).
    static int s_BinarySearchCount;
    static int s_CacheBuildCount;

private:
    T EvaluateCache(const Cache& cache, float time) const;
    void SetConstantCache(Cache& cache, int index, float start, float end, const T& value) const;

    mutable Cache m_Cache;
    mutable Cache m_ClampCache;

public:
    // The serialized state ("m_Curve", "m_PreInfinity", "m_PostInfinity", "m_RotationOrder"),
    // open to the serialization layer. Keys stay sorted by time; whoever writes these fields
    // directly calls InvalidateCache afterwards.
    dynamic_array<KeyframeType> m_Curve;
    int32_t m_PreInfinity;
    int32_t m_PostInfinity;
    int32_t m_RotationOrder;
};

using AnimationCurve = AnimationCurveTpl<float>;
using AnimationCurveVector3 = AnimationCurveTpl<Vector3f>;
using AnimationCurveQuaternion = AnimationCurveTpl<Quaternionf>;

extern template class AnimationCurveTpl<float>;
extern template class AnimationCurveTpl<Vector3f>;
extern template class AnimationCurveTpl<Quaternionf>;

// A rotation curve of a clip: the animated path and its quaternion keys.
struct QuaternionCurve
{
    core::string path{kMemAnimation};
    AnimationCurveQuaternion curve;
    int32_t m_BindingHash = 0; // the legacy sampler's cache; not stored

    static const char* GetTypeString() { return "QuaternionCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};
