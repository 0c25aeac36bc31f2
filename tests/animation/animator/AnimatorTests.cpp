// The Animator component: its serialized form, the set-up and teardown of its runtime data
// over a hierarchy and a controller built here, the outputs that target it, the messages
// that clear it, visibility culling and the script operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <thread>
#include <vector>

#include "animation/AnimationTestSupport.h"
#include "animation/ClipConstantBuilder.h"
#include "animation/HumanAvatarBuilder.h"
#include "animation/animator/Animator.h"
#include "animation/animator/AnimatorTestHierarchy.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/bindings/ClipSetBindings.h"
#include "animation/clips/AnimationClip.h"
#include "animation/module/KinetorAnimation.h"
#include "animation/playables/AnimationClipPlayable.h"
#include "animation/playables/AnimationMixerPlayable.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/ControllerPlayableTestSupport.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/playables/PlayablesTestSupport.h"
#include "animation/runtime/AnimationSet.h"
#include "objects/base/PersistentManagerServices.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/RuntimeRecords.h"
#include "animation/runtime/StateMachine.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "core/hash/CRC32.h"
#include "core/jobs/JobSystem.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transform/Transform.h"
#include "serialize/transfer/TransferConformance.h"
#include "core/logging/Log.h"
#include "support/LogCapture.h"

namespace animator_test
{
using namespace kinetor;
using namespace kinetor::animation;
using namespace controller_playable_test;

uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }

// The reports delivered while it lives: their full texts and context instance IDs.
class ObservedLog
{
public:
    struct Entry
    {
        std::string text;
        int32_t instanceID;
    };
    ObservedLog()
    {
        s_Current = this;
        SetLogObserver(&Record);
    }
    ~ObservedLog()
    {
        SetLogObserver(nullptr);
        s_Current = nullptr;
    }
    const std::vector<Entry>& Entries() const { return m_Entries; }

private:
    static void Record(const core::string& text, int, const char*, int, int, int instanceID, int, const void*)
    {
        if (s_Current != nullptr)
            s_Current->m_Entries.push_back({std::string(text.c_str()), instanceID});
    }
    static inline ObservedLog* s_Current = nullptr;
    std::vector<Entry> m_Entries;
};

using Hierarchy = AnimatorTestHierarchy;

// A clip of one second whose single curve animates the "m_Speed" field of the test component
// on the game object at path.
struct SpeedClip
{
    explicit SpeedClip(const char* path)
    {
        clip = ProduceAnimationObject<AnimationClip>();
        clip->SetName(path);
        GenericBinding binding;
        binding.typeID = TypeOf<TestAnimatedComponent>()->persistentTypeID;
        binding.path = Crc(path);
        binding.attribute = Crc("m_Speed");
        clip->GetBindingConstant().genericBindings.push_back(binding);
        builder.Dense({std::vector<float>(1, 0.75f), std::vector<float>(1, 0.75f)}, 1, 0);
        ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
        constant->m_Clip.Set(&builder.GetClip());
        constant->m_StartTime = 0;
        constant->m_StopTime = 1;
        constant->m_LoopTime = true;
    }
    ~SpeedClip() { DestroySingleObject(clip); }
    AnimationClip* clip = nullptr;
    ClipConstantBuilder builder;
};

// "Hero" with the animator, its child "Body" with an animated component, and a controller of
// two states ("Idle", "Run") over a clip of the body's speed, with a float "Speed", a bool
// "Jump" and a trigger "Go".
struct AnimatorRig
{
    AnimatorRig() : bodyClip("Body")
    {
        root = &h.Make("Hero");
        body = &h.Make("Body", root);
        component = &h.Add<TestAnimatedComponent>(*body);
        component->speed = 0.25f;

        ControllerDesc desc;
        desc.parameters = {{Crc("Speed"), kFloatType, 0.5f}, {Crc("Jump"), kBoolType}, {Crc("Go"), kTriggerType}};
        MachineDesc machine;
        StateDesc idle;
        idle.name = Crc("Idle");
        idle.fullPath = Crc("Base Layer.Idle");
        idle.motions = {{0}};
        idle.loop = true;
        StateDesc run = idle;
        run.name = Crc("Run");
        run.fullPath = Crc("Base Layer.Run");
        machine.states = {idle, run};
        desc.machines = {machine};
        desc.layers = {LayerDesc{}};
        controller = ProduceAnimationObject<TestRuntimeController>();
        controller->SetName("Hero");
        controller->constant = BuildControllerConstant(desc, blob);
        controller->clips.emplace_back().SetInstanceID(bodyClip.clip->GetInstanceID());
        dynamic_array<AnimationClip*> clips(kMemTest);
        clips.push_back(bodyClip.clip);
        set = BuildClipSetBindings(clips, setAllocator);
        controller->set = set;
        animator = &h.Add<Animator>(*root);
        animatorID = animator->GetInstanceID();
    }
    ~AnimatorRig()
    {
        if (InstanceIDToLoadedObject(animatorID) != nullptr)
            DestroyObjectChecked(animator, true);
        GetPlayableGraphManager()->ProcessPlayableGraphCommands();
        DestroySingleObject(controller);
        DestroyClipSetBindings(set, setAllocator);
    }
    // The animator plays the controller.
    void UseController() { animator->SetRuntimeAnimatorController(controller->GetInstanceID()); }
    const AnimatorControllerBindings& Bindings() const { return animator->GetAvatarData().controllerBindings; }

    Hierarchy h;
    SpeedClip bodyClip;
    Transform* root = nullptr;
    Transform* body = nullptr;
    TestAnimatedComponent* component = nullptr;
    memory::ChainedAllocator blob{4096, kMemAnimation};
    memory::KinetorAllocator setAllocator{kMemAnimation};
    AnimationSet* set = nullptr;
    TestRuntimeController* controller = nullptr;
    Animator* animator = nullptr;
    int32_t animatorID = 0;
};

class AnimatorTest : public testing::Test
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
    }
    void TearDown() override
    {
        DestroyPlayableGraphManager();
        CreatePlayableGraphManager();
        DestroyAnimationBindingRegistry();
        SetAvatarProvider(nullptr);
    }
};

TEST_F(AnimatorTest, SerializedForm)
{
    AnimationObjectView<Animator> view;
    Animator& animator = *view.object;
    TypeTree tree;
    GenerateObjectTypeTree(animator, tree, 0);
    EXPECT_EQ(tree.m_Nodes[0].m_Version, 3);
    EXPECT_EQ(TreeFieldNames(tree),
              (std::vector<std::string>{"m_GameObject", "m_FileID", "m_PathID", "m_Enabled", "m_Avatar", "m_FileID", "m_PathID", "m_Controller",
                                        "m_FileID", "m_PathID", "m_CullingMode", "m_UpdateMode", "m_ApplyRootMotion", "m_LinearVelocityBlending",
                                        "m_HasTransformHierarchy", "m_AllowConstantClipSamplingOptimization"}));
    auto node = [&](size_t i) { return tree.m_Nodes[i]; };
    EXPECT_STREQ(tree.GetString(node(5).m_TypeStrOffset), "PPtr<Avatar>");
    EXPECT_STREQ(tree.GetString(node(8).m_TypeStrOffset), "PPtr<RuntimeAnimatorController>");
    EXPECT_EQ(node(5).m_MetaFlag, 0u);
    EXPECT_EQ(node(6).m_MetaFlag, 0x800001u);
    EXPECT_EQ(node(7).m_MetaFlag, 0x800001u);
    EXPECT_EQ(node(11).m_MetaFlag, 0u);
    EXPECT_EQ(node(13).m_MetaFlag, 0x800000u);
    EXPECT_EQ(node(14).m_MetaFlag, 0x800000u | kMetaAlignAfter);
    EXPECT_EQ(node(15).m_MetaFlag, 0x800000u);
    EXPECT_EQ(node(16).m_MetaFlag, 0x800000u | kMetaAlignAfter);

    // Reset keeps the two flags it does not name.
    animator.SetCullingMode(2);
    animator.SetUpdateMode(2);
    animator.SetApplyRootMotion(true);
    animator.SetHasTransformHierarchy(false);
    animator.SetLinearVelocityBlending(true);
    animator.SetAllowConstantClipSamplingOptimization(false);
    animator.Reset();
    EXPECT_EQ(animator.GetCullingMode(), 0);
    EXPECT_EQ(animator.GetUpdateMode(), 0);
    EXPECT_FALSE(animator.GetApplyRootMotion());
    EXPECT_TRUE(animator.GetHasTransformHierarchy());
    EXPECT_TRUE(animator.GetLinearVelocityBlending());
    EXPECT_FALSE(animator.GetAllowConstantClipSamplingOptimization());

    // Stream round trip and the conformance of every back end.
    animator.SetAvatar(0);
    animator.SetCullingMode(1);
    animator.SetUpdateMode(2);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(animator, bytes, 0));
    EXPECT_EQ(bytes.size(), 12u + 4u + 12u + 12u + 4u + 4u + 4u + 4u);
    AnimationObjectView<Animator> copy;
    ASSERT_TRUE(ReadObjectBytesExactly(*copy.object, bytes));
    EXPECT_EQ(copy.object->GetCullingMode(), 1);
    EXPECT_EQ(copy.object->GetUpdateMode(), 2);
    EXPECT_TRUE(copy.object->GetLinearVelocityBlending());
    ExpectTransferConformance(view);

    // Version 2 data: "m_AnimatePhysics" decides the update mode.
    for (bool animatePhysics : {true, false})
    {
        SCOPED_TRACE(animatePhysics);
        TypeTree old;
        GenerateObjectTypeTree(animator, old, 0);
        old.m_Nodes[0].m_Version = 2;
        // The old layout held the flag where the hierarchy flag is now.
        for (TypeTreeNode& n : old.m_Nodes)
            if (std::string(old.GetString(n.m_NameStrOffset)) == "m_HasTransformHierarchy")
                n.m_NameStrOffset = old.AddString("m_AnimatePhysics");
        std::vector<uint8_t> oldBytes = bytes;
        oldBytes[oldBytes.size() - 4] = animatePhysics ? 1 : 0;
        AnimationObjectView<Animator> loaded;
        loaded.object->SetUpdateMode(2);
        ASSERT_TRUE(ReadObjectConverting(*loaded.object, old, oldBytes));
        EXPECT_EQ(loaded.object->GetUpdateMode(), animatePhysics ? 1 : 0);
    }
}

TEST_F(AnimatorTest, SetUpWithoutAvatar)
{
    struct Case
    {
        const char* name;
        bool hierarchy;
        bool initialised;
    };
    for (const Case& c : {Case{"hierarchy: default avatar constant", true, true}, Case{"no hierarchy: nothing to animate", false, false}})
    {
        SCOPED_TRACE(c.name);
        AnimatorRig rig;
        rig.animator->SetHasTransformHierarchy(c.hierarchy);
        rig.UseController();
        EXPECT_EQ(rig.animator->Prepare(), c.initialised);
        EXPECT_EQ(rig.animator->IsInitialized(), c.initialised);
        if (!c.initialised)
        {
            EXPECT_EQ(rig.animator->GetAvatarData().avatarConstant, nullptr);
            continue;
        }
        const AnimatorAvatarData& data = rig.animator->GetAvatarData();
        ASSERT_NE(data.avatarConstant, nullptr);
        EXPECT_TRUE(data.ownsDefaultAvatarConstant);
        EXPECT_EQ(data.avatarConstant->m_MotionNodeIndex, -1);
        EXPECT_TRUE(data.avatarConstant->m_Human.IsNull());
        // One output, a controller: the controller's own set; the body's speed is bound.
        EXPECT_EQ(rig.animator->GetBoundOutputs().size(), 1u);
        EXPECT_EQ(rig.Bindings().animationSet, rig.set);
        EXPECT_EQ(rig.Bindings().destroyAnimationSet, nullptr);
        const AnimatorBindingSet& bindings = *rig.Bindings().bindingSet;
        ASSERT_EQ(bindings.floatCount, 1u);
        EXPECT_EQ(bindings.floats[0].targetObject, rig.component);
        EXPECT_EQ(bindings.floats[0].valuePointer, &rig.component->speed);
        const EvaluationContext& context = rig.animator->GetEvaluationContext();
        EXPECT_EQ(context.m_Animator, rig.animator);
        EXPECT_EQ(context.m_Avatar, data.avatarConstant);
        EXPECT_EQ(context.m_ValueConstant, bindings.valueArrays->trimmedConstant);
        EXPECT_FALSE(context.m_IsHuman);
        EXPECT_TRUE(rig.animator->GetFireAnimationEvents());
        EXPECT_FALSE(rig.animator->IsMatchingTarget());
        EXPECT_EQ(rig.animator->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
        ASSERT_EQ(rig.animator->GetControllerPlayables().size(), 1u);
        EXPECT_EQ(rig.animator->GetControllerPlayables()[0], rig.animator->GetOwnControllerPlayable());
        EXPECT_EQ(rig.animator->GetMaxLayerCount(), 1);
        EXPECT_TRUE(rig.animator->GetOwnControllerPlayable()->BindingsAllocated());

        // The generic value reaches the body when the result is written back, and the
        // scene's default comes back.
        ValueArray& values = *data.avatarResult->m_Values;
        ASSERT_EQ(values.m_FloatCount, 1u);
        EXPECT_FLOAT_EQ(values.m_FloatValues.Get()[0], 0.25f) << "the defaults were captured";
        values.m_FloatValues.Get()[0] = 0.75f;
        WriteFloatCurves(bindings, values);
        EXPECT_FLOAT_EQ(rig.component->speed, 0.75f);
        rig.animator->WriteDefaultValues();
        EXPECT_FLOAT_EQ(rig.component->speed, 0.25f);
    }
}

// A human avatar that the provider hands out for instance 4242 while it lives: its constant
// and its list of users.
struct ProvidedHumanAvatar
{
    static inline AvatarConstant* s_Constant = nullptr;
    static inline BackReferenceList* s_Users = nullptr;
    avatar_test::HumanAvatarBuilder builder;
    BackReferenceList users{nullptr, kMemTest};
    ProvidedHumanAvatar()
    {
        s_Constant = CreateAvatarConstant(builder.skeleton, builder.referencePose, builder.referencePose, builder.human, nullptr, -1,
                                          math::xform(), builder.allocator);
        s_Users = &users;
        SetAvatarProvider([](int32_t id) -> ProvidedAvatar { return id == 4242 ? ProvidedAvatar{s_Constant, s_Users} : ProvidedAvatar{}; });
    }
    ~ProvidedHumanAvatar()
    {
        // The avatar's users forget it before its constant goes.
        users.Clear();
        s_Users = nullptr;
        DestroyAvatarConstant(s_Constant, builder.allocator);
    }
};

// Every animator that uses an avatar is on the avatar's list of users once, so a change of
// the avatar clears each of them before its constant can go stale; clearing or destroying
// an animator takes it off the list.
TEST_F(AnimatorTest, AnAvatarsChangeReachesTheAnimatorsThatUseIt)
{
    ProvidedHumanAvatar avatar;
    AnimatorRig first;
    AnimatorRig second;
    auto owners = [&] {
        std::set<Object*> found;
        for (size_t i = 0; i < avatar.users.size(); ++i)
            found.insert(avatar.users.GetPartnerOwner(i));
        return found;
    };
    for (AnimatorRig* rig : {&first, &second})
    {
        rig->animator->SetAvatar(4242);
        rig->UseController();
        ASSERT_TRUE(rig->animator->Prepare());
    }
    EXPECT_EQ(avatar.users.size(), 2u);
    EXPECT_EQ(owners(), (std::set<Object*>{first.animator, second.animator}));
    EXPECT_TRUE(avatar.users.IsConsistent());

    // Built again: still once on the list.
    first.animator->CreateObject();
    EXPECT_EQ(avatar.users.size(), 2u);
    // Cleared: off the list until it is built again.
    first.animator->ClearObject();
    EXPECT_EQ(owners(), std::set<Object*>{second.animator});
    ASSERT_TRUE(first.animator->Prepare());
    EXPECT_EQ(avatar.users.size(), 2u);

    // The avatar changes: both animators let go of its data and of the list.
    MessageData data;
    avatar.users.SendMessage(kDidModifyAvatar, data);
    for (AnimatorRig* rig : {&first, &second})
    {
        EXPECT_FALSE(rig->animator->IsInitialized());
        EXPECT_EQ(rig->animator->GetAvatarData().avatarConstant, nullptr);
    }
    EXPECT_EQ(avatar.users.size(), 0u);
    ASSERT_TRUE(first.animator->Prepare());
    ASSERT_TRUE(second.animator->Prepare());
    EXPECT_EQ(first.animator->GetAvatarData().avatarConstant, ProvidedHumanAvatar::s_Constant);

    // An animator that goes leaves the list; one given another avatar too.
    DestroyObjectChecked(first.animator, true);
    EXPECT_EQ(owners(), std::set<Object*>{second.animator});
    second.animator->SetAvatar(99);
    ASSERT_TRUE(second.animator->Prepare());
    EXPECT_EQ(avatar.users.size(), 0u);
    EXPECT_TRUE(second.animator->GetAvatarData().ownsDefaultAvatarConstant);
}

// An avatar's constant comes from the provider; a human one takes the human road.
TEST_F(AnimatorTest, SetUpWithAHumanAvatar)
{
    ProvidedHumanAvatar avatar;
    const AvatarConstant* constant = ProvidedHumanAvatar::s_Constant;
    ASSERT_NE(constant, nullptr);
    {
        AnimatorRig rig;
        rig.animator->SetAvatar(4242);
        rig.UseController();
        ASSERT_TRUE(rig.animator->Prepare());
        const AnimatorAvatarData& data = rig.animator->GetAvatarData();
        EXPECT_EQ(data.avatarConstant, constant);
        EXPECT_FALSE(data.ownsDefaultAvatarConstant);
        ASSERT_NE(data.skeletonBindings, nullptr);
        EXPECT_EQ(data.skeletonBindings->nodeCount, avatar.builder.skeleton->m_NodeCount);
        const EvaluationContext& context = rig.animator->GetEvaluationContext();
        EXPECT_TRUE(context.m_IsHuman);
        EXPECT_FALSE(context.m_HasRootMotion) << "a human moves through its pose, not the generic root";
        EXPECT_NE(data.avatarResult->m_Motion, nullptr) << "a human needs the motion output";

        // An avatar the provider does not know resolves to nothing: the default constant again.
        rig.animator->SetAvatar(99);
        ASSERT_TRUE(rig.animator->Prepare());
        EXPECT_TRUE(rig.animator->GetAvatarData().ownsDefaultAvatarConstant);
        EXPECT_FALSE(rig.animator->GetEvaluationContext().m_IsHuman);
    }
}

// Bones are matched to the skeleton of the animator's own avatar, and only for an animator
// that does not keep its transforms.
TEST_F(AnimatorTest, BonesMatchedToTheAnimatorsAvatarSkeleton)
{
    ProvidedHumanAvatar avatar;
    ASSERT_NE(ProvidedHumanAvatar::s_Constant, nullptr);
    const kinetor::skeleton::Skeleton& skeleton = *avatar.builder.skeleton;
    ASSERT_GE(skeleton.m_NodeCount, 3u);
    const uint32_t* ids = skeleton.m_ID.Get();
    AnimatorRig rig;
    rig.animator->SetAvatar(4242);
    KinetorAnimation animation;

    struct Case
    {
        const char* name;
        bool animatorObject, hierarchy;
        std::vector<uint32_t> bones;
        bool answer;
        std::vector<int16_t> indices; // expected leading indices
        bool logs;
    };
    const Case cases[] = {
        {"not an animator", false, false, {ids[1]}, false, {}, false},
        {"keeps its transforms", true, true, {ids[1]}, false, {}, false},
        {"no bones", true, false, {}, true, {}, false},
        {"all found", true, false, {ids[2], ids[0], ids[1]}, true, {2, 0, 1}, false},
        {"one missing", true, false, {ids[1], 0xDEADBEEFu, ids[2]}, false, {1, -1, 7}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        rig.animator->SetHasTransformHierarchy(c.hierarchy);
        int16_t indices[3] = {7, 7, 7};
        LogCapture log;
        Object* target = c.animatorObject ? static_cast<Object*>(rig.animator) : static_cast<Object*>(rig.controller);
        EXPECT_EQ(animation.GetSkeletonIndicesOfBones(target, c.bones.data(), int32_t(c.bones.size()), indices), c.answer);
        for (size_t i = 0; i < c.indices.size(); ++i)
            EXPECT_EQ(indices[i], c.indices[i]) << i;
        // The avatar is only an instance ID here: no object, so the message names "NULL".
        EXPECT_EQ(log.Contains("The input bones do not match the skeleton of the Avatar(NULL)."), c.logs);
    }
}

// The job lists ask the avatar data whether an animator is human instead of its constant: the
// kept answer follows every change of avatar, and a cleared animator is not human.
TEST_F(AnimatorTest, KeptHumanAnswerFollowsTheAvatar)
{
    ProvidedHumanAvatar avatar;
    ASSERT_NE(ProvidedHumanAvatar::s_Constant, nullptr);
    {
        AnimatorRig rig;
        rig.UseController();
        struct Step
        {
            const char* name;
            int32_t avatar;  // -1: clear the animator instead
            bool human;
        };
        for (const Step& step : {Step{"human", 4242, true}, Step{"unknown: the default constant", 99, false},
                                 Step{"human again", 4242, true}, Step{"cleared", -1, false}, Step{"no avatar", 0, false},
                                 Step{"human after the default", 4242, true}})
        {
            SCOPED_TRACE(step.name);
            if (step.avatar < 0)
            {
                rig.animator->ClearObject();
            }
            else
            {
                rig.animator->SetAvatar(step.avatar);
                ASSERT_TRUE(rig.animator->Prepare());
            }
            const AnimatorAvatarData& data = rig.animator->GetAvatarData();
            EXPECT_EQ(data.human, step.human);
            EXPECT_EQ(data.human, data.avatarConstant != nullptr && HasHuman(*data.avatarConstant));
        }
    }
}

// The output the animator makes, the outputs a script graph adds, and their bookkeeping.
// The own graph takes its clock from the update mode (unscaled only for mode 2), and a
// controller that keeps its state machines on the main thread keeps the graph's frame
// preparation there too.
TEST_F(AnimatorTest, TheOwnGraphFollowsTheUpdateModeAndTheControllersThreading)
{
    struct Case
    {
        int32_t updateMode;
        bool multiThreaded;
        int32_t timeSource;
    };
    const Case cases[] = {{0, true, kGraphTimeGameTime}, {1, false, kGraphTimeGameTime}, {2, true, kGraphTimeUnscaledGameTime},
                          {2, false, kGraphTimeUnscaledGameTime}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "update mode " << c.updateMode << ", multi-threaded " << c.multiThreaded);
        AnimatorRig rig;
        // A fresh animator on an inactive object has no graph yet: the graph is made by the
        // first build, after the mode and the controller are set.
        GameObject& hero = *rig.root->GetGameObjectPtr();
        DestroyObjectChecked(rig.animator, true);
        hero.SetActive(false);
        rig.animator = &rig.h.Add<Animator>(*rig.root);
        rig.animatorID = rig.animator->GetInstanceID();
        ASSERT_EQ(rig.animator->GetPlayableGraph(), nullptr);
        rig.controller->multiThreaded = c.multiThreaded;
        rig.animator->SetUpdateMode(c.updateMode);
        rig.UseController();
        hero.SetActive(true);
        ASSERT_TRUE(rig.animator->Prepare());
        PlayableGraph* graph = rig.animator->GetPlayableGraph();
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->GetTimeSource(), c.timeSource);
        EXPECT_TRUE(graph->IsPlaying());
        EXPECT_EQ(graph->IsJobSafe(), c.multiThreaded);
    }
}

TEST_F(AnimatorTest, BoundOutputs)
{
    AnimatorRig rig;
    rig.UseController();
    ASSERT_TRUE(rig.animator->Prepare());
    Animator& animator = *rig.animator;
    AnimationPlayableOutput* own = animator.GetOwnOutput();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetNameHash(), Animator::StringToHash("AnimatorOuput", 13));
    EXPECT_EQ(own->GetTarget(), &animator);
    EXPECT_EQ(own->GetSourcePlayable(), animator.GetOwnControllerPlayable());
    EXPECT_TRUE(animator.GetPlayableGraph()->IsPlaying());

    // The same output again is one entry.
    animator.AddBoundOutput(own);
    EXPECT_EQ(animator.GetBoundOutputs().size(), 1u);

    // A script graph plays a clip on the animator: a second output, so the animator builds
    // its own set from the clips of both sources and links itself to them.
    SpeedClip other("Body");
    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    AnimationClipPlayable* clipPlayable = NewInGraph<AnimationClipPlayable>(graph);
    clipPlayable->SetClip(other.clip);
    AnimationPlayableOutput* scriptOutput = NewInGraph<AnimationPlayableOutput>(graph, 0, graph);
    scriptOutput->SetTarget(&animator);
    scriptOutput->SetSourcePlayable(clipPlayable);
    EXPECT_EQ(animator.GetBoundOutputs().size(), 2u);
    EXPECT_FALSE(animator.IsInitialized()) << "a new output clears the bindings";
    ASSERT_TRUE(animator.Prepare());
    EXPECT_NE(rig.Bindings().animationSet, rig.set);
    EXPECT_NE(rig.Bindings().destroyAnimationSet, nullptr);
    EXPECT_EQ(animator.GetCollectedClips().size(), 2u);
    EXPECT_EQ(other.clip->GetUsers().size(), 1u) << "linked once";
    EXPECT_EQ(rig.bodyClip.clip->GetUsers().size(), 1u);
    EXPECT_EQ(rig.controller->GetUsers().size(), 2u) << "the controller link and the controller playable's users link";

    // Removing the output that plays the own controller playable drops the pointer.
    own->SetSourcePlayable(nullptr);
    EXPECT_EQ(animator.GetOwnControllerPlayable(), nullptr);
    EXPECT_EQ(animator.GetBoundOutputs().size(), 1u);
    EXPECT_TRUE(animator.GetControllerPlayables().empty());

    // Destroying the animator leaves the script output and its own output (whose graph goes
    // at the next command pass) without a target.
    DestroyObjectChecked(&animator, true);
    EXPECT_EQ(scriptOutput->GetTarget(), nullptr);
    EXPECT_EQ(own->GetTarget(), nullptr);
    GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
}

// An output aimed at an animator is told when the animator goes, whether or not it has a
// source (only outputs with one are bound), after its target changed, and for each of two
// animators it targets in turn; an output destroyed first leaves nothing behind.
TEST_F(AnimatorTest, DestroyedAnimatorsLeaveEveryOutputAimedAtThem)
{
    struct Case
    {
        const char* name;
        bool source;
        bool retarget;      // aimed at the second animator before the first goes
        bool graphFirst;    // the output's graph goes before the animators
    };
    for (const Case& c : {Case{"target and source", true, false, false}, Case{"target only", false, false, false},
                          Case{"target changed", true, true, false}, Case{"target changed, no source", false, true, false},
                          Case{"output destroyed first", false, false, true}})
    {
        SCOPED_TRACE(c.name);
        AnimatorRig first;
        AnimatorRig second;
        SpeedClip clip("Body");
        PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
        AnimationClipPlayable* clipPlayable = NewInGraph<AnimationClipPlayable>(graph);
        clipPlayable->SetClip(clip.clip);
        AnimationPlayableOutput* output = NewInGraph<AnimationPlayableOutput>(graph, 0, graph);
        const PlayableOutputHandle handle = output->Handle();
        auto aims = [&](const Animator& animator) {
            const dynamic_array<PlayableOutputHandle>& list = animator.GetTargetingOutputs();
            return std::count(list.begin(), list.end(), handle);
        };
        auto bound = [&](const Animator& animator) {
            return std::count_if(animator.GetBoundOutputs().begin(), animator.GetBoundOutputs().end(),
                                 [&](const AnimatorOutputBinding& b) { return b.output == handle; });
        };

        output->SetTarget(first.animator);
        output->SetTarget(first.animator);
        if (c.source)
            output->SetSourcePlayable(clipPlayable);
        EXPECT_EQ(aims(*first.animator), 1) << "once, however often it is aimed";
        EXPECT_EQ(bound(*first.animator), c.source ? 1 : 0);
        if (c.retarget)
        {
            output->SetTarget(second.animator);
            EXPECT_EQ(aims(*first.animator), 0);
            EXPECT_EQ(bound(*first.animator), 0);
            EXPECT_EQ(aims(*second.animator), 1);
            EXPECT_EQ(bound(*second.animator), c.source ? 1 : 0);
        }
        if (c.graphFirst)
        {
            GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
            GetPlayableGraphManager()->ProcessPlayableGraphCommands();
            EXPECT_EQ(aims(*first.animator), 0) << "a destroyed output leaves the list";
            DestroyObjectChecked(first.animator, true);
            DestroyObjectChecked(second.animator, true);
            continue;
        }

        DestroyObjectChecked(first.animator, true);
        EXPECT_EQ(output->GetTarget(), c.retarget ? second.animator : nullptr);
        if (c.retarget)
        {
            EXPECT_EQ(aims(*second.animator), 1) << "the first animator's going does not touch the second's list";
        }
        // The second animator goes too: the output is left without a target either way.
        DestroyObjectChecked(second.animator, true);
        EXPECT_EQ(output->GetTarget(), nullptr);
        // Setting a source now binds it to nothing.
        EXPECT_TRUE(output->SetSourcePlayable(clipPlayable));
        EXPECT_EQ(output->GetTarget(), nullptr);
        GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
        GetPlayableGraphManager()->ProcessPlayableGraphCommands();
    }
}

TEST_F(AnimatorTest, ChangedConnectionsRebindAtTheNextPreparation)
{
    AnimatorRig rig;
    rig.UseController();
    SpeedClip other("Body");
    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    AnimationMixerPlayable* mixer = NewInGraph<AnimationMixerPlayable>(graph);
    AnimationPlayableOutput* scriptOutput = NewInGraph<AnimationPlayableOutput>(graph, 0, graph);
    scriptOutput->SetTarget(rig.animator);
    scriptOutput->SetSourcePlayable(mixer);
    ASSERT_TRUE(rig.animator->Prepare());
    EXPECT_EQ(rig.animator->GetCollectedClips().size(), 1u);

    // The scene value moved by the animation comes back before the rebind.
    rig.component->speed = 0.9f;
    AnimationClipPlayable* clipPlayable = NewInGraph<AnimationClipPlayable>(graph);
    clipPlayable->SetClip(other.clip);
    mixer->SetInputCount(1);
    ASSERT_TRUE(ConnectPlayables(clipPlayable, mixer, 0, 0));
    ASSERT_TRUE(mixer->HasConnectionChanges());
    scriptOutput->OnSourceChanged();
    EXPECT_FLOAT_EQ(rig.component->speed, 0.25f) << "defaults written back";
    EXPECT_TRUE(rig.animator->IsInitialized());
    EXPECT_EQ(rig.animator->GetCollectedClips().size(), 2u) << "the new clip is bound";

    GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
}

TEST_F(AnimatorTest, DependencyMessagesClearAndPrepareRebuilds)
{
    for (const MessageIdentifier* message : {&kDidModifyAnimatorController, &kDidModifyMotion, &kDidModifyAvatar})
    {
        SCOPED_TRACE(message->messageName);
        AnimatorRig rig;
        rig.UseController();
        ASSERT_TRUE(rig.animator->Prepare());

        // While values are written back the change waits.
        rig.animator->SetGuard(kAnimatorGuardWriteBack, true);
        MessageData data;
        rig.animator->SendMessageAny(*message, data);
        EXPECT_TRUE(rig.animator->IsInitialized());
        rig.animator->SetGuard(kAnimatorGuardWriteBack, false);

        rig.animator->SendMessageAny(*message, data);
        EXPECT_FALSE(rig.animator->IsInitialized());
        EXPECT_EQ(rig.animator->GetAvatarData().avatarConstant, nullptr);
        EXPECT_EQ(rig.animator->GetEvaluationContext().m_Animator, nullptr) << "nothing left to read";
        if (message == &kDidModifyAnimatorController)
        {
            EXPECT_EQ(rig.animator->GetOwnControllerPlayable(), nullptr);
        }
        EXPECT_TRUE(rig.animator->Prepare());
        EXPECT_NE(rig.animator->GetOwnControllerPlayable(), nullptr);
    }
}

TEST_F(AnimatorTest, AnOverrideClipChangeRebindsInPlace)
{
    AnimatorRig rig;
    rig.UseController();
    ASSERT_TRUE(rig.animator->Prepare());
    AnimatorControllerPlayable* playable = rig.animator->GetOwnControllerPlayable();
    // The result's values start again from the scene's defaults when the set is rebuilt.
    rig.animator->GetAvatarData().avatarResult->m_Values->m_FloatValues.Get()[0] = 0.9f;
    MessageData data;
    rig.animator->SendMessageAny(kDidModifyOverrideClip, data);
    EXPECT_TRUE(rig.animator->IsInitialized()) << "rebuilt at once, not on the next preparation";
    EXPECT_FLOAT_EQ(rig.animator->GetAvatarData().avatarResult->m_Values->m_FloatValues.Get()[0], 0.25f);
    EXPECT_EQ(rig.animator->GetOwnControllerPlayable(), playable) << "the playable stays";
    EXPECT_TRUE(playable->BindingsAllocated());

    // With a script graph bound too, the set is the animator's own: the script's nodes let go
    // of the freed set and bind to the new one, like the controller's.
    struct CountingMixer final : AnimationMixerPlayable
    {
        int deallocations = 0;
        void DeallocateBindings() override
        {
            ++deallocations;
            AnimationMixerPlayable::DeallocateBindings();
        }
    };
    SpeedClip other("Body");
    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    CountingMixer* mixer = NewInGraph<CountingMixer>(graph);
    AnimationClipPlayable* clipPlayable = NewInGraph<AnimationClipPlayable>(graph);
    clipPlayable->SetClip(other.clip);
    mixer->SetInputCount(1);
    ASSERT_TRUE(ConnectPlayables(clipPlayable, mixer, 0, 0));
    AnimationPlayableOutput* scriptOutput = NewInGraph<AnimationPlayableOutput>(graph, 0, graph);
    scriptOutput->SetTarget(rig.animator);
    scriptOutput->SetSourcePlayable(mixer);
    ASSERT_TRUE(rig.animator->Prepare());
    ASSERT_NE(rig.Bindings().destroyAnimationSet, nullptr) << "the animator's own set";
    const int before = mixer->deallocations;
    rig.animator->SendMessageAny(kDidModifyOverrideClip, data);
    EXPECT_TRUE(rig.animator->IsInitialized());
    EXPECT_EQ(mixer->deallocations, before + 1);
    EXPECT_TRUE(mixer->BindingsAllocated());
    EXPECT_TRUE(clipPlayable->BindingsAllocated());
    EXPECT_GE(clipPlayable->GetMemory().m_Bindings, rig.animator->GetEvaluationContext().m_ClipBindings);
    EXPECT_LT(clipPlayable->GetMemory().m_Bindings,
              rig.animator->GetEvaluationContext().m_ClipBindings + rig.animator->GetEvaluationContext().m_ClipBindingCount);
    GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
}

TEST_F(AnimatorTest, ScriptsUnloadingBindsEveryAnimatorAgain)
{
    AnimatorRig rig;
    rig.UseController();
    ASSERT_TRUE(rig.animator->Prepare());
    rig.animator->ClearObject();
    ASSERT_FALSE(rig.animator->IsInitialized());
    GlobalCallbacks::Get().scriptingDomainUnloading.Invoke();
    EXPECT_TRUE(rig.animator->IsInitialized());
    EXPECT_EQ(rig.animator->GetGuards() & kAnimatorGuardGlobalRebind, 0u);
}

TEST_F(AnimatorTest, ClearObjectWaitsForThePendingEvaluation)
{
    CreateMainJobQueue("Tolva Job System", "Worker Thread", 1);
    {
        AnimatorRig rig;
        rig.UseController();
        ASSERT_TRUE(rig.animator->Prepare());
        static std::atomic<bool> done;
        done = false;
        SubmitJob(rig.animator->GetEvaluationFence(), [](void*) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            done = true;
        }, nullptr);
        rig.animator->ClearObject();
        EXPECT_TRUE(done.load());
        EXPECT_FALSE(rig.animator->IsInitialized());
    }
    ShutdownJobSystem();
    CleanupJobSystem();
}

TEST_F(AnimatorTest, VisibilityCulling)
{
    AnimatorRig rig;
    // Mode 0: visible from the start, no callbacks.
    rig.animator->InitializeVisibilityCulling();
    EXPECT_TRUE(rig.animator->IsVisible());
    EXPECT_TRUE(rig.animator->GetCullingRenderers().empty());

    // Mode 2 without a renderer in view: invisible, and its sources are paused.
    rig.UseController();
    ASSERT_TRUE(rig.animator->Prepare());
    rig.animator->SetCullingMode(2);
    EXPECT_FALSE(rig.animator->IsVisible());
    Playable* source = rig.animator->GetOwnControllerPlayable();
    EXPECT_EQ(source->GetPlayState(), kPlayablePaused);
    rig.animator->SetVisibleRenderers(true);
    EXPECT_EQ(source->GetPlayState(), kPlayablePlaying);
    rig.animator->SetVisibleRenderers(false);
    EXPECT_EQ(source->GetPlayState(), kPlayablePaused);
    rig.animator->SetCullingMode(1);
    EXPECT_EQ(source->GetPlayState(), kPlayablePlaying) << "mode 1 keeps the sources playing";
}

// Stands in for the renderers' material property binding in its slot (22): curves bound
// through it animate the objects the animator lists as bound renderers.
class MaterialPropertySlot final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return value; }
    void SetFloatValue(const BoundCurve&, float v) const override { value = v; }
    void SetObjectReferenceValue(const BoundCurve&, int32_t) const override {}
    int32_t GetObjectReferenceValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string&, bool, GenericBinding&) const override { return false; }
    const RuntimeTypeInfo* BindValue(Object&, const GenericBinding&, BoundCurve&) const override { return TypeOf<float>(); }
    mutable float value = 0;
};

TEST_F(AnimatorTest, BoundRenderersAreListedOnceAndForgottenOnDeactivation)
{
    MaterialPropertySlot slot;
    ASSERT_TRUE(GetAnimationBindingRegistry()->RegisterBinding(TypeOf<TestAnimatedComponent>(), 22, &slot));
    AnimatorRig rig;
    // The controller's clip animates two channels of one material property of the body's
    // component.
    AnimationClip* clip = ProduceAnimationObject<AnimationClip>();
    for (const char* channel : {"material._Color.r", "material._Color.g"})
    {
        GenericBinding binding;
        binding.typeID = TypeOf<TestAnimatedComponent>()->persistentTypeID;
        binding.path = Crc("Body");
        binding.attribute = Crc(channel);
        binding.customType = 22;
        clip->GetBindingConstant().genericBindings.push_back(binding);
    }
    ClipConstantBuilder builder;
    builder.Dense({{0.25f, 0.5f}, {0.75f, 1.0f}}, 1, 0);
    ClipMuscleConstant* constant = clip->CreateMuscleClip(64);
    constant->m_Clip.Set(&builder.GetClip());
    constant->m_StopTime = 1;
    DestroyClipSetBindings(rig.set, rig.setAllocator);
    dynamic_array<AnimationClip*> clips(kMemTest);
    clips.push_back(clip);
    rig.set = BuildClipSetBindings(clips, rig.setAllocator);
    rig.controller->set = rig.set;
    rig.controller->clips.clear();
    rig.controller->clips.emplace_back().SetInstanceID(clip->GetInstanceID());

    rig.UseController();
    ASSERT_TRUE(rig.animator->Prepare());
    ASSERT_EQ(rig.Bindings().bindingSet->floatCount, 2u);
    EXPECT_EQ(rig.Bindings().bindingSet->floats[0].kind, 22);
    const std::vector<int32_t> one{rig.component->GetInstanceID()};
    auto listed = [&] {
        const dynamic_array<int32_t>& ids = rig.animator->GetBoundRenderers();
        return std::vector<int32_t>(ids.begin(), ids.end());
    };
    EXPECT_EQ(listed(), one) << "two curves of one target: one entry";
    // Rebuilds collect again without repeating the target.
    rig.animator->ClearObject();
    ASSERT_TRUE(rig.animator->Prepare());
    rig.animator->Rebind(false);
    EXPECT_EQ(listed(), one);

    // Deactivation forgets the list with the runtime data (the release of a renderer's sheet
    // is the engine tests' business: there are no renderers here).
    rig.root->GetGameObjectPtr()->Deactivate(kNormalDeactivate);
    EXPECT_TRUE(rig.animator->GetBoundRenderers().empty());
    EXPECT_FALSE(rig.animator->IsInitialized());
    DestroyObjectChecked(rig.animator, true);
    DestroySingleObject(clip);
}

TEST_F(AnimatorTest, ScriptOperations)
{
    AnimatorRig rig;
    Animator& animator = *rig.animator;
    // Nothing bound yet: the setters answer "no bound playables" and state queries are zero.
    EXPECT_EQ(animator.SetFloatID(int32_t(Crc("Speed")), 1.0f), kAnimatorParameterNoBoundPlayables);
    float value = 3.0f;
    EXPECT_EQ(animator.GetFloatID(int32_t(Crc("Speed")), value), kAnimatorParameterNoBoundPlayables);
    EXPECT_EQ(value, 0.0f);
    animator.SetSpeed(0.5f);
    EXPECT_EQ(animator.GetSpeed(), 0.5f);

    rig.UseController();
    ASSERT_TRUE(animator.Prepare());
    AnimatorControllerPlayable& playable = *animator.GetOwnControllerPlayable();
    EXPECT_EQ(playable.GetMemory().m_EvaluationInput->m_Speed, 0.5f) << "the stored speed reaches the playable at Prepare";
    animator.SetSpeed(-1.0f);
    EXPECT_EQ(animator.GetSpeed(), 0.0f);
    animator.SetSpeed(std::nanf(""));
    EXPECT_EQ(animator.GetSpeed(), 0.0f);
    animator.SetSpeed(0.5f);
    EXPECT_EQ(playable.GetMemory().m_EvaluationInput->m_Speed, 0.5f);

    EXPECT_EQ(animator.SetFloatID(int32_t(Crc("Speed")), 2.0f), kParameterDone);
    EXPECT_EQ(animator.GetFloatID(int32_t(Crc("Speed")), value), kParameterDone);
    EXPECT_EQ(value, 2.0f);
    EXPECT_EQ(animator.GetFloatID(int32_t(Crc("x")), value), kParameterMissing);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(animator.SetBoolID(int32_t(Crc("Speed")), true), kParameterWrongType);
    EXPECT_EQ(animator.SetTriggerID(int32_t(Crc("Go"))), kParameterDone);
    EXPECT_EQ(animator.ResetTriggerID(int32_t(Crc("Go"))), kParameterDone);
    EXPECT_EQ(animator.SetIntegerID(int32_t(Crc("Jump")), 1), kParameterWrongType);

    AnimatorStateInfo info = animator.GetAnimatorStateInfo(0, 0);
    EXPECT_EQ(info.m_Name, int32_t(Crc("Idle")));
    EXPECT_EQ(info.m_FullPath, int32_t(Crc("Base Layer.Idle")));
    EXPECT_EQ(animator.GetAnimatorStateInfo(5, 0).m_Name, 0);

    // Play records a request the next evaluation applies.
    animator.Play(0, int32_t(Crc("Run")), 0.25f);
    EXPECT_TRUE(rig.animator->GetOwnControllerPlayable()->GetControllerMemory() != nullptr);
    GotoStateInfo* request = playable.GetGotoState(0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->m_StateID, Crc("Run"));
    EXPECT_EQ(request->m_NormalizedTime, 0.25f);
    // Negative infinity on the current state keeps it playing where it is.
    request->m_StateID = 0;
    animator.Play(-1, int32_t(Crc("Idle")), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(request->m_StateID, 0u);
    // A state no layer holds plays nothing and warns.
    {
        ObservedLog log;
        animator.Play(-1, int32_t(Crc("Nowhere")), 0.0f);
        EXPECT_EQ(request->m_StateID, 0u);
        EXPECT_FALSE(log.Entries().empty());
    }
}

TEST_F(AnimatorTest, StringToHashAndStatusTexts)
{
    EXPECT_EQ(Animator::StringToHash("abc", 3), 891568578);
    EXPECT_EQ(Animator::StringToHash(nullptr, 0), 0);
    EXPECT_EQ(Animator::StringToHash("", 0), 0);
    EXPECT_EQ(Animator::StringToHash("abc\0def", 7), 891568578);

    AnimationObjectView<Animator> view;
    struct Case
    {
        int32_t status;
        const char* text;
    };
    for (const Case& c : {Case{kParameterWrongType, "Parameter type 'Jumpp' does not match."},
                          Case{kParameterMissing, "Parameter 'Jumpp' does not exist."},
                          Case{kParameterDrivenByCurve, "Parameter 'Jumpp' is controlled by a curve."}, Case{0, nullptr},
                          Case{kParameterInvalidPlayable, nullptr}, Case{kAnimatorParameterNoBoundPlayables, nullptr},
                          Case{kParameterMissing | kParameterWrongType, nullptr}})
    {
        SCOPED_TRACE(c.status);
        ObservedLog log;
        view.object->ReportParameterStatus(c.status, "Jumpp");
        if (c.text == nullptr)
        {
            EXPECT_TRUE(log.Entries().empty());
            continue;
        }
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].text.find(c.text), std::string::npos) << log.Entries()[0].text;
        EXPECT_EQ(log.Entries()[0].instanceID, view.object->GetInstanceID());
    }
}
// What the recording behaviour calls saw: behaviour, slot, the int argument, the state's full
// path hash (0 for state machine messages) and whether the playable was passed.
struct BehaviourCall
{
    int32_t behaviour;
    int32_t slot;
    int32_t value;
    int32_t fullPath;
    bool withPlayable;
    bool operator==(const BehaviourCall&) const = default;
};

class RecordingBehaviourCalls final : public IStateMachineBehaviourCalls
{
public:
    RecordingBehaviourCalls() { SetStateMachineBehaviourCalls(this); }
    ~RecordingBehaviourCalls() { SetStateMachineBehaviourCalls(nullptr); }
    bool IsReceiving(Object& behaviour) override { return disabled.count(behaviour.GetInstanceID()) == 0; }
    int32_t GetMethodParameterCount(Object& behaviour, int32_t) override
    {
        auto it = parameterCounts.find(behaviour.GetInstanceID());
        return it != parameterCounts.end() ? it->second : 3;
    }
    bool Invoke(Object& behaviour, int32_t slot, Animator&, const AnimatorStateInfo* info, int32_t value,
                AnimatorControllerPlayable* playable) override
    {
        EXPECT_NE(GetExecutionRestrictions() & kDisableImmediateDestruction, 0u) << "calls out run with immediate destruction off";
        calls.push_back({behaviour.GetInstanceID(), slot, value, info != nullptr ? info->m_FullPath : 0, playable != nullptr});
        if (onCall)
            onCall(behaviour.GetInstanceID());
        return true;
    }
    std::set<int32_t> disabled;
    std::map<int32_t, int32_t> parameterCounts;
    std::vector<BehaviourCall> calls;
    std::function<void(int32_t)> onCall;
};

// The rig with behaviours: two on "Idle" (in list order), one on "Run".
struct BehaviourRig : AnimatorRig
{
    BehaviourRig()
    {
        for (int i = 0; i < 3; ++i)
        {
            behaviours.push_back(ProduceAnimationObject<TestBehaviour>());
            controller->behaviours.emplace_back().SetInstanceID(behaviours.back()->GetInstanceID());
        }
        controller->description.m_StateMachineBehaviourRanges = {
            {StateKey{Crc("Base Layer.Idle"), 0}, StateRange{0, 2}},
            {StateKey{Crc("Base Layer.Run"), 0}, StateRange{2, 1}},
        };
        for (uint32_t i = 0; i < 3; ++i)
            controller->description.m_StateMachineBehaviourIndices.push_back(i);
        UseController();
        EXPECT_TRUE(animator->Prepare());
    }
    ~BehaviourRig()
    {
        for (TestBehaviour* b : behaviours)
            DestroySingleObject(b);
    }
    int32_t Id(int i) const { return behaviours[size_t(i)]->GetInstanceID(); }
    AnimatorControllerPlayable& Playable() { return *animator->GetOwnControllerPlayable(); }
    std::vector<TestBehaviour*> behaviours;
};

TEST_F(AnimatorTest, BehaviourMessagesReachTheBehavioursOfAState)
{
    RecordingBehaviourCalls recording;
    BehaviourRig rig;
    ASSERT_TRUE(rig.animator->HasStateMachineBehaviours());
    ASSERT_NE(rig.animator->GetStateMachineBehaviours(), nullptr);
    EXPECT_EQ(rig.animator->GetStateMachineBehaviours()->size(), 3u);
    AnimatorStateInfo idle = rig.animator->GetAnimatorStateInfo(0, 0);
    ASSERT_EQ(idle.m_FullPath, int32_t(Crc("Base Layer.Idle")));

    // Four parameters get the controller playable, three do not; list order holds.
    recording.parameterCounts[rig.Id(0)] = 4;
    EXPECT_TRUE(rig.animator->SendStateMessage(rig.Playable(), idle, 0, kOnStateEnter));
    EXPECT_EQ(recording.calls, (std::vector<BehaviourCall>{{rig.Id(0), 22, 0, idle.m_FullPath, true}, {rig.Id(1), 22, 0, idle.m_FullPath, false}}));

    // Disabling the first inside its call does not skip the second.
    recording.calls.clear();
    recording.onCall = [&](int32_t id) {
        if (id == rig.Id(0))
            recording.disabled.insert(rig.Id(0));
    };
    rig.animator->SendStateMessage(rig.Playable(), idle, 0, kOnStateUpdate);
    ASSERT_EQ(recording.calls.size(), 2u);
    EXPECT_EQ(recording.calls[1].behaviour, rig.Id(1));
    recording.onCall = nullptr;
    recording.disabled.clear();

    // A state machine message: (a, b) is the key, a the argument; three parameters take the playable.
    recording.calls.clear();
    recording.parameterCounts[rig.Id(2)] = 3;
    EXPECT_TRUE(rig.animator->SendStateMachineMessage(rig.Playable(), int32_t(Crc("Base Layer.Run")), 0, ::kOnStateMachineExit));
    EXPECT_EQ(recording.calls, (std::vector<BehaviourCall>{{rig.Id(2), 28, int32_t(Crc("Base Layer.Run")), 0, true}}));

    // No entry for the key: nothing is called.
    recording.calls.clear();
    AnimatorStateInfo nowhere = idle;
    nowhere.m_FullPath = 12345;
    EXPECT_FALSE(rig.animator->SendStateMessage(rig.Playable(), nowhere, 0, kOnStateEnter));
    EXPECT_TRUE(recording.calls.empty());

    // An id that is not one message bit.
    {
        ObservedLog log;
        EXPECT_FALSE(rig.animator->SendStateMessage(rig.Playable(), idle, 0, 3));
        ASSERT_EQ(log.Entries().size(), 2u) << "once per behaviour";
        EXPECT_NE(log.Entries()[0].text.find("Unknow Message ID: 3"), std::string::npos) << log.Entries()[0].text;
        EXPECT_TRUE(recording.calls.empty());
    }
}

// Reads one behaviour asset "from disk": the behaviour of that instance ID, made anew.
class OneBehaviourOnDisk final : public PersistentManagerServices
{
public:
    explicit OneBehaviourOnDisk(int32_t id) : m_ID(id), m_Previous(GetPersistentManagerServices()) { SetPersistentManagerServices(this); }
    ~OneBehaviourOnDisk() override { SetPersistentManagerServices(m_Previous); }
    void MakeObjectUnpersistent(int32_t, bool) override {}
    Object* ReadObject(int32_t id) override
    {
        if (id != m_ID)
            return nullptr;
        ++reads;
        return Object::Produce(TypeOf<TestBehaviour>(), TypeOf<TestBehaviour>(), id, kMemTest, kCreateObjectDefault);
    }
    Object* ReadObjectThreaded(int32_t) override { return nullptr; }
    Object* FindLoadedNotIntegrated(int32_t) override { return nullptr; }
    bool IsInstanceIDAvailableOnDisk(int32_t id) override { return id == m_ID; }
    PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t) override { return PPtrLocalIdentifier{0, 0}; }
    int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier&) override { return 0; }
    int32_t GetInstanceIDFromPathAndLocalIdentifier(const char*, int64_t) override { return 0; }
    void LoadPreloadDataObjects(Object*) override {}
    bool LoadAndIntegrateAllObjects(const char*) override { return false; }
    int reads = 0;

private:
    int32_t m_ID;
    PersistentManagerServices* m_Previous;
};

TEST_F(AnimatorTest, ABehaviourAssetNotInMemoryIsLoadedForItsMessage)
{
    RecordingBehaviourCalls recording;
    constexpr int32_t kOnDisk = 900001;
    AnimatorRig rig;
    OneBehaviourOnDisk disk(kOnDisk);
    rig.controller->behaviours.emplace_back().SetInstanceID(kOnDisk);
    rig.controller->description.m_StateMachineBehaviourRanges = {{StateKey{Crc("Base Layer.Idle"), 0}, StateRange{0, 1}}};
    rig.controller->description.m_StateMachineBehaviourIndices.push_back(0);
    rig.UseController();
    ASSERT_TRUE(rig.animator->Prepare());
    ASSERT_EQ(disk.reads, 1) << "listing the behaviours loads it";
    // Unloaded since: the message loads it again.
    DestroySingleObject(InstanceIDToLoadedObject(kOnDisk));
    ASSERT_EQ(InstanceIDToLoadedObject(kOnDisk), nullptr);
    const AnimatorStateInfo idle = rig.animator->GetAnimatorStateInfo(0, 0);
    EXPECT_TRUE(rig.animator->SendStateMessage(*rig.animator->GetOwnControllerPlayable(), idle, 0, kOnStateEnter));
    EXPECT_EQ(disk.reads, 2);
    EXPECT_EQ(recording.calls, (std::vector<BehaviourCall>{{kOnDisk, 22, 0, idle.m_FullPath, false}}));
    DestroySingleObject(InstanceIDToLoadedObject(kOnDisk));
}

TEST_F(AnimatorTest, StateEventsGoWithTheirStates)
{
    RecordingBehaviourCalls recording;
    BehaviourRig rig;
    StateMachineMemory& memory = *rig.Playable().GetControllerMemory()->m_StateMachineMemory.Get()[0];
    StateMachineOutput& output = *rig.Playable().GetMemory().m_Workspace->m_StateMachineOutputs[0];
    rig.Playable().GetControllerMemory()->m_FirstEval = 1;
    // Idle is current; Run is the state the completed transition left.
    memory.m_CurrentStateIndex = 0;
    memory.m_ExitStateIndex = 1;
    struct Case
    {
        bool completed;
        int32_t currentEvent, nextEvent;
        std::vector<int32_t> expectedPaths; // in call order, one per behaviour call
        std::vector<int32_t> expectedSlots;
    };
    const int32_t idle = int32_t(Crc("Base Layer.Idle")), run = int32_t(Crc("Base Layer.Run"));
    for (const Case& c : {
             // Completed: the current event names the exit state, the next event the current.
             Case{true, 26, 25, {run, idle, idle}, {23, 22, 22}},
             // Not completed and not in transition: the next state cannot be asked.
             Case{false, 28, 128, {idle, idle}, {24, 24}},
         })
    {
        SCOPED_TRACE(c.completed);
        recording.calls.clear();
        output.m_TransitionCompleted = c.completed;
        output.m_CurrentStateEvent = c.currentEvent;
        output.m_NextStateEvent = c.nextEvent;
        output.m_InterruptedStateEvent = 128;
        EXPECT_TRUE(rig.animator->SendStateMachineMessages(7));
        std::vector<int32_t> paths, slots;
        for (const BehaviourCall& call : recording.calls)
        {
            paths.push_back(call.fullPath);
            slots.push_back(call.slot);
        }
        EXPECT_EQ(paths, c.expectedPaths);
        EXPECT_EQ(slots, c.expectedSlots);
    }
    // The move and IK bits go with masks 8 and 16 only.
    recording.calls.clear();
    output.m_TransitionCompleted = false;
    output.m_CurrentStateEvent = 25;
    EXPECT_TRUE(rig.animator->SendStateMachineMessages(8));
    ASSERT_EQ(recording.calls.size(), 2u);
    EXPECT_EQ(recording.calls[0].slot, 25);
    recording.calls.clear();
    rig.animator->SendAnimatorIK(0);
    ASSERT_EQ(recording.calls.size(), 2u);
    EXPECT_EQ(recording.calls[0].slot, 26);
}

TEST_F(AnimatorTest, ABehaviourThatDestroysItsAnimatorEndsTheLoop)
{
    RecordingBehaviourCalls recording;
    BehaviourRig rig;
    rig.Playable().GetControllerMemory()->m_FirstEval = 1;
    StateMachineOutput& output = *rig.Playable().GetMemory().m_Workspace->m_StateMachineOutputs[0];
    output.m_CurrentStateEvent = 25;
    output.m_TransitionCompleted = false;
    const int32_t goID = rig.root->GetGameObjectPtr()->GetInstanceID();
    // Scripts cannot destroy at once here (the restriction refuses it); the destruction is
    // forced past it, as the worst a callback can do.
    recording.onCall = [&](int32_t) {
        const uint32_t restrictions = SetExecutionRestrictions(0);
        if (Object* go = InstanceIDToLoadedObject(goID))
            DestroyObjectChecked(go, true);
        SetExecutionRestrictions(restrictions);
    };
    rig.animator->SendStateMachineMessages(7);
    EXPECT_EQ(recording.calls.size(), 1u) << "the second behaviour is not called for a destroyed animator";
    EXPECT_EQ(InstanceIDToLoadedObject(rig.animatorID), nullptr);

    // Clearing the animator's data inside a callback ends the loop the same way.
    BehaviourRig second;
    second.Playable().GetControllerMemory()->m_FirstEval = 1;
    StateMachineOutput& secondOutput = *second.Playable().GetMemory().m_Workspace->m_StateMachineOutputs[0];
    // The exit state's message first; the current state's would follow.
    StateMachineMemory& secondMemory = *second.Playable().GetControllerMemory()->m_StateMachineMemory.Get()[0];
    secondMemory.m_CurrentStateIndex = 0;
    secondMemory.m_ExitStateIndex = 1;
    secondOutput.m_TransitionCompleted = true;
    secondOutput.m_CurrentStateEvent = 26;
    secondOutput.m_NextStateEvent = 25;
    recording.calls.clear();
    recording.onCall = [&](int32_t) { second.animator->ClearObject(); };
    second.animator->SendStateMachineMessages(7);
    EXPECT_EQ(recording.calls.size(), 1u);
}

TEST_F(AnimatorTest, NoBehavioursCostNoCall)
{
    RecordingBehaviourCalls recording;
    AnimatorRig rig;
    rig.UseController();
    ASSERT_TRUE(rig.animator->Prepare());
    EXPECT_FALSE(rig.animator->HasStateMachineBehaviours());
    EXPECT_FALSE(rig.animator->SendStateMachineMessages(7));
    EXPECT_TRUE(recording.calls.empty());
}
} // namespace animator_test
