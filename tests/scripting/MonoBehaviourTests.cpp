// Script components: binding, message order, after-load, calls by name, native messages,
// the OnGUI line, the method-by-name cache, the enabled-flag binding, execution order and
// the component's own serialized fields.
#include <gtest/gtest.h>

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ScriptTestClasses.h"
#include "ScriptingTestSupport.h"
#include "TransferSample.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTreeListing.h"
#include "imgui/dispatch/GUIEventDispatcher.h"
#include "imgui/dispatch/GUIScriptCalls.h"
#include "imgui/dispatch/IMGUIModule.h"
#include "imgui/state/GUIState.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "scripting/behaviour/MethodByNameCache.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/behaviour/MonoBehaviourPropertyBinding.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/tables/ModuleClassTables.h"

// Runs script components through the engine's own entry points, such as update passes, delayed
// calls, native messages, GUI events and destruction, and compares what the managed test classes
// wrote to one shared log. The ScriptComponentTest fixture clears that log, installs a delayed
// call manager and destroys the objects its helpers made. Tests empty the log before the step they
// measure, so an expectation covers just the calls since then. MonoBehaviourTestAccess reads the
// behaviour's private update nodes, which show whether a pass calls the script method directly. A
// test that changes process-wide state, such as the world-running flag or the GUI module, has to
// put it back itself.
class MonoBehaviourTestAccess
{
public:
    static bool UpdateRunsFromItsSlot(const MonoBehaviour& behaviour) { return behaviour.m_UpdateNode.HasDirectCall(); }
    // The late pass has a node of its own, so this can still be false when the Update node already
    // has its direct call.
    static bool LateUpdateRunsFromItsSlot(const MonoBehaviour& behaviour) { return behaviour.m_LateUpdateNode.HasDirectCall(); }
};

namespace
{
// Captures what reaches the console (the plain prints of the engine).
class ConsoleCapture
{
public:
    // The hook is a plain function without a context argument, so it finds its capture through a
    // static pointer. The pointer is set before the hook goes in, because a print may arrive at
    // once. One capture can be active at a time: a second would take over the pointer, and its
    // destructor would remove the hook for both.
    ConsoleCapture() { gCurrent = this; SetConsoleOutputHook(&Hook); }
    // The reverse order of the constructor: with the pointer cleared first, a print in between
    // would go through null.
    ~ConsoleCapture() { SetConsoleOutputHook(nullptr); gCurrent = nullptr; }
    std::string text;

private:
    static int Hook(int, const char* format, va_list args)
    {
        // A print longer than 1023 characters is cut here; vsnprintf still ends it with a zero.
        char buffer[1024];
        vsnprintf(buffer, sizeof(buffer), format, args);
        gCurrent->text += buffer;
        return 0;
    }
    static inline ConsoleCapture* gCurrent = nullptr;
};

// Gives a test an empty managed log, a delayed call manager and helpers for making script
// components and script assets. Objects made by the helpers are destroyed in TearDown, while
// anything a test makes through MakeNative directly is its own to destroy.
class ScriptComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The log and the name of the raising method outlive a test, and tearing down the previous
        // one may have logged OnDisable or OnDestroy after its last check.
        ManagedLog().clear();
        RecorderRaisesIn().clear();
        m_Delayed = MakeNative<DelayedCallManager>();
        // Registered as the engine's delayed call manager, so a script's delayed start is queued
        // here and runs when the test calls RunDelayedCalls.
        SetGameManagerByIndex(kDelayedCallManagerIndex, m_Delayed);
    }
    void TearDown() override
    {
        // Goes by instance ID and not by pointer, because many tests destroy their objects
        // themselves; such an ID resolves to null and is skipped. The objects go while the delayed
        // call manager is still registered, and the manager is deleted only after its slot has
        // been cleared.
        for (int32_t id : m_Objects)
            if (Object* o = PPtrToObject(id))
                DestroyObjectChecked(o);
        SetGameManagerByIndex(kDelayedCallManagerIndex, nullptr);
        DestroySingleObject(m_Delayed);
        RecorderRaisesIn().clear();
    }

    GameObject* NewGameObject(bool active = true)
    {
        GameObject* go = CreateGameObjectWithComponents("Thing", active, {"Transform"});
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    // On an active object the script's Awake and OnEnable run inside this call, so they are in the
    // log when it returns. A script that destroys its component in Awake would leave the returned
    // pointer dangling; the test for that case does these steps by hand and keeps the ID.
    MonoBehaviour* AddScript(GameObject& go, const char* className)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(go, TypeOf<MonoBehaviour>()));
        behaviour->CreateInstanceForClass(ScriptClass(className));
        return behaviour;
    }
    // A script asset instance (no game object).
    MonoBehaviour* NewScriptAsset(const char* className)
    {
        // Without a game object the behaviour counts as a script asset, which gets its messages
        // through AwakeAfterLoad and WillUnloadScriptableObject.
        auto* behaviour = MakeNative<MonoBehaviour>();
        m_Objects.push_back(behaviour->GetInstanceID());
        behaviour->CreateInstanceForClass(ScriptClass(className));
        return behaviour;
    }
    void RunDelayedCalls() { m_Delayed->Update(kRunDynamicFrameRate); }
    // Returns the entries and leaves the shared log empty, so two calls in a row do not report the
    // same message twice. A bare call serves to throw away what the setup logged.
    static std::vector<std::string> TakeLog()
    {
        std::vector<std::string> log;
        log.swap(ManagedLog());
        return log;
    }

    DelayedCallManager* m_Delayed = nullptr;
    // Instance IDs, which can be looked up after the object is gone.
    std::vector<int32_t> m_Objects;
};
} // namespace

TEST_F(ScriptComponentTest, AwakeEnableThenMainAndStartBeforeTheFirstUpdate)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "Recorder");
    EXPECT_TRUE(behaviour->IsInstanceValid());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Awake", "Recorder.OnEnable"}));
    // Recorder has Update, FixedUpdate and LateUpdate, so enabling it puts it once into each of
    // the three managers.
    EXPECT_EQ(GetBehaviourManager().CountRegisteredSlow(), 1u);
    EXPECT_EQ(GetFixedBehaviourManager().CountRegisteredSlow(), 1u);
    EXPECT_EQ(GetLateBehaviourManager().CountRegisteredSlow(), 1u);

    // Whichever pass comes first runs Main and Start once.
    GetFixedBehaviourManager().Update();
    // The fixed pass came first and has already run Main and Start; this pass, the late one and
    // the delayed calls must not repeat them.
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    RunDelayedCalls();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Main", "Recorder.Start", "Recorder.FixedUpdate",
                                                   "Recorder.Update", "Recorder.LateUpdate"}));

    GameObject* other = NewGameObject();
    AddScript(*other, "Recorder");
    // Drops the second recorder's Awake and OnEnable. No pass runs before RunDelayedCalls, so the
    // Main and Start that follow can come only from the delayed call.
    TakeLog();
    RunDelayedCalls();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Main", "Recorder.Start"})) << "the delayed start";
    GetBehaviourManager().Update();
    // Two entries because the first game object's recorder is still registered beside the new one.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Update", "Recorder.Update"}));
}

TEST_F(ScriptComponentTest, UpdatePassLogsEachExceptionWithItsComponentAndSkipsInactiveObjects)
{
    GameObject* first = NewGameObject();
    MonoBehaviour* raising = AddScript(*first, "Recorder");
    GameObject* second = NewGameObject();
    MonoBehaviour* other = AddScript(*second, "Recorder");
    // Uses up Main and Start, so that the passes measured below log Update alone.
    GetBehaviourManager().Update();
    TakeLog();

    // Applies to both recorders: a method with this name logs its entry and then raises.
    RecorderRaisesIn() = "Update";
    {
        LogEntryCapture capture;
        GetBehaviourManager().Update();
        EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Update", "Recorder.Update"})) << "the pass goes on";
        // One log entry for each raising component, in update order, and each carries the instance
        // ID of the component that raised rather than that of the first one.
        ASSERT_EQ(capture.Entries().size(), 2u);
        EXPECT_EQ(capture.Entries()[0].instanceID, raising->GetInstanceID());
        EXPECT_EQ(capture.Entries()[1].instanceID, other->GetInstanceID());
    }
    RecorderRaisesIn().clear();

    second->SetActive(false);
    // Drops what the deactivation itself logged, such as OnDisable; the same is done after the
    // activation below.
    TakeLog();
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Update"}));
    second->SetActive(true);
    TakeLog();
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Update", "Recorder.Update"}));
}

// Follows one behaviour's update slot: the first pass starts the script, the second settles the
// direct call, and a lost native pointer or a new script class makes the slot drop it.
TEST_F(ScriptComponentTest, SettledUpdatesRunFromTheirSlotUntilTheInstanceOrScriptChanges)
{
    using Access = MonoBehaviourTestAccess;
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "Recorder");
    GetBehaviourManager().Update();
    EXPECT_FALSE(Access::UpdateRunsFromItsSlot(*behaviour)) << "the first call also started it";
    TakeLog();
    // The script is started by now, so this pass can settle on the direct call.
    GetBehaviourManager().Update();
    EXPECT_TRUE(Access::UpdateRunsFromItsSlot(*behaviour));
    EXPECT_FALSE(Access::LateUpdateRunsFromItsSlot(*behaviour)) << "each pass settles its own slot";
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Update", "Recorder.Update"}));

    // The instance loses its component behind the component's back: no call, the slot
    // forgets it; binding it again brings the calls back.
    ScriptingObjectPtr instance = behaviour->GetInstance();
    // Cuts the managed instance's link to its native component without telling the behaviour, so
    // the next pass has to notice it by itself.
    GetScriptingHandleServices()->ClearCachedNativePointer(instance);
    GetBehaviourManager().Update();
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(Access::UpdateRunsFromItsSlot(*behaviour));
    // Puts the link back by hand. The script has started long ago, so a single pass both calls
    // Update and settles the slot again.
    reinterpret_cast<TolvaEngine::Object*>(instance)->m_CachedPtr = behaviour;
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Update"}));
    EXPECT_TRUE(Access::UpdateRunsFromItsSlot(*behaviour));

    // A new script: the new instance is called, the old one never again.
    behaviour->ChangeScriptClass(ScriptClass("Counter"));
    EXPECT_FALSE(Access::UpdateRunsFromItsSlot(*behaviour));
    // The comparison with the old instance matters: the checks below are meaningful only if the
    // script change really made another object.
    ASSERT_NE(behaviour->GetInstance(), instance);
    TakeLog();
    GetBehaviourManager().Update();
    GetBehaviourManager().Update();
    EXPECT_TRUE(TakeLog().empty());
    // Counter counts its updates and logs nothing. The empty log shows that the old Recorder is no
    // longer called, and the count of 2 that the new instance got both passes, including the one
    // that starts it.
    EXPECT_EQ(reinterpret_cast<ScriptTests::Counter*>(behaviour->GetInstance())->updates, 2);
}

TEST_F(ScriptComponentTest, InactiveObjectsAwakeWhenActivatedAndDisabledComponentsGetNoEnable)
{
    GameObject* inactive = NewGameObject(false);
    MonoBehaviour* behaviour = AddScript(*inactive, "Recorder");
    EXPECT_TRUE(TakeLog().empty());
    EXPECT_FALSE(behaviour->DidAwake());
    // Activating the game object delivers the Awake and OnEnable that were held back while it was
    // inactive.
    inactive->Activate();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Awake", "Recorder.OnEnable"}));

    GameObject* active = NewGameObject();
    auto* disabled = static_cast<MonoBehaviour*>(AddComponentUnchecked(*active, TypeOf<MonoBehaviour>()));
    // Must come before the instance is created: AddScript creates it on an enabled component, and
    // on an active object that would run OnEnable at once.
    disabled->SetEnabled(false);
    disabled->CreateInstanceForClass(ScriptClass("Recorder"));
    disabled->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Awake"}));
    // A disabled component gets its Awake but stays out of the update managers, so no pass will
    // call it.
    EXPECT_FALSE(disabled->IsAddedToManager());
}

// A raising Awake leaves the component disabled and takes back its pending start; enabling it
// later runs the start but not Awake again.
TEST_F(ScriptComponentTest, AnExceptionInAwakeDisablesAndCancelsStart)
{
    RecorderRaisesIn() = "Awake";
    LogEntryCapture capture;
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "Recorder");
    EXPECT_FALSE(behaviour->GetEnabled());
    // OnDisable comes although OnEnable never ran: the exception ends Awake, and the component is
    // then disabled.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Awake", "Recorder.OnDisable"}));
    ASSERT_FALSE(capture.Entries().empty());
    EXPECT_EQ(capture.Entries()[0].instanceID, behaviour->GetInstanceID());
    RunDelayedCalls();
    GetBehaviourManager().Update();
    EXPECT_TRUE(TakeLog().empty()) << "no Start, no Update";

    RecorderRaisesIn().clear();
    // With the raising switched off, enabling goes straight to OnEnable. Awake counts as done in
    // spite of its exception, and the start is queued anew.
    behaviour->SetEnabled(true);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.OnEnable"}));
    RunDelayedCalls();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Recorder.Main", "Recorder.Start"}));
}

TEST_F(ScriptComponentTest, AfterLoadCases)
{
    const struct
    {
        const char* name;
        // Makes a script asset of class Settings instead of a component; activeObject and enabled
        // are then not applied.
        bool asset;
        bool activeObject;
        bool enabled;
        bool stateMachine;
        std::vector<std::string> log;
    } cases[] = {
        // A: a disabled component on an active object awakes without OnEnable.
        {"A", false, true, false, false, {"Recorder.Awake"}},
        // B: a script asset instance awakes and is enabled.
        {"B", true, false, true, false, {"Settings.Awake", "Settings.OnEnable"}},
        // C: an enabled state-machine behaviour that is not persistent, wherever it is.
        {"C", false, false, true, true, {"Recorder.Awake", "Recorder.OnEnable"}},
        // Neither: a component on an inactive object waits.
        {"inactive", false, false, true, false, {}},
    };
    for (const auto& c : cases)
    {
        MonoBehaviour* behaviour = nullptr;
        if (c.asset)
            behaviour = NewScriptAsset("Settings");
        else
        {
            GameObject* go = NewGameObject(c.activeObject);
            behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
            // Set before the instance exists, so that creating it already sees the wanted state.
            behaviour->SetEnabled(c.enabled);
            behaviour->CreateInstanceForClass(ScriptClass("Recorder"));
        }
        // The animation module's listener would have marked the class.
        behaviour->GetScriptCache()->isStateMachineBehaviour = c.stateMachine ? 1 : 0;
        // Whatever creation logged is dropped, so the row's expectation covers AwakeAfterLoad
        // alone. In row A creation runs no Awake, because the component is disabled.
        TakeLog();
        behaviour->AwakeAfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(TakeLog(), c.log) << c.name;
        behaviour->AwakeAfterLoad(kDidLoadFromDisk);
        EXPECT_TRUE(TakeLog().empty()) << c.name << ": awake once";
        // The mark sits in the script cache of the class and not in this behaviour, so leaving it
        // set would turn later Recorder objects into state-machine behaviours.
        behaviour->GetScriptCache()->isStateMachineBehaviour = 0;
    }
}

TEST_F(ScriptComponentTest, ScriptAssetsGetDisableAndDestroy)
{
    MonoBehaviour* settings = NewScriptAsset("Settings");
    settings->AwakeAfterLoad(kDidLoadFromDisk);
    TakeLog();
    // The unload step sends OnDisable and leaves the object alive. It does not replace the one
    // sent on destruction: DestroyObjectChecked below logs OnDisable again, then OnDestroy.
    EXPECT_TRUE(settings->WillUnloadScriptableObject());
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Settings.OnDisable"}));
    DestroyObjectChecked(settings);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Settings.OnDisable", "Settings.OnDestroy"}));
}

// DestroyImmediate on itself from OnDestroy is refused by the destruction rules before the
// behaviour's own pre-destruction guard; the behaviour stays whole until OnDestroy returns.
TEST_F(ScriptComponentTest, DestroyingItselfFromOnDestroyIsRefusedOnce)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "SelfDestroyer");
    // Read now, because the pointer is dead after the destruction and the ID is all that can still
    // be looked up.
    const int32_t id = behaviour->GetInstanceID();
    LogEntryCapture capture;
    // The outer destruction succeeds even though the script asks for its own destruction in the
    // middle of it.
    EXPECT_EQ(DestroyObjectChecked(behaviour), 1);
    EXPECT_EQ(PPtrToObject(id), nullptr);
    int refused = 0;
    for (const auto& e : capture.Entries())
        refused += e.message == "Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
                                "OnDestroy."
                       ? 1
                       : 0;
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"SelfDestroyer.OnDestroy"}));
}

// The behaviour's own guard: a second pre-destruction step is refused with its text.
TEST_F(ScriptComponentTest, ASecondPreDestructionStepIsRefused)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "Receiver");
    LogEntryCapture capture;
    // Called directly and not through a destruction, so the general destruction rules cannot
    // refuse first and the second call reaches the behaviour's own guard.
    behaviour->WillDestroyGameObject();
    behaviour->WillDestroyGameObject();
    int refused = 0;
    for (const auto& e : capture.Entries())
        refused += e.message == kDestroyImmediateInOnDestroy ? 1 : 0;
    EXPECT_EQ(refused, 1);
}

TEST_F(ScriptComponentTest, AComponentDestroyedInItsAwakeIsNotTouchedAgain)
{
    GameObject* go = NewGameObject();
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
    // Kept before the script runs: Awake destroys the component inside CreateInstanceForClass,
    // after which the pointer must not be used.
    const int32_t id = behaviour->GetInstanceID();
    behaviour->CreateInstanceForClass(ScriptClass("AwakeDestroyer"));
    EXPECT_EQ(PPtrToObject(id), nullptr);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"AwakeDestroyer.Awake"}));
    // Enabling would have followed Awake. A registration here would mean that the destroyed
    // component was touched again and left in the update list.
    EXPECT_EQ(GetBehaviourManager().CountRegisteredSlow(), 0u);
}

TEST_F(ScriptComponentTest, CallMessageConvertsOrHandsOverToReflection)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "Receiver");
    TakeLog();
    // Makes a managed object of a System value type from native memory. The pointer must refer to
    // a value of the type named, for example a double for "Double".
    auto box = [](const char* klass, const void* value) {
        return FromRuntimeObject(RuntimeApiValueBox(FindCorlibClass("System", klass), value));
    };
    const int32_t seven = 7;
    const double nan = std::nan("");
    const double huge = 1e20;
    const float minusHalf = -2.5f;
    // Numbers are converted to the parameter's type: 7 becomes 7.0, NaN becomes 0, 1e20 is held at
    // the largest int and -2.5 becomes -2, not -3. A string for an int is not converted here but
    // goes to InvokeMember by reflection. A method without parameters is called and the argument
    // dropped.
    const struct
    {
        const char* method;
        ScriptingObjectPtr argument;
        std::string log;
    } cases[] = {
        {"TakesFloat", box("Int32", &seven), "TakesFloat 7.000000"},
        {"TakesDouble", box("Int32", &seven), "TakesDouble 7.000000"},
        {"TakesInt", box("Double", &nan), "TakesInt 0"},
        {"TakesInt", box("Double", &huge), "TakesInt 2147483647"},
        {"TakesInt", box("Single", &minusHalf), "TakesInt -2"},
        {"TakesInt", box("Int32", &seven), "TakesInt 7"},
        {"TakesString", ScriptingStringNew("hi"), "TakesString hi"},
        {"TakesInt", ScriptingStringNew("12"), "InvokeMember Receiver.TakesInt String"},
        {"TakesNothing", box("Int32", &seven), "TakesNothing"},
    };
    for (const auto& c : cases)
    {
        ScriptingExceptionPtr exception = nullptr;
        // The method is looked up by name first; the conversion then depends on its parameter type
        // and on the class of the boxed argument.
        behaviour->CallMessage(behaviour->FindMethod(c.method), c.argument, &exception);
        EXPECT_EQ(exception, nullptr) << c.method;
        EXPECT_EQ(TakeLog(), std::vector<std::string>{c.log}) << c.method;
    }

    LogEntryCapture capture;
    ScriptingExceptionPtr exception = nullptr;
    // One argument cannot fill two parameters, and in the next call a null argument counts as
    // none. Both are refused before the script is entered, which is why the managed log stays
    // empty and only console entries appear.
    EXPECT_EQ(behaviour->CallMessage(behaviour->FindMethod("TakesTwo"), box("Int32", &seven), &exception), nullptr);
    EXPECT_EQ(behaviour->CallMessage(behaviour->FindMethod("TakesInt"), nullptr, &exception), nullptr);
    EXPECT_TRUE(TakeLog().empty());
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[0].message, "Failed to call function TakesTwo of class Receiver\nCalling function TakesTwo with 1 "
                                            "parameter but the function requires 2.");
    EXPECT_EQ(capture.Entries()[1].message, "Failed to call function TakesInt of class Receiver\nCalling function TakesInt with no "
                                            "parameters but the function requires 1.");
    // The refusal names the component as its context, like an exception raised in a script.
    EXPECT_EQ(capture.Entries()[0].instanceID, behaviour->GetInstanceID());
}

TEST_F(ScriptComponentTest, NativeMessagesReachTheirSlots)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* receiver = AddScript(*go, "Receiver");
    MonoBehaviour* parameters = AddScript(*go, "MessageParameters");
    TakeLog();
    // Depends on the script class: Receiver has a method for the int message but none for the
    // widget message, which MessageParameters takes below.
    EXPECT_TRUE(receiver->CanHandleMessage(kOnTestIntMessage.messageID));
    EXPECT_FALSE(receiver->CanHandleMessage(kOnTestWidgetMessage.messageID));

    MessageData number;
    number.SetInt(TypeOf<int>(), 5);
    receiver->HandleNativeMessage(kOnTestIntMessage.messageID, number);
    TestWidget* widget = MakeNative<TestWidget>();
    MessageData object;
    // A native object travels as its native pointer, and the script method receives the managed
    // object for it.
    object.SetObject(TypeOf<TestWidget>(), widget);
    parameters->HandleNativeMessage(kOnTestWidgetMessage.messageID, object);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Receiver.OnTestIntMessage 5", "MessageParameters.OnTestWidgetMessage TestWidget"}));

    // Enabled-only messages skip disabled components.
    MessageData none;
    receiver->SetEnabled(false);
    receiver->HandleNativeMessage(kOnTestEnabledOnly.messageID, none);
    receiver->SetEnabled(true);
    TakeLog();
    receiver->HandleNativeMessage(kOnTestEnabledOnly.messageID, none);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Receiver.OnTestEnabledOnly"}));

    // A managed argument of the wrong class is refused before the call.
    LogEntryCapture capture;
    MessageData managed;
    managed.type = TypeOf<MonoObject>();
    // The method expects a Recorder, so an instance of PlainClass must be stopped by the class
    // check.
    managed.scriptingObjectData = ScriptingObjectNew(ScriptClass("PlainClass"));
    parameters->HandleNativeMessage(kOnTestScriptObject.messageID, managed);
    EXPECT_TRUE(TakeLog().empty());
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message,
              "OnTestScriptObject couldn't be called because the expected parameter Recorder doesn't match PlainClass.");
    // Null has no class that could mismatch, so the call goes through with a null argument.
    managed.scriptingObjectData = nullptr;
    parameters->HandleNativeMessage(kOnTestScriptObject.messageID, managed);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"MessageParameters.OnTestScriptObject"}));
    // Made with MakeNative and not listed in m_Objects, so TearDown would not destroy it.
    DestroySingleObject(widget);
}

// The render manager's "OnRenderObject" call: the script starts first when it has not, the
// method runs only while the game object is active, and a behaviour without a script instance
// is left alone.
TEST_F(ScriptComponentTest, RenderObjectStartsTheScriptFirstAndSkipsInactiveObjects)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "RenderObjectRecorder");
    TakeLog();
    // No update pass or delayed call has run, so Start has to come from RenderObject itself.
    behaviour->RenderObject();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"RenderObjectRecorder.Start", "RenderObjectRecorder.OnRenderObject"}));
    behaviour->RenderObject();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"RenderObjectRecorder.OnRenderObject"})) << "started once";
    go->SetActive(false);
    TakeLog();
    behaviour->RenderObject();
    EXPECT_TRUE(TakeLog().empty()) << "inactive game object";

    GameObject* bare = NewGameObject();
    // The component is added but no class is given to it, so there is no instance to start or to
    // call.
    auto* empty = static_cast<MonoBehaviour*>(AddComponentUnchecked(*bare, TypeOf<MonoBehaviour>()));
    empty->RenderObject();
    EXPECT_TRUE(TakeLog().empty()) << "no script instance";
}

TEST_F(ScriptComponentTest, OnGUIWithoutTheModulePrintsEachTimeItJoins)
{
    GameObject* go = NewGameObject();
    // Has to exist before the script is added, because adding it enables it and that already
    // prints the first message.
    ConsoleCapture console;
    MonoBehaviour* behaviour = AddScript(*go, "GuiScript");
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    // Twice: once for the enable inside AddScript and once for the enable after the disable. The
    // message is not limited to the first time.
    EXPECT_EQ(console.text, std::string(kOnGUIStrippedMessage) + kOnGUIStrippedMessage);
    EXPECT_FALSE(behaviour->DoGUI(nullptr));
}

TEST_F(ScriptComponentTest, OnGUIRunsThroughTheModuleWithTheScriptingCalls)
{
    // Created before the script, since a behaviour joins the GUI list when it is enabled and would
    // otherwise print the message about the missing module.
    CreateIMGUIModule();
    GameObject* go = NewGameObject();
    ConsoleCapture console;
    MonoBehaviour* behaviour = AddScript(*go, "GuiScript");
    EXPECT_EQ(console.text.find(kOnGUIStrippedMessage), std::string::npos);
    // Without GUITargetAttribute in the build the class draws on display 0; it uses layout.
    EXPECT_EQ(1, behaviour->GetGUIValue());
    // Asserted because the events below say nothing about this script unless it is in the
    // dispatcher's list.
    ASSERT_EQ(1u, GetGUIEventDispatcher()->GetBehaviours().size_slow());

    // A key press: the layout pass, then the event itself, each one OnGUI call.
    ManagedLog().clear();
    InputEvent event(0);
    event.type = 4;
    GetGUIEventDispatcher()->DoGUIEvent(event, true);
    EXPECT_EQ(ManagedLog(), (std::vector<std::string>{"GuiScript.OnGUI", "GuiScript.OnGUI"}));
    // The layout pass works on the same event, so its type must be back at 4 when the dispatcher
    // returns.
    EXPECT_EQ(4, event.type);
    // Its control IDs live in the state record the module made for it.
    ASSERT_NE(nullptr, behaviour->GetGUIStateSlot());
    EXPECT_EQ(behaviour->GetGUIStateSlot(), GetGUIScriptCalls().GetControlIDList(*behaviour));

    // Without layout it is called at once, once; a display it does not draw on passes it by.
    behaviour->SetUseGUILayout(false);
    ManagedLog().clear();
    // Two events are sent and one call is expected: the first goes straight to OnGUI without a
    // layout pass, and the second is for display 1, while the script draws on display 0.
    GetGUIEventDispatcher()->DoGUIEvent(event, true);
    event.displayIndex = 1;
    GetGUIEventDispatcher()->DoGUIEvent(event, true);
    EXPECT_EQ(ManagedLog(), (std::vector<std::string>{"GuiScript.OnGUI"}));

    // Destroyed, it leaves the list and frees its record.
    DestroyObjectChecked(behaviour);
    EXPECT_TRUE(GetGUIEventDispatcher()->GetBehaviours().empty());
    event.displayIndex = 0;
    // Sent after the destruction to show that the dispatcher no longer reaches the dead behaviour.
    GetGUIEventDispatcher()->DoGUIEvent(event, true);
    // The module is process-wide; left in place it would change the result of the test that
    // expects it to be absent.
    CleanupIMGUIModule();
}

// With the managed GUI module among the assemblies, a GUI call is framed by its entry points:
// the master event made current for the display, BeginGUI and EndGUI around OnGUI (skin mode
// 0 for a game behaviour, the layout flag), EndGUIFromException after one that raised; the
// display mask comes from the GUI target attribute; setting the hot control takes and
// releases the capture.
TEST_F(ScriptComponentTest, TheManagedGUIModuleFramesEachGUICall)
{
    std::vector<core::string> names = DefaultAssemblyNames();
    names.push_back("TolvaEngine.IMGUIModule.dll");
    // Keeps the longer assembly list loaded until the end of the test and must come before the
    // script is made, so that the attribute and the entry points can be found.
    ScopedMonoManager manager(names, true);
    CreateIMGUIModule();
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "GuiScript");
    // The value is a display mask: 2 is bit 1, so the script draws on display 1 and not on 0.
    // Without the attribute it was 1, which is bit 0.
    EXPECT_EQ(2, behaviour->GetGUIValue());

    InputEvent event(0);
    event.type = 4;
    event.displayIndex = 1;
    ManagedLog().clear();
    GetGUIEventDispatcher()->DoGUIEvent(event, true);
    // A copy, because the checks below walk through it by index while the shared log goes on being
    // used.
    const std::vector<std::string> framed = ManagedLog();
    ASSERT_FALSE(framed.empty());
    EXPECT_EQ(framed.front(), "Event.Internal_MakeMasterEventCurrent 1");
    EXPECT_EQ(std::count(framed.begin(), framed.end(), "GuiScript.OnGUI"), 2) << "layout pass and the event";
    EXPECT_EQ(std::count(framed.begin(), framed.end(), "GUIUtility.BeginGUI 0 1"), 2);
    EXPECT_EQ(std::count(framed.begin(), framed.end(), "GUIUtility.EndGUI 1"), 2);
    // The counts alone would also fit two BeginGUI calls in a row. Looking at both neighbours
    // shows that each OnGUI has its own pair around it.
    for (size_t i = 0; i < framed.size(); ++i)
        if (framed[i] == "GuiScript.OnGUI")
        {
            // Guards the index: with i at 0, i - 1 would wrap around to the largest size_t.
            ASSERT_GT(i, 0u);
            ASSERT_LT(i + 1, framed.size());
            EXPECT_EQ(framed[i - 1], "GUIUtility.BeginGUI 0 1");
            EXPECT_EQ(framed[i + 1], "GUIUtility.EndGUI 1");
        }

    // On display 0 it does not draw.
    event.displayIndex = 0;
    ManagedLog().clear();
    GetGUIEventDispatcher()->DoGUIEvent(event, true);
    EXPECT_EQ(std::count(ManagedLog().begin(), ManagedLog().end(), "GuiScript.OnGUI"), 0);

    // A raising OnGUI ends through EndGUIFromException instead of EndGUI.
    behaviour->SetUseGUILayout(false);
    RecorderRaisesIn() = "OnGUI";
    event.displayIndex = 1;
    ManagedLog().clear();
    {
        LogEntryCapture capture;
        GetGUIEventDispatcher()->DoGUIEvent(event, true);
    }
    const std::vector<std::string> raised = ManagedLog();
    auto onGUI = std::find(raised.begin(), raised.end(), "GuiScript.OnGUI");
    // Both asserts protect the reads that follow: neither the entry nor the one after it may be
    // the end of the list.
    ASSERT_NE(onGUI, raised.end());
    ASSERT_NE(onGUI + 1, raised.end());
    EXPECT_EQ(*(onGUI + 1), "GUIUtility.EndGUIFromException");
    EXPECT_EQ(std::count(raised.begin(), raised.end(), "GUIUtility.EndGUI 0"), 0);
    RecorderRaisesIn().clear();

    ManagedLog().clear();
    // From no hot control to 7 takes the capture, and back to 0 releases it, so one entry of each
    // is expected in that order.
    SetHotControl(7);
    SetHotControl(0);
    EXPECT_EQ(ManagedLog(), (std::vector<std::string>{"GUIUtility.TakeCapture", "GUIUtility.RemoveCapture"}));

    // Destroyed while the module still exists, so that it can leave the GUI list and free its
    // state record there.
    DestroyObjectChecked(behaviour);
    CleanupIMGUIModule();
    // The default assemblies have no GUI module: its table goes with this manager.
    ReleaseIMGUIModuleClassTable();
    // Taken out of the registry as well, or a later rebuild of the registered tables would build
    // this one over assemblies that lack the GUI module.
    UnregisterModuleClassTableCallbacks(&BuildIMGUIModuleClassTable, &ReleaseIMGUIModuleClassTable);
}

TEST_F(ScriptComponentTest, ExecutionOrderOrdersTheUpdateList)
{
    GameObject* go = NewGameObject();
    // The late script is added first on purpose: in the order of adding, its Update would come
    // first and the check below would fail.
    MonoBehaviour* late = AddScript(*go, "LateScript");
    MonoBehaviour* early = AddScript(*go, "EarlyScript");
    TakeLog();
    GetBehaviourManager().Update();
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"EarlyScript.Update", "LateScript.Update"}));
    EXPECT_EQ(GetExecutionOrderOfInstance(early->GetInstanceID()), -5);
    // An object that is not a script has order 0, which puts it between the early script at -5 and
    // the late one at 7.
    EXPECT_EQ(GetExecutionOrderOfInstance(go->GetInstanceID()), 0);
    EXPECT_TRUE(CompareExecutionOrder(early->GetInstanceID(), late->GetInstanceID()));
    EXPECT_FALSE(CompareExecutionOrder(late->GetInstanceID(), early->GetInstanceID()));
    EXPECT_EQ(GetExecutionOrderOfInstanceOfType(late->GetInstanceID(), TypeOf<MonoBehaviour>()), 7);
    EXPECT_EQ(GetExecutionOrderOfInstanceOfType(go->GetInstanceID(), TypeOf<GameObject>()), 0);
}

TEST_F(ScriptComponentTest, MissingAndAbstractScripts)
{
    // The messages are checked with the world running. The flag is process-wide, so it is cleared
    // again before the results are compared.
    SetIsGameWorldRunning(true);
    LogEntryCapture capture;
    GameObject* go = NewGameObject();
    MonoBehaviour* abstract = AddScript(*go, "AbstractScript");
    EXPECT_FALSE(abstract->IsInstanceValid());
    EXPECT_EQ(GetScriptTypeOfBehaviour(*abstract), kScriptTypeClassIsAbstract);
    auto* missing = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
    // A null class plays the part of a script that could not be resolved; the message then names
    // the game object, as no class name is known.
    missing->CreateInstanceForClass(nullptr);
    SetIsGameWorldRunning(false);
    std::vector<std::string> messages;
    for (const auto& e : capture.Entries())
        messages.push_back(e.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"The class named 'AbstractScript' is abstract. The script class can't be abstract!",
                                                  "The referenced script on this Behaviour (Game Object 'Thing') is missing!"}));
}

// A script asset of the class that cannot make an instance is not used: the error names why.
TEST_F(ScriptComponentTest, AScriptThatCannotMakeAnInstanceIsRefusedWithItsReason)
{
    const struct
    {
        const char* className;
        const char* error;
    } cases[] = {
        {"AbstractScript", "Can not create instance of abstract class 'AbstractScript'."},
        {"PlainClass", "Instance of PlainClass couldn't be created. The the script class needs to derive from ScriptableObject."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoScript* script = MakeNative<MonoScript>();
        // Arguments in use here are the class name, an empty namespace and the assembly; the
        // AwakeAfterLoad that follows binds the script to its class.
        script->Init(core::string(kMemString), c.className, "", "TestScripts.dll", false);
        script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        LogEntryCapture capture;
        MonoBehaviour* asset = NewScriptAsset(c.className);
        // Other entries may be logged on the way, so only those with the wording of the two
        // refusals are kept.
        std::vector<std::string> errors;
        for (const auto& e : capture.Entries())
            if (e.message.find("couldn't be created") != std::string::npos || e.message.find("Can not create") != std::string::npos)
                errors.push_back(e.message);
        EXPECT_EQ(errors, std::vector<std::string>{c.error});
        // The script exists and matches by class, yet the behaviour does not keep a reference to
        // it after the refusal.
        EXPECT_EQ(asset->GetScriptInstanceID(), 0) << "the script is not used";
        EXPECT_FALSE(asset->IsInstanceValid());
        // The behaviour goes before the script. Its ID stays in m_Objects and resolves to null in
        // TearDown.
        DestroyObjectChecked(asset);
        DestroySingleObject(script);
    }
}

TEST_F(ScriptComponentTest, ScriptAssetsBindThroughTheirScript)
{
    MonoScript* script = MakeNative<MonoScript>();
    script->Init(core::string(kMemString), "Recorder", "", "TestScripts.dll", false);
    // Set before AwakeAfterLoad, which binds the script; the behaviour later reads the 4 from the
    // cache they share.
    script->SetExecutionOrder(4);
    script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    GameObject* go = NewGameObject();
    auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
    behaviour->CreateInstanceForClass(ScriptClass("Recorder"));
    // The behaviour was given a class and not a script, so the script asset was found from the
    // class.
    EXPECT_EQ(behaviour->GetScriptInstanceID(), script->GetInstanceID()) << "the MonoManager's script of the class";
    EXPECT_EQ(behaviour->GetScriptCache(), script->GetScriptCache());
    EXPECT_EQ(behaviour->GetScriptCache()->executionOrder, 4);
    EXPECT_EQ(behaviour->GetScriptClassName(), "Recorder");
    EXPECT_EQ(behaviour->GetScriptFullClassName(), "Recorder");
    // A component takes the name of its game object, while the script asset below keeps a name of
    // its own.
    EXPECT_STREQ(behaviour->GetName(), "Thing");

    // A script asset instance does not take a behaviour's script.
    MonoBehaviour* asset = NewScriptAsset("Settings");
    EXPECT_FALSE(asset->IsScriptAcceptable(script->GetInstanceID()) && asset->GetScriptInstanceID() != 0);
    asset->SetName("Prefs");
    EXPECT_STREQ(asset->GetName(), "Prefs");
    DestroyObjectChecked(behaviour);
    DestroySingleObject(script);
}

TEST_F(ScriptComponentTest, OwnFieldsSerialize)
{
    TransferSample<MonoBehaviour> sample;
    sample.object->m_Name = "Prefs";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(sample, bytes));
    // 40 bytes in all: 12 for the game object reference, 1 for the flag with 3 of padding, 12 for
    // the script reference, and 12 for the name, made of a 4-byte length, 5 characters and 3 of
    // padding.
    const std::vector<uint8_t> expected = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // m_GameObject
                                           1, 0, 0, 0,                            // m_Enabled, aligned
                                           0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,   // m_Script
                                           5, 0, 0, 0, 'P', 'r', 'e', 'f', 's', 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    TypeTree tree;
    GenerateTypeTree(sample, tree);
    std::vector<std::string> top;
    // Level 0 is the root and level 1 its direct fields, so the parts inside the references and
    // the string are left out.
    for (const TypeTreeNode& n : tree.m_Nodes)
        if (n.m_Level <= 1)
            top.push_back(tree.GetString(n.m_TypeStrOffset) + std::string(" ") + tree.GetString(n.m_NameStrOffset));
    EXPECT_EQ(top, (std::vector<std::string>{"MonoBehaviour Base", "PPtr<GameObject> m_GameObject", "UInt8 m_Enabled",
                                             "PPtr<MonoScript> m_Script", "string m_Name"}));
    ExpectTransferConformance(sample);

    // Reading a script reference binds the script.
    MonoScript* script = MakeNative<MonoScript>();
    script->Init(core::string(kMemString), "Settings", "", "TestScripts.dll", false);
    script->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    sample.object->m_Script = 0;
    std::vector<uint8_t> withScript = bytes;
    const int32_t id = script->GetInstanceID();
    // Offset 16 is where m_Script begins, after the 12 bytes of the game object reference and the
    // 4 of the aligned flag. The ID overwrites the first four bytes of that reference.
    memcpy(withScript.data() + 16, &id, 4);
    TransferSample<MonoBehaviour> read;
    ASSERT_TRUE(ReadFromBytes(read, withScript));
    EXPECT_EQ(read.object->GetScriptInstanceID(), id);
    // Reading alone was enough to make the instance; nothing here calls CreateInstanceForClass.
    EXPECT_TRUE(read.object->IsInstanceValid());
    EXPECT_EQ(read.object->GetClass(), ScriptClass("Settings"));
    // The bound behaviour is destroyed before its script. A new one takes its place, so that the
    // sample does not end up holding a dead pointer.
    DestroySingleObject(read.object);
    read.object = MakeNative<MonoBehaviour>();
    DestroySingleObject(script);
}

TEST_F(ScriptComponentTest, TheScriptsResetRunsFromResetWithDefaultsWhileTheWorldIsStopped)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "Receiver");
    TakeLog();
    // Saved and put back at the end, because each row changes the process-wide flag.
    const bool wasRunning = IsGameWorldRunning();
    const struct
    {
        bool worldRunning;
        std::vector<std::string> afterDefaults;
    } rows[] = {
        {false, {"Receiver.Reset"}},
        {true, {}},
    };
    for (const auto& row : rows)
    {
        SetIsGameWorldRunning(row.worldRunning);
        // Resetting the serialized fields never calls into the script.
        behaviour->Reset();
        EXPECT_EQ(TakeLog(), std::vector<std::string>{}) << row.worldRunning;
        // Calls the script's Reset only while the world is stopped; the serialized defaults are a
        // separate matter from the script's method.
        behaviour->ResetWithDefaults();
        EXPECT_EQ(TakeLog(), row.afterDefaults) << row.worldRunning;
    }
    SetIsGameWorldRunning(wasRunning);
}

TEST(MethodByNameCache, MissesAreCachedAndTheTableGrowsPastTwoThirds)
{
    MethodByNameCache cache;
    EXPECT_EQ(cache.GetCapacity(), 64u);
    // Starts as a non-null value, so that the null after the second Find must have been written by
    // the cache.
    ScriptingMethodPtr found = reinterpret_cast<ScriptingMethodPtr>(1);
    // A null class with hash 5 is an ordinary key, which an empty table must report as absent and
    // must not confuse with a free slot.
    EXPECT_FALSE(cache.Find(nullptr, 5, found));
    cache.Insert(nullptr, 5, nullptr);
    EXPECT_TRUE(cache.Find(nullptr, 5, found));
    EXPECT_EQ(found, nullptr) << "a miss is remembered";
    // 41 entries, which with the one above make 42. The pointers are made-up numbers that serve as
    // keys and values and are not followed.
    for (uint32_t i = 1; i < 42; ++i)
        cache.Insert(reinterpret_cast<ScriptingClassPtr>(uintptr_t(i) * 16), i, reinterpret_cast<ScriptingMethodPtr>(uintptr_t(i) * 8));
    EXPECT_EQ(cache.GetCount(), 42u);
    EXPECT_EQ(cache.GetCapacity(), 64u) << "42 of 64 is not past two thirds";
    // Two thirds of 64 is 42.67, so 42 entries still fit and the 43rd doubles the table to 128.
    cache.Insert(reinterpret_cast<ScriptingClassPtr>(uintptr_t(99) * 16), 99, nullptr);
    EXPECT_EQ(cache.GetCapacity(), 128u);
    for (uint32_t i = 1; i < 42; ++i)
    {
        // After the growth the old entries must be found again in the larger table, each with its
        // own method.
        ASSERT_TRUE(cache.Find(reinterpret_cast<ScriptingClassPtr>(uintptr_t(i) * 16), i, found)) << i;
        EXPECT_EQ(found, reinterpret_cast<ScriptingMethodPtr>(uintptr_t(i) * 8));
    }
    EXPECT_FALSE(cache.Find(reinterpret_cast<ScriptingClassPtr>(uintptr_t(1) * 16), 2, found)) << "the name hash is part of the key";
    // The hash covers the six characters without the closing zero. The seed is part of the
    // contract: hashes computed elsewhere match only with the same one.
    EXPECT_EQ(MethodByNameCache::HashName("Update"), XXH32("Update", 6, 0x8f37154b));

    // The cached lookup must agree with the direct one, and an unknown name must come back as
    // null.
    EXPECT_EQ(FindMethodCached(ScriptClass("Receiver"), "TakesInt"), ManagedMethod(ScriptClass("Receiver"), "TakesInt"));
    EXPECT_EQ(FindMethodCached(ScriptClass("Receiver"), "Nope"), nullptr);
}

TEST(MonoBehaviourPropertyBinding, CurveValuesDriveTheEnabledFlag)
{
    MonoBehaviourPropertyBinding binding;
    MonoBehaviour* behaviour = MakeNative<MonoBehaviour>();
    BoundCurve bound;
    bound.targetObject = behaviour;
    const struct
    {
        float value;
        bool enabled;
    } cases[] = {{0.0005f, false}, {0.002f, true}, {-0.0005f, false}, {-0.002f, true}, {1.0f, true}, {0.0f, false}};
    for (const auto& c : cases)
    {
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(behaviour->GetEnabled(), c.enabled) << c.value;
        // Reads back the flag as 1 or 0 and not the value written: after 0.002 it gives 1.
        EXPECT_EQ(binding.GetFloatValue(bound), c.enabled ? 1.0f : 0.0f);
    }
    GenericBinding generated;
    // The flag accepts a float curve only. The same name as an object reference curve is refused
    // below, and so is another field's name.
    EXPECT_TRUE(binding.GenerateBinding(core::string("m_Enabled"), false, generated));
    EXPECT_EQ(binding.BindValue(*behaviour, generated, bound), TypeOf<bool>());
    GenericBinding pptr;
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_Enabled"), true, pptr));
    EXPECT_FALSE(binding.GenerateBinding(core::string("m_Name"), false, pptr));
    DestroySingleObject(behaviour);
}
