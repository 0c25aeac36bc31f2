// A mixer playable over two 16-curve dense clips, evaluated as an animator does each frame (the
// root-motion pass, then ProcessAnimation) with the clips' local times stepped 1/30 s per call, against sampling the same clips and blending
// their floats in a flat loop. The "ratio" counter is the playables' time over the baseline's
// (goal: at most 2).
#include <cmath>
#include <new>
#include <vector>

#include "BenchSupport.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/BlobArray.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationMixerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/ClipSampling.h"
#include "animation/runtime/ValueArrayKernels.h"
#include "core/memory/MemoryManager.h"
#include "objects/base/ObjectModel.h"

namespace
{
using namespace kinetor;
using namespace kinetor::animation;
constexpr uint32_t kCurves = 16;
// Frames 0 to 60 span 60 intervals, so the last frame falls at 60 / 30 = 2 seconds, the stop time
// given to the muscle clip below.
constexpr int32_t kFrames = 61; // two seconds at 30 frames per second
// Steps 0 to 59 reach 59 / 30, about 1.97 seconds, so the sampled times stay below the clips' stop
// time and don't wrap.
constexpr int kSteps = 60;
// Repeats the 60 steps, giving 1,200 evaluations of each side per round.
constexpr int kPasses = 20;
constexpr float kStep = 1.0f / 30.0f;
// The weights add up to 1, so the flat blend needs neither a division nor a share of the defaults.
constexpr float kWeights[2] = {0.4f, 0.6f};

// Owns the samples and the allocator behind the clip record. The clip points into the samples
// vector, so the vector must not be resized after construction, and the object must outlive
// whatever uses the clip.
struct DenseCurves
{
    explicit DenseCurves(float phase) : samples(size_t(kFrames) * kCurves)
    {
        // Samples are stored frame by frame, with a frame's 16 curves side by side: curve 3 of
        // frame 2 is at 2 * 16 + 3 = 35.
        for (int32_t f = 0; f < kFrames; ++f)
            for (uint32_t c = 0; c < kCurves; ++c)
                samples[size_t(f) * kCurves + c] = std::sin(phase + 0.1f * float(f) + float(c));
        clip = NewBlobRecord<Clip>(&blob);
        clip->m_DenseClip.m_FrameCount = kFrames;
        clip->m_DenseClip.m_CurveCount = kCurves;
        clip->m_DenseClip.m_SampleRate = 30;
        clip->m_DenseClip.m_SampleArraySize = uint32_t(samples.size());
        clip->m_DenseClip.m_SampleArray.Set(samples.data());
    }
    std::vector<float> samples;
    memory::ChainedAllocator blob{4096, kMemDefault};
    Clip* clip;
};

template<class T>
T* NewPlayable(PlayableGraph* graph)
{
    // The storage is allocated apart from the construction to get 16-byte alignment. The playable
    // is then added to the graph, and the benchmark doesn't delete it itself.
    T* playable = new (TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(T), 16)) T();
    graph->AddPlayable(playable);
    return playable;
}

void BM_MixerOfTwoDenseClipsVsFlatBlend(benchmark::State& state)
{
    // The benchmark library can call this function several times while it settles on an iteration
    // count. The object model is set up just once, while the graph manager is created and
    // destroyed within each call.
    if (!IsObjectModelInitialized())
        InitializeObjectModel([] { RegisterAnimationClasses(); });
    CreatePlayableGraphManager();
    DenseCurves curves[2] = {DenseCurves(0.0f), DenseCurves(1.0f)};
    memory::ChainedAllocator blob(4096, kMemDefault);
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, kCurves, blob);
    ValueArray* defaults = CreateValueArray(constant, blob);
    // Curve c maps to float value c, so the mixer's results line up with blended[c] in the final
    // comparison. The binding entries keep a raw pointer to this vector's data, so it must stay
    // alive and keep its size.
    std::vector<int16_t> floatCurves(kCurves);
    for (uint32_t c = 0; c < kCurves; ++c)
        floatCurves[c] = int16_t(c);
    AnimationClip* clips[2];
    ClipBindingEntry entries[2];
    for (int i = 0; i < 2; ++i)
    {
        clips[i] = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemDefault, kCreateObjectDefault));
        ClipMuscleConstant* muscle = clips[i]->CreateMuscleClip(64);
        // The muscle clip refers to the record in curves and takes no copy here, so curves must
        // outlive the AnimationClip's use.
        muscle->m_Clip.Set(curves[i].clip);
        muscle->m_StopTime = 2.0f;
        muscle->m_LoopTime = true;
        entries[i].m_Clip = clips[i];
        entries[i].m_FloatCurves = floatCurves.data();
    }
    EvaluationContext context;
    context.m_ValueConstant = constant;
    context.m_DefaultValues = defaults;
    context.m_ClipBindings = entries;
    context.m_ClipBindingCount = 2;
    ValueArrayMask* all = CreateValueArrayMask(constant, blob);
    SetValueArrayMask(*all, true);
    // Leaves m_EvaluateValues at its default; the second set of parameters turns it on for
    // ProcessAnimation.
    EvaluationParams rootParams;
    rootParams.m_ValueMask = all;
    EvaluationParams params;
    params.m_EvaluateValues = true;
    params.m_ValueMask = all;
    memory::KinetorAllocator allocator(kMemDefault);
    EvaluationBuffers* buffers = CreateEvaluationBuffers(constant, false, false, true, allocator);

    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    AnimationMixerPlayable* mixer = NewPlayable<AnimationMixerPlayable>(graph);
    // The mixer gets its two inputs before the loop below connects and weights them by index.
    mixer->SetInputCount(2);
    AnimationClipPlayable* players[2];
    for (int i = 0; i < 2; ++i)
    {
        players[i] = NewPlayable<AnimationClipPlayable>(graph);
        players[i]->SetClip(clips[i]);
        ConnectAnimationPlayables(players[i], mixer, 0, i);
        mixer->SetInputWeight(i, kWeights[i]);
    }
    // The mixer is the one playable handed in, so the clips and connections have to be in place
    // before this call.
    AllocateAnimationBindings(*mixer, context);

    // The baseline: the same sampling kernels, blended by hand.
    ClipSamplingCache* caches[2];
    // One buffer per clip, because the blend reads both results after both clips are sampled; a
    // shared buffer would hold just the second.
    ClipSampleBuffer* samples[2];
    for (int i = 0; i < 2; ++i)
    {
        caches[i] = CreateClipSamplingCache(*curves[i].clip, kCurves, allocator, "Bench");
        samples[i] = CreateClipSampleBuffer(*curves[i].clip, allocator);
    }
    std::vector<float> blended(kCurves);

    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                for (int pass = 0; pass < kPasses; ++pass)
                    for (int step = 0; step < kSteps; ++step)
                    {
                        // The time is set directly, so each step lands on a known moment. It is
                        // passed as a double here and as a float to SampleClip, so the two can
                        // differ by a rounding error.
                        for (AnimationClipPlayable* player : players)
                            player->SetTime(double(step) * kStep);
                        // The same buffers are reused at each step, so after the loops they hold
                        // the values of the last step.
                        EvaluationOutput output{buffers, false};
                        mixer->ProcessRootMotion(context, rootParams, output);
                        mixer->ProcessAnimation(context, params, output);
                        benchmark::DoNotOptimize(buffers->m_Values);
                    }
            },
            [&] {
                for (int pass = 0; pass < kPasses; ++pass)
                    for (int step = 0; step < kSteps; ++step)
                    {
                        for (int i = 0; i < 2; ++i)
                            SampleClip(*curves[i].clip, float(step) * kStep, *caches[i], *samples[i]);
                        for (uint32_t c = 0; c < kCurves; ++c)
                            blended[c] = kWeights[0] * samples[0]->m_Values[c] + kWeights[1] * samples[1]->m_Values[c];
                        benchmark::DoNotOptimize(blended.data());
                    }
            });
    }
    sides.Report(state);
    // Both sides finish on step 59, so their last results belong to the same moment and can be
    // compared curve by curve.
    float worst = 0;
    for (uint32_t c = 0; c < kCurves; ++c)
        worst = std::fmax(worst, std::fabs(buffers->m_Values->m_FloatValues.Get()[c] - blended[c]));
    state.counters["max_difference"] = double(worst);
    // Counts the curve values of one side: 20 * 60 * 16 = 19,200 per iteration.
    state.SetItemsProcessed(state.iterations() * kPasses * kSteps * kCurves);

    for (int i = 0; i < 2; ++i)
    {
        // The caches, sample buffers and evaluation buffers go back to the allocator that created
        // them.
        DestroyClipSamplingCache(caches[i], allocator);
        DestroyClipSampleBuffer(samples[i], allocator);
    }
    FreeEvaluationBuffers(buffers, allocator);
    // Goes before the clips are destroyed, because the players in the graph were given those
    // clips.
    DestroyPlayableGraphManager();
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
}
} // namespace

BENCHMARK(BM_MixerOfTwoDenseClipsVsFlatBlend);

TOLVA_BENCHMARK_MAIN()
