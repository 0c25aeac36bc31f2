// The animator's script API over its registered natives and a real Animator playing a
// controller built here: the name hash, playing states, parameters by name with their
// warnings, the state of a layer, speed, the controller and bound outputs, and the
// null-reference exception of a destroyed animator.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <string>

#include "EngineTestWorld.h"
#include "animation/ControllerConstantBuilder.h"
#include "animation/animator/Animator.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "animation/playables/AnimationMixerPlayable.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AnimationSet.h"
#include "api/animation/Animator.h"
#include "core/hash/CRC32.h"
#include "core/memory/MemoryManager.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transform/Transform.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ScriptComponents.h"
#include "api/animation/AnimationPlayables.h"
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/Exception.h"
#include "support/LogCapture.h"

// A controller that answers the constant the test gives it.
class EngineTestController : public RuntimeAnimatorController
{
    TOLVA_DECLARE_OBJECT_CLASS(EngineTestController, RuntimeAnimatorController)
public:
    EngineTestController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { Super::Transfer(transfer); }
    const kinetor::animation::ControllerConstant* GetControllerConstant(bool = true) const override { return constant; }
    const kinetor::animation::AnimationSet* GetAnimationSet() const override { return &set; }
    const AnimationClipVector& GetAnimationClips() const override { return clips; }
    core::string StringFromID(uint32_t) const override { return core::string(); }
    const StateMachineBehaviourVector& GetStateMachineBehaviours() const override { return behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() const override { return description; }
    bool GetMultiThreadedStateMachine() const override { return false; }
    AnimationClipVector GetAnimationClipsCopy() const override { return clips; }

    const kinetor::animation::ControllerConstant* constant = nullptr;
    kinetor::animation::AnimationSet set;
    AnimationClipVector clips{kMemTest};
    StateMachineBehaviourVector behaviours{kMemTest};
    StateMachineBehaviourVectorDescription description;
};
void EngineTestController::RegisterClass()
{
    RegisterObjectClass<EngineTestController>(
        ObjectClassDescription{"EngineTestController", "", 1310001, false, false, nullptr, nullptr, nullptr});
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(EngineTestController)

// State machine behaviours as scripts write them: one with the playable, one without, one
// that raises, and a method with the wrong parameter classes.
namespace AnimatorScripts
{
struct Heard
{
    std::string who;
    int32_t fullPath;
    int32_t layer;
    bool animator;
    bool playable;
};
std::vector<Heard>& Log()
{
    static std::vector<Heard> log;
    return log;
}
class WithPlayable : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(WithPlayable, TolvaEngine::MonoBehaviour)
public:
    WithPlayable() {}
    CIL_METHOD(public, void, OnStateEnter,
               (cilnat::Ref<TolvaEngine::Animator> animator, TolvaEngine::AnimatorStateInfo info, int32_t layer,
                TolvaEngine::Animations::AnimatorControllerPlayable playable))
    {
        Log().push_back({"WithPlayable", info.get_fullPathId(), layer, bool(animator), playable.GetPlayableHandle().m_Handle != nullptr});
    }
};
class WithoutPlayable : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(WithoutPlayable, TolvaEngine::MonoBehaviour)
public:
    WithoutPlayable() {}
    CIL_METHOD(public, void, OnStateEnter, (cilnat::Ref<TolvaEngine::Animator> animator, TolvaEngine::AnimatorStateInfo info, int32_t layer))
    {
        Log().push_back({"WithoutPlayable", info.get_fullPathId(), layer, bool(animator), false});
    }
    CIL_METHOD(public, void, OnStateExit, (cilnat::Ref<System::Object> animator, float, int32_t layer))
    {
        Log().push_back({"wrong classes", 0, layer, bool(animator), false});
    }
};
class Raising : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Raising, TolvaEngine::MonoBehaviour)
public:
    Raising() {}
    CIL_METHOD(public, void, OnStateEnter, (cilnat::Ref<TolvaEngine::Animator>, TolvaEngine::AnimatorStateInfo, int32_t))
    {
        Log().push_back({"Raising", 0, 0, true, false});
        cilnat::RaiseNew<System::InvalidOperationException>("behaviour failed");
    }
};
class IKListener : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(IKListener, TolvaEngine::MonoBehaviour)
public:
    IKListener() {}
    CIL_METHOD(public, void, OnAnimatorIK, (int32_t layer)) { Log().push_back({"OnAnimatorIK", 0, layer, true, false}); }
};
} // namespace AnimatorScripts

namespace EngineTests
{
namespace
{
const TestClasses kClasses(&EngineTestController::RegisterClass);
const TestScripts kScripts([](cilnat::ImageBuilder& image) {
    image.Class<AnimatorScripts::WithPlayable>("", "WithPlayable");
    image.Class<AnimatorScripts::WithoutPlayable>("", "WithoutPlayable");
    image.Class<AnimatorScripts::Raising>("", "Raising");
    image.Class<AnimatorScripts::IKListener>("", "IKListener");
});

using namespace controller_playable_test;
using ManagedAnimator = TolvaEngine::Animator;

uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }

class AnimatorEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        DestroyPlayableGraphManager();
        CreatePlayableGraphManager();
        InstallAnimatorHooks();
        ControllerDesc desc;
        desc.parameters = {{Crc("Speed"), kinetor::kFloatType, 0.5f}, {Crc("Jump"), kinetor::kBoolType}, {Crc("Go"), kinetor::kTriggerType}};
        MachineDesc machine;
        StateDesc idle;
        idle.name = Crc("Idle");
        idle.fullPath = Crc("Base Layer.Idle");
        StateDesc run = idle;
        run.name = Crc("Run");
        run.fullPath = Crc("Base Layer.Run");
        machine.states = {idle, run};
        desc.machines = {machine};
        desc.layers = {LayerDesc{}};
        m_Controller = static_cast<EngineTestController*>(
            Object::Produce(TypeOf<EngineTestController>(), TypeOf<EngineTestController>(), 0, kMemTest, kCreateObjectDefault));
        m_Controller->constant = BuildControllerConstant(desc, m_Blob);
    }
    void TearDown() override
    {
        for (int32_t id : m_Made)
            if (Object* go = InstanceIDToLoadedObject(id))
                DestroyObjectChecked(go, true);
        m_Made.clear();
        DestroySingleObject(m_Controller);
        DestroyPlayableGraphManager();
        CreatePlayableGraphManager();
        EngineTest::TearDown();
    }
    // An active game object with an animator; with the controller when asked.
    ::Animator& NewAnimator(bool withController)
    {
        ::GameObject* go = CreateGameObjectWithComponents("hero", true, {"Transform"});
        m_Made.push_back(go->GetInstanceID());
        ::Animator& animator = *static_cast<::Animator*>(AddComponentUnchecked(*go, TypeOf<::Animator>()));
        if (withController)
            animator.SetRuntimeAnimatorController(m_Controller->GetInstanceID());
        return animator;
    }
    static Ref<ManagedAnimator> Managed(::Animator& animator)
    {
        return Ref<ManagedAnimator>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(&animator)));
    }

    kinetor::memory::ChainedAllocator m_Blob{4096, kMemAnimation};
    EngineTestController* m_Controller = nullptr;
};

TEST_F(AnimatorEngineTest, StringToHash)
{
    EXPECT_EQ(ManagedAnimator::StringToHash(Str("abc")), 891568578);
    EXPECT_EQ(ManagedAnimator::StringToHash(Ref<System::String>()), 0);
    EXPECT_EQ(ManagedAnimator::StringToHash(Str("")), 0);
    EXPECT_EQ(ManagedAnimator::StringToHash(System::String::New(std::string_view("abc\0def", 7))), 891568578)
        << "the name ends at its zero character";
    EXPECT_EQ(ManagedAnimator::StringToHash(Str("Base Layer.Idle")), int32_t(Crc("Base Layer.Idle")));
}

TEST_F(AnimatorEngineTest, ParametersStatesAndSpeed)
{
    ::Animator& native = NewAnimator(true);
    Ref<ManagedAnimator> animator = Managed(native);
    ASSERT_TRUE(bool(animator));
    EXPECT_TRUE(animator->get_hasBoundPlayables());
    EXPECT_EQ(animator->get_runtimeAnimatorController().Object(), reinterpret_cast<System::Object*>(GetScriptingWrapper(m_Controller)));
    ASSERT_TRUE(native.Prepare());

    animator->SetFloat(Str("Speed"), 2.5f);
    EXPECT_FLOAT_EQ(animator->GetFloat(Str("Speed")), 2.5f);
    animator->SetBool(Str("Jump"), true);
    animator->SetTrigger(Str("Go"));
    animator->ResetTrigger(Str("Go"));
    bool jump = false;
    EXPECT_EQ(native.GetOwnControllerPlayable()->GetBool(Crc("Jump"), jump), kParameterDone);
    EXPECT_TRUE(jump);

    // Failures warn with the parameter's name and change nothing.
    struct Case
    {
        const char* what;
        std::function<void()> call;
        const char* text;
    };
    const Case cases[] = {
        {"missing getter", [&] { EXPECT_EQ(animator->GetFloat(Str("x")), 0.0f); }, "Parameter 'x' does not exist."},
        {"misspelt bool", [&] { animator->SetBool(Str("Jumpp"), true); }, "Parameter 'Jumpp' does not exist."},
        {"wrong type", [&] { animator->SetInteger(Str("Jump"), 3); }, "Parameter type 'Jump' does not match."},
        {"float as bool", [&] { animator->SetBool(Str("Speed"), false); }, "Parameter type 'Speed' does not match."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        c.call();
        EXPECT_TRUE(log.Contains(c.text)) << log.Text();
    }
    EXPECT_FLOAT_EQ(animator->GetFloat(Str("Speed")), 2.5f);

    // The state of the layer, by name.
    TolvaEngine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName(Str("Idle")));
    EXPECT_TRUE(info.IsName(Str("Base Layer.Idle")));
    EXPECT_FALSE(info.IsName(Str("Run")));

    // Play records a request; an unknown state on any layer plays nothing and warns.
    AnimatorControllerPlayable& playable = *native.GetOwnControllerPlayable();
    animator->Play(ManagedAnimator::StringToHash(Str("Run")), 0, 0.5f);
    EXPECT_EQ(playable.GetGotoState(0)->m_StateID, Crc("Run"));
    EXPECT_FLOAT_EQ(playable.GetGotoState(0)->m_NormalizedTime, 0.5f);
    playable.GetGotoState(0)->m_StateID = 0;
    {
        LogCapture log;
        animator->Play(ManagedAnimator::StringToHash(Str("Nowhere")), -1, 0.0f);
        EXPECT_EQ(playable.GetGotoState(0)->m_StateID, 0u);
        EXPECT_TRUE(log.Contains("State could not be found")) << log.Text();
    }
    // From the current time (negative infinity) on the state that plays: nothing to do.
    animator->Play(ManagedAnimator::StringToHash(Str("Idle")));
    EXPECT_EQ(playable.GetGotoState(0)->m_StateID, 0u);

    animator->set_speed(-1.0f);
    EXPECT_EQ(native.GetSpeed(), 0.0f);
    animator->set_speed(0.5f);
    EXPECT_EQ(native.GetSpeed(), 0.5f);
    EXPECT_EQ(playable.GetMemory().m_EvaluationInput->m_Speed, 0.5f);
    animator->StopPlayback();
    EXPECT_EQ(native.GetSpeed(), 0.5f);
}

TEST_F(AnimatorEngineTest, WithoutAController)
{
    ::Animator& native = NewAnimator(false);
    Ref<ManagedAnimator> animator = Managed(native);
    EXPECT_EQ(animator->get_runtimeAnimatorController().Object(), nullptr);
    EXPECT_FALSE(animator->get_hasBoundPlayables());
    {
        LogCapture log;
        animator->SetFloat(Str("Speed"), 1.0f);
        animator->Play(1, 0, 0.0f);
        EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).get_fullPathId(), 0);
        EXPECT_FALSE(log.Contains("Parameter")) << "no bound playables is not a parameter mistake";
    }

    // A script graph without a controller playable drives the animator: bound, but there is
    // no parameter to set, and nothing is reported.
    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    AnimationMixerPlayable* mixer = new (TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(AnimationMixerPlayable), 16)) AnimationMixerPlayable();
    graph->AddPlayable(mixer);
    AnimationPlayableOutput* output =
        new (TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(AnimationPlayableOutput), 16)) AnimationPlayableOutput(0, graph);
    graph->AddOutput(output);
    output->SetTarget(&native);
    output->SetSourcePlayable(mixer);
    EXPECT_TRUE(animator->get_hasBoundPlayables());
    EXPECT_EQ(native.SetTriggerID(int32_t(Crc("Go"))), 0);
    {
        LogCapture log;
        animator->SetTrigger(Str("Go"));
        EXPECT_FALSE(log.Contains("Parameter")) << log.Text();
    }
    GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
}

TEST_F(AnimatorEngineTest, ADestroyedAnimatorRaisesNullReference)
{
    ::Animator& native = NewAnimator(true);
    Ref<ManagedAnimator> animator = Managed(native);
    DestroyObjectChecked(&native, true);
    const std::function<void()> calls[] = {
        [&] { animator->Play(1, 0, 0.0f); },
        [&] { animator->SetFloat(Str("Speed"), 1.0f); },
        [&] { animator->GetFloat(Str("Speed")); },
        [&] { animator->SetBool(Str("Jump"), true); },
        [&] { animator->SetInteger(Str("Jump"), 1); },
        [&] { animator->SetTrigger(Str("Go")); },
        [&] { animator->ResetTrigger(Str("Go")); },
        [&] { animator->GetCurrentAnimatorStateInfo(0); },
        [&] { animator->set_speed(1.0f); },
        [&] { animator->StopPlayback(); },
        [&] { animator->get_runtimeAnimatorController(); },
        [&] { animator->get_hasBoundPlayables(); },
    };
    for (size_t i = 0; i < std::size(calls); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Catch(calls[i]).className, "System.NullReferenceException");
    }
    EXPECT_EQ(Catch([] { ManagedAnimator::StringToHash(Str("abc")); }).className, "");
}
TEST_F(AnimatorEngineTest, TheIKCallbackReachesTheScriptsOfTheGameObject)
{
    using namespace AnimatorScripts;
    ::Animator& animator = NewAnimator(true);
    ASSERT_TRUE(animator.Prepare());
    GetMessageHandler().ResolveCallbacks();
    ScriptingObjectPtr added = AddComponentFromScript(animator.GetGameObject(),
                                                      reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<IKListener>().Object()));
    ASSERT_NE(added, nullptr);
    Log().clear();
    animator.SendAnimatorIK(1);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].who, "OnAnimatorIK");
    EXPECT_EQ(Log()[0].layer, 1);
    EXPECT_EQ(animator.GetGuards() & kAnimatorGuardIKCallback, 0u) << "the guard is held only during the call";
}

TEST_F(AnimatorEngineTest, CullingFollowsTheRenderersBelow)
{
    ::Animator& animator = NewAnimator(true);
    ASSERT_TRUE(animator.Prepare());
    ::Transform* root = animator.QueryTransform();
    ::GameObject* child = CreateGameObjectWithComponents("body", true, {"Transform", "SpriteRenderer"});
    child->QueryComponent<::Transform>()->SetParent(root, kLocalPositionStays);
    ::Renderer* renderer = child->QueryComponent<::Renderer>();
    ASSERT_NE(renderer, nullptr);

    // Mode 0: visible, nothing registered.
    animator.InitializeVisibilityCulling();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_TRUE(animator.GetCullingRenderers().empty());

    // Mode 2: the renderer below is watched; unseen, the animator's sources pause.
    animator.SetCullingMode(2);
    ASSERT_EQ(animator.GetCullingRenderers().size(), 1u);
    EXPECT_EQ(animator.GetCullingRenderers()[0], renderer->GetInstanceID());
    EXPECT_FALSE(animator.IsVisible());
    Playable* source = animator.GetOwnControllerPlayable();
    EXPECT_EQ(source->GetPlayState(), kPlayablePaused);
    renderer->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(source->GetPlayState(), kPlayablePlaying);
    renderer->BecameInvisible();
    EXPECT_FALSE(animator.IsVisible());
    renderer->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());

    // The last renderer going away leaves the animator unseen and the list empty.
    DestroyObjectChecked(child, true);
    EXPECT_TRUE(animator.GetCullingRenderers().empty());
    EXPECT_FALSE(animator.IsVisible());
    EXPECT_EQ(source->GetPlayState(), kPlayablePaused);

    // A renderer added later is watched from then on. (This world starts its object model
    // without the graphics step that resolves the native message handlers.)
    GetMessageHandler().ResolveCallbacks();
    ::Tolva::Component* added = AddComponentByClassName(animator.GetGameObject(), "SpriteRenderer", nullptr);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(animator.GetCullingRenderers().size(), 1u);
    EXPECT_EQ(animator.GetCullingRenderers()[0], added->GetInstanceID());
}

TEST_F(AnimatorEngineTest, BehaviourMessagesCallTheScripts)
{
    using namespace AnimatorScripts;
    // Three behaviours on "Idle", in list order: the raising one first.
    auto addScript = [&](ScriptingObjectPtr type) {
        Ref<TolvaEngine::GameObject> go = NewGameObject("behaviour");
        ScriptingObjectPtr added = AddComponentFromScript(*static_cast<::GameObject*>(go->cachedPtr), type);
        EXPECT_NE(added, nullptr);
        return static_cast<::Object*>(reinterpret_cast<TolvaEngine::Object*>(added)->cachedPtr);
    };
    ::Object* raising = addScript(reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<Raising>().Object()));
    ::Object* with = addScript(reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<WithPlayable>().Object()));
    ::Object* without = addScript(reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<WithoutPlayable>().Object()));
    for (::Object* b : {raising, with, without})
        m_Controller->behaviours.emplace_back().SetInstanceID(b->GetInstanceID());
    m_Controller->description.m_StateMachineBehaviourRanges = {{StateKey{Crc("Base Layer.Idle"), 0}, StateRange{0, 3}}};
    for (uint32_t i = 0; i < 3; ++i)
        m_Controller->description.m_StateMachineBehaviourIndices.push_back(i);

    ::Animator& native = NewAnimator(true);
    ASSERT_TRUE(native.Prepare());
    ASSERT_TRUE(native.HasStateMachineBehaviours());
    const AnimatorStateInfo idle = native.GetAnimatorStateInfo(0, 0);
    Log().clear();
    {
        LogCapture log;
        EXPECT_TRUE(native.SendStateMessage(*native.GetOwnControllerPlayable(), idle, 0, kOnStateEnter));
        EXPECT_TRUE(log.Contains("behaviour failed")) << "the exception is logged: " << log.Text();
    }
    ASSERT_EQ(Log().size(), 3u) << "an exception does not stop the others";
    EXPECT_EQ(Log()[0].who, "Raising");
    EXPECT_EQ(Log()[1].who, "WithPlayable");
    EXPECT_EQ(Log()[1].fullPath, int32_t(Crc("Base Layer.Idle")));
    EXPECT_EQ(Log()[1].layer, 0);
    EXPECT_TRUE(Log()[1].animator);
    EXPECT_TRUE(Log()[1].playable) << "four parameters receive the controller playable";
    EXPECT_EQ(Log()[2].who, "WithoutPlayable");
    EXPECT_EQ(Log()[2].fullPath, int32_t(Crc("Base Layer.Idle")));

    // A method whose parameter classes are wrong is not taken.
    Log().clear();
    EXPECT_FALSE(native.SendStateMessage(*native.GetOwnControllerPlayable(), idle, 0, kOnStateExit));
    EXPECT_TRUE(Log().empty());
    m_Controller->behaviours.clear();
    m_Controller->description.Clear();
}
} // namespace
} // namespace EngineTests
