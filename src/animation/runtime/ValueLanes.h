#pragma once
// Four floats (or four written flags) of a value array at a time, for the per-value loops of
// the evaluation kernels. The compiler's vector extensions turn them into one SIMD operation
// each (SSE2 on x86-64); every lane does exactly the float operation of the scalar loop it
// replaces, so the results are the same bits. Flags are the value arrays' one-byte bools
// (0 or 1); in lanes a set flag is all ones, so it selects directly.
#include <cstdint>
#include <cstring>

namespace kinetor
{
namespace lanes
{
typedef float Floats __attribute__((vector_size(16)));
typedef int32_t Flags __attribute__((vector_size(16)));

inline constexpr uint32_t kWidth = 4;

inline Floats Load(const float* p)
{
    Floats v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
// Stores through a four-byte-aligned alias of the lane type rather than memcpy: the same
// unaligned store, which the compiler's object-size checks do not take for a string copy.
typedef float UnalignedFloats __attribute__((vector_size(16), aligned(4), may_alias));
inline void Store(float* p, Floats v) { *reinterpret_cast<UnalignedFloats*>(p) = v; }
inline Floats Splat(float f) { return Floats{f, f, f, f}; }

// The four flag bytes as one word, each lane testing its own byte's low bit (the word spread
// to every lane and masked): a handful of SIMD instructions, no per-byte moves.
inline constexpr Flags kFlagBits{1, 1 << 8, 1 << 16, 1 << 24};

inline Flags LoadFlags(const bool* p)
{
    int32_t word;
    std::memcpy(&word, p, sizeof(word));
    const Flags spread{word, word, word, word};
    return (spread & kFlagBits) == kFlagBits;
}
inline void StoreFlags(bool* p, Flags f)
{
    Flags bits = f & kFlagBits;
    bits |= __builtin_shufflevector(bits, bits, 2, 3, 0, 1);
    bits |= __builtin_shufflevector(bits, bits, 1, 0, 3, 2);
    const int32_t word = bits[0];
    std::memcpy(p, &word, sizeof(word));
}
inline Flags SplatFlag(bool on) { return on ? Flags{-1, -1, -1, -1} : Flags{0, 0, 0, 0}; }

// f ? a : b, lane by lane.
inline Floats Select(Flags f, Floats a, Floats b)
{
    Flags ai, bi;
    std::memcpy(&ai, &a, sizeof(ai));
    std::memcpy(&bi, &b, sizeof(bi));
    const Flags r = (ai & f) | (bi & ~f);
    Floats out;
    std::memcpy(&out, &r, sizeof(out));
    return out;
}

// The weighted add of four values into an accumulation (the mixers' rule): where taken, a
// value not yet started starts from 0 with weight 0; then value += w * source and weight += w.
inline void WeightedAdd(float* target, bool* targetMask, float* sum, Floats source, Flags taken, Floats w)
{
    const Flags started = LoadFlags(targetMask);
    const Floats value = Load(target);
    const Floats total = Load(sum);
    const Floats zero = Splat(0.0f);
    Store(target, Select(taken, Select(started, value, zero) + w * source, value));
    Store(sum, Select(taken, Select(started, total, zero) + w, total));
    StoreFlags(targetMask, started | taken);
}
// The same with all four taken.
inline void WeightedAddAll(float* target, bool* targetMask, float* sum, Floats source, Floats w)
{
    const Flags started = LoadFlags(targetMask);
    const Floats zero = Splat(0.0f);
    Store(target, Select(started, Load(target), zero) + w * source);
    Store(sum, Select(started, Load(sum), zero) + w);
    StoreFlags(targetMask, SplatFlag(true));
}
// The same rule for one value.
inline void WeightedAddOne(float& target, bool& targetMask, float& sum, float source, float w)
{
    float value = target;
    float total = sum;
    if (!targetMask)
    {
        value = 0;
        total = 0;
        targetMask = true;
    }
    sum = total + w;
    target = value + w * source;
}
} // namespace lanes
} // namespace kinetor
