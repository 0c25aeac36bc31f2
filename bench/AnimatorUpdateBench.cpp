// One frame of 1,000 animators through both phases of the batched update (the root-motion
// pass, events, messages and root motion; the pose pass, the write-back of transforms by
// hierarchy on the job system's workers at their default count, and the property values),
// each animator a hierarchy of its own ("Rig" over "Body") playing a controller whose one
// state plays a one-second clip: a dense curve of the body's local position and a sprite
// curve of the body's sprite renderer. Against a flat loop on one thread that samples the
// same dense curves and calls SetLocalPosition and SetSprite for the same 1,000 bodies. The
// state machines advance outside the timed steps (the playables core's frame preparation).
// The "ratio" counter is the animators' time over the flat loop's (goal: at most 4).
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "animation/ClipConstantBuilder.h"
#include "animation/ControllerConstantBuilder.h"
#include "animation/animator/Animator.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/bindings/ClipSetBindings.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "animation/init/RegisterAnimationClasses.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AnimationSet.h"
#include "animation/runtime/ClipSampling.h"
#include "core/hash/CRC32.h"
#include "core/jobs/JobSystem.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/sprites/Sprite.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"

using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_playable_test;

// A controller that answers a constant and an animation set built here.
class UpdateBenchController : public RuntimeAnimatorController
{
    TOLVA_DECLARE_OBJECT_CLASS(UpdateBenchController, RuntimeAnimatorController)
public:
    UpdateBenchController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    const ControllerConstant* GetControllerConstant(bool = true) const override { return constant; }
    const AnimationSet* GetAnimationSet() const override { return set; }
    const AnimationClipVector& GetAnimationClips() const override { return clips; }
    core::string StringFromID(uint32_t) const override { return core::string(); }
    const StateMachineBehaviourVector& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }
    bool GetMultiThreadedStateMachine() const override { return false; }
    AnimationClipVector GetAnimationClipsCopy() const override { return clips; }

    const ControllerConstant* constant = nullptr;
    const AnimationSet* set = nullptr;
    AnimationClipVector clips;
    StateMachineBehaviourVector behaviours;
    StateMachineBehaviourVectorDescription description;
};

TOLVA_IMPLEMENT_OBJECT_TRANSFER(UpdateBenchController)
void UpdateBenchController::RegisterClass()
{
    RegisterObjectClass<UpdateBenchController>(
        ObjectClassDescription{"UpdateBenchController", "", 90791, false, false, nullptr, nullptr, nullptr});
}

namespace
{
constexpr int kAnimators = 1000;
constexpr int kSprites = 4;
constexpr int kFramesPerSecond = 30;
constexpr float kFrame = 1.0f / 60.0f;

GameObject* MakeObject(const char* name, Transform* parent)
{
    GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemDefault, kCreateObjectDefault));
    go->SetName(name);
    Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemDefault, kCreateObjectDefault));
    go->AddComponentAtFront(*t);
    go->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    if (parent != nullptr)
        t->SetParent(parent, kLocalPositionStays);
    go->SetActive(true);
    return go;
}

// The body's position (x 0 to 3 and back, y a bump) and its sprite index, 31 frames.
std::vector<std::vector<float>> ClipFrames()
{
    std::vector<std::vector<float>> frames;
    for (int f = 0; f <= kFramesPerSecond; ++f)
    {
        const float t = float(f) / float(kFramesPerSecond);
        const float x = t < 0.5f ? 6 * t : 6 * (1 - t);
        frames.push_back({x, t * (1 - t), 0, std::min(float(kSprites) * t, float(kSprites) - 0.001f)});
    }
    return frames;
}

// Clears every registered system's change bits, as each system does for its own once a frame.
void DrainTransformChanges()
{
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (dispatch.GetUsedSystems() != 0)
        dispatch.IterateChangedTransforms(
            dispatch.GetUsedSystems(), [](void*, uint32_t, const TransformAccess*, const uint64_t*, uint32_t) {}, nullptr, nullptr);
}

void BM_AnimatorUpdateVsFlatLoop(benchmark::State& state)
{
    if (!IsObjectModelInitialized())
        InitializeObjectModel([] {
            RegisterGraphicsClasses();
            RegisterAnimationClasses();
            UpdateBenchController::RegisterClass();
        });
    SetIsGameWorldRunning(true);
    CreatePlayableGraphManager();
    CreateAnimationBindingRegistry();
    InstallAnimatorHooks();
    InitializeJobSystem();

    // The sprites the curve switches between.
    std::vector<Object*> sprites;
    for (int i = 0; i < kSprites; ++i)
        sprites.push_back(Object::Produce(TypeOf<Sprite>(), TypeOf<Sprite>(), 0, kMemDefault, kCreateObjectDefault));

    // The clip: the body's position, then its sprite.
    AnimationClip* clip =
        static_cast<AnimationClip*>(Object::Produce(TypeOf<AnimationClip>(), TypeOf<AnimationClip>(), 0, kMemDefault, kCreateObjectDefault));
    GenericBinding position;
    position.typeID = TypeOf<Transform>()->persistentTypeID;
    position.path = ComputeCRC32("Body", 4);
    position.attribute = kBindTransformPosition;
    GenericBinding sprite;
    sprite.typeID = TypeOf<SpriteRenderer>()->persistentTypeID;
    sprite.path = position.path;
    sprite.attribute = 0;
    sprite.customType = 23;
    sprite.isPPtrCurve = 1;
    clip->GetBindingConstant().genericBindings.push_back(position);
    clip->GetBindingConstant().genericBindings.push_back(sprite);
    for (Object* s : sprites)
        clip->GetBindingConstant().pptrCurveMapping.emplace_back().SetInstanceID(s->GetInstanceID());
    ClipConstantBuilder builder;
    builder.Dense(ClipFrames(), float(kFramesPerSecond), 0);
    ClipMuscleConstant* muscle = clip->CreateMuscleClip(64);
    muscle->m_Clip.Set(&builder.GetClip());
    muscle->m_StartTime = 0;
    muscle->m_StopTime = 1;
    muscle->m_LoopTime = true;

    // One layer, one looping state playing the clip.
    memory::ChainedAllocator blob(4096, kMemDefault);
    ControllerDesc desc;
    MachineDesc machine;
    StateDesc run;
    run.name = ComputeCRC32("Run", 3);
    run.fullPath = run.name;
    run.motions = {{0}};
    run.loop = true;
    machine.states = {run};
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    UpdateBenchController* controller = static_cast<UpdateBenchController*>(
        Object::Produce(TypeOf<UpdateBenchController>(), TypeOf<UpdateBenchController>(), 0, kMemDefault, kCreateObjectDefault));
    controller->constant = BuildControllerConstant(desc, blob);
    controller->clips.emplace_back().SetInstanceID(clip->GetInstanceID());
    memory::KinetorAllocator setAllocator(kMemDefault);
    dynamic_array<AnimationClip*> clipList(kMemDefault);
    clipList.push_back(clip);
    AnimationSet* set = BuildClipSetBindings(clipList, setAllocator);
    controller->set = set;

    // The animators, and the flat loop's bodies.
    std::vector<GameObject*> roots;
    std::vector<Animator*> animators;
    std::vector<PlayableOutput*> outputs;
    std::vector<Transform*> flatBodies;
    std::vector<SpriteRenderer*> flatRenderers;
    std::vector<GameObject*> flatRoots;
    for (int i = 0; i < kAnimators; ++i)
    {
        GameObject* root = MakeObject("Rig", nullptr);
        GameObject* body = MakeObject("Body", &root->GetTransform());
        AddComponentUnchecked(*body, TypeOf<SpriteRenderer>());
        Animator* animator = static_cast<Animator*>(AddComponentUnchecked(*root, TypeOf<Animator>()));
        animator->SetRuntimeAnimatorController(controller->GetInstanceID());
        animator->Prepare();
        roots.push_back(root);
        animators.push_back(animator);
        outputs.push_back(animator->GetOwnOutput());

        GameObject* flatRoot = MakeObject("Flat", nullptr);
        GameObject* flatBody = MakeObject("Body", &flatRoot->GetTransform());
        flatRoots.push_back(flatRoot);
        flatBodies.push_back(&flatBody->GetTransform());
        flatRenderers.push_back(static_cast<SpriteRenderer*>(AddComponentUnchecked(*flatBody, TypeOf<SpriteRenderer>())));
    }
    PlayableGraphManager& manager = *GetPlayableGraphManager();
    manager.ProcessPlayableGraphCommands();
    std::vector<PlayableGraph*> graphs;
    for (Animator* animator : animators)
        graphs.push_back(animator->GetPlayableGraph());

    const DenseClip& dense = builder.GetClip().m_DenseClip;
    float samples[4];
    float flatTime = 0;
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                Animator::UpdateFirstPhase(outputs.data(), outputs.size(), 3);
                Animator::UpdateSecondPhase(outputs.data(), outputs.size(), 4);
            },
            [&] {
                for (int i = 0; i < kAnimators; ++i)
                {
                    SampleDenseClip(dense, samples, flatTime);
                    flatBodies[size_t(i)]->SetLocalPosition(Vector3f(samples[0], samples[1], samples[2]));
                    const int index = std::min(std::max(int(samples[3]), 0), kSprites - 1);
                    flatRenderers[size_t(i)]->SetSprite(sprites[size_t(index)]->GetInstanceID());
                }
            },
            [&] {
                // What the player does between two frames: the change systems take the frame's
                // transform changes off the queue, so each frame queues its hierarchies anew;
                // then the playables core's frame preparation advances the state machines.
                DrainTransformChanges();
                for (PlayableGraph* graph : graphs)
                {
                    graph->AdvanceFrameCounter();
                    graph->RunPass(kEvaluationPrepare, 0, 0, false, kFrame);
                }
            },
            [&] {
                DrainTransformChanges();
                flatTime += kFrame;
                if (flatTime >= 1.0f)
                    flatTime -= 1.0f;
            });
    }
    sides.Report(state);
    // Both sides moved their bodies the same way.
    const Vector3f animated = roots[0]->GetTransform().GetChild(0).GetLocalPosition();
    state.counters["animated_x"] = double(animated.x);
    state.counters["flat_x"] = double(flatBodies[0]->GetLocalPosition().x);
    state.counters["workers"] = double(GetJobWorkerThreadCount());

    for (GameObject* go : roots)
        DestroyObjectChecked(go, true);
    for (GameObject* go : flatRoots)
        DestroyObjectChecked(go, true);
    manager.ProcessPlayableGraphCommands();
    DestroySingleObject(controller);
    DestroyClipSetBindings(set, setAllocator);
    DestroySingleObject(clip);
    for (Object* s : sprites)
        DestroySingleObject(s);
    ShutdownJobSystem();
    CleanupJobSystem();
    DestroyAnimationBindingRegistry();
}
} // namespace

BENCHMARK(BM_AnimatorUpdateVsFlatLoop)->Unit(benchmark::kMillisecond);

TOLVA_BENCHMARK_MAIN()
