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
#include "animation/module/AnimationModule.h"
#include "animation/controller/RuntimeAnimatorController.h"
#include "animation/controller/StateMachineBehaviourVectorDescription.h"
#include "animation/playables/AnimationMixerPlayable.h"
#include "animation/playables/AnimationPlayableOutput.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/PlayableGraphManager.h"
#include "animation/runtime/AnimationSet.h"
#include "api/animation/Animator.h"
#include "api/animation/StateMachineBehaviour.h"
#include "core/hash/CRC32.h"
#include "core/memory/MemoryManager.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "objects/gameobject/GameObject.h"
#include "objects/messages/MessageHandler.h"
#include "objects/transform/Transform.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransfer.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/animation/ScriptingAnimationCalls.h"
#include "scripting/services/ScriptComponents.h"
#include "api/animation/AnimationPlayables.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "api/assets/ScriptableObject.h"
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/Exception.h"
#include "support/LogCapture.h"

// The animator's list of the renderers its curves animate, filled here: the renderers'
// material bindings belong to the animation module, which this world does not start.
struct AnimatorTestAccess
{
    // The list holds instance IDs, not pointers, which lets a test also enter an ID that no longer
    // leads to a renderer.
    static void AddBoundRenderer(::Animator& animator, int32_t id) { animator.m_BoundRenderers.push_back(id); }
};

// A controller that answers the constant the test gives it.
class EngineTestController : public RuntimeAnimatorController
{
    // The getters hand out the public fields below, several of them by reference, so a test sets
    // up a controller by filling those fields. Behaviours and their description have to be in
    // place before an animator is prepared, since that is when it takes its own list of them.
    TOLVA_DECLARE_OBJECT_CLASS(EngineTestController, RuntimeAnimatorController)
public:
    EngineTestController(MemLabelId label, ObjectCreationMode mode) : RuntimeAnimatorController(label, mode) {}
    // The test fields are left out of the transfer: they are filled in code and are not part of
    // the object's serialized data.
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

    // Not owned. SetUp points it into the fixture's blob allocator, so it is valid only as long as
    // that allocator lives.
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
// One entry for a script method that ran. The fields are shared by several messages: state
// messages put the state's path hash in fullPath, state machine messages put their integer
// argument there, and methods without a playable parameter record false for playable.
struct Heard
{
    std::string who;
    int32_t fullPath;
    int32_t layer;
    bool animator;
    bool playable;
};
// A function-local static, so it exists from the first use and keeps its entries from test to
// test. A test clears it just before the message it wants to observe.
std::vector<Heard>& Log()
{
    static std::vector<Heard> log;
    return log;
}
class WithPlayable : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(WithPlayable, TolvaEngine::ScriptableObject)
public:
    WithPlayable() {}
    // The four-parameter form. The reference and the playable are reduced to whether they are
    // non-null, which is enough to show that the caller filled both arguments and did not pass
    // defaults.
    CIL_METHOD(public, void, OnStateEnter,
               (cilnat::Ref<TolvaEngine::Animator> animator, TolvaEngine::AnimatorStateInfo info, int32_t layer,
                TolvaEngine::Animations::AnimatorControllerPlayable playable))
    {
        Log().push_back({"WithPlayable", info.get_fullPathId(), layer, bool(animator), playable.GetPlayableHandle().m_Handle != nullptr});
    }
};
class WithoutPlayable : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(WithoutPlayable, TolvaEngine::ScriptableObject)
public:
    WithoutPlayable() {}
    CIL_METHOD(public, void, OnStateEnter, (cilnat::Ref<TolvaEngine::Animator> animator, TolvaEngine::AnimatorStateInfo info, int32_t layer))
    {
        Log().push_back({"WithoutPlayable", info.get_fullPathId(), layer, bool(animator), false});
    }
    // It has the right name and the right number of parameters, but Object and float stand where
    // Animator and AnimatorStateInfo belong. If matching went by name and count alone, this entry
    // would appear in the log and the exit check would fail.
    CIL_METHOD(public, void, OnStateExit, (cilnat::Ref<System::Object> animator, float, int32_t layer))
    {
        Log().push_back({"wrong classes", 0, layer, bool(animator), false});
    }
};
// State machine messages: (Animator, Int32, AnimatorControllerPlayable) and (Animator, Int32)
// are taken; two parameters of other classes are not.
class MachineWithPlayable : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(MachineWithPlayable, TolvaEngine::ScriptableObject)
public:
    MachineWithPlayable() {}
    CIL_METHOD(public, void, OnStateMachineEnter,
               (cilnat::Ref<TolvaEngine::Animator> animator, int32_t value, TolvaEngine::Animations::AnimatorControllerPlayable playable))
    {
        Log().push_back({"MachineWithPlayable", value, 0, bool(animator), playable.GetPlayableHandle().m_Handle != nullptr});
    }
    // The counterpart for state machine messages: two parameters as in the short form, with Object
    // and float in place of Animator and Int32. It logs so that a wrong match becomes visible.
    CIL_METHOD(public, void, OnStateMachineExit, (cilnat::Ref<System::Object> animator, float value))
    {
        Log().push_back({"wrong machine classes", 0, 0, bool(animator), value != 0.0f});
    }
};
class MachineWithoutPlayable : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(MachineWithoutPlayable, TolvaEngine::ScriptableObject)
public:
    MachineWithoutPlayable() {}
    CIL_METHOD(public, void, OnStateMachineEnter, (cilnat::Ref<TolvaEngine::Animator> animator, int32_t value))
    {
        Log().push_back({"MachineWithoutPlayable", value, 0, bool(animator), false});
    }
};
class Raising : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(Raising, TolvaEngine::ScriptableObject)
public:
    Raising() {}
    CIL_METHOD(public, void, OnStateEnter, (cilnat::Ref<TolvaEngine::Animator>, TolvaEngine::AnimatorStateInfo, int32_t))
    {
        // Logged before the raise, so the entry proves that the method ran even though it does not
        // return normally.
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

// Behaviours as controllers hold them, script objects of their own: the instance IDs of the
// ones called, in call order.
std::vector<int32_t>& Called()
{
    // Kept apart from Log because the clone test has to tell apart several objects of the same
    // class, which a class name cannot do but an instance ID can.
    static std::vector<int32_t> called;
    return called;
}
// Goes from the managed object to its native one through cachedPtr and reads the ID there, so it
// may be called only while the native object is alive.
int32_t NativeID(TolvaEngine::Object* self) { return static_cast<::Object*>(self->cachedPtr)->GetInstanceID(); }
class OwnState : public TolvaEngine::ScriptableObject
{
    CIL_CLASS(OwnState, TolvaEngine::ScriptableObject)
public:
    OwnState() {}
    // SharedState inherits this method, so both kinds of behaviour record themselves in the same
    // way and the recorded ID is the sole difference between them.
    CIL_METHOD(public, void, OnStateEnter, (cilnat::Ref<TolvaEngine::Animator>, TolvaEngine::AnimatorStateInfo, int32_t))
    {
        Called().push_back(NativeID(this));
    }
};
// Marked shared between animators (see MarkBehaviourClasses); the method is its base's.
class SharedState : public OwnState
{
    CIL_CLASS(SharedState, OwnState)
public:
    SharedState() {}
};
// On the script API's own base: one message of its own; one shared class below it.
class EnterOnly : public TolvaEngine::StateMachineBehaviour
{
    CIL_CLASS(EnterOnly, TolvaEngine::StateMachineBehaviour)
public:
    EnterOnly() {}
    CIL_OVERRIDE_METHOD(public, void, OnStateEnter, (cilnat::Ref<TolvaEngine::Animator>, TolvaEngine::AnimatorStateInfo, int32_t)) {}
};
class SharedEnterOnly : public EnterOnly
{
    CIL_CLASS(SharedEnterOnly, EnterOnly)
public:
    SharedEnterOnly() {}
};
} // namespace AnimatorScripts

namespace EngineTests
{
namespace
{
// Constructed with the other namespace-scope objects, before a test body runs, so the controller's
// class is handed over ahead of the first SetUp that produces one.
const TestClasses kClasses(&EngineTestController::RegisterClass);
const TestScripts kScripts([](cilnat::ImageBuilder& image) {
    image.Class<AnimatorScripts::IKListener>("", "IKListener");
});
// An assembly the script manager lists, so the behaviours' script assets resolve their classes
// and the clones of a controller playable bind them again.
const TestImage kBehaviourImage("AnimatorTestBehaviours.dll", [] {
    // The tests find these classes by this assembly name, so it has to stay equal to the one
    // passed to FindClassInAssembly and to the name given to the TestImage.
    cilnat::ImageBuilder image("AnimatorTestBehaviours.dll");
    image.Class<AnimatorScripts::WithPlayable>("", "WithPlayable");
    image.Class<AnimatorScripts::WithoutPlayable>("", "WithoutPlayable");
    image.Class<AnimatorScripts::Raising>("", "Raising");
    image.Class<AnimatorScripts::MachineWithPlayable>("", "MachineWithPlayable");
    image.Class<AnimatorScripts::MachineWithoutPlayable>("", "MachineWithoutPlayable");
    image.Class<AnimatorScripts::OwnState>("", "OwnState");
    image.Class<AnimatorScripts::SharedState>("", "SharedState");
    image.Class<AnimatorScripts::EnterOnly>("", "EnterOnly");
    // The attribute goes on the subclass alone. EnterOnly stays without it, which lets the cache
    // test compare a shared and an unshared class that have the same method.
    image.Class<AnimatorScripts::SharedEnterOnly>("", "SharedEnterOnly")
        .Attribute<cilnat::Attr<TolvaEngine::SharedBetweenAnimatorsAttribute>>();
});

// These classes are on ScriptableObject, not on the script API's state machine behaviour base
// or its shared-between-animators attribute: the marks those give a script class's cache are
// set here.
void MarkBehaviourClasses(ScriptClassCacheMarks& marks)
{
    // A cache without a class still gets a literal to compare, since strcmp must not be given a
    // null pointer.
    const char* name = marks.scriptClass != nullptr ? ScriptingClassGetName(static_cast<ScriptingClassPtr>(const_cast<void*>(marks.scriptClass))) : "";
    const bool shared = std::strcmp(name, "SharedState") == 0;
    // SharedState gets both marks and OwnState just the first. Other classes leave here with their
    // marks unchanged, which matters because the callback may run for any cache built while it is
    // registered.
    if (shared || std::strcmp(name, "OwnState") == 0)
    {
        marks.isStateMachineBehaviour = 1;
        marks.sharedBetweenAnimators = shared;
    }
}

using namespace controller_playable_test;
using ManagedAnimator = TolvaEngine::Animator;

// Hashes the bytes up to the terminating zero. The controller's parameters and states are keyed
// with it, so names passed through the script API find them only because StringToHash gives the
// same value.
uint32_t Crc(const char* text) { return ComputeCRC32(text, std::strlen(text)); }

class AnimatorEngineTest : public EngineTest
{
protected:
    // Builds the world each test starts from: a fresh graph manager, the animator hooks, and a
    // one-layer controller with the states Idle and Run and a float, a bool and a trigger
    // parameter. The controller is shared by the animators a test makes.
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
        // Run starts as a copy of Idle and gets its own name and path hashes, so the two states
        // differ in nothing else.
        StateDesc run = idle;
        run.name = Crc("Run");
        run.fullPath = Crc("Base Layer.Run");
        // Idle comes first and is the state the tests find playing after Prepare. Swapping the two
        // would break the name checks and the behaviour ranges keyed to Idle.
        machine.states = {idle, run};
        desc.machines = {machine};
        desc.layers = {LayerDesc{}};
        m_Controller = static_cast<EngineTestController*>(
            Object::Produce(TypeOf<EngineTestController>(), TypeOf<EngineTestController>(), 0, kMemTest, kCreateObjectDefault));
        // The constant is laid out inside m_Blob, and the controller keeps just a pointer to it.
        m_Controller->constant = BuildControllerConstant(desc, m_Blob);
    }
    // Takes things down from user to used: the game objects with their animators first, then the
    // controller they refer to, then the graph manager. A new manager is created at the end, so
    // the base class and later tests still find one.
    void TearDown() override
    {
        // IDs are kept instead of pointers because a test may have destroyed an object itself; the
        // lookup then answers null and the entry is skipped.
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
        // Recorded as soon as the object exists, so TearDown removes it however the test goes on.
        m_Made.push_back(go->GetInstanceID());
        ::Animator& animator = *static_cast<::Animator*>(AddComponentUnchecked(*go, TypeOf<::Animator>()));
        // The controller is assigned by instance ID, not by pointer. The animator is not prepared
        // here; tests that need its controller memory call Prepare themselves, after they have
        // filled in any behaviours.
        if (withController)
            animator.SetRuntimeAnimatorController(m_Controller->GetInstanceID());
        return animator;
    }
    // A state machine behaviour as controllers hold one: a script object of the test scripts'
    // class with its script asset, on no game object. Destroyed by the test.
    template<class T>
    static ::MonoBehaviour* NewStateBehaviour()
    {
        // The path runs from the C++ type to its managed type object, from there to the scripting
        // class, and then to a script asset made for that class. A class that cannot be resolved
        // ends in a null script.
        ScriptingClassPtr klass = ScriptingClassFromSystemType(reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<T>().Object()));
        MonoScript* script = klass != nullptr ? CreateMonoScriptForClass(klass) : nullptr;
        // The fatal ASSERT macros return without a value and so cannot be used in a function that
        // returns a pointer. The failure is recorded here, null goes back, and the callers assert
        // on it.
        EXPECT_NE(script, nullptr);
        if (script == nullptr)
            return nullptr;
        ::MonoBehaviour* behaviour = static_cast<::MonoBehaviour*>(
            Object::Produce(TypeOf<::MonoBehaviour>(), TypeOf<::MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The script is set before the object awakes, so that AwakeAfterLoad already finds the
        // class it belongs to.
        behaviour->SetScript(script->GetInstanceID());
        behaviour->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        return behaviour;
    }
    static void DestroyStateBehaviour(::Object* behaviour)
    {
        // The script is read out first, because the behaviour's memory must not be touched once it
        // is destroyed. Each behaviour made by NewStateBehaviour has a script asset of its own, so
        // destroying both leaves nothing behind.
        MonoScript* script = static_cast<::MonoBehaviour*>(behaviour)->GetScript();
        DestroyObjectChecked(behaviour, true);
        if (script != nullptr)
            DestroyObjectChecked(script, true);
    }
    static Ref<ManagedAnimator> Managed(::Animator& animator)
    {
        // The wrapper is fetched through the native object, so this has to be called while the
        // animator is alive. The Ref stays usable afterwards, and the destroyed-animator test
        // relies on that.
        return Ref<ManagedAnimator>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(&animator)));
    }

    // Holds the memory of the controller's constant, so it has to outlast every use of
    // m_Controller in the test.
    kinetor::memory::ChainedAllocator m_Blob{4096, kMemAnimation};
    EngineTestController* m_Controller = nullptr;
};

TEST_F(AnimatorEngineTest, StringToHash)
{
    // This is the standard CRC-32 of the three bytes, 0x352441C2, written as a decimal integer.
    // Fixing the number guards against a change that alters StringToHash and Crc together.
    EXPECT_EQ(ManagedAnimator::StringToHash(Str("abc")), 891568578);
    // A null string hashes to 0 and raises nothing.
    EXPECT_EQ(ManagedAnimator::StringToHash(Ref<System::String>()), 0);
    EXPECT_EQ(ManagedAnimator::StringToHash(Str("")), 0);
    // The explicit length of 7 keeps the zero and the letters after it in the managed string.
    // Without it the view would end at the zero and the case would be the same as plain "abc".
    EXPECT_EQ(ManagedAnimator::StringToHash(System::String::New(std::string_view("abc\0def", 7))), 891568578)
        << "the name ends at its zero character";
    // The script API answers a signed integer while Crc is unsigned. The cast keeps the 32 bits,
    // so a hash above the signed range compares equal as a negative number.
    EXPECT_EQ(ManagedAnimator::StringToHash(Str("Base Layer.Idle")), int32_t(Crc("Base Layer.Idle")));
}

TEST_F(AnimatorEngineTest, ParametersStatesAndSpeed)
{
    ::Animator& native = NewAnimator(true);
    Ref<ManagedAnimator> animator = Managed(native);
    ASSERT_TRUE(bool(animator));
    // The controller assigned in NewAnimator is enough for this: the answer is already true before
    // Prepare is called.
    EXPECT_TRUE(animator->get_hasBoundPlayables());
    EXPECT_EQ(animator->get_runtimeAnimatorController().Object(), reinterpret_cast<System::Object*>(GetScriptingWrapper(m_Controller)));
    ASSERT_TRUE(native.Prepare());

    animator->SetFloat(Str("Speed"), 2.5f);
    EXPECT_FLOAT_EQ(animator->GetFloat(Str("Speed")), 2.5f);
    animator->SetBool(Str("Jump"), true);
    animator->SetTrigger(Str("Go"));
    animator->ResetTrigger(Str("Go"));
    // Starts as false so that the later check can pass only if the call wrote true. The value is
    // read natively from the controller's playable, which shows that the managed setter reached
    // the real parameter.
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
    // Each case pairs one call with the text it must log: two use names the controller lacks, two
    // use existing parameters with a setter of another type. The first also checks that a missing
    // float reads as 0.
    const Case cases[] = {
        {"missing getter", [&] { EXPECT_EQ(animator->GetFloat(Str("x")), 0.0f); }, "Parameter 'x' does not exist."},
        {"misspelt bool", [&] { animator->SetBool(Str("Jumpp"), true); }, "Parameter 'Jumpp' does not exist."},
        {"wrong type", [&] { animator->SetInteger(Str("Jump"), 3); }, "Parameter type 'Jump' does not match."},
        {"float as bool", [&] { animator->SetBool(Str("Speed"), false); }, "Parameter type 'Speed' does not match."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so a warning from an earlier one cannot satisfy this one.
        LogCapture log;
        c.call();
        EXPECT_TRUE(log.Contains(c.text)) << log.Text();
    }
    // Speed was the target of the mistyped SetBool, so its unchanged 2.5 shows that the rejected
    // call wrote nothing.
    EXPECT_FLOAT_EQ(animator->GetFloat(Str("Speed")), 2.5f);

    // The state of the layer, by name.
    TolvaEngine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    // The same state answers to its short name and to its full path, which are two different
    // hashes in the controller.
    EXPECT_TRUE(info.IsName(Str("Idle")));
    EXPECT_TRUE(info.IsName(Str("Base Layer.Idle")));
    EXPECT_FALSE(info.IsName(Str("Run")));

    // Play records a request; an unknown state on any layer plays nothing and warns.
    AnimatorControllerPlayable& playable = *native.GetOwnControllerPlayable();
    animator->Play(ManagedAnimator::StringToHash(Str("Run")), 0, 0.5f);
    // Nothing evaluates the graph in this test, so the request stays in the goto state and can be
    // read back as it was recorded.
    EXPECT_EQ(playable.GetGotoState(0)->m_StateID, Crc("Run"));
    EXPECT_FLOAT_EQ(playable.GetGotoState(0)->m_NormalizedTime, 0.5f);
    // The request is cleared by hand. From here on, a state ID of 0 means that the following Play
    // calls recorded nothing, not that an old request was overwritten.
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

    // A negative speed is stored as 0. The positive one that follows is kept as given and also
    // reaches the evaluation input of the controller's memory.
    animator->set_speed(-1.0f);
    EXPECT_EQ(native.GetSpeed(), 0.0f);
    animator->set_speed(0.5f);
    EXPECT_EQ(native.GetSpeed(), 0.5f);
    EXPECT_EQ(playable.GetMemory().m_EvaluationInput->m_Speed, 0.5f);
    // With no playback running, stopping it leaves the speed of 0.5 alone.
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
        // With no controller there is no state to describe, so the info comes back with a path
        // hash of 0 and the call does not fail.
        EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).get_fullPathId(), 0);
        EXPECT_FALSE(log.Contains("Parameter")) << "no bound playables is not a parameter mistake";
    }

    // A script graph without a controller playable drives the animator: bound, but there is
    // no parameter to set, and nothing is reported.
    PlayableGraph* graph = GetPlayableGraphManager()->CreatePlayableGraph();
    // Built in place in aligned director memory, as is the output below, and then handed to the
    // graph.
    AnimationMixerPlayable* mixer = new (TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(AnimationMixerPlayable), 16)) AnimationMixerPlayable();
    graph->AddPlayable(mixer);
    AnimationPlayableOutput* output =
        new (TOLVA_MALLOC_ALIGNED(kMemDirector, sizeof(AnimationPlayableOutput), 16)) AnimationPlayableOutput(0, graph);
    graph->AddOutput(output);
    // The output ties the two ends together: the animator as its target and the mixer as its
    // source. With both set, the animator counts as having bound playables although it has no
    // controller.
    output->SetTarget(&native);
    output->SetSourcePlayable(mixer);
    EXPECT_TRUE(animator->get_hasBoundPlayables());
    // The native call is asked directly because the managed SetTrigger below returns nothing; 0 is
    // its answer when no controller playable can take the trigger.
    EXPECT_EQ(native.SetTriggerID(int32_t(Crc("Go"))), 0);
    {
        LogCapture log;
        animator->SetTrigger(Str("Go"));
        EXPECT_FALSE(log.Contains("Parameter")) << log.Text();
    }
    // Destruction is only queued by the first call and carried out by the second. Doing both here
    // removes the output that targets the animator before TearDown destroys that animator.
    GetPlayableGraphManager()->QueueDestroyPlayableGraph(graph->Handle());
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
}

TEST_F(AnimatorEngineTest, ADestroyedAnimatorRaisesNullReference)
{
    ::Animator& native = NewAnimator(true);
    // The wrapper is taken before the destruction. What follows uses a managed object that
    // outlives its native one, as a script still holding a reference would.
    Ref<ManagedAnimator> animator = Managed(native);
    // Just the component is destroyed. Its game object lives on and is removed by TearDown.
    DestroyObjectChecked(&native, true);
    // Each entry is one call on the dead wrapper, kept as a function so that the loop can catch
    // its exception by itself. An instance method added to the API can be covered by adding a line
    // here.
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
    // The name hash is static and takes no animator, so the destroyed one has no bearing on it.
    EXPECT_EQ(Catch([] { ManagedAnimator::StringToHash(Str("abc")); }).className, "");
}
TEST_F(AnimatorEngineTest, TheIKCallbackReachesTheScriptsOfTheGameObject)
{
    using namespace AnimatorScripts;
    ::Animator& animator = NewAnimator(true);
    ASSERT_TRUE(animator.Prepare());
    // Message handlers are resolved before the script component is added, since this world does
    // not do it while starting.
    GetMessageHandler().ResolveCallbacks();
    ScriptingObjectPtr added = AddComponentWithType(animator.GetGameObject(),
                                                      reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<IKListener>().Object()));
    ASSERT_NE(added, nullptr);
    // Cleared after the component is added, so that the single entry below can come only from
    // SendAnimatorIK.
    Log().clear();
    animator.SendAnimatorIK(1);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0].who, "OnAnimatorIK");
    EXPECT_EQ(Log()[0].layer, 1);
    // The guard bit must be clear again once the call returns, or the animator would still count
    // as being inside the callback.
    EXPECT_EQ(animator.GetGuards() & kAnimatorGuardIKCallback, 0u) << "the guard is held only during the call";
}

TEST_F(AnimatorEngineTest, CullingFollowsTheRenderersBelow)
{
    ::Animator& animator = NewAnimator(true);
    ASSERT_TRUE(animator.Prepare());
    ::Transform* root = animator.QueryTransform();
    ::GameObject* child = CreateGameObjectWithComponents("body", true, {"Transform", "SpriteRenderer"});
    // Parenting puts the renderer below the animator in the hierarchy, and that is where culling
    // looks for renderers to watch.
    child->QueryComponent<::Transform>()->SetParent(root, kLocalPositionStays);
    ::Renderer* renderer = child->QueryComponent<::Renderer>();
    ASSERT_NE(renderer, nullptr);

    // Mode 0: visible, nothing registered.
    animator.InitializeVisibilityCulling();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_TRUE(animator.GetCullingRenderers().empty());

    // Mode 2: the renderer below is watched; unseen, the animator's sources pause.
    animator.SetCullingMode(2);
    // Changing the mode is enough to fill the list; InitializeVisibilityCulling is not called
    // again.
    ASSERT_EQ(animator.GetCullingRenderers().size(), 1u);
    EXPECT_EQ(animator.GetCullingRenderers()[0], renderer->GetInstanceID());
    EXPECT_FALSE(animator.IsVisible());
    // The animator's own controller playable is the source whose play state shows the pausing and
    // resuming. It belongs to the animator, so the pointer stays good while child renderers come
    // and go.
    Playable* source = animator.GetOwnControllerPlayable();
    EXPECT_EQ(source->GetPlayState(), kPlayablePaused);
    // Visibility is reported by calling the renderer directly, because no camera draws anything in
    // this test. Each change has to reach the animator within the call, as the next line checks
    // without any update in between.
    renderer->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(source->GetPlayState(), kPlayablePlaying);
    renderer->BecameInvisible();
    EXPECT_FALSE(animator.IsVisible());
    renderer->BecameVisible();
    EXPECT_TRUE(animator.IsVisible());

    // The last renderer going away leaves the animator unseen and the list empty.
    DestroyObjectChecked(child, true);
    // Destroying the child takes its renderer along, so renderer and child must not be used after
    // this point; the checks go through the animator and its source.
    EXPECT_TRUE(animator.GetCullingRenderers().empty());
    EXPECT_FALSE(animator.IsVisible());
    EXPECT_EQ(source->GetPlayState(), kPlayablePaused);

    // A renderer added later is watched from then on. (This world starts its object model
    // without the graphics step that resolves the native message handlers.)
    GetMessageHandler().ResolveCallbacks();
    ::Tolva::Component* added = AddComponentByClassName(animator.GetGameObject(), "SpriteRenderer", nullptr);
    ASSERT_NE(added, nullptr);
    // The new renderer sits on the animator's own game object, not on a child, and is picked up
    // without setting the culling mode again.
    ASSERT_EQ(animator.GetCullingRenderers().size(), 1u);
    EXPECT_EQ(animator.GetCullingRenderers()[0], added->GetInstanceID());
}

// Two renderers below: destroying one re-evaluates visibility over the one left; the last
// visible one going leaves the animator unseen.
TEST_F(AnimatorEngineTest, DestroyedCullingRenderersAreLeftOutOfVisibility)
{
    ::Animator& animator = NewAnimator(true);
    ASSERT_TRUE(animator.Prepare());
    ::GameObject* bodies[2];
    ::Renderer* renderers[2];
    // Makes two children, each with its own renderer, so that one can go while the other stays.
    // Index 0 is the arm and index 1 the leg.
    for (int i = 0; i < 2; ++i)
    {
        bodies[i] = CreateGameObjectWithComponents(i == 0 ? "arm" : "leg", true, {"Transform", "SpriteRenderer"});
        bodies[i]->QueryComponent<::Transform>()->SetParent(animator.QueryTransform(), kLocalPositionStays);
        renderers[i] = bodies[i]->QueryComponent<::Renderer>();
        ASSERT_NE(renderers[i], nullptr);
    }
    // Mode 1 watches renderers just as mode 2 does in the test above: both children are listed at
    // once.
    animator.SetCullingMode(1);
    ASSERT_EQ(animator.GetCullingRenderers().size(), 2u);
    // The ID is read early so that the list can be compared with a plain number, whatever has been
    // destroyed by then.
    const int32_t legID = renderers[1]->GetInstanceID();
    renderers[0]->BecameVisible();
    renderers[1]->BecameVisible();
    // A precondition for the next step. If the leg did not count as visible in the scene, the
    // animator would turn unseen with the arm's removal and the failure would point at the wrong
    // place.
    ASSERT_TRUE(renderers[1]->IsVisibleInScene()) << "in the scene and seen";
    EXPECT_TRUE(animator.IsVisible());

    // The arm goes: the leg is still seen.
    DestroyObjectChecked(bodies[0], true);
    EXPECT_EQ(animator.GetCullingRenderers().size(), 1u);
    EXPECT_EQ(animator.GetCullingRenderers()[0], legID);
    // Visibility is worked out again from the leg alone: the arm's going must neither hide the
    // animator nor leave a stale entry in the list.
    EXPECT_TRUE(animator.IsVisible());

    // The leg goes too: nothing left to see the animator.
    DestroyObjectChecked(bodies[1], true);
    EXPECT_TRUE(animator.GetCullingRenderers().empty());
    EXPECT_FALSE(animator.IsVisible());
}

TEST_F(AnimatorEngineTest, DeactivationReleasesTheSheetsOfTheAnimatedRenderers)
{
    ::Animator& animator = NewAnimator(true);
    ASSERT_TRUE(animator.Prepare());
    ::GameObject* child = CreateGameObjectWithComponents("body", true, {"Transform", "SpriteRenderer"});
    child->QueryComponent<::Transform>()->SetParent(animator.QueryTransform(), kLocalPositionStays);
    ::Renderer* renderer = child->QueryComponent<::Renderer>();
    ASSERT_NE(renderer, nullptr);
    // A value the animation wrote into the renderer's sheet, which a render node also holds.
    FastPropertyName glow;
    glow.Init("_Glow");
    // The pointer is kept so that the sheet can be inspected after the renderer has let go of it.
    // That is valid only because of the AddRef two lines down.
    ShaderPropertySheet* sheet = &renderer->GetUniquePropertySheet();
    sheet->SetFloat(glow.index, 0.5f, 0);
    // This reference plays the part of the render node. With the renderer's own that makes two, so
    // the count of 1 after deactivation means that exactly the renderer's was given back.
    sheet->AddRef();
    AnimatorTestAccess::AddBoundRenderer(animator, renderer->GetInstanceID());
    // An ID of 0 leads to no renderer, so the release loop has to pass over it and still empty the
    // whole list.
    AnimatorTestAccess::AddBoundRenderer(animator, 0); // a renderer already gone

    // The whole game object is deactivated, not just the component, and the animator reacts to
    // that: it lets go of the sheets, forgets the bound renderers and is no longer initialized.
    animator.GetGameObject().Deactivate(kNormalDeactivate);
    EXPECT_EQ(renderer->GetPropertyBlock(), nullptr) << "given back (a sprite renderer without a sprite has nothing to write again)";
    EXPECT_TRUE(animator.GetBoundRenderers().empty());
    EXPECT_FALSE(animator.IsInitialized());
    EXPECT_EQ(sheet->GetRefCount(), 1) << "the node keeps the sheet it holds";
    // Releasing must drop the reference without clearing the values, since the remaining holder
    // may still read them. The 0.5 written above is still there.
    EXPECT_EQ(sheet->GetFloat(sheet->FindProperty(glow.index, kShaderPropFloat)), 0.5f);
    // Gives back the reference taken for the node; the sheet must not be used after this.
    sheet->Release();
}

TEST_F(AnimatorEngineTest, BehaviourMessagesCallTheScripts)
{
    using namespace AnimatorScripts;
    // Three behaviours on "Idle", in list order: the raising one first.
    ::Object* raising = NewStateBehaviour<Raising>();
    ::Object* with = NewStateBehaviour<WithPlayable>();
    ::Object* without = NewStateBehaviour<WithoutPlayable>();
    ASSERT_TRUE(raising != nullptr && with != nullptr && without != nullptr);
    for (::Object* b : {raising, with, without})
        m_Controller->behaviours.emplace_back().SetInstanceID(b->GetInstanceID());
    // The key is the state's path hash with layer 0, and the range 0, 3 covers the three entries
    // of the index list filled below. Those entries in turn point into the controller's
    // behaviours, so ranges, indices and behaviours have to agree.
    m_Controller->description.m_StateMachineBehaviourRanges = {{StateKey{Crc("Base Layer.Idle"), 0}, StateRange{0, 3}}};
    for (uint32_t i = 0; i < 3; ++i)
        m_Controller->description.m_StateMachineBehaviourIndices.push_back(i);

    ::Animator& native = NewAnimator(true);
    ASSERT_TRUE(native.Prepare());
    ASSERT_TRUE(native.HasStateMachineBehaviours());
    // The message is sent by hand with the info of the state that is playing, so no transition or
    // evaluation is needed to trigger it.
    const AnimatorStateInfo idle = native.GetAnimatorStateInfo(0, 0);
    Log().clear();
    {
        LogCapture log;
        // The result is true although the first behaviour raises: its exception ends in the log,
        // and the other two are still called.
        EXPECT_TRUE(native.SendStateMessage(*native.GetOwnControllerPlayable(), idle, 0, kOnStateEnter));
        EXPECT_TRUE(log.Contains("behaviour failed")) << "the exception is logged: " << log.Text();
    }
    ASSERT_EQ(Log().size(), 3u) << "an exception does not stop the others";
    // The entries follow the order of the index list. With the raising behaviour first, the two
    // after it prove that the loop went on.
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
    // The key matches, but WithoutPlayable's OnStateExit has unsuitable parameter classes and the
    // other two have no such method, so nothing is called and the answer is false.
    EXPECT_FALSE(native.SendStateMessage(*native.GetOwnControllerPlayable(), idle, 0, kOnStateExit));
    EXPECT_TRUE(Log().empty());
    // The controller's lists are emptied before the behaviours are destroyed, so it is not left
    // holding their IDs. The controller itself lives until TearDown.
    m_Controller->behaviours.clear();
    m_Controller->description.Clear();
    for (::Object* b : {raising, with, without})
        DestroyStateBehaviour(b);
}

// State machine messages reach the behaviours keyed by the two values the state machine passes;
// the first value is the argument, and three parameters also take the controller playable.
TEST_F(AnimatorEngineTest, StateMachineMessagesCallTheScripts)
{
    using namespace AnimatorScripts;
    ::Object* with = NewStateBehaviour<MachineWithPlayable>();
    ::Object* without = NewStateBehaviour<MachineWithoutPlayable>();
    ASSERT_TRUE(with != nullptr && without != nullptr);
    for (::Object* b : {with, without})
        m_Controller->behaviours.emplace_back().SetInstanceID(b->GetInstanceID());
    // The path hash merely serves as a recognisable value here. It is kept signed because scripts
    // receive it as an Int32, and it is cast back for the unsigned key.
    const int32_t machine = int32_t(Crc("Base Layer.Run"));
    // The second key value is 3, unlike the layer 0 of the state messages, so a lookup that
    // ignored the passed value would miss this range.
    m_Controller->description.m_StateMachineBehaviourRanges = {{StateKey{uint32_t(machine), 3}, StateRange{0, 2}}};
    for (uint32_t i = 0; i < 2; ++i)
        m_Controller->description.m_StateMachineBehaviourIndices.push_back(i);

    ::Animator& native = NewAnimator(true);
    ASSERT_TRUE(native.Prepare());
    AnimatorControllerPlayable& playable = *native.GetOwnControllerPlayable();
    Log().clear();
    // Both behaviours are called from one message although their methods take different numbers of
    // parameters; the arguments are fitted to each method.
    EXPECT_TRUE(native.SendStateMachineMessage(playable, machine, 3, ::kOnStateMachineEnter));
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].who, "MachineWithPlayable");
    EXPECT_EQ(Log()[0].fullPath, machine) << "the first value is the argument";
    EXPECT_TRUE(Log()[0].animator);
    EXPECT_TRUE(Log()[0].playable) << "three parameters receive the controller playable";
    EXPECT_EQ(Log()[1].who, "MachineWithoutPlayable");
    EXPECT_EQ(Log()[1].fullPath, machine);
    EXPECT_TRUE(Log()[1].animator);

    // Another second value is another key; parameter classes that do not match are not taken.
    Log().clear();
    // The two calls fail for different reasons. Here the pair with 0 finds no range, while the
    // next one finds the range but no behaviour with a usable exit method.
    EXPECT_FALSE(native.SendStateMachineMessage(playable, machine, 0, ::kOnStateMachineEnter));
    EXPECT_FALSE(native.SendStateMachineMessage(playable, machine, 3, ::kOnStateMachineExit));
    EXPECT_TRUE(Log().empty());
    m_Controller->behaviours.clear();
    m_Controller->description.Clear();
    for (::Object* b : {with, without})
        DestroyStateBehaviour(b);
}

// A class on the script API's state machine behaviour base: the base marks its cache (and the
// shared-between-animators attribute its shared subclass's), and of the seven state messages
// the cache holds the one the class defines; the base's own empty ones are not the script's.
TEST_F(AnimatorEngineTest, AStateMachineBehaviourHasTheMessagesItDefinesAndItsBaseMarksIt)
{
    // EnterOnly and its subclass come from the test assembly, the base from the engine's animation
    // module. A missing one ends the test before the caches are built.
    const ScriptingClassPtr enterOnly = FindClassInAssembly("AnimatorTestBehaviours.dll", "", "EnterOnly");
    const ScriptingClassPtr shared = FindClassInAssembly("AnimatorTestBehaviours.dll", "", "SharedEnterOnly");
    const ScriptingClassPtr base = FindClassInAssembly("TolvaEngine.AnimationModule.dll", "TolvaEngine", "StateMachineBehaviour");
    ASSERT_NE(enterOnly, nullptr);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(base, nullptr);
    // Shows that the base really has an exit method. Without this, the empty slots checked below
    // could just mean that there was nothing to find.
    const ScriptingMethodPtr baseExit = FindScriptingMethodInHierarchy("OnStateExit", base, nullptr);
    ASSERT_NE(baseExit, nullptr) << "the base declares every message";
    // The animation module's own marks, over the scripting layer's calls.
    InstallScriptingAnimationCalls();
    // The callback sets the marks while a cache is being built, so it has to be registered before
    // BuildMonoScriptCache runs.
    GlobalCallbacks::Get().scriptCacheBuilt.Register(&MarkAnimationScriptClass);
    for (const ScriptingClassPtr klass : {enterOnly, shared})
    {
        SCOPED_TRACE(ScriptingClassGetName(klass));
        MonoScriptCache* cache = BuildMonoScriptCache(klass, nullptr, 0);
        EXPECT_EQ(cache->isStateMachineBehaviour, 1);
        // Both classes reach the same base, so both are state machine behaviours, but just the one
        // carrying the attribute is shared.
        EXPECT_EQ(cache->sharedBetweenAnimators, klass == shared ? 1 : 0);
        ASSERT_NE(cache->GetMethod(22), nullptr);
        // The subclass defines no method itself, so its slot holds the one inherited from
        // EnterOnly. Script base classes therefore count, while the engine's own base does not.
        EXPECT_EQ(ScriptingMethodGetClass(cache->GetMethod(22)), enterOnly);
        // Slot 22 holds OnStateEnter, and 23 to 28 are the six other messages. They stay null
        // because the base's empty versions are left out, which spares the animator calls that
        // would do nothing.
        for (int slot = 23; slot <= 28; ++slot)
            EXPECT_EQ(cache->GetMethod(slot), nullptr) << "slot " << slot;
        // Gives back the reference that building the cache returned, once for each class.
        cache->Release();
    }
    // Removed again so that caches built by later tests do not pass through these marks.
    GlobalCallbacks::Get().scriptCacheBuilt.Unregister(&MarkAnimationScriptClass);
}

TEST_F(AnimatorEngineTest, EachAnimatorClonesItsBehavioursAndSharesTheSharedOnes)
{
    using namespace AnimatorScripts;
    // The marks are needed just while the two behaviours are created, since that is when their
    // classes' caches are built. The callback is taken out right after, before an animator exists.
    GlobalCallbacks::Get().scriptCacheBuilt.Register(&MarkBehaviourClasses);
    ::Object* own = NewStateBehaviour<OwnState>();
    ::Object* shared = NewStateBehaviour<SharedState>();
    GlobalCallbacks::Get().scriptCacheBuilt.Unregister(&MarkBehaviourClasses);
    ASSERT_NE(own, nullptr);
    ASSERT_NE(shared, nullptr);
    // The originals' IDs are what the animators' lists are compared with: position 0 must differ
    // from ownID, and position 1 must equal sharedID.
    const int32_t ownID = own->GetInstanceID(), sharedID = shared->GetInstanceID();
    for (int32_t id : {ownID, sharedID})
        m_Controller->behaviours.emplace_back().SetInstanceID(id);
    m_Controller->description.m_StateMachineBehaviourRanges = {{StateKey{Crc("Base Layer.Idle"), 0}, StateRange{0, 2}}};
    for (uint32_t i = 0; i < 2; ++i)
        m_Controller->description.m_StateMachineBehaviourIndices.push_back(i);

    // Two animators on the one controller: each has its own copy of the behaviour that is not
    // shared, and both list the shared one itself.
    ::Animator& first = NewAnimator(true);
    ::Animator& second = NewAnimator(true);
    // Read now because first is destroyed further down, and its ID is then needed to check that it
    // is gone.
    const int32_t firstID = first.GetInstanceID();
    // Preparing is what makes the copies, so the behaviours and their ranges have to be complete
    // by this point.
    ASSERT_TRUE(first.Prepare());
    ASSERT_TRUE(second.Prepare());
    ASSERT_NE(first.GetStateMachineBehaviours(), nullptr);
    ASSERT_NE(second.GetStateMachineBehaviours(), nullptr);
    // The lists are copied out, because the first animator's list goes away with it while its IDs
    // are still needed at the end.
    const std::vector<int32_t> a(first.GetStateMachineBehaviours()->begin(), first.GetStateMachineBehaviours()->end());
    const std::vector<int32_t> b(second.GetStateMachineBehaviours()->begin(), second.GetStateMachineBehaviours()->end());
    ASSERT_EQ(a.size(), 2u);
    ASSERT_EQ(b.size(), 2u);
    EXPECT_NE(a[0], ownID);
    EXPECT_NE(b[0], ownID);
    // Differing from the original is not enough: the two copies must also differ from each other,
    // or both animators would drive the same object.
    EXPECT_NE(a[0], b[0]);
    EXPECT_EQ(a[1], sharedID);
    EXPECT_EQ(b[1], sharedID);
    for (int32_t clone : {a[0], b[0]})
    {
        ::Object* object = InstanceIDToLoadedObject(clone);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->Is<::MonoBehaviour>());
        // A copy has to bind its script class again, and that works because the test assembly is
        // one the script manager lists.
        EXPECT_EQ(static_cast<::MonoBehaviour*>(object)->GetScriptClassName(), "OwnState");
        EXPECT_EQ(object->GetHideFlags(), 61u);
    }

    // A state's message reaches each animator's own copy and the shared behaviour.
    const AnimatorStateInfo idle = first.GetAnimatorStateInfo(0, 0);
    Called().clear();
    EXPECT_TRUE(first.SendStateMessage(*first.GetOwnControllerPlayable(), idle, 0, kOnStateEnter));
    // The comparison covers identity and order: the animator's own copy first, then the shared
    // behaviour. Neither the original nor the other animator's copy may appear.
    EXPECT_EQ(Called(), (std::vector<int32_t>{a[0], sharedID}));
    Called().clear();
    EXPECT_TRUE(second.SendStateMessage(*second.GetOwnControllerPlayable(), idle, 0, kOnStateEnter));
    EXPECT_EQ(Called(), (std::vector<int32_t>{b[0], sharedID}));

    // The first animator going destroys its copy only.
    DestroyObjectChecked(&first, true);
    // Works off the queued graph commands, so the checks below see the state after the animator's
    // graph has been dealt with.
    GetPlayableGraphManager()->ProcessPlayableGraphCommands();
    EXPECT_EQ(InstanceIDToLoadedObject(firstID), nullptr);
    EXPECT_EQ(InstanceIDToLoadedObject(a[0]), nullptr);
    // Ownership is split: a copy lives and dies with its animator, while the second animator's
    // copy, the shared behaviour and the original are untouched by the first one's end.
    EXPECT_NE(InstanceIDToLoadedObject(b[0]), nullptr);
    EXPECT_EQ(InstanceIDToLoadedObject(sharedID), shared);
    EXPECT_EQ(InstanceIDToLoadedObject(ownID), own);

    m_Controller->behaviours.clear();
    m_Controller->description.Clear();
    // The originals belong to the test and not to an animator, so they are destroyed here together
    // with their script assets.
    DestroyStateBehaviour(own);
    DestroyStateBehaviour(shared);
}
} // namespace
} // namespace EngineTests
