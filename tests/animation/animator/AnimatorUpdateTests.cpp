// The batched update of animators and each animator's evaluation: frames driven the way the
// playables core drives them (the graph's frame preparation, then the two hooks with the
// outputs), over hierarchies and controllers built here.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/ClipConstantBuilder.h"
#include "animation/ControllerConstantBuilder.h"
#include "animation/HumanAvatarBuilder.h"
#include "animation/animator/Animator.h"
#include "animation/animator/AnimatorTestHierarchy.h"
#include "animation/animator/AnimatorJob.h"
#include "animation/animator/AnimatorSkinning.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/bindings/ClipSetBindings.h"
#include "animation/module/AnimationModule.h"
#include "animation/clips/AnimationClip.h"
#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "animation/runtime/AnimationSet.h"
#include "animation/runtime/AvatarEvaluation.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanSkeleton.h"
#include "animation/runtime/RuntimeRecords.h"
#include "animation/runtime/SkeletonPose.h"
#include "core/hash/CRC32.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobQueue.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Matrix4x4f.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "gfx/mesh/SharedMeshData.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/modules/RootMotionData.h"
#include "objects/managers/GameManager.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "support/LogCapture.h"

struct AnimatorTestAccess
{
    static void SetTargetMatchCompleted(Animator& animator) { animator.m_MatchingActive = true; }
    static void SetUpdateShortcuts(bool on) { Animator::s_UpdateShortcuts = on; }
    static uint64_t EarlyRootMotionParts() { return Animator::s_EarlyRootMotionParts; }
};

namespace animator_update_test
{
using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_playable_test;

constexpr int32_t kTransformClassID = 4;

uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }

GenericBinding PositionOf(const char* path)
{
    GenericBinding b;
    b.typeID = kTransformClassID;
    b.path = path[0] == 0 ? 0 : Crc(path);
    b.attribute = kBindTransformPosition;
    return b;
}

GenericBinding ScaleOf(const char* path)
{
    GenericBinding b = PositionOf(path);
    b.attribute = kBindTransformScale;
    return b;
}

GenericBinding SpeedOf(const char* path)
{
    GenericBinding b;
    b.typeID = TypeOf<TestAnimatedComponent>()->persistentTypeID;
    b.path = Crc(path);
    b.attribute = Crc("m_Speed");
    return b;
}

// A looping clip of one second sampled linearly between two frames: the animator's own
// position (x from rootX0 to rootX0 + 2), its scale (2 throughout), the child "Body"'s
// position (x from 1 to 3) and the body's speed (from speed0 to speed0 + 1).
struct MoveClip
{
    explicit MoveClip(float rootX0 = 0, float speed0 = 0)
    {
        clip = ProduceAnimationObject<AnimationClip>();
        clip->SetName("Move");
        for (const GenericBinding& b : {PositionOf(""), ScaleOf(""), PositionOf("Body"), SpeedOf("Body")})
            clip->GetBindingConstant().genericBindings.push_back(b);
        builder.Dense({{rootX0, 0, 0, 2, 2, 2, 1, 0, 0, speed0}, {rootX0 + 2, 0, 0, 2, 2, 2, 3, 0, 0, speed0 + 1}}, 1, 0);
        ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
        constant->m_Clip.Set(&builder.GetClip());
        constant->m_StartTime = 0;
        constant->m_StopTime = 1;
        constant->m_LoopTime = true;
    }
    ~MoveClip() { DestroySingleObject(clip); }
    AnimationClip* clip = nullptr;
    ClipConstantBuilder builder;
};

// A looping one-second clip moving the transform at path along x from x0 to x1.
struct SlideClip
{
    SlideClip(const char* path, float x0, float x1)
    {
        clip = ProduceAnimationObject<AnimationClip>();
        clip->SetName("Slide");
        clip->GetBindingConstant().genericBindings.push_back(PositionOf(path));
        builder.Dense({{x0, 0, 0}, {x1, 0, 0}}, 1, 0);
        ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
        constant->m_Clip.Set(&builder.GetClip());
        constant->m_StartTime = 0;
        constant->m_StopTime = 1;
        constant->m_LoopTime = true;
    }
    ~SlideClip() { DestroySingleObject(clip); }
    AnimationClip* clip = nullptr;
    ClipConstantBuilder builder;
};

using Scene = AnimatorTestHierarchy;

// A controller over the given clips: one state machine with one state per clip (state i plays
// clip i, the first is the default), `layers` layers over it.
struct Controller
{
    Controller(const std::vector<AnimationClip*>& clipList, int layers = 1, bool ikOnFeet = false)
    {
        ControllerDesc desc;
        MachineDesc machine;
        for (size_t i = 0; i < clipList.size(); ++i)
        {
            StateDesc state;
            state.name = Crc(i == 0 ? "Idle" : "Other");
            state.fullPath = state.name;
            state.motions = {{uint32_t(i)}};
            state.loop = true;
            state.ikOnFeet = ikOnFeet;
            machine.states.push_back(state);
        }
        desc.machines = {machine};
        desc.layers.assign(size_t(layers), LayerDesc{});
        controller = ProduceAnimationObject<TestRuntimeController>();
        controller->SetName("Controller");
        controller->constant = BuildControllerConstant(desc, blob);
        dynamic_array<AnimationClip*> clips(kMemTest);
        for (AnimationClip* clip : clipList)
        {
            controller->clips.emplace_back().SetInstanceID(clip->GetInstanceID());
            clips.push_back(clip);
        }
        set = BuildClipSetBindings(clips, setAllocator);
        controller->set = set;
    }
    ~Controller()
    {
        DestroySingleObject(controller);
        DestroyClipSetBindings(set, setAllocator);
    }
    void SetIKPass(uint32_t layer, bool on)
    {
        const_cast<LayerConstant*>(GetLayer(*controller->constant, layer))->m_IKPass = on;
    }
    memory::ChainedAllocator blob{4096, kMemAnimation};
    memory::KinetorAllocator setAllocator{kMemAnimation};
    AnimationSet* set = nullptr;
    TestRuntimeController* controller = nullptr;
};

// "Hero" (the animator) over "Body" (with the animated component), playing a controller.
struct Rig
{
    explicit Rig(Scene& scene, const Controller& c, const char* name = "Hero", Transform* parent = nullptr)
    {
        root = &scene.Make(name, parent);
        body = &scene.Make("Body", root);
        body->SetLocalPosition(Vector3f(5, 0, 0));
        component = &scene.Add<TestAnimatedComponent>(*body);
        component->speed = 0.25f;
        animator = &scene.Add<Animator>(*root);
        animatorID = animator->GetInstanceID();
        animator->SetRuntimeAnimatorController(c.controller->GetInstanceID());
    }
    float X() const { return root->GetLocalPosition().x; }
    float BodyX() const { return body->GetLocalPosition().x; }
    Transform* root = nullptr;
    Transform* body = nullptr;
    TestAnimatedComponent* component = nullptr;
    Animator* animator = nullptr;
    int32_t animatorID = 0;
};

// The playables core's part of a frame: each distinct graph of the outputs prepares it.
void PrepareGraphs(const std::vector<PlayableOutput*>& outputs, float delta)
{
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
    std::vector<PlayableGraph*> prepared;
    for (PlayableOutput* output : outputs)
    {
        PlayableGraph* graph = output->GetGraph();
        if (std::find(prepared.begin(), prepared.end(), graph) != prepared.end())
            continue;
        prepared.push_back(graph);
        graph->AdvanceFrameCounter();
        graph->RunPass(kEvaluationPrepare, 0, 0, false, delta);
    }
}

// One frame of the given outputs: the graphs prepare it, then the two hooks.
void RunFrame(const std::vector<PlayableOutput*>& outputs, float delta)
{
    PrepareGraphs(outputs, delta);
    Animator::UpdateFirstPhase(outputs.data(), outputs.size(), 3);
    Animator::UpdateSecondPhase(outputs.data(), outputs.size(), 4);
}

void RunFrame(std::initializer_list<Animator*> animators, float delta)
{
    std::vector<PlayableOutput*> outputs;
    for (Animator* animator : animators)
        outputs.push_back(animator->GetOwnOutput());
    RunFrame(outputs, delta);
}

// A graph of its own (as a script makes one) whose output plays a clip on an animator.
struct ScriptOutput
{
    ScriptOutput(Animator& animator, AnimationClip* clip)
    {
        graph = GetPlayableGraphManager()->CreatePlayableGraph();
        clipPlayable = NewInGraph<AnimationClipPlayable>(graph);
        clipPlayable->SetClip(clip);
        output = NewInGraph<AnimationPlayableOutput>(graph, 0, graph);
        output->SetTarget(&animator);
        output->SetSourcePlayable(clipPlayable);
    }
    ~ScriptOutput()
    {
        GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
        GetPlayableGraphManager()->ProcessPlayableGraphCommands();
    }
    PlayableGraph* graph = nullptr;
    AnimationClipPlayable* clipPlayable = nullptr;
    AnimationPlayableOutput* output = nullptr;
};

// What the native handlers of the test receiver saw.
struct Received
{
    std::vector<int32_t> ikLayers;
    int moves = 0;
    int builtinMoves = 0;
    RootMotionData builtin{};
    bool handleBuiltin = false;
    std::function<void()> onMove;
    std::function<void()> onIK;
};
Received* gReceived = nullptr;

void OnIK(Object*, int, MessageData& data)
{
    if (gReceived == nullptr)
        return;
    gReceived->ikLayers.push_back(data.intData);
    if (gReceived->onIK)
        gReceived->onIK();
}
void OnMove(Object*, int, MessageData&)
{
    if (gReceived == nullptr)
        return;
    ++gReceived->moves;
    if (gReceived->onMove)
        gReceived->onMove();
}
void OnMoveBuiltin(Object*, int, MessageData& data)
{
    if (gReceived == nullptr)
        return;
    ++gReceived->builtinMoves;
    RootMotionData& motion = *reinterpret_cast<RootMotionData*>(data.objectData);
    gReceived->builtin = motion;
    motion.handled = gReceived->handleBuiltin;
}

// Counts the human steps the update asks for.
struct HumanStepCounts
{
    int retargets = 0;
    int ikPasses = 0;
    int stores = 0;
};
HumanStepCounts gHumanSteps;

class AnimatorUpdateTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartAnimationObjectModel();
        DestroyPlayableGraphManager();
        CreatePlayableGraphManager();
        CreateAnimationBindingRegistry();
        InstallAnimatorHooks();
        SetIsGameWorldRunning(true);
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterMessageCallback(TypeOf<TestEventReceiver>(), kOnAnimatorIK, &OnIK, kOnAnimatorIK.parameterType);
        handler.RegisterMessageCallback(TypeOf<TestEventReceiver>(), kOnAnimatorMove, &OnMove, nullptr);
        // The built-in root motion's receiver stands apart: a receiver of "OnAnimatorMove" takes
        // the root motion itself.
        handler.RegisterMessageCallback(TypeOf<TestAnimatedComponentB>(), kOnAnimatorMoveBuiltin, &OnMoveBuiltin,
                                        kOnAnimatorMoveBuiltin.parameterType);
        handler.ResolveCallbacks();
        gReceived = &received;
        gHumanSteps = HumanStepCounts();
        static const HumanAvatarSteps steps = [] {
            HumanAvatarSteps s;
            s.buildHumanSkeletonPose = [](const AvatarConstant&, AvatarInput&, AvatarResult&, AvatarMemory&, AvatarScratch&, bool) {
                ++gHumanSteps.retargets;
            };
            s.runHumanIKPass = [](const AvatarConstant&, AvatarInput&, AvatarResult&, AvatarMemory&, AvatarScratch&, bool) {
                ++gHumanSteps.ikPasses;
            };
            s.storeHumanSkeletonInAvatarPose = [](const AvatarConstant&, AvatarInput&, AvatarResult&, AvatarMemory&, AvatarScratch&) {
                ++gHumanSteps.stores;
            };
            return s;
        }();
        SetHumanAvatarSteps(&steps);
    }
    void TearDown() override
    {
        gReceived = nullptr;
        SetHumanAvatarSteps(nullptr);
        DestroyPlayableGraphManager();
        CreatePlayableGraphManager();
        DestroyAnimationBindingRegistry();
        SetAvatarProvider(nullptr);
    }
    Received received;
};

TEST_F(AnimatorUpdateTest, AFrameMovesTheRootAndTheHierarchyAndWritesProperties)
{
    Scene scene;
    MoveClip move;
    Controller controller({move.clip});
    Rig rig(scene, controller);
    RunFrame({rig.animator}, 0.25f);
    EXPECT_NEAR(rig.X(), 0.5f, 1e-5f) << "the animated root position";
    EXPECT_NEAR(rig.root->GetLocalScale().x, 2.0f, 1e-5f);
    EXPECT_NEAR(rig.BodyX(), 1.5f, 1e-5f) << "written back by the hierarchy's job";
    EXPECT_NEAR(rig.component->speed, 0.25f, 1e-5f) << "the property value";
    RunFrame({rig.animator}, 0.5f);
    EXPECT_NEAR(rig.X(), 1.5f, 1e-5f);
    EXPECT_NEAR(rig.BodyX(), 2.5f, 1e-5f);
    EXPECT_NEAR(rig.component->speed, 0.75f, 1e-5f);
    EXPECT_EQ(rig.animator->GetWriteBackCount(), 2u) << "once per frame";
    EXPECT_TRUE(rig.animator->GetAvatarData().avatarMemory->m_SkeletonPoseOutputReady);
    EXPECT_FALSE(rig.animator->GetAvatarData().avatarMemory->m_FirstEval);
    EXPECT_EQ(gHumanSteps.retargets + gHumanSteps.ikPasses + gHumanSteps.stores, 0) << "no human: no retarget or IK batch";
}

// An animator that animates with physics marks the systems that follow physics-driven
// transforms on every write: the root values, the hierarchy's write-back and the defaults.
TEST_F(AnimatorUpdateTest, AnimatingPhysicsMarksTheSystemsThatFollowIt)
{
    for (int32_t mode : {1, 0, 2})
    {
        SCOPED_TRACE(mode);
        Scene scene;
        MoveClip move;
        Controller controller({move.clip});
        Rig rig(scene, controller);
        rig.animator->SetUpdateMode(mode);
        ASSERT_TRUE(rig.animator->Prepare());
        TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
        ASSERT_NE(dispatch, nullptr);
        int32_t follower = dispatch->RegisterSystem(1u << kInterestAnimationMark);
        ASSERT_GE(follower, 0);
        const TransformAccess root = rig.root->GetTransformAccess();
        const TransformAccess body = rig.body->GetTransformAccess();
        ASSERT_EQ(root.hierarchy, body.hierarchy);
        TransformHierarchy& h = *root.hierarchy;
        for (const TransformAccess& a : {root, body})
            dispatch->SetSystemInterested(a.hierarchy, a.index, follower, true);
        auto marked = [&](const TransformAccess& a) { return (h.changeMasks[a.index] >> follower) & 1u; };
        const uint64_t expected = mode == 1 ? 1u : 0u;

        h.changeMasks[root.index] = 0;
        h.changeMasks[body.index] = 0;
        RunFrame({rig.animator}, 0.25f);
        ASSERT_NEAR(rig.X(), 0.5f, 1e-5f);
        ASSERT_NEAR(rig.BodyX(), 1.5f, 1e-5f);
        EXPECT_EQ(marked(root), expected) << "the root values";
        EXPECT_EQ(marked(body), expected) << "the write-back";

        h.changeMasks[root.index] = 0;
        h.changeMasks[body.index] = 0;
        rig.animator->WriteDefaultValues();
        EXPECT_EQ(rig.BodyX(), 5.0f) << "the scene's value at bind time";
        EXPECT_EQ(marked(body), expected) << "the defaults";
        dispatch->UnregisterSystem(follower);
    }
}

TEST_F(AnimatorUpdateTest, TwoOutputsGiveOneJobWithTheOwnControllerFirst)
{
    Scene scene;
    MoveClip move, other(10, 2);
    Controller controller({move.clip});
    Rig rig(scene, controller);
    ASSERT_TRUE(rig.animator->Prepare());
    ScriptOutput script(*rig.animator, other.clip);
    AnimationClipPlayable* clipPlayable = script.clipPlayable;
    AnimationPlayableOutput* scriptOutput = script.output;
    AnimationPlayableOutput* own = rig.animator->GetOwnOutput();

    // The script output comes first in the hook's list; the job still starts with the own
    // controller playable.
    for (bool second : {false, true})
    {
        PlayableOutput* outputs[] = {scriptOutput, own};
        AnimatorJobList jobs(kMemTempAlloc);
        AnimatorJobList humans(kMemTempAlloc);
        Animator::BuildJobList(outputs, 2, jobs, second ? &humans : nullptr, !second, false);
        ASSERT_EQ(jobs.size(), 1u);
        ASSERT_EQ(jobs[0].inputs.size(), 2u);
        EXPECT_EQ(jobs[0].inputs[0].playable.Resolve(), static_cast<Playable*>(rig.animator->GetOwnControllerPlayable()));
        EXPECT_EQ(jobs[0].inputs[1].playable.Resolve(), static_cast<Playable*>(clipPlayable));
        EXPECT_TRUE(humans.empty());
        EXPECT_EQ(jobs[0].root, rig.root->GetTransformAccess());
    }

    // Weights 0.25 and 0.75: the weighted sum of both results.
    own->SetWeight(0.25f);
    scriptOutput->SetWeight(0.75f);
    RunFrame({own, scriptOutput}, 0.5f);
    EXPECT_NEAR(rig.X(), 0.25f * 1.0f + 0.75f * 11.0f, 1e-4f);
    EXPECT_NEAR(rig.BodyX(), 2.0f, 1e-4f) << "both move the body alike";
    EXPECT_NEAR(rig.component->speed, 0.25f * 0.5f + 0.75f * 2.5f, 1e-4f);

    // One output left at weight 0.5: evaluated through temporary buffers and scaled.
    scriptOutput->SetSourcePlayable(nullptr);
    own->SetWeight(0.5f);
    RunFrame({own}, 0.25f);
    EXPECT_NEAR(rig.X(), 0.5f * 1.5f, 1e-4f);
    EXPECT_NEAR(rig.component->speed, 0.5f * 0.75f, 1e-4f);
}

// The job's Transform is kept between frames while no component list changes; it is still
// the game object's after a change of the list and after a repair of the animator's link.
TEST_F(AnimatorUpdateTest, TheJobsTransformIsTheGameObjectsAfterEveryChange)
{
    Scene scene;
    MoveClip move;
    Controller controller({move.clip});
    Rig rig(scene, controller);
    ASSERT_TRUE(rig.animator->Prepare());
    GameObject& go = rig.animator->GetGameObject();
    auto jobTransform = [&] {
        PlayableOutput* outputs[] = {rig.animator->GetOwnOutput()};
        AnimatorJobList jobs(kMemTempAlloc);
        Animator::BuildJobList(outputs, 1, jobs, nullptr, true, false);
        EXPECT_EQ(jobs.size(), 1u);
        if (jobs.empty())
            return static_cast<Transform*>(nullptr);
        EXPECT_EQ(jobs[0].root, jobs[0].transform->GetTransformAccess());
        return jobs[0].transform;
    };
    EXPECT_EQ(jobTransform(), rig.root);
    RunFrame({rig.animator}, 0.25f);
    EXPECT_EQ(jobTransform(), rig.root);
    scene.Add<TestAnimatedComponent>(*rig.root);
    EXPECT_EQ(jobTransform(), rig.root) << "another component: the same Transform";
    Transform* rect = static_cast<Transform*>(Object::Produce(TypeOf<RectTransform>(), TypeOf<RectTransform>(), 0, kMemTest, kCreateObjectDefault));
    go.ReplaceTransform(*rect);
    EXPECT_EQ(jobTransform(), rect) << "the replacing Transform";

    // An animator whose link to its game object is repaired: the list did not change.
    Transform& other = scene.Make("Other");
    Animator* loose = static_cast<Animator*>(Object::Produce(TypeOf<Animator>(), TypeOf<Animator>(), 0, kMemTest, kCreateObjectDefault));
    other.GetGameObject().GetComponentContainerInternal().push_back(MakeComponentPair(loose));
    EXPECT_EQ(loose->FindTransform(), nullptr);
    {
        LogCapture log;
        other.GetGameObject().CheckConsistency();
        EXPECT_TRUE(log.Contains("Component (Animator) has a broken GameObject reference. Fixing!")) << log.Text();
    }
    EXPECT_EQ(loose->FindTransform(), &other);
}

TEST_F(AnimatorUpdateTest, CullingModesOfAnInvisibleAnimator)
{
    // No renderer under the animator: culling modes 1 and 2 find it invisible.
    struct Case
    {
        int32_t cullingMode;
        float firstX, firstBodyX;   // after the first frame
        float secondX, secondBodyX; // after the second
    };
    for (const Case& c : {Case{0, 0.5f, 1.5f, 1.0f, 2.0f},
                          // State, root motion and events run; nothing is written back.
                          Case{1, 0.5f, 5.0f, 1.0f, 5.0f},
                          // Only the pending first evaluation runs, with the clip paused at 0.
                          Case{2, 0.0f, 5.0f, 0.0f, 5.0f}})
    {
        SCOPED_TRACE(c.cullingMode);
        Scene scene;
        MoveClip move;
        Controller controller({move.clip});
        Rig rig(scene, controller);
        rig.root->SetLocalPosition(Vector3f(9, 0, 0));
        rig.animator->SetCullingMode(c.cullingMode);
        ASSERT_TRUE(rig.animator->Prepare());
        EXPECT_EQ(rig.animator->IsVisible(), c.cullingMode == 0);
        RunFrame({rig.animator}, 0.25f);
        EXPECT_NEAR(rig.X(), c.firstX, 1e-5f);
        EXPECT_NEAR(rig.BodyX(), c.firstBodyX, 1e-5f);
        EXPECT_FALSE(rig.animator->GetAvatarData().avatarMemory->m_FirstEval);
        RunFrame({rig.animator}, 0.25f);
        EXPECT_NEAR(rig.X(), c.secondX, 1e-5f);
        EXPECT_NEAR(rig.BodyX(), c.secondBodyX, 1e-5f);
        EXPECT_EQ(rig.animator->GetWriteBackCount(), c.cullingMode == 0 ? 2u : 0u);
    }
}

// A culled animator that becomes visible catches up at once: the pose of this frame is written
// back; the first phase runs again only for a completely culled one (mode 1 ran it already).
TEST_F(AnimatorUpdateTest, BecomingVisibleUpdatesAtOnce)
{
    struct Case
    {
        int32_t cullingMode;
        int movesBefore, movesAfter; // OnAnimatorMove calls: after the culled frame, after the catch-up
        float bodyX;                 // written back by the catch-up
    };
    for (const Case& c : {Case{1, 1, 1, 1.5f}, Case{2, 1, 2, 1.0f}})
    {
        SCOPED_TRACE(c.cullingMode);
        Scene scene;
        MoveClip move;
        Controller controller({move.clip});
        Rig rig(scene, controller);
        scene.Add<TestEventReceiver>(*rig.root);
        rig.animator->SetCullingMode(c.cullingMode);
        ASSERT_TRUE(rig.animator->Prepare());
        RunFrame({rig.animator}, 0.25f);
        EXPECT_EQ(received.moves, c.movesBefore);
        EXPECT_EQ(rig.animator->GetWriteBackCount(), 0u);
        EXPECT_NEAR(rig.BodyX(), 5.0f, 1e-5f);

        rig.animator->SetVisibleRenderers(true);
        EXPECT_EQ(received.moves, c.movesAfter);
        EXPECT_EQ(rig.animator->GetWriteBackCount(), 1u);
        EXPECT_NEAR(rig.BodyX(), c.bodyX, 1e-5f);
        EXPECT_EQ(rig.animator->GetOwnControllerPlayable()->GetPlayState(), kPlayablePlaying);

        // Already visible: nothing more happens.
        rig.animator->SetVisibleRenderers(true);
        EXPECT_EQ(rig.animator->GetWriteBackCount(), 1u);
        received.moves = 0;
    }
}

// A human animator with three layers of which only layer 1 asks for the IK pass.
TEST_F(AnimatorUpdateTest, AHumanAnimatorGetsTheIKCallbackOfItsIKLayerOnly)
{
    static AvatarConstant* constant = nullptr;
    avatar_test::HumanAvatarBuilder builder;
    constant = CreateAvatarConstant(builder.skeleton, builder.referencePose, builder.referencePose, builder.human, nullptr, -1,
                                    math::xform(), builder.allocator);
    ASSERT_NE(constant, nullptr);
    SetAvatarProvider([](int32_t id) -> ProvidedAvatar { return {id == 4242 ? constant : nullptr}; });
    {
        Scene scene;
        MoveClip move;
        Controller controller({move.clip}, 3);
        for (uint32_t layer = 0; layer < 3; ++layer)
            controller.SetIKPass(layer, layer == 1);
        Rig human(scene, controller);
        scene.Add<TestEventReceiver>(*human.root);
        human.animator->SetAvatar(4242);
        Rig generic(scene, controller, "Generic");
        ASSERT_TRUE(human.animator->Prepare());
        ASSERT_TRUE(human.animator->GetEvaluationContext().m_IsHuman);
        EXPECT_EQ(human.animator->GetMaxLayerCount(), 3);

        RunFrame({human.animator, generic.animator}, 0.25f);
        EXPECT_EQ(received.ikLayers, std::vector<int32_t>{1});
        EXPECT_EQ(gHumanSteps.retargets, 1);
        EXPECT_EQ(gHumanSteps.ikPasses, 2) << "after the retarget, then in round 1";
        EXPECT_EQ(gHumanSteps.stores, 2);
        EXPECT_EQ(human.animator->GetWriteBackCount(), 2u) << "after the first IK job and after round 1, not in the final one";
        EXPECT_EQ(generic.animator->GetWriteBackCount(), 1u);
        EXPECT_FALSE(human.animator->GetAvatarData().avatarScratch->m_WriteBackPending);

        // An IK callback that destroys its animator: the rounds and write-backs after it
        // leave that animator out, the others finish their frame.
        received.onIK = [&] { DestroyObjectChecked(human.animator, true); };
        RunFrame({human.animator, generic.animator}, 0.25f);
        EXPECT_EQ(InstanceIDToLoadedObject(human.animatorID), nullptr);
        EXPECT_EQ(generic.animator->GetWriteBackCount(), 2u);
        EXPECT_NEAR(generic.BodyX(), 2.0f, 1e-5f);
    }
    DestroyAvatarConstant(constant, builder.allocator);
}

// Whether each job has a hierarchy of its own (the second phase's shortcut) is answered
// without grouping: lists drawn at random, short ones and ones past the table on the stack,
// with repeats near and far apart, jobs without a hierarchy (those group together), and
// hierarchies at neighbouring addresses. The answer must be the grouping's.
TEST_F(AnimatorUpdateTest, OwnHierarchiesAnswerIsTheGroupings)
{
    std::mt19937 random(7);
    std::vector<uint8_t> storage(16 * 65536);
    int distinct = 0, shared = 0;
    for (int round = 0; round < 600; ++round)
    {
        SCOPED_TRACE(round);
        const size_t count = round % 3 == 0 ? random() % 8 : random() % 400;
        const uint32_t spread = random() % 2 == 0 ? 65535 : uint32_t(count) + 1;
        AnimatorJobList jobs(kMemTempAlloc);
        for (size_t i = 0; i < count; ++i)
        {
            AnimatorJob& job = jobs.emplace_back();
            const uint32_t at = random() % (spread + 1);
            job.root.hierarchy = at == spread ? nullptr : reinterpret_cast<TransformHierarchy*>(&storage[16 * at]);
        }
        if (count > 0 && random() % 3 == 0)
            jobs[random() % count].root.hierarchy = jobs[random() % count].root.hierarchy;
        AnimatorJobGroups groups(kMemTempAlloc);
        Animator::GroupJobsByHierarchy(jobs, groups);
        const bool own = groups.size() == jobs.size();
        EXPECT_EQ(EveryJobHasItsOwnHierarchy(jobs), own) << count << " jobs";
        ++(own ? distinct : shared);
    }
    EXPECT_GT(distinct, 100);
    EXPECT_GT(shared, 100);
}

TEST_F(AnimatorUpdateTest, JobsOfOneHierarchyShareAGroupInListOrder)
{
    Scene scene;
    MoveClip move;
    Controller controller({move.clip});
    Rig a(scene, controller, "A");
    Rig b(scene, controller, "B");
    Rig nested(scene, controller, "Nested", a.body);
    ASSERT_EQ(nested.root->GetHierarchy(), a.root->GetHierarchy());
    AnimatorJobList jobs(kMemTempAlloc);
    for (Rig* rig : {&nested, &b, &a})
    {
        AnimatorJob& job = jobs.emplace_back();
        job.animator = rig->animator;
        job.root = rig->root->GetTransformAccess();
    }
    AnimatorJobGroups groups(kMemTempAlloc);
    Animator::GroupJobsByHierarchy(jobs, groups);
    ASSERT_EQ(groups.size(), 2u);
    for (const AnimatorJobGroup& group : groups)
    {
        if (group.size() == 2)
        {
            EXPECT_EQ(group[0]->animator, nested.animator) << "list order within the group";
            EXPECT_EQ(group[1]->animator, a.animator);
        }
        else
        {
            ASSERT_EQ(group.size(), 1u);
            EXPECT_EQ(group[0]->animator, b.animator);
        }
    }

    // All three in one frame: the nested animator moves its own root under A's body.
    RunFrame({nested.animator, b.animator, a.animator}, 0.25f);
    EXPECT_NEAR(a.BodyX(), 1.5f, 1e-5f);
    EXPECT_NEAR(nested.X(), 0.5f, 1e-5f);
    EXPECT_NEAR(nested.BodyX(), 1.5f, 1e-5f);
    EXPECT_NEAR(b.BodyX(), 1.5f, 1e-5f);
}

// What a clip event does in the comparison below: anything a script could.
std::function<void(const char*)> gOnEvent;
void CallOnEvent(AnimationEvent& event, Object*, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo*)
{
    if (gOnEvent)
        gOnEvent(event.functionName.c_str());
}

// The update's shortcuts (animators whose jobs found nothing for the main thread passed over;
// an animator alone in its hierarchy written back by its pose job) against its full steps.
// One seed of a shortcut table: the run with the shortcuts against the full steps' run, calls
// equal and values bit for bit; the full run's calls are counted by their first word.
typedef std::pair<std::vector<float>, std::vector<std::string>> ShortcutRun;
void ExpectShortcutRunMatches(const ShortcutRun& shortcuts, const ShortcutRun& full, std::map<std::string, int>& seen)
{
    EXPECT_EQ(shortcuts.second, full.second);
    for (const std::string& call : full.second)
        ++seen[call.substr(0, call.find(' '))];
    ASSERT_EQ(shortcuts.first.size(), full.first.size());
    for (size_t i = 0; i < full.first.size(); ++i)
        ASSERT_EQ(std::memcmp(&shortcuts.first[i], &full.first[i], sizeof(float)), 0) << "value " << i << ": " << shortcuts.first[i] << " against " << full.first[i];
}

// Adds an event calling name at time to the clip.
void AddClipEvent(AnimationClip& clip, float time, const char* name)
{
    AnimationEvent event;
    event.time = time;
    event.functionName = name;
    clip.GetEvents().push_back(event);
}

// The controllers of the shortcut tables: root values, only the body's, and the body's with
// an event "OnHalf" at half time.
struct ShortcutControllers
{
    MoveClip move;
    SlideClip slide{"Body", 1, 3};
    SlideClip eventSlide{"Body", 2, 4};
    bool halfEvent = (AddClipEvent(*eventSlide.clip, 0.5f, "OnHalf"), true);
    Controller rootValues{{move.clip}};
    Controller bodyOnly{{slide.clip}};
    Controller withEvent{{eventSlide.clip}};
};

// A looping clip's event at its start fires as the state enters and each time a frame crosses
// or reaches the loop's end, once; one at half time once per loop.
TEST_F(AnimatorUpdateTest, EventsAtTheStartOfALoopingClipFireOnEveryWrap)
{
    const AnimationEventDispatchFunction previous = GetAnimationEventDispatchFunction();
    SetAnimationEventDispatchFunction(&CallOnEvent);
    const struct
    {
        const char* what;
        float delta;
        int frames;
        std::vector<std::string> expected; // "frame name" in firing order
    } cases[] = {
        {"frames crossing the wrap", 0.3f, 8, {"0 OnStart", "1 OnHalf", "3 OnStart", "4 OnHalf", "6 OnStart"}},
        {"frames landing on the wrap", 0.25f, 9, {"0 OnStart", "1 OnHalf", "3 OnStart", "5 OnHalf", "7 OnStart"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Scene scene;
        SlideClip slide{"Body", 0, 1};
        AddClipEvent(*slide.clip, 0.0f, "OnStart");
        AddClipEvent(*slide.clip, 0.5f, "OnHalf");
        Controller controller{{slide.clip}};
        Rig rig(scene, controller);
        std::vector<std::string> fired;
        int frame = 0;
        gOnEvent = [&](const char* name) { fired.push_back(std::to_string(frame) + " " + name); };
        for (; frame < c.frames; ++frame)
            RunFrame({rig.animator}, c.delta);
        gOnEvent = nullptr;
        EXPECT_EQ(fired, c.expected);
    }
    SetAnimationEventDispatchFunction(previous);
}

// Scenes drawn at random: root values or only the body's, an event or none, root motion
// applied or not, an OnAnimatorMove receiver, culled or not, alone or under the previous rig.
// Callbacks change animators further down the list (root motion switched, a receiver added,
// the animator destroyed), so a shortcut taken on what a job found before them shows. Every
// transform, property, count and call must come out the same, bit for bit.
TEST_F(AnimatorUpdateTest, ShortcutsOfTheUpdateMatchItsFullSteps)
{
    constexpr int kRigs = 8;
    const AnimationEventDispatchFunction previous = GetAnimationEventDispatchFunction();
    SetAnimationEventDispatchFunction(&CallOnEvent);
    auto run = [&](uint32_t seed, bool shortcuts) {
        AnimatorTestAccess::SetUpdateShortcuts(shortcuts);
        std::mt19937 random(seed);
        std::vector<float> values;
        std::vector<std::string> calls;
        Scene scene;
        ShortcutControllers c;
        std::vector<std::unique_ptr<Rig>> rigs;
        std::vector<bool> receives;
        for (int i = 0; i < kRigs; ++i)
        {
            const uint32_t kind = random() % 5;
            Transform* parent = i > 0 && random() % 4 == 0 ? rigs.back()->root : nullptr;
            rigs.push_back(std::make_unique<Rig>(scene, kind == 0 ? c.rootValues : kind <= 2 ? c.bodyOnly : c.withEvent, "Hero", parent));
            Rig& rig = *rigs.back();
            scene.Add<TestAnimatedComponentB>(*rig.root);
            receives.push_back(random() % 6 == 0);
            if (receives.back())
                scene.Add<TestEventReceiver>(*rig.root);
            rig.animator->SetApplyRootMotion(random() % 5 == 0);
            rig.animator->SetCullingMode(random() % 4 == 0 ? 1 : 0);
        }
        auto animatorOf = [&](const Rig& rig) { return static_cast<Animator*>(InstanceIDToLoadedObject(rig.animatorID)); };
        int changes = 0;
        auto change = [&](const char* what) {
            calls.push_back(std::string(what) + " " + std::to_string(changes));
            // The first rigs (the next step starts there) and the last ones (the rest of this step
            // reaches them).
            const size_t targets[] = {0, rigs.size() - 1, 1, rigs.size() - 2};
            const size_t target = targets[changes % 4];
            Rig& rig = *rigs[target];
            Animator* animator = animatorOf(rig);
            const int operation = (changes + changes / 4) % 4;
            ++changes;
            switch (operation)
            {
            case 0:
            case 2:
                // The target and every rig after it.
                for (size_t i = target; i < rigs.size(); ++i)
                    if (Animator* after = animatorOf(*rigs[i]))
                        after->SetApplyRootMotion(!after->GetApplyRootMotion());
                break;
            case 1:
                if (!receives[target])
                    scene.Add<TestEventReceiver>(*rig.root);
                receives[target] = true;
                break;
            default:
                // Scripts may destroy at once only outside the event callbacks.
                if (animator != nullptr && std::string(what) == "move")
                    DestroyObjectChecked(animator, true);
            }
        };
        received = Received();
        received.onMove = [&] { change("move"); };
        gOnEvent = [&](const char* name) { change(name); };
        std::vector<PlayableOutput*> outputs;
        for (const auto& rig : rigs)
            outputs.push_back(rig->animator->GetOwnOutput());
        for (int frame = 0; frame < 6; ++frame)
        {
            std::vector<PlayableOutput*> live;
            for (size_t i = 0; i < rigs.size(); ++i)
                if (animatorOf(*rigs[i]) != nullptr)
                    live.push_back(outputs[i]);
            RunFrame(live, 0.2f);
            for (const auto& rig : rigs)
            {
                const Vector3f p = rig->root->GetLocalPosition();
                values.insert(values.end(), {p.x, p.y, p.z, rig->root->GetLocalScale().x, rig->BodyX(), rig->component->speed});
                if (const Animator* animator = animatorOf(*rig))
                    values.insert(values.end(), {float(animator->GetWriteBackCount()), float(animator->GetAvatarData().avatarMemory->m_FirstEval),
                                                 float(animator->GetAvatarData().avatarMemory->m_SkeletonPoseOutputReady)});
            }
        }
        gOnEvent = nullptr;
        calls.push_back("moves " + std::to_string(received.moves) + ", built-in " + std::to_string(received.builtinMoves));
        return std::make_pair(values, calls);
    };
    // The table reaches every road: events and moves that change later animators.
    std::map<std::string, int> seen;
    for (uint32_t seed = 1; seed <= 120; ++seed)
    {
        SCOPED_TRACE(seed);
        const auto full = run(seed, false);
        const auto shortcuts = run(seed, true);
        ExpectShortcutRunMatches(shortcuts, full, seen);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(seen["OnHalf"], 30);
    EXPECT_GT(seen["move"], 30);
    AnimatorTestAccess::SetUpdateShortcuts(true);
    SetAnimationEventDispatchFunction(previous);
}

// Scenes of many rigs drawn at random on the job system's workers, so that the root-motion
// jobs start in parts while the first phase's list is built: root values or only the body's,
// root motion applied or not, culled or not, a second output of a graph of its own (its
// animator's job gains an input when the list reaches it) placed anywhere in the list, rigs
// switched off or torn down between frames (the list sets them up again), rigs nested under
// others, an event whose receiver switches root motion of rigs further down. Every
// transform, property, count and call must come out as with the whole batch started after
// the list, bit for bit.
TEST_F(AnimatorUpdateTest, RootMotionJobsStartedWhileTheListIsBuiltMatchOneBatch)
{
    const AnimationEventDispatchFunction previous = GetAnimationEventDispatchFunction();
    SetAnimationEventDispatchFunction(&CallOnEvent);
    InitializeJobSystem();
    ASSERT_NE(GetJobQueue(), nullptr);
    std::map<std::string, int> seen;
    auto run = [&](uint32_t seed, bool shortcuts) {
        AnimatorTestAccess::SetUpdateShortcuts(shortcuts);
        std::mt19937 random(seed);
        std::vector<float> values;
        std::vector<std::string> calls;
        Scene scene;
        ShortcutControllers c;
        // The second outputs' clip moves the root and fires an event of its own.
        MoveClip extra(4, 1);
        AddClipEvent(*extra.clip, 0.25f, "OnQuarter");
        const int rigCount = 70 + int(random() % 90);
        // How rare second outputs and tear-downs are: each ends the early parts where the list
        // reaches it, so some scenes have them early, some late, some not at all.
        const uint32_t rare = 40 + random() % 400;
        // Some scenes nest rigs under earlier ones' bodies (the jobs read their root transforms,
        // the write-backs take the road of shared hierarchies).
        const bool nested = random() % 3 == 0;
        std::vector<std::unique_ptr<Rig>> rigs;
        std::vector<std::unique_ptr<ScriptOutput>> scriptOutputs;
        for (int i = 0; i < rigCount; ++i)
        {
            const uint32_t kind = random() % 8;
            Transform* parent = nested && i > 0 && random() % 8 == 0 ? rigs[random() % rigs.size()]->body : nullptr;
            rigs.push_back(std::make_unique<Rig>(scene, kind == 0 ? c.rootValues : kind == 1 ? c.withEvent : c.bodyOnly, "Hero", parent));
            Rig& rig = *rigs.back();
            if (kind == 1)
                scene.Add<TestEventReceiver>(*rig.root);
            rig.animator->SetApplyRootMotion(random() % 4 == 0);
            rig.animator->SetCullingMode(random() % 5 == 0 ? 2 : 0);
            if (random() % rare == 0)
            {
                rig.animator->Prepare();
                scriptOutputs.push_back(std::make_unique<ScriptOutput>(*rig.animator, extra.clip));
                scriptOutputs.back()->output->SetWeight(0.25f + 0.5f * float(random() % 2));
            }
        }
        GetPlayableGraphManager()->ProcessPlayableGraphCommands();
        // Every output in a random order, the script outputs among them.
        std::vector<PlayableOutput*> outputs;
        for (const auto& rig : rigs)
        {
            rig->animator->Prepare();
            outputs.push_back(rig->animator->GetOwnOutput());
        }
        for (const auto& script : scriptOutputs)
            outputs.push_back(script->output);
        std::shuffle(outputs.begin(), outputs.end(), random);
        int changes = 0;
        gOnEvent = [&](const char* name) {
            calls.push_back(std::string(name) + " " + std::to_string(changes));
            // Rigs further down the list.
            for (size_t i = size_t(changes++ * 7) % rigs.size(); i < rigs.size(); i += 5)
                rigs[i]->animator->SetApplyRootMotion(!rigs[i]->animator->GetApplyRootMotion());
        };
        for (int frame = 0; frame < 6; ++frame)
        {
            for (const auto& rig : rigs)
            {
                const uint32_t draw = random() % rare;
                if (draw == 0)
                {
                    rig->animator->ClearObject();
                    calls.push_back("torn down");
                }
                rig->animator->SetEnabled(draw % 16 != 1);
            }
            RunFrame(outputs, 0.15f);
            for (const auto& rig : rigs)
            {
                const Vector3f p = rig->root->GetLocalPosition();
                values.insert(values.end(), {p.x, p.y, p.z, rig->root->GetLocalScale().x, rig->BodyX(), rig->component->speed,
                                             float(rig->animator->GetWriteBackCount())});
                if (rig->animator->IsInitialized())
                    values.push_back(float(rig->animator->GetAvatarData().avatarMemory->m_FirstEval));
            }
        }
        gOnEvent = nullptr;
        scriptOutputs.clear();
        return std::make_pair(values, calls);
    };
    uint64_t parts = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE(seed);
        const auto full = run(seed, false);
        const uint64_t before = AnimatorTestAccess::EarlyRootMotionParts();
        const auto shortcuts = run(seed, true);
        parts += AnimatorTestAccess::EarlyRootMotionParts() - before;
        ExpectShortcutRunMatches(shortcuts, full, seen);
        if (HasFatalFailure())
            break;
    }
    // The parts were started, and the scenes reached the steps that end them.
    EXPECT_GT(parts, 100u);
    EXPECT_GT(seen["OnHalf"], 50);
    EXPECT_GT(seen["OnQuarter"], 5);
    EXPECT_GT(seen["torn"], 50);
    AnimatorTestAccess::SetUpdateShortcuts(true);
    SetAnimationEventDispatchFunction(previous);
    ShutdownJobSystem();
    CleanupJobSystem();
}

// An object-reference binding of its own in slot 25 that keeps one reference per target,
// writes only a new one (counting the writes) and, when opted in, tells the jobs when a write
// would do nothing.
class KeptReferenceBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetObjectReferenceValue(const BoundCurve& bind, int32_t instanceID) const override
    {
        int32_t& kept = references[bind.targetObject];
        if (kept == instanceID)
            return;
        kept = instanceID;
        ++writes;
        if (onWrite)
            onWrite();
    }
    int32_t GetObjectReferenceValue(const BoundCurve& bind) const override { return references[bind.targetObject]; }
    bool GenerateBinding(const core::string&, bool, GenericBinding&) const override { return false; }
    const RuntimeTypeInfo* BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return TypeOf<Object>(); }
    bool LeavesObjectReferenceUnchanged(const BoundCurve& bind, int32_t instanceID) const override
    {
        if (!optedIn)
            return false;
        auto kept = references.find(bind.targetObject);
        return kept != references.end() && kept->second == instanceID;
    }
    bool optedIn = true;
    mutable std::map<Object*, int32_t> references;
    mutable int writes = 0;
    std::function<void()> onWrite;
};

// Scenes drawn at random, each rig alone in its hierarchy: a float, a bool and an integer field
// and an object reference animated in steps (so most frames write nothing new), frames of
// delta 0, a system watching some rigs' positions, hierarchies taken off the change queue
// before each hook, fields set by hand between frames to the animated value or away from it.
// Writes that change a value call out and change rigs further down the list (a field set, a
// reference set, a game object switched off), so a property step passed over on what a pose
// job found before them shows. Every field, call, queued hierarchy (after each hook) and
// first-evaluation flag must come out the same.
TEST_F(AnimatorUpdateTest, PlannedPropertyValuesMatchTheFullStep)
{
    constexpr int kRigs = 8;
    KeptReferenceBinding binding;
    ASSERT_TRUE(GetAnimationBindingRegistry()->RegisterBinding(TypeOf<TestAnimatedComponent>(), 25, &binding));
    auto run = [&](uint32_t seed, bool shortcuts) {
        AnimatorTestAccess::SetUpdateShortcuts(shortcuts);
        std::mt19937 random(seed);
        binding.references.clear();
        binding.writes = 0;
        binding.optedIn = random() % 4 != 0;
        std::vector<int32_t> references;
        std::vector<Object*> referenced;
        for (int i = 0; i < 3; ++i)
        {
            referenced.push_back(ProduceAnimationObject<TestEventReceiver>());
            references.push_back(referenced.back()->GetInstanceID());
        }
        // Steps: speed 0, 0.5, 0.5, 1; flag off, on; count 1, 1, 2, 2; reference 0, 1, 2; the
        // body's position moves throughout.
        AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
        GenericBinding reference;
        reference.typeID = TypeOf<TestAnimatedComponent>()->persistentTypeID;
        reference.path = Crc("Body");
        reference.attribute = Crc("custom.reference");
        reference.customType = 25;
        reference.isPPtrCurve = 1;
        GenericBinding flag = SpeedOf("Body"), count = SpeedOf("Body");
        flag.attribute = Crc("m_Flag");
        count.attribute = Crc("m_Count");
        for (const GenericBinding& b : {SpeedOf("Body"), flag, count, reference, PositionOf("Body")})
            clip->GetBindingConstant().genericBindings.push_back(b);
        for (int32_t id : references)
            clip->GetBindingConstant().pptrCurveMapping.emplace_back().SetInstanceID(id);
        ClipConstantBuilder builder;
        builder.Dense({{0, 0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 1, 0, 0}, {0.5f, 0, 1, 0, 2, 0, 0}, {0.5f, 1, 2, 1, 3, 0, 0}, {0.5f, 1, 2, 1, 4, 0, 0},
                       {1, 1, 2, 2, 5, 0, 0}, {1, 1, 2, 2, 6, 0, 0}},
                      6, 0);
        ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
        constant->m_Clip.Set(&builder.GetClip());
        constant->m_StartTime = 0;
        constant->m_StopTime = 1;
        constant->m_LoopTime = true;

        std::vector<std::string> calls;
        std::vector<float> values;
        {
            Scene scene;
            Controller controller({clip});
            std::vector<std::unique_ptr<Rig>> rigs;
            for (int i = 0; i < kRigs; ++i)
            {
                rigs.push_back(std::make_unique<Rig>(scene, controller));
                rigs.back()->animator->SetCullingMode(random() % 5 == 0 ? 1 : 0);
            }
            int changes = 0;
            auto change = [&](const char* what) {
                calls.push_back(std::string(what) + " " + std::to_string(changes));
                // The last rigs, which the rest of this step reaches.
                Rig& rig = *rigs[rigs.size() - 1 - size_t(changes % 3)];
                switch (changes++ % 4)
                {
                case 0:
                    rig.component->speed = float(changes % 3) * 0.5f;
                    break;
                case 1:
                    binding.references[rig.component] = references[size_t(changes % 3)];
                    break;
                case 2:
                    rig.component->count = changes % 2 + 1;
                    break;
                default:
                    rig.root->GetGameObjectPtr()->SetActive(!rig.root->GetGameObjectPtr()->IsSelfActive());
                }
            };
            binding.onWrite = [&] { change("reference"); };
            for (const auto& rig : rigs)
                rig->component->onAnimationRefresh = [&](TestAnimatedComponent&) { change("refresh"); };
            std::vector<PlayableOutput*> outputs;
            for (const auto& rig : rigs)
                outputs.push_back(rig->animator->GetOwnOutput());
            TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
            // A system that watches the positions of some rigs: their writes mark changes to queue.
            int32_t system = dispatch.RegisterSystem(1u << kInterestPosition);
            for (const auto& rig : rigs)
                if (TransformHierarchy* h = rig->root->GetHierarchy(); random() % 2 == 0)
                    for (int32_t slot = 0; slot >= 0; slot = h->nextIndices[slot])
                        dispatch.SetSystemInterested(h, uint32_t(slot), system, true);
            dynamic_array<TransformAccess> changed(kMemTest);
            // References compare by their place in the clip's list (instance IDs differ per run).
            auto referenceIndex = [&](int32_t id) { return float(std::find(references.begin(), references.end(), id) - references.begin()); };
            for (int frame = 0; frame < 24; ++frame)
            {
                for (const auto& rig : rigs)
                {
                    switch (random() % 8)
                    {
                    case 0:
                        rig->component->speed = float(random() % 3) * 0.5f;
                        break;
                    case 1:
                        binding.references[rig->component] = references[random() % 3];
                        break;
                    case 2:
                        rig->component->flag = !rig->component->flag;
                        break;
                    case 3:
                        rig->root->GetGameObjectPtr()->SetActive(true);
                        break;
                    default:
                        break;
                    }
                }
                // The frame, with hierarchies taken off the queue before each hook.
                PrepareGraphs(outputs, random() % 5 == 0 ? 0.0f : 1.0f / 12.0f);
                for (const auto& rig : rigs)
                    if (random() % 3 == 0)
                        dispatch.RemoveFromQueue(rig->root->GetHierarchy());
                Animator::UpdateFirstPhase(outputs.data(), outputs.size(), 3);
                for (const auto& rig : rigs)
                    values.push_back(float(rig->root->GetHierarchy()->queueIndex));
                values.insert(values.end(), {float(dispatch.GetQueueSize()), float(dispatch.GetCombinedChanges() != 0)});
                if (random() % 2 == 0)
                    dispatch.GetAndClearChangedTransforms(system, changed);
                for (const auto& rig : rigs)
                    if (random() % 3 == 0)
                        dispatch.RemoveFromQueue(rig->root->GetHierarchy());
                Animator::UpdateSecondPhase(outputs.data(), outputs.size(), 4);
                for (const auto& rig : rigs)
                {
                    const AvatarMemory* memory = rig->animator->GetAvatarData().avatarMemory;
                    values.insert(values.end(), {rig->component->speed, float(rig->component->flag), float(rig->component->count),
                                                 float(rig->component->animationRefreshes), referenceIndex(binding.references[rig->component]),
                                                 memory != nullptr ? float(memory->m_FirstEval) : -1.0f,
                                                 float(rig->root->GetHierarchy()->queueIndex)});
                }
                values.insert(values.end(), {float(dispatch.GetQueueSize()), float(dispatch.GetCombinedChanges() != 0)});
            }
            calls.push_back("writes " + std::to_string(binding.writes));
            dispatch.GetAndClearChangedTransforms(system, changed);
            while (dispatch.GetQueueSize() > 0)
                dispatch.RemoveFromQueue(dispatch.GetQueuedHierarchy(0));
            dispatch.UnregisterSystem(system);
        }
        binding.onWrite = nullptr;
        DestroySingleObject(clip);
        for (Object* object : referenced)
            DestroySingleObject(object);
        return std::make_pair(values, calls);
    };
    // Inline, then the shortcut runs on the job system's workers.
    std::map<std::string, int> seen;
    for (uint32_t seed = 1; seed <= 80; ++seed)
    {
        SCOPED_TRACE(seed);
        const bool workers = seed > 60;
        const auto full = run(seed, false);
        if (workers)
            InitializeJobSystem();
        const auto shortcuts = run(seed, true);
        if (workers)
        {
            ShutdownJobSystem();
            CleanupJobSystem();
        }
        ExpectShortcutRunMatches(shortcuts, full, seen);
        if (HasFatalFailure())
            return;
    }
    EXPECT_GT(seen["reference"], 100);
    EXPECT_GT(seen["refresh"], 100);
    AnimatorTestAccess::SetUpdateShortcuts(true);
}

TEST_F(AnimatorUpdateTest, RootMotionSettings)
{
    // Off: the animated root values reach the transform; on: only the scale does.
    for (bool apply : {false, true})
    {
        SCOPED_TRACE(apply);
        Scene scene;
        MoveClip move;
        Controller controller({move.clip});
        Rig rig(scene, controller);
        scene.Add<TestAnimatedComponentB>(*rig.root);
        rig.root->SetLocalPosition(Vector3f(7, 0, 0));
        rig.animator->SetApplyRootMotion(apply);
        received.handleBuiltin = true;
        RunFrame({rig.animator}, 0.25f);
        EXPECT_NEAR(rig.X(), apply ? 7.0f : 0.5f, 1e-5f);
        EXPECT_NEAR(rig.root->GetLocalScale().y, 2.0f, 1e-5f);
        // Without a root motion node the root results stay zero.
        EXPECT_EQ(rig.animator->GetVelocity(), Vector3f(0, 0, 0));
        EXPECT_EQ(rig.animator->GetDeltaPosition(), Vector3f(0, 0, 0));
        EXPECT_EQ(rig.animator->GetAngularVelocity(), Vector3f(0, 0, 0));
        // The built-in step offers the motion to native receivers first; one that handles it
        // keeps the transform where it is.
        EXPECT_EQ(received.builtinMoves, apply ? 1 : 0);
        if (apply)
        {
            EXPECT_EQ(received.builtin.deltaPosition, Vector3f(0, 0, 0));
            EXPECT_FLOAT_EQ(received.builtin.rotation.w, 1.0f);
        }
        received.builtinMoves = 0;
    }
}

TEST_F(AnimatorUpdateTest, ZeroDeltaWithoutVelocityBlendingGivesZeroVelocities)
{
    Scene scene;
    MoveClip move;
    Controller controller({move.clip});
    Rig rig(scene, controller);
    rig.animator->SetApplyRootMotion(true);
    rig.animator->SetLinearVelocityBlending(false);
    ASSERT_TRUE(rig.animator->Prepare());
    ASSERT_TRUE(rig.animator->GetEvaluationContext().m_HasRootMotion);
    RunFrame({rig.animator}, 0.0f);
    const MotionOutput& motion = *rig.animator->GetAvatarData().avatarResult->m_Motion;
    EXPECT_EQ(motion.m_DeltaTime, 0.0f);
    EXPECT_EQ(rig.animator->GetVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(rig.animator->GetAngularVelocity(), Vector3f(0, 0, 0));
    EXPECT_EQ(rig.animator->GetDeltaPosition(), Vector3f(0, 0, 0));
    EXPECT_TRUE(std::isfinite(motion.m_Velocity.x));
    EXPECT_TRUE(rig.animator->GetAvatarData().avatarMemory->m_FirstEval) << "still pending after a zero delta";
}

TEST_F(AnimatorUpdateTest, AnOnAnimatorMoveThatDestroysTheAnimatorEndsTheFrame)
{
    Scene scene;
    MoveClip move;
    Controller controller({move.clip});
    Rig rig(scene, controller);
    Rig other(scene, controller, "Other");
    scene.Add<TestEventReceiver>(*rig.root);
    received.onMove = [&] { DestroyObjectChecked(rig.animator, true); };
    RunFrame({rig.animator, other.animator}, 0.25f);
    EXPECT_EQ(received.moves, 1);
    EXPECT_EQ(InstanceIDToLoadedObject(rig.animatorID), nullptr);
    EXPECT_NEAR(other.BodyX(), 1.5f, 1e-5f) << "the other animator finishes its frame";
    EXPECT_NEAR(rig.X(), 0.0f, 1e-5f) << "the destroyed animator wrote nothing";
}

// Records the animation events the clips fire.
std::vector<std::string> gFired;
void RecordEvent(AnimationEvent& event, Object* target, AnimationState*, const AnimatorStateInfo*, const AnimatorClipInfo* clipInfo)
{
    gFired.push_back(std::string(event.functionName.c_str()) + (target != nullptr && target->Is<Animator>() ? " animator" : " ?") +
                     (clipInfo != nullptr ? " info" : ""));
}

TEST_F(AnimatorUpdateTest, AClipEventFiresOnce)
{
    Scene scene;
    MoveClip move;
    AnimationEvent half;
    half.time = 0.5f;
    half.functionName = "OnHalf";
    move.clip->GetEvents().push_back(half);
    Controller controller({move.clip});
    Rig rig(scene, controller);
    const AnimationEventDispatchFunction previous = GetAnimationEventDispatchFunction();
    SetAnimationEventDispatchFunction(&RecordEvent);
    gFired.clear();
    for (int frame = 0; frame < 4; ++frame)
        RunFrame({rig.animator}, 0.2f);
    SetAnimationEventDispatchFunction(previous);
    EXPECT_EQ(gFired, std::vector<std::string>{"OnHalf animator info"});
}

// Between frames every allocator holds what it held before the frame, but the one serving the
// per-job scratch ("TempJobAlloc"). The allocators count the blocks they hold, not the calls
// made: this sees an evaluation that keeps memory from frame to frame, not a block made and
// freed within one frame.
TEST_F(AnimatorUpdateTest, FramesLeaveTheAllocatorsHoldingWhatTheyHeld)
{
    Scene scene;
    MoveClip move;
    Controller controller({move.clip});
    Rig first(scene, controller);
    Rig second(scene, controller, "Rig", first.body);
    // The first frames bind the graphs and make what the animators keep.
    for (int frame = 0; frame < 2; ++frame)
        RunFrame({first.animator, second.animator}, 0.05f);

    MemoryManager& manager = GetMemoryManager();
    const BaseAllocator* scratch = manager.GetAllocatorForLabel(kMemTempJobAlloc);
    struct Held
    {
        const BaseAllocator* allocator;
        int blocks;
        size_t bytes;
    };
    auto held = [&] {
        std::vector<Held> all;
        for (int i = 0; i < manager.GetAllocatorCount(); ++i)
            if (const BaseAllocator* a = manager.GetAllocator(i); a != nullptr && a != scratch)
                all.push_back({a, a->GetNumberOfAllocations(), a->GetAllocatedMemorySize()});
        return all;
    };
    const std::vector<Held> before = held();
    ASSERT_FALSE(before.empty());
    for (int frame = 0; frame < 20; ++frame)
        RunFrame({first.animator, second.animator}, 0.05f);
    const std::vector<Held> after = held();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
    {
        EXPECT_EQ(after[i].blocks, before[i].blocks) << before[i].allocator->GetName();
        EXPECT_EQ(after[i].bytes, before[i].bytes) << before[i].allocator->GetName();
    }
    EXPECT_NEAR(first.X(), 0.2f, 1e-3f) << "1.1 s into the looping clip";
}

// The labels other than the per-job scratch ("TempJobAlloc") that were asked for allocations
// while the two hooks ran these frames, with how many; and how many the scratch served.
struct HookAllocations
{
    std::vector<std::string> others;
    uint64_t scratch = 0;
};
HookAllocations CountHookAllocations(const std::vector<PlayableOutput*>& outputs, int frames, float delta)
{
    MemoryManager& manager = GetMemoryManager();
    std::vector<uint64_t> gained(kMemLabelCount, 0);
    for (int frame = 0; frame < frames; ++frame)
    {
        PrepareGraphs(outputs, delta);
        uint64_t before[kMemLabelCount];
        for (int id = 0; id < kMemLabelCount; ++id)
            before[id] = manager.GetLabelAllocationCount(MemLabelId{id});
        const uint64_t jobRecords = GetJobSystemAllocationCount();
        Animator::UpdateFirstPhase(outputs.data(), outputs.size(), 3);
        Animator::UpdateSecondPhase(outputs.data(), outputs.size(), 4);
        for (int id = 0; id < kMemLabelCount; ++id)
            gained[size_t(id)] += manager.GetLabelAllocationCount(MemLabelId{id}) - before[id];
        // The job system's free stacks of job records grow (under "Thread") to what the batches
        // in flight at once need, which depends on the workers' timing: those are its own.
        gained[size_t(kMemThreadId)] -= GetJobSystemAllocationCount() - jobRecords;
    }
    HookAllocations result;
    for (int id = 0; id < kMemLabelCount; ++id)
    {
        if (id == kMemTempJobAllocId)
            result.scratch = gained[size_t(id)];
        else if (gained[size_t(id)] != 0)
            result.others.push_back(std::string(GetMemLabelName(MemLabelId{id})) + " " + std::to_string(gained[size_t(id)]));
    }
    return result;
}

// While the animators evaluate, only the per-job scratch is asked for memory: the counts of
// every label are compared around the two hooks, so a block made and freed within a frame is
// seen. Two animators in one hierarchy (one with two inputs, so temporary buffers are made),
// inline and on the job system's workers; then a receiver of "OnAnimatorMove" that takes and
// frees a block shows that the check sees it.
TEST_F(AnimatorUpdateTest, OnlyTheJobScratchAllocatesWhileAnimatorsEvaluate)
{
    Scene scene;
    MoveClip move;
    Controller controller({move.clip});
    Rig first(scene, controller);
    Rig second(scene, controller, "Rig", first.body);
    scene.Add<TestEventReceiver>(*first.root);
    ASSERT_TRUE(second.animator->Prepare());
    ScriptOutput script(*second.animator, move.clip);
    script.output->SetWeight(0.5f);
    second.animator->GetOwnOutput()->SetWeight(0.5f);
    std::vector<PlayableOutput*> outputs = {first.animator->GetOwnOutput(), second.animator->GetOwnOutput(), script.output};
    // The first frames bind the graphs and make what the animators keep.
    CountHookAllocations(outputs, 2, 0.05f);

    for (bool workers : {false, true})
    {
        if (workers)
        {
            // Each new thread sets up its temporary stack (under "Manager") when it starts: the
            // counts begin once the workers and the background worker's threads have.
            const uint64_t managerBefore = GetMemoryManager().GetLabelAllocationCount(kMemManager);
            InitializeJobSystem();
            ASSERT_NE(GetBackgroundWorker(), nullptr);
            const uint64_t threads = uint64_t(GetJobWorkerThreadCount()) + uint64_t(GetBackgroundWorker()->GetQueue()->GetThreadCount());
            for (int wait = 0; wait < 10000 && GetMemoryManager().GetLabelAllocationCount(kMemManager) - managerBefore < threads; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(GetMemoryManager().GetLabelAllocationCount(kMemManager) - managerBefore, threads);
            CountHookAllocations(outputs, 2, 0.05f);
        }
        const HookAllocations clean = CountHookAllocations(outputs, 20, 0.05f);
        EXPECT_EQ(clean.others, std::vector<std::string>{}) << (workers ? "on workers" : "inline");
        EXPECT_GT(clean.scratch, 0u) << "the scratch is counted";
        if (workers)
        {
            ShutdownJobSystem();
            CleanupJobSystem();
        }
    }

    received.onMove = [] { TOLVA_FREE(kMemAnimation, TOLVA_MALLOC(kMemAnimation, 32)); };
    const int moves = received.moves;
    const HookAllocations receiving = CountHookAllocations(outputs, 5, 0.05f);
    EXPECT_EQ(receiving.others, std::vector<std::string>{"Animation 5"});
    EXPECT_EQ(received.moves, moves + 5);
    received.onMove = nullptr;
}

// An animator with one input whose value mask fits the pass's own stack buffer takes nothing
// from the job scratch: what the hooks ask of it per frame (the job lists and groups) does
// not grow with the number of such animators, inline and on workers.
TEST_F(AnimatorUpdateTest, PassesOfSmallAnimatorsTakeNoJobScratchPerAnimator)
{
    MoveClip move;
    Controller controller({move.clip});
    auto scratchPerFrame = [&](int animators) {
        Scene scene;
        std::vector<std::unique_ptr<Rig>> rigs;
        std::vector<PlayableOutput*> outputs;
        for (int i = 0; i < animators; ++i)
        {
            rigs.push_back(std::make_unique<Rig>(scene, controller));
            outputs.push_back(rigs.back()->animator->GetOwnOutput());
        }
        CountHookAllocations(outputs, 2, 0.05f);
        const HookAllocations counted = CountHookAllocations(outputs, 10, 0.05f);
        EXPECT_NEAR(rigs.back()->X(), 1.2f, 1e-4f) << "0.6 s into the looping clip";
        return counted.scratch / 10;
    };
    for (bool workers : {false, true})
    {
        if (workers)
            InitializeJobSystem();
        const uint64_t one = scratchPerFrame(1);
        EXPECT_GT(one, 0u) << "the job lists are counted";
        EXPECT_EQ(scratchPerFrame(16), one) << (workers ? "on workers" : "inline");
        if (workers)
        {
            ShutdownJobSystem();
            CleanupJobSystem();
        }
    }
}

// Many animators on the job system's workers: 200 animators in 4 hierarchies (each hierarchy
// a chain of nested rigs), 60 frames. Every animator's body ends where the clip puts it.
// 200 animators on the job system's workers for 60 frames, in chains of the given length (each
// rig under the previous one's body): one hierarchy per chain.
void RunTwoHundredAnimatorsOnWorkers(int chainLength)
{
    InitializeJobSystem();
    ASSERT_NE(GetJobQueue(), nullptr);
    {
        Scene scene;
        MoveClip move;
        Controller controller({move.clip});
        std::vector<std::unique_ptr<Rig>> rigs;
        for (int h = 0; h < 200 / chainLength; ++h)
        {
            Transform* parent = nullptr;
            for (int i = 0; i < chainLength; ++i)
            {
                rigs.push_back(std::make_unique<Rig>(scene, controller, "Rig", parent));
                parent = rigs.back()->body;
            }
        }
        std::vector<PlayableOutput*> outputs;
        for (const auto& rig : rigs)
            outputs.push_back(rig->animator->GetOwnOutput());
        for (int frame = 0; frame < 60; ++frame)
            RunFrame(outputs, 0.01f);
        // 0.6 s into the looping clip.
        for (const auto& rig : rigs)
        {
            EXPECT_NEAR(rig->X(), 1.2f, 1e-4f);
            EXPECT_NEAR(rig->BodyX(), 2.2f, 1e-4f);
            EXPECT_NEAR(rig->component->speed, 0.6f, 1e-4f);
            EXPECT_EQ(rig->animator->GetWriteBackCount(), 60u);
        }
    }
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST_F(AnimatorUpdateTest, TwoHundredAnimatorsInFourHierarchiesOnWorkers) { RunTwoHundredAnimatorsOnWorkers(50); }

// Each alone in its hierarchy: the pose jobs write their animators back.
TEST_F(AnimatorUpdateTest, TwoHundredAnimatorsInTheirOwnHierarchiesOnWorkers) { RunTwoHundredAnimatorsOnWorkers(1); }

// Without a transform hierarchy only the transforms directly under the animator that stand for
// avatar skeleton nodes exist; the write-back places them from the avatar's pose, relative to
// its root node (the animator's own placement for an avatar without a human).
TEST_F(AnimatorUpdateTest, TheOptimizedFormWritesTheExposedTransforms)
{
    static AvatarConstant* constant = nullptr;
    memory::KinetorAllocator allocator(kMemTest);
    std::vector<skeleton::SkeletonNode> nodes = {{-1, -1}, {0, -1}};
    std::vector<uint32_t> ids = {0, Crc("Hips")};
    skeleton::Skeleton skeleton;
    skeleton.m_NodeCount = 2;
    skeleton.m_Node.Set(nodes.data());
    skeleton.m_ID.Set(ids.data());
    skeleton::SkeletonPose* pose = skeleton::CreatePose(skeleton, allocator);
    constant = CreateAvatarConstant(&skeleton, pose, pose, nullptr, nullptr, -1, math::xform(), allocator);
    ASSERT_NE(constant, nullptr);
    uint32_t names[] = {0, Crc("Hips")};
    constant->m_NodeNameHashes.Set(names);
    constant->m_NodeNameHashCount = 2;
    SetAvatarProvider([](int32_t id) -> ProvidedAvatar { return {id == 4243 ? constant : nullptr}; });
    {
        Scene scene;
        SlideClip slide("Hips", 1, 3);
        Controller controller({slide.clip});
        Transform& root = scene.Make("Hero");
        root.SetLocalPosition(Vector3f(10, 0, 0));
        Transform& hips = scene.Make("Hips", &root);
        Animator& animator = scene.Add<Animator>(root);
        animator.SetHasTransformHierarchy(false);
        animator.SetAvatar(4243);
        animator.SetRuntimeAnimatorController(controller.controller->GetInstanceID());
        ASSERT_TRUE(animator.Prepare());
        ASSERT_NE(animator.GetAvatarData().skeletonBindings, nullptr);
        ASSERT_EQ(animator.GetAvatarData().skeletonBindings->exposedCount, 1u);
        RunFrame({&animator}, 0.25f);
        EXPECT_NEAR(hips.GetLocalPosition().x, 1.5f, 1e-5f);
        EXPECT_NEAR(root.GetLocalPosition().x, 10.0f, 1e-5f) << "the root keeps its place";
        RunFrame({&animator}, 0.5f);
        EXPECT_NEAR(hips.GetLocalPosition().x, 2.5f, 1e-5f);
        EXPECT_NEAR(hips.GetPosition().x, 12.5f, 1e-5f);
        EXPECT_TRUE(animator.GetAvatarData().avatarMemory->m_SkeletonPoseOutputReady);
    }
    DestroyAvatarConstant(constant, allocator);
    skeleton::DestroyPose(pose, allocator);
}

// The avatar root is the transform under the animator that matches the avatar skeleton best;
// the animator's own transform without an avatar, without a skeleton or without a match.
TEST_F(AnimatorUpdateTest, TheAvatarRootIsTheTransformThatMatchesTheSkeleton)
{
    static AvatarConstant* constant = nullptr;
    memory::KinetorAllocator allocator(kMemTest);
    std::vector<skeleton::SkeletonNode> nodes = {{-1, -1}, {0, -1}, {1, -1}};
    std::vector<uint32_t> ids = {0, Crc("Hips"), Crc("Hips/Spine")};
    skeleton::Skeleton skeleton;
    skeleton.m_NodeCount = 3;
    skeleton.m_Node.Set(nodes.data());
    skeleton.m_ID.Set(ids.data());
    skeleton::SkeletonPose* pose = skeleton::CreatePose(skeleton, allocator);
    constant = CreateAvatarConstant(&skeleton, pose, pose, nullptr, nullptr, -1, math::xform(), allocator);
    ASSERT_NE(constant, nullptr);
    uint32_t names[] = {0, Crc("Hips"), Crc("Spine")};
    constant->m_NodeNameHashes.Set(names);
    constant->m_NodeNameHashCount = 3;
    SetAvatarProvider([](int32_t id) -> ProvidedAvatar { return {id == 4247 ? constant : nullptr}; });
    struct Case
    {
        const char* name;
        const char* between; // a transform between the animator and "Hips", or none
        const char* hips;
        int32_t avatar;
        bool rootIsBetween;
    };
    const Case cases[] = {
        {"skeleton right under the animator", nullptr, "Hips", 4247, false},
        {"skeleton one level down", "Model", "Hips", 4247, true},
        {"nothing matches", "Model", "Pelvis", 4247, false},
        {"no avatar", "Model", "Hips", 0, false},
        {"an avatar the provider does not know", "Model", "Hips", 99, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Scene scene;
        Transform& root = scene.Make("Hero");
        Transform* between = c.between != nullptr ? &scene.Make(c.between, &root) : nullptr;
        Transform& hips = scene.Make(c.hips, between != nullptr ? between : &root);
        scene.Make("Spine", &hips);
        Animator& animator = scene.Add<Animator>(root);
        animator.SetHasTransformHierarchy(false);
        animator.SetAvatar(c.avatar);
        EXPECT_EQ(animator.GetAvatarRoot(), c.rootIsBetween ? between : &root);
        if (c.rootIsBetween)
        {
            // The exposed transforms are those directly under the avatar root.
            animator.GetAvatarConstant();
            ASSERT_NE(animator.GetAvatarData().skeletonBindings, nullptr);
            ASSERT_EQ(animator.GetAvatarData().skeletonBindings->exposedCount, 1u);
            EXPECT_EQ(animator.GetAvatarData().skeletonBindings->exposed[0].transform, &hips);
        }
    }
    SetAvatarProvider(nullptr);
    DestroyAvatarConstant(constant, allocator);
    skeleton::DestroyPose(pose, allocator);
}

// An optimized animator over a two-node skeleton (root, "Hips" one unit up) under a root
// transform at (10, 0, 0) turned a quarter about z.
class AnimatorSkinningTest : public AnimatorUpdateTest
{
protected:
    void SetUp() override
    {
        AnimatorUpdateTest::SetUp();
        nodes = {{-1, -1}, {0, -1}};
        ids = {0, Crc("Hips")};
        skeleton.m_NodeCount = 2;
        skeleton.m_Node.Set(nodes.data());
        skeleton.m_ID.Set(ids.data());
        pose = skeleton::CreatePose(skeleton, allocator);
        pose->m_X.Get()[1].t = math::float4{0, 1, 0, 0};
        // The reference pose differs from the default pose the skinning hook starts from.
        reference = skeleton::CreatePose(skeleton, allocator);
        reference->m_X.Get()[1].t = math::float4{0, 3, 0, 0};
        gSkinConstant = CreateAvatarConstant(&skeleton, reference, pose, nullptr, MotionNode() < 0 ? nullptr : &skeleton, MotionNode(),
                                             math::xform(), allocator);
        ASSERT_NE(gSkinConstant, nullptr);
        names[0] = 0;
        names[1] = Crc("Hips");
        gSkinConstant->m_NodeNameHashes.Set(names);
        gSkinConstant->m_NodeNameHashCount = 2;
        SetAvatarProvider([](int32_t id) -> ProvidedAvatar { return {id == 4244 ? gSkinConstant : nullptr}; });
        root = &scene->Make("Hero");
        root->SetLocalPosition(Vector3f(10, 0, 0));
        root->SetLocalRotation(AxisAngleToQuaternion(Vector3f(0, 0, 1), 1.5707964f));
        scene->Make("Hips", root);
        animator = &scene->Add<Animator>(*root);
        animator->SetHasTransformHierarchy(false);
        animator->SetAvatar(4244);
        ASSERT_TRUE(animator->Prepare());
    }
    void TearDown() override
    {
        scene.reset();
        DestroyAvatarConstant(gSkinConstant, allocator);
        skeleton::DestroyPose(pose, allocator);
        skeleton::DestroyPose(reference, allocator);
        AnimatorUpdateTest::TearDown();
    }
    AnimatorSkinningJob Job(Matrix4x4f* output, bool global)
    {
        AnimatorSkinningJob job;
        job.animator = animator;
        job.boneNodes = bones;
        job.rootNode = 0;
        job.boneCount = 2;
        job.globalMode = global;
        job.rootTransform = root->GetTransformAccess();
        job.output = output;
        return job;
    }
    virtual int32_t MotionNode() const { return -1; }
    static Vector3f Translation(const Matrix4x4f& m) { return Vector3f(m[12], m[13], m[14]); }

    static inline AvatarConstant* gSkinConstant = nullptr;
    memory::KinetorAllocator allocator{kMemTest};
    std::vector<skeleton::SkeletonNode> nodes;
    std::vector<uint32_t> ids;
    skeleton::Skeleton skeleton;
    skeleton::SkeletonPose* pose = nullptr;
    skeleton::SkeletonPose* reference = nullptr;
    uint32_t names[2] = {};
    std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    Transform* root = nullptr;
    Animator* animator = nullptr;
    const uint16_t bones[2] = {0, 1};
};

TEST_F(AnimatorSkinningTest, BeforeTheFirstWriteBackTheDefaultPoseStandsUnderTheRootTransform)
{
    SkinningPoseFunction hook = GetSkinningPoseHook();
    if (hook == nullptr)
        hook = &Animator::ComputeSkinMatrices;
    EXPECT_EQ(hook, &Animator::ComputeSkinMatrices);
    ASSERT_FALSE(animator->GetAvatarData().avatarMemory->m_SkeletonPoseOutputReady);
    alignas(16) Matrix4x4f global[2];
    AnimatorSkinningJob globalJob = Job(global, true);
    hook(globalJob);
    EXPECT_NEAR(Translation(global[0]).x, 10.0f, 1e-5f);
    EXPECT_NEAR(Translation(global[1]).x, 9.0f, 1e-5f) << "the hips one unit up the turned root, as the default pose has them";
    EXPECT_NEAR(Translation(global[1]).y, 0.0f, 1e-5f);
    EXPECT_NEAR(global[1][1], 1.0f, 1e-5f) << "the root's quarter turn: x axis along +y";
    alignas(16) Matrix4x4f local[2];
    AnimatorSkinningJob localJob = Job(local, false);
    hook(localJob);
    EXPECT_NEAR(Translation(local[1]).x, 0.0f, 1e-5f) << "the root's inverse undone";
    EXPECT_NEAR(Translation(local[1]).y, 1.0f, 1e-5f);
    EXPECT_NEAR(local[1][0], 1.0f, 1e-5f);
    for (const Matrix4x4f& m : local)
        EXPECT_EQ(m[3] + m[7] + m[11], 0.0f) << "affine";
    EXPECT_EQ(local[1][15], 1.0f);
}

TEST_F(AnimatorSkinningTest, BindPosesApplyOutsideGlobalModeAndAfterTheWriteBackThePoseIsTheFrames)
{
    SlideClip slide("Hips", 1, 3);
    Controller controller({slide.clip});
    animator->SetRuntimeAnimatorController(controller.controller->GetInstanceID());
    ASSERT_TRUE(animator->Prepare());
    RunFrame({animator}, 0.25f);
    ASSERT_TRUE(animator->GetAvatarData().avatarMemory->m_SkeletonPoseOutputReady);
    SharedMeshData* mesh = SharedMeshData::Create(kMemTest);
    mesh->m_BindPoses.resize_initialized(2);
    mesh->m_BindPoses[1].SetTranslate(Vector3f(-1.5f, 0, 0));
    alignas(16) Matrix4x4f skin[2];
    AnimatorSkinningJob job = Job(skin, false);
    job.skinData = mesh;
    Animator::ComputeSkinMatrices(job);
    EXPECT_NEAR(Translation(skin[1]).x, 0.0f, 1e-5f) << "hips at 1.5 along the root, less its bind pose";
    alignas(16) Matrix4x4f global[2];
    AnimatorSkinningJob globalJob = Job(global, true);
    globalJob.skinData = mesh;
    Animator::ComputeSkinMatrices(globalJob);
    EXPECT_NEAR(Translation(global[1]).x, 10.0f, 1e-5f) << "the frame's global matrix, no root inverse or bind pose";
    EXPECT_NEAR(Translation(global[1]).y, 1.5f, 1e-5f);
    EXPECT_EQ(mesh->GetRefCount(), 1) << "kept without the release flag";
    mesh->Release();
}

TEST_F(AnimatorSkinningTest, WithoutASkeletonTheMatricesAreIdentityAndTheErrorIsLogged)
{
    Transform& other = scene->Make("Plain");
    Animator& plain = scene->Add<Animator>(other);
    plain.SetHasTransformHierarchy(false);
    alignas(16) Matrix4x4f skin[2];
    skin[0].SetTranslate(Vector3f(4, 5, 6));
    skin[1].SetZero();
    AnimatorSkinningJob job = Job(skin, false);
    job.animator = &plain;
    LogCapture log;
    Animator::ComputeSkinMatrices(job);
    EXPECT_TRUE(log.Contains("no animated pose. thread failure."));
    for (const Matrix4x4f& m : skin)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

TEST_F(AnimatorSkinningTest, AnUnalignedBufferIsWrittenAfterTheErrorAndReleaseDropsTheSkinData)
{
    std::vector<unsigned char> bytes(2 * sizeof(Matrix4x4f) + 16 + 4);
    unsigned char* base = bytes.data() + (16 - reinterpret_cast<uintptr_t>(bytes.data()) % 16) % 16 + 4;
    SharedMeshData* mesh = SharedMeshData::Create(kMemTest);
    mesh->AddRef();
    void* block = TOLVA_MALLOC(kMemTempJobAlloc, sizeof(AnimatorSkinningJob));
    AnimatorSkinningJob* job = new (block) AnimatorSkinningJob(Job(reinterpret_cast<Matrix4x4f*>(base), true));
    job->skinData = mesh;
    job->release = true;
    LogCapture log;
    Animator::ComputeSkinMatrices(*job);
    EXPECT_TRUE(log.Contains("Skin matrices must be 16-byte aligned"));
    float written[16];
    std::memcpy(written, base + sizeof(Matrix4x4f), sizeof(written));
    EXPECT_NEAR(written[12], 9.0f, 1e-5f) << "the second matrix went in";
    EXPECT_EQ(written[15], 1.0f);
    EXPECT_EQ(mesh->GetRefCount(), 1) << "one reference dropped";
    mesh->Release();
}
// The same animator with the root as its root motion node: its root-motion pass runs the
// target-matching step.
class AnimatorTargetMatchingTest : public AnimatorSkinningTest
{
protected:
    int32_t MotionNode() const override { return 0; }
};

TEST_F(AnimatorTargetMatchingTest, AFreshRequestStaysAndTheEvaluationClearsTheCompletionByte)
{
    const Animator::TargetMatchRequest fresh = animator->GetTargetMatchRequest();
    EXPECT_EQ(fresh.startTime, -1.0f);
    EXPECT_EQ(fresh.state, -1);
    EXPECT_EQ(fresh.position, Vector3f(0, 0, 0));
    EXPECT_EQ(fresh.rotation.w, 1.0f);
    EXPECT_EQ(fresh.positionWeight, Vector3f(1, 1, 1));
    EXPECT_EQ(fresh.rotationWeight, 0.0f);
    EXPECT_FALSE(fresh.completed);
    SlideClip slide("Hips", 1, 3);
    Controller controller({slide.clip});
    animator->SetRuntimeAnimatorController(controller.controller->GetInstanceID());
    ASSERT_TRUE(animator->Prepare());
    ASSERT_TRUE(animator->GetEvaluationContext().m_HasRootMotion);
    for (int frame = 0; frame < 3; ++frame)
    {
        AnimatorTestAccess::SetTargetMatchCompleted(*animator);
        RunFrame({animator}, 0.1f);
        EXPECT_FALSE(animator->GetTargetMatchRequest().completed) << "frame " << frame;
        EXPECT_EQ(animator->GetTargetMatchRequest().startTime, -1.0f);
    }
}

// A one-second human walk (its state asks for foot IK): a root curve one unit along z, both knees bending from muscle
// 0.3 to 0.5, and the foot goals stay where the pose at muscle 0.4 puts the feet (a foot's
// length ahead of the ankles).
struct HumanWalkClip
{
    explicit HumanWalkClip(avatar_test::HumanAvatarBuilder& body)
    {
        const human::Human& h = *body.human;
        const int32_t knees[2] = {42 + human::BoneMuscle(human::kLeftLowerLeg, 2), 42 + human::BoneMuscle(human::kRightLowerLeg, 2)};
        human::HumanPose pose;
        human::InitHumanPose(pose);
        for (int32_t knee : knees)
            pose.m_DoFArray[knee - 42] = 0.4f;
        human::HumanPose work;
        skeleton::SkeletonPose* local = body.NewPose();
        skeleton::SkeletonPose* global = body.NewPose();
        human::HumanPoseToSkeleton(h, pose, nullptr, math::xform(), work, *local, *global);
        skeleton::LocalPoseToGlobal(*body.skeleton, *local, *global);
        std::vector<float> frame0, frame1;
        std::vector<int32_t> generics;
        auto add = [&](int32_t generic, float a, float b) {
            generics.push_back(generic);
            frame0.push_back(a);
            frame1.push_back(b);
        };
        const float root[7] = {0, 0, 0, 0, 0, 0, 1};
        for (int32_t i = 0; i < 7; ++i)
            add(kRootGenericBase + i, root[i], i == 2 ? 1.0f : root[i]);
        for (int32_t goal : {human::kLeftFootGoal, human::kRightFootGoal})
        {
            const int32_t bone = human::GoalBone(goal);
            const math::xform& foot = global->m_X.Get()[body.Node(bone)];
            const math::float4 t = foot.t + math::QuatRotate(foot.q, math::float4{body.Axes(bone).m_Length, 0, 0, 0});
            const float values[7] = {t.x, t.y, t.z, foot.q.x, foot.q.y, foot.q.z, foot.q.w};
            for (int32_t i = 0; i < 7; ++i)
                add(kLeftFootGoalGenericBase + 7 * goal + i, values[i], values[i]);
        }
        for (int32_t knee : knees)
            add(knee, 0.3f, 0.5f);
        clip = ProduceAnimationObject<AnimationClip>();
        clip->SetName("Walk");
        for (size_t i = 0; i < generics.size(); ++i)
        {
            GenericBinding binding;
            binding.typeID = kAnimatorClassID;
            binding.customType = 8;
            binding.attribute = uint32_t(generics[i]);
            clip->GetBindingConstant().genericBindings.push_back(binding);
            builder.Index(generics[i], int32_t(i));
        }
        builder.Dense({frame0, frame1}, 1, 0);
        ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
        constant->m_Clip.Set(&builder.GetClip());
        const ClipMuscleConstant& source = builder.GetConstant();
        std::copy(std::begin(source.m_IndexArray), std::end(source.m_IndexArray), std::begin(constant->m_IndexArray));
        constant->m_StartTime = 0;
        constant->m_StopTime = 1;
        constant->m_LoopTime = true;
        skeleton::DestroyPose(local, body.allocator);
        skeleton::DestroyPose(global, body.allocator);
    }
    ~HumanWalkClip() { DestroySingleObject(clip); }
    AnimationClip* clip = nullptr;
    ClipConstantBuilder builder;
};

TEST_F(AnimatorUpdateTest, AHumanWalksWithItsFeetOnTheirGoals)
{
    InitializeJobSystem();
    SetHumanAvatarSteps(&HumanAvatarEvaluationSteps());
    static AvatarConstant* constant = nullptr;
    avatar_test::HumanAvatarBuilder body;
    // The legs' joint frames point x along the bone (down), as the twist steps expect.
    for (int32_t bone : {human::kLeftUpperLeg, human::kRightUpperLeg, human::kLeftLowerLeg, human::kRightLowerLeg})
    {
        body.Axes(bone).m_PreQ = math::QuatAxisAngle(0, 0, 1, -1.5707964f);
        body.Axes(bone).m_PostQ = body.Axes(bone).m_PreQ;
    }
    constant = CreateAvatarConstant(body.skeleton, body.referencePose, body.referencePose, body.human, nullptr, -1, math::xform(),
                                    body.allocator);
    ASSERT_NE(constant, nullptr);
    SetAvatarProvider([](int32_t id) -> ProvidedAvatar { return {id == 4246 ? constant : nullptr}; });
    skeleton::SkeletonPose* global = body.NewPose();
    {
        Scene scene;
        HumanWalkClip walk(body);
        Controller controller({walk.clip}, 1, true);
        Rig rig(scene, controller);
        rig.animator->SetAvatar(4246);
        ASSERT_TRUE(rig.animator->Prepare());
        ASSERT_TRUE(rig.animator->GetEvaluationContext().m_IsHuman);
        const AnimatorAvatarData& data = rig.animator->GetAvatarData();
        const int32_t feet[2] = {body.Node(human::kLeftFoot), body.Node(human::kRightFoot)};
        for (int frame = 0; frame < 60; ++frame)
        {
            SCOPED_TRACE(frame);
            RunFrame({rig.animator}, 1.0f / 60.0f);
            ASSERT_TRUE(data.avatarInput->m_FeetIK) << "the walk's state asks for foot IK";
            skeleton::LocalPoseToGlobal(*body.skeleton, *data.avatarResult->m_AvatarSkeletonPose, *global);
            bool finite = true;
            for (uint32_t node = 0; node < global->m_Count; ++node)
            {
                const math::xform& x = global->m_X.Get()[node];
                for (float v : {x.t.x, x.t.y, x.t.z, x.q.x, x.q.y, x.q.z, x.q.w})
                    finite = finite && std::isfinite(v);
            }
            EXPECT_TRUE(finite);
            EXPECT_LT(math::Length3(global->m_X.Get()[feet[0]].t - data.avatarMemory->m_LeftFootX.t), 1e-3f);
            EXPECT_LT(math::Length3(global->m_X.Get()[feet[1]].t - data.avatarMemory->m_RightFootX.t), 1e-3f);
        }
        EXPECT_GT(math::Length3(data.avatarMemory->m_LeftFootX.t - data.avatarMemory->m_RightFootX.t), 0.1f);
    }
    skeleton::DestroyPose(global, body.allocator);
    DestroyAvatarConstant(constant, body.allocator);
    ShutdownJobSystem();
    CleanupJobSystem();
}
} // namespace animator_update_test

namespace animator_update_test
{
// A looping one-second clip whose root curve moves one unit along z.
struct RootSlideClip
{
    RootSlideClip()
    {
        clip = ProduceAnimationObject<AnimationClip>();
        clip->SetName("RootSlide");
        std::vector<float> frame0, frame1;
        const float root[7] = {0, 0, 0, 0, 0, 0, 1};
        for (int32_t i = 0; i < 7; ++i)
        {
            GenericBinding binding;
            binding.typeID = kAnimatorClassID;
            binding.customType = 8;
            binding.attribute = uint32_t(kRootGenericBase + i);
            clip->GetBindingConstant().genericBindings.push_back(binding);
            builder.Index(kRootGenericBase + i, i);
            frame0.push_back(root[i]);
            frame1.push_back(i == 2 ? 1.0f : root[i]);
        }
        builder.Dense({frame0, frame1}, 1, 0);
        ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
        constant->m_Clip.Set(&builder.GetClip());
        const ClipMuscleConstant& source = builder.GetConstant();
        std::copy(std::begin(source.m_IndexArray), std::end(source.m_IndexArray), std::begin(constant->m_IndexArray));
        constant->m_StartTime = 0;
        constant->m_StopTime = 1;
        constant->m_LoopTime = true;
    }
    ~RootSlideClip() { DestroySingleObject(clip); }
    AnimationClip* clip = nullptr;
    ClipConstantBuilder builder;
};

// The root-motion animator playing the root slide, with a PhysicsManager for the bodies it
// moves; the root (with its body) goes before the manager.
class AnimatorRootMotionBodyTest : public AnimatorTargetMatchingTest
{
protected:
    void SetUp() override
    {
        AnimatorTargetMatchingTest::SetUp();
        manager = static_cast<PhysicsManager*>(
            Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemTest, kCreateObjectDefault));
        manager->Reset();
        SetGameManagerByIndex(kPhysicsManagerIndex, manager);
        controller = std::make_unique<Controller>(std::vector<AnimationClip*>{slide.clip});
        animator->SetRuntimeAnimatorController(controller->controller->GetInstanceID());
        animator->SetApplyRootMotion(true);
    }
    void TearDown() override
    {
        DestroyObjectChecked(root->GetGameObjectPtr(), true);
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
        DestroySingleObject(manager);
        controller.reset();
        AnimatorTargetMatchingTest::TearDown();
    }
    PhysicsManager* manager = nullptr;
    RootSlideClip slide;
    std::unique_ptr<Controller> controller;
};

// The animator's built-in root motion moves a kinematic rigid body on its GameObject: the
// body takes the frame's delta (the root curve's 0.1 along z in a 0.1 s frame) and the root's
// rotation, the step writes the pose into the Transform, and the animator leaves the
// Transform alone.
TEST_F(AnimatorRootMotionBodyTest, RootMotionMovesAKinematicRigidbody)
{
    Rigidbody& body = scene->Add<Rigidbody>(*root);
    scene->Add<BoxCollider>(*root);
    body.SetIsKinematic(true);
    ASSERT_NE(body.GetActor(), nullptr);
    const Quaternionf turned = root->GetRotation();
    ASSERT_TRUE(animator->Prepare());
    for (int frame = 1; frame <= 3; ++frame)
    {
        SCOPED_TRACE(frame);
        RunFrame({animator}, 0.1f);
        EXPECT_NEAR(root->GetPosition().z, 0.1f * float(frame - 1), 1e-4f) << "the body took the motion, not the Transform";
        const Vector3f moved = body.GetPosition();
        EXPECT_NEAR(moved.x, 10.0f, 1e-4f);
        EXPECT_NEAR(moved.z, 0.1f * float(frame), 1e-4f);
        EXPECT_NEAR(std::fabs(Dot(body.GetRotation(), turned)), 1.0f, 1e-5f);
        manager->Simulate(0.1f);
        EXPECT_NEAR(root->GetPosition().z, 0.1f * float(frame), 1e-4f) << "written back by the step";
    }
}

// The same motion moves a character controller through its move: it slides freely, then stops
// short of a wall the Transform alone would pass through.
TEST_F(AnimatorRootMotionBodyTest, RootMotionMovesACharacterControllerUpToAWall)
{
    const Quaternionf turned = root->GetRotation();
    scene->Add<CharacterController>(*root);
    // A unit wall across the path, its near face at z 1.
    Transform& wall = scene->Make("Wall");
    wall.SetPosition(Vector3f(10.0f, 0.0f, 1.5f));
    scene->Add<BoxCollider>(wall);
    ASSERT_TRUE(animator->Prepare());
    for (int frame = 1; frame <= 3; ++frame)
    {
        SCOPED_TRACE(frame);
        RunFrame({animator}, 0.1f);
        EXPECT_NEAR(root->GetPosition().x, 10.0f, 1e-3f);
        EXPECT_NEAR(root->GetPosition().z, 0.1f * float(frame), 1e-3f);
        EXPECT_NEAR(std::fabs(Dot(root->GetRotation(), turned)), 1.0f, 1e-5f);
    }
    for (int frame = 4; frame <= 8; ++frame)
        RunFrame({animator}, 0.1f);
    // The capsule's radius (0.3) and skin (0.08) short of the face; the Transform alone would
    // be at 0.8.
    EXPECT_NEAR(root->GetPosition().z, 0.62f, 0.01f);
}
} // namespace animator_update_test

namespace animator_update_test
{
// What reached the behaviours in a frame, as "Message(State)->behaviour index".
struct FrameBehaviourCalls final : IStateMachineBehaviourCalls
{
    FrameBehaviourCalls() { SetStateMachineBehaviourCalls(this); }
    ~FrameBehaviourCalls() { SetStateMachineBehaviourCalls(nullptr); }
    bool IsReceiving(Object&) override { return true; }
    int32_t GetMethodParameterCount(Object&, int32_t) override { return 3; }
    bool Invoke(Object& behaviour, int32_t slot, Animator&, const AnimatorStateInfo* info, int32_t, AnimatorControllerPlayable*) override
    {
        static const std::map<int32_t, const char*> kSlots = {{22, "Enter"}, {23, "Exit"}, {24, "Update"}, {25, "Move"}, {26, "IK"}};
        const auto slotName = kSlots.find(slot);
        const auto state = info != nullptr ? states.find(info->m_FullPath) : states.end();
        const auto index = std::find(behaviours.begin(), behaviours.end(), behaviour.GetInstanceID());
        calls.push_back(std::string(slotName != kSlots.end() ? slotName->second : "?") + "(" +
                        (state != states.end() ? state->second : "?") + ")->" + std::to_string(index - behaviours.begin()));
        return true;
    }
    std::map<int32_t, std::string> states;
    std::vector<int32_t> behaviours;
    std::vector<std::string> calls;
};

// Frame by frame, the batched update sends each behaviour the messages of its state as the
// state machine enters, updates and leaves it: enter, exit and update after the frame's
// events, move with the root motion; a completed transition reports the state it left with
// the exit and the new current state with its update.
TEST_F(AnimatorUpdateTest, BehavioursHearTheirStatesFrameByFrame)
{
    FrameBehaviourCalls recording;
    Scene scene;
    MoveClip idleClip, runClip(10, 2);
    ControllerDesc desc;
    desc.parameters = {{Crc("Go"), kTriggerType}};
    MachineDesc machine;
    StateDesc idle;
    idle.name = Crc("Idle");
    idle.fullPath = Crc("Base Layer.Idle");
    idle.motions = {{0}};
    idle.loop = true;
    StateDesc run = idle;
    run.name = Crc("Run");
    run.fullPath = Crc("Base Layer.Run");
    run.motions = {{1}};
    machine.states = {idle, run};
    TransitionDesc go = Transition(0, 1, 0.5f);
    go.fixedDuration = true;
    go.conditions = {{1, Crc("Go")}};
    machine.transitions = {go};
    desc.machines = {machine};
    desc.layers = {LayerDesc{}};
    memory::ChainedAllocator blob{4096, kMemAnimation};
    memory::KinetorAllocator setAllocator{kMemAnimation};
    TestRuntimeController* controller = ProduceAnimationObject<TestRuntimeController>();
    controller->constant = BuildControllerConstant(desc, blob);
    dynamic_array<AnimationClip*> clips(kMemTest);
    for (AnimationClip* clip : {idleClip.clip, runClip.clip})
    {
        controller->clips.emplace_back().SetInstanceID(clip->GetInstanceID());
        clips.push_back(clip);
    }
    AnimationSet* set = BuildClipSetBindings(clips, setAllocator);
    controller->set = set;
    // One behaviour on each state.
    std::vector<TestBehaviour*> behaviours;
    for (int i = 0; i < 2; ++i)
    {
        behaviours.push_back(ProduceAnimationObject<TestBehaviour>());
        controller->behaviours.emplace_back().SetInstanceID(behaviours.back()->GetInstanceID());
        controller->description.m_StateMachineBehaviourIndices.push_back(uint32_t(i));
        recording.behaviours.push_back(behaviours.back()->GetInstanceID());
    }
    controller->description.m_StateMachineBehaviourRanges = {
        {StateKey{idle.fullPath, 0}, StateRange{0, 1}},
        {StateKey{run.fullPath, 0}, StateRange{1, 1}},
    };
    recording.states = {{int32_t(idle.fullPath), "Idle"}, {int32_t(run.fullPath), "Run"}};

    Transform& root = scene.Make("Hero");
    scene.Make("Body", &root);
    Animator* animator = &scene.Add<Animator>(root);
    animator->SetRuntimeAnimatorController(controller->GetInstanceID());
    struct Frame
    {
        bool trigger;
        float delta;
        std::vector<std::string> calls;
    };
    const Frame frames[] = {
        {false, 0.1f, {"Enter(Idle)->0", "Move(Idle)->0"}},
        {false, 0.1f, {"Update(Idle)->0", "Move(Idle)->0"}},
        // The transition starts: the next state is entered while the current one updates.
        {true, 0.1f, {"Update(Idle)->0", "Enter(Run)->1", "Move(Idle)->0", "Move(Run)->1"}},
        {false, 0.1f, {"Update(Idle)->0", "Update(Run)->1", "Move(Idle)->0", "Move(Run)->1"}},
        // It completes: the state it left hears its exit, the new current state its update.
        {false, 0.5f, {"Exit(Idle)->0", "Update(Run)->1", "Move(Idle)->0", "Move(Run)->1"}},
        {false, 0.1f, {"Update(Run)->1", "Move(Run)->1"}},
    };
    for (size_t f = 0; f < std::size(frames); ++f)
    {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        recording.calls.clear();
        if (frames[f].trigger)
        {
            animator->SetTriggerID(int32_t(Crc("Go")));
        }
        RunFrame({animator}, frames[f].delta);
        EXPECT_EQ(recording.calls, frames[f].calls);
    }
    DestroyObjectChecked(animator, true);
    for (TestBehaviour* b : behaviours)
        DestroySingleObject(b);
    DestroySingleObject(controller);
    DestroyClipSetBindings(set, setAllocator);
}
} // namespace animator_update_test
