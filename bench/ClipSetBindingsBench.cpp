// The merged bindings of 40 clips of 300 bindings each (BuildClipSetBindings: the merge
// through the open-addressing table, the order, the classification, every clip's tables and
// the value list), against only inserting the same bindings into std::unordered_set with the
// same equality and hash and sorting the distinct ones with std::sort in the same order.
// The "ratio" counter is the build's time over that baseline's (goal: at most 1.5).
#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include "BenchSupport.h"
#include "animation/bindings/ClipSetBindings.h"
#include "animation/bindings/MergedBindingSet.h"
#include "animation/clips/AnimationClip.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "objects/base/ObjectModel.h"

namespace
{
using namespace kinetor;
using namespace kinetor::animation;
constexpr uint32_t kClips = 40;
constexpr uint32_t kBindings = 300;
constexpr int32_t kTransformID = 4;

// Clip c animates 60 transforms (position, rotation, scale on 20 paths, a few clips on other
// paths) and 240 floats drawn from a pool of 400 shared by all clips; every curve is dense.
struct BenchClip
{
    explicit BenchClip(uint32_t c)
    {
        clip = static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemDefault, kCreateObjectDefault));
        dynamic_array<GenericBinding>& bindings = clip->GetBindingConstant().genericBindings;
        uint32_t curves = 0;
        for (uint32_t i = 0; i < 60; ++i)
        {
            GenericBinding b;
            b.typeID = kTransformID;
            b.path = 0x1000u + (i / 3) * 977u + (c % 4 == 0 ? c * 7919u : 0u);
            b.attribute = 1 + i % 3;
            bindings.push_back(b);
            curves += GetBindingCurveCount(b);
        }
        for (uint32_t i = 0; i < kBindings - 60; ++i)
        {
            GenericBinding b;
            b.typeID = 23 + int32_t(i % 3);
            b.path = 0x5000u + ((i * 37u + c * 11u) % 400u) * 131u;
            b.attribute = 0x100u + i % 5;
            bindings.push_back(b);
            curves += 1;
        }
        samples.assign(curves, 0.5f);
        data.m_DenseClip.m_FrameCount = 1;
        data.m_DenseClip.m_CurveCount = curves;
        data.m_DenseClip.m_SampleRate = 30;
        data.m_DenseClip.m_SampleArray.Set(samples.data());
        data.m_DenseClip.m_SampleArraySize = curves;
        clip->CreateMuscleClip(64)->m_Clip.Set(&data);
    }
    AnimationClip* clip;
    Clip data;
    std::vector<float> samples;
};

struct BindingHash
{
    size_t operator()(const MergedBinding& m) const { return HashBinding(m.key); }
};
struct BindingEqual
{
    bool operator()(const MergedBinding& a, const MergedBinding& b) const { return AreSameBinding(a.key, b.key); }
};

void BM_BuildClipSetBindingsVsUnorderedSetAndSort(benchmark::State& state)
{
    if (!IsObjectModelInitialized())
        InitializeObjectModel([] { RegisterAnimationClasses(); });
    std::vector<std::unique_ptr<BenchClip>> owned;
    dynamic_array<AnimationClip*> clips(kMemDefault);
    for (uint32_t c = 0; c < kClips; ++c)
    {
        owned.push_back(std::make_unique<BenchClip>(c));
        clips.push_back(owned.back()->clip);
    }
    memory::KinetorAllocator allocator(kMemDefault);
    bench::SideBySide sides;
    size_t checksum = 0;
    size_t engineCount = 0, baselineCount = 0;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                AnimationSet* set = BuildClipSetBindings(clips, allocator);
                engineCount = set->m_FloatBindingCount + set->m_TransformBindingCount;
                checksum += set->m_ClipBindings->m_Entries[kClips - 1].m_CurveCount;
                DestroyClipSetBindings(set, allocator);
            },
            [&] {
                std::unordered_set<MergedBinding, BindingHash, BindingEqual> merged;
                for (AnimationClip* clip : clips)
                    for (const GenericBinding& b : clip->GetBindingConstant().genericBindings)
                    {
                        MergedBinding m;
                        m.key = b;
                        m.isTransform = b.typeID == kTransformID;
                        m.state = kMergedStateVarying;
                        merged.insert(m);
                    }
                std::vector<const MergedBinding*> sorted;
                sorted.reserve(merged.size());
                for (const MergedBinding& m : merged)
                    sorted.push_back(&m);
                std::sort(sorted.begin(), sorted.end(), [](const MergedBinding* a, const MergedBinding* b) { return MergedBindingLess(*a, *b); });
                baselineCount = sorted.size();
                checksum += sorted.front()->key.path;
            });
    }
    benchmark::DoNotOptimize(checksum);
    sides.Report(state);
    state.counters["bindings"] = double(engineCount);
    state.counters["same_count"] = engineCount == baselineCount ? 1 : 0;
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}
} // namespace

BENCHMARK(BM_BuildClipSetBindingsVsUnorderedSetAndSort);

TOLVA_BENCHMARK_MAIN()
