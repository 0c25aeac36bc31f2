// The legacy Animation component's Sample over 8 enabled states and 200 bound float curves
// (fields of components on 200 children) against evaluating the same curves at the same
// (wrapped) times and writing their weighted sums through plain pointers. Both sides move the
// states' times each round, so every curve is evaluated anew. The "ratio" counter is Sample's time
// over the baseline's (goal: at most 1.5).
#include <cmath>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "animation/legacy/Animation.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"

// A component with one animated float.
class BenchLegacyTarget : public Tolva::Component
{
    TOLVA_DECLARE_OBJECT_CLASS(BenchLegacyTarget, Tolva::Component)
public:
    BenchLegacyTarget(MemLabelId label, ObjectCreationMode mode) : Tolva::Component(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
        // This name is the key the curves are bound by: it must equal the attribute set on each
        // FloatCurve below, or the curves would find no field.
        transfer.Transfer(value, "m_Value");
    }
    float value = 0.0f;
};
TOLVA_IMPLEMENT_OBJECT_TRANSFER(BenchLegacyTarget)
void BenchLegacyTarget::RegisterClass()
{
    RegisterObjectClass<BenchLegacyTarget>(ObjectClassDescription{"BenchLegacyTarget", "", 90791, false, false, nullptr, nullptr, nullptr});
}

namespace
{
constexpr int kStates = 8;
constexpr int kCurves = 200;

// Makes an active game object with a Transform, hung under the parent when there is one; a null
// parent leaves it a root. The Transform is added before the object is awakened and before
// SetParent needs it.
GameObject* MakeObject(const std::string& name, Transform* parent)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemDefault, kCreateObjectDefault));
    go->SetName(name.c_str());
    Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemDefault, kCreateObjectDefault));
    go->AddComponentAtFront(*t);
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    go->SetActive(true);
    if (parent != nullptr)
        t->SetParent(parent, kLocalPositionStays);
    return go;
}

void BM_LegacySampleVsDirectBlend(benchmark::State& state)
{
    // The benchmark library may call this function several times while it settles on an iteration
    // count. The object model is set up by the first call and stays, while the binding registry is
    // made and destroyed within each call.
    if (!IsObjectModelInitialized())
        InitializeObjectModel([] {
            RegisterAnimationClasses();
            BenchLegacyTarget::RegisterClass();
        });
    CreateAnimationBindingRegistry();

    GameObject* rootObject = MakeObject("Root", nullptr);
    Transform& root = rootObject->GetTransform();
    std::vector<BenchLegacyTarget*> targets;
    for (int i = 0; i < kCurves; ++i)
    {
        // The child's name doubles as the path of curve i in every clip, so both must be built
        // from the same text.
        GameObject* go = MakeObject("Node" + std::to_string(i), &root);
        targets.push_back(static_cast<BenchLegacyTarget*>(AddComponentUnchecked(*go, TypeOf<BenchLegacyTarget>())));
    }
    std::vector<AnimationClip*> clips;
    for (int s = 0; s < kStates; ++s)
    {
        AnimationClip* clip = static_cast<AnimationClip*>(
            Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemDefault, kCreateObjectDefault));
        clip->SetName(("Clip" + std::to_string(s)).c_str());
        clip->SetLegacy(true);
        clip->SetWrapMode(2);
        for (int i = 0; i < kCurves; ++i)
        {
            FloatCurve curve;
            curve.path = ("Node" + std::to_string(i)).c_str();
            curve.attribute = "m_Value";
            curve.classID = TypeOf<BenchLegacyTarget>();
            // Five keys from 0 to 1 s, 0.25 s apart, with values from 0 to 10 that vary by curve,
            // state and key. For i = 1, s = 2, k = 3 the value is (7 + 6 + 15) % 11 = 6, at 0.75
            // s.
            for (int k = 0; k <= 4; ++k)
                curve.curve.AddKey(Keyframe(float(k) * 0.25f, float((i * 7 + s * 3 + k * 5) % 11), 0.5f, -0.5f));
            clip->GetFloatCurves().push_back(curve);
        }
        // Awakened once its curves are complete, and before the component is given the clip.
        clip->AwakeAfterLoad(kDidLoadFromDisk);
        clips.push_back(clip);
    }
    Animation* animation = static_cast<Animation*>(AddComponentUnchecked(*rootObject, TypeOf<Animation>()));
    animation->SetPlayAutomatically(false);
    for (AnimationClip* clip : clips)
        animation->AddClip(*clip);
    // The states must exist before FindStateByName can look them up by their clips' names.
    animation->BuildAnimationStates();
    std::vector<AnimationState*> states;
    for (int s = 0; s < kStates; ++s)
    {
        AnimationState* st = animation->FindStateByName(("Clip" + std::to_string(s)).c_str());
        st->SetEnabled(true);
        // Weights run from 0.1 for state 0 to 0.45 for state 7 and add up to 2.2, so they are not
        // normalised here.
        st->SetWeightImmediate(false, 0.1f + 0.05f * float(s));
        states.push_back(st);
    }
    // Sampling once ahead of the loop keeps the binding out of the timed rounds.
    animation->Sample(); // binds

    // The baseline's curves and normalised weights: one layer, weights over their sum.
    std::vector<const AnimationCurve*> curves(size_t(kStates * kCurves));
    float weightSum = 0.0f;
    for (AnimationState* st : states)
        weightSum += st->GetWeight();
    std::vector<float> weights;
    for (int s = 0; s < kStates; ++s)
    {
        // With a sum of 2.2, state 0 gets 0.1 / 2.2, about 0.045, and state 7 gets 0.45 / 2.2,
        // about 0.205.
        weights.push_back(states[size_t(s)]->GetWeight() / weightSum);
        for (int i = 0; i < kCurves; ++i)
            curves[size_t(s * kCurves + i)] = &clips[size_t(s)]->GetFloatCurves()[size_t(i)].curve;
    }
    // The baseline writes the very fields the curves are bound to, so both sides touch the same
    // memory.
    std::vector<float*> fields;
    for (BenchLegacyTarget* t : targets)
        fields.push_back(&t->value);
    std::vector<float> baselineTimes(kStates);

    bench::SideBySide sides;
    int round = 0;
    for (auto _ : state)
    {
        // Steps through 0 to 0.96 s and starts again at round 97, so consecutive rounds never use
        // the same time.
        const float t = float(round % 97) * 0.01f;
        sides.Round(
            [&] {
                // Each state runs 0.03 s ahead of the one before it, so the eight states sample
                // different points of their clips. The last one reaches 0.96 + 0.21 = 1.17 s, past
                // the end of its clip.
                for (int s = 0; s < kStates; ++s)
                    states[size_t(s)]->SetTime(t + 0.03f * float(s));
                animation->Sample();
            },
            [&] {
                // The states loop over their clips' 1 s range: the curves are sampled at the
                // wrapped times.
                for (int s = 0; s < kStates; ++s)
                {
                    const float time = t + 0.03f * float(s);
                    // Keeps the fractional part, which is the position within a 1 s loop: 1.17
                    // becomes 0.17. Without it EvaluateClamp would hold the last key's value for
                    // times past the end, and the two sides would no longer evaluate the same
                    // points.
                    baselineTimes[size_t(s)] = time - std::floor(time);
                }
                for (int i = 0; i < kCurves; ++i)
                {
                    float sum = 0.0f;
                    for (int s = 0; s < kStates; ++s)
                        sum += curves[size_t(s * kCurves + i)]->EvaluateClamp(baselineTimes[size_t(s)]) * weights[size_t(s)];
                    *fields[size_t(i)] = sum;
                }
            });
        ++round;
        benchmark::DoNotOptimize(targets.back()->value);
    }
    sides.Report(state);
    // Reported beside the ratio as a check on it: if fewer curves are bound than the baseline
    // evaluates, Sample did less work and the ratio means little.
    uint32_t bound = 0;
    for (const LegacyBoundCurve& curve : animation->GetBoundCurves())
        bound += curve.bound.kind == kBoundFloat ? 1u : 0u;
    state.counters["bound_curves"] = double(bound);

    // The clips are objects of their own, so each is destroyed separately, after the root whose
    // Animation component used them. The registry goes last. The pointers in targets, fields and
    // curves must not be used from here on.
    DestroyObjectChecked(rootObject, true);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
    DestroyAnimationBindingRegistry();
}
} // namespace

BENCHMARK(BM_LegacySampleVsDirectBlend);

TOLVA_BENCHMARK_MAIN()
