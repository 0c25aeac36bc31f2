// Blending four weighted inputs of 1,000 positions, 1,000 rotations and 1,000 floats into
// one output and completing it from defaults: ValueArrayWeightedAdd four times and
// ValueArrayCompleteWithDefaults, against a plain loop doing the same arithmetic on
// std::vector<Vector4f> with one accumulated weight per value, but no masks. The "ratio"
// counter is the kernels' time over the plain loop's (goal: at most 1.3).
#include <cmath>
#include <vector>

#include "BenchSupport.h"
#include "animation/controller/BlobArray.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/math/Vector4f.h"

namespace
{
using namespace kinetor;
// Count for each of the three value types, so one blend covers 3,000 values, and the plain loop
// can handle the three types in a single pass over i.
constexpr uint32_t kCount = 1000;
constexpr int kInputs = 4;
// The weights add up to 0.85, below 1, so each value still has a share of about 0.15 to take from
// the defaults. With a sum of 1 or more, the default branches in PlainBlend would not run.
const float kWeights[kInputs] = {0.1f, 0.2f, 0.3f, 0.25f};

struct Plain
{
    std::vector<Vector4f> positions, rotations;
    std::vector<float> floats;
};

struct PlainWeights
{
    // Sized at construction because PlainBlend indexes these vectors without resizing them.
    std::vector<float> positions = std::vector<float>(kCount), rotations = std::vector<float>(kCount),
                       floats = std::vector<float>(kCount);
};

void FillPlain(Plain& p, float seed)
{
    p.positions.resize(kCount);
    p.rotations.resize(kCount);
    p.floats.resize(kCount);
    for (uint32_t i = 0; i < kCount; ++i)
    {
        const float a = seed + 0.001f * float(i);
        p.positions[i] = Vector4f(a, -a, 2 * a, 0);
        const float s = std::sin(a), c = std::cos(a);
        // The sign of the cosine alternates between even and odd indices, so neighbours hold
        // different rotations. Either way the quaternion has unit length, since s * s + c * c is
        // 1.
        p.rotations[i] = Vector4f(0, s, 0, (i & 1) ? -c : c);
        p.floats[i] = a;
    }
}

// Works in three steps: clear the sums, add each input by weight, then fill the missing share from
// the defaults and normalize rotations. The vectors in out and weight must already hold kCount
// entries, and inputs at least kInputs.
void PlainBlend(const std::vector<Plain>& inputs, const Plain& defaults, Plain& out, PlainWeights& weight)
{
    for (uint32_t i = 0; i < kCount; ++i)
    {
        out.positions[i] = Vector4f(0, 0, 0, 0);
        // Starting from zero makes the first dot product 0, which takes the q * w branch, so the
        // first input goes in with its own sign.
        out.rotations[i] = Vector4f(0, 0, 0, 0);
        out.floats[i] = 0;
        weight.positions[i] = weight.rotations[i] = weight.floats[i] = 0;
    }
    for (int k = 0; k < kInputs; ++k)
    {
        const float w = kWeights[k];
        const Plain& in = inputs[size_t(k)];
        for (uint32_t i = 0; i < kCount; ++i)
        {
            weight.positions[i] += w;
            out.positions[i] = out.positions[i] + in.positions[i] * w;
            weight.rotations[i] += w;
            const Vector4f& q = in.rotations[i];
            Vector4f& o = out.rotations[i];
            // A quaternion and its negation are the same rotation, so an input that points away
            // from the sum is negated first, or the two would cancel. With o.w = 0.1, q.w = -1 and
            // w = 0.2, the dot is -0.1 and the sum grows to 0.3 instead of dropping to -0.1.
            const float dot = q.x * o.x + q.y * o.y + q.z * o.z + q.w * o.w;
            o = o + (dot < 0 ? q * -w : q * w);
            weight.floats[i] += w;
            out.floats[i] += w * in.floats[i];
        }
    }
    for (uint32_t i = 0; i < kCount; ++i)
    {
        // At a weight of 0.85 this adds 0.15 of the default, which brings the total weight to 1,
        // so positions and floats need no division afterwards.
        if (weight.positions[i] < 1.0f)
            out.positions[i] = out.positions[i] + defaults.positions[i] * (1.0f - weight.positions[i]);
        if (weight.floats[i] < 1.0f)
            out.floats[i] += (1.0f - weight.floats[i]) * defaults.floats[i];
        Vector4f& o = out.rotations[i];
        const Vector4f& d = defaults.rotations[i];
        // Clamped to 0 instead of skipped, because the rotation still has to be normalized when no
        // default share is left.
        const float rest = weight.rotations[i] < 1.0f ? 1.0f - weight.rotations[i] : 0.0f;
        const float dot = d.x * o.x + d.y * o.y + d.z * o.z + d.w * o.w;
        o = o + (dot < 0 ? d * -rest : d * rest);
        // This is the squared length, so the 1e-30 limit below stands for a length of 1e-15.
        // Anything shorter becomes the identity rotation, which avoids dividing by zero.
        const float length = o.x * o.x + o.y * o.y + o.z * o.z + o.w * o.w;
        o = length >= 1e-30f ? o * (1.0f / std::sqrt(length)) : Vector4f(0, 0, 0, 1);
    }
}

// Keeps the allocator by reference, so the allocator must outlive this object.
struct Engine
{
    explicit Engine(memory::Allocator& a) : allocator(a)
    {
        // One block holds the entries in three runs: positions from 0, rotations from 1,000 and
        // floats from 2,000.
        ValueConstant* values = static_cast<ValueConstant*>(a.Allocate(sizeof(ValueConstant) * kCount * 3, 4));
        for (uint32_t i = 0; i < kCount; ++i)
        {
            // The index restarts at 0 in each run, so entry 1,007 describes rotation 7.
            values[i] = ValueConstant{i, kPositionType, i};
            values[kCount + i] = ValueConstant{i, kQuaternionType, i};
            values[2 * kCount + i] = ValueConstant{i, kFloatType, i};
        }
        constant.m_Count = kCount * 3;
        constant.m_ValueArray.Set(values);
    }

    // Copies a plain set into a new ValueArray, so both sides blend the same numbers.
    ValueArray* Make(const Plain& from)
    {
        ValueArray* v = CreateValueArray(&constant, allocator);
        for (uint32_t i = 0; i < kCount; ++i)
        {
            const Vector4f& p = from.positions[i];
            const Vector4f& q = from.rotations[i];
            v->m_PositionValues.Get()[i] = math::float3{p.x, p.y, p.z, p.w};
            v->m_QuaternionValues.Get()[i] = math::float4{q.x, q.y, q.z, q.w};
            v->m_FloatValues.Get()[i] = from.floats[i];
        }
        return v;
    }

    memory::Allocator& allocator;
    ValueArrayConstant constant;
};

void BM_WeightedBlendVsPlainLoop(benchmark::State& state)
{
    std::vector<Plain> plainInputs(kInputs);
    for (int k = 0; k < kInputs; ++k)
        FillPlain(plainInputs[size_t(k)], 0.3f * float(k + 1));
    Plain defaults, plainOut;
    FillPlain(defaults, 2.0f);
    // Called for its resizing: PlainBlend overwrites these values before it reads them.
    FillPlain(plainOut, 0.0f);
    PlainWeights plainWeights;

    memory::ChainedAllocator blob(1 << 20, kMemAnimation);
    Engine engine(blob);
    ValueArray* inputs[kInputs];
    for (int k = 0; k < kInputs; ++k)
        inputs[k] = engine.Make(plainInputs[size_t(k)]);
    ValueArrayMask* inputMask = CreateValueArrayMask(&engine.constant, blob);
    // With every input value enabled, the kernels do the same additions as the plain loop, which
    // has no masks.
    SetValueArrayMask(*inputMask, true);
    ValueArray* engineDefaults = engine.Make(defaults);
    ValueArray* output = CreateValueArray(&engine.constant, blob);
    ValueArrayMask* outputMask = CreateValueArrayMask(&engine.constant, blob);
    ValueArrayWeight* weights = CreateValueArrayWeight(&engine.constant, blob);

    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                // Only the output mask is reset between rounds; the output and the weights still
                // hold the previous round's numbers when the first add begins.
                ClearValueArrayMask(*outputMask);
                for (int k = 0; k < kInputs; ++k)
                    ValueArrayWeightedAdd(*inputs[k], *inputMask, *output, *outputMask, *weights, kWeights[k]);
                // Has to follow the four adds, because the default share depends on the weight
                // they have gathered.
                ValueArrayCompleteWithDefaults(engineDefaults, *outputMask, *weights, *output);
                benchmark::DoNotOptimize(output->m_QuaternionValues.Get());
            },
            [&] {
                PlainBlend(plainInputs, defaults, plainOut, plainWeights);
                benchmark::DoNotOptimize(plainOut.rotations.data());
            });
    }
    sides.Report(state);
    // The two sides agree.
    state.counters["max_difference"] = [&] {
        float worst = 0;
        for (uint32_t i = 0; i < kCount; ++i)
        {
            // Compares one component per value: x for positions and w for rotations.
            worst = std::fmax(worst, std::fabs(output->m_PositionValues.Get()[i].x - plainOut.positions[i].x));
            worst = std::fmax(worst, std::fabs(output->m_QuaternionValues.Get()[i].w - plainOut.rotations[i].w));
            worst = std::fmax(worst, std::fabs(output->m_FloatValues.Get()[i] - plainOut.floats[i]));
        }
        return double(worst);
    }();
    state.SetItemsProcessed(state.iterations() * kCount * 3);
}
} // namespace

BENCHMARK(BM_WeightedBlendVsPlainLoop);

TOLVA_BENCHMARK_MAIN()
