// Script-facing object services: messages by name, delayed invokes, delayed destruction,
// script assets, native classes of managed classes, object finds and attribute queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "ServiceTestWorld.h"
#include "cilnat/Runtime.h"
#include "objects/backref/NativeSendMessageQueue.h"
#include "objects/clone/CloneObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/DelayedInvoke.h"
#include "scripting/services/ManagedAttributeManager.h"
#include "scripting/services/ObjectServices.h"
#include "scripting/services/ScriptMessages.h"

using cilnat::Ref;

namespace
{
// Finds classes of the engine's own core module and namespace; the scripts of the tests come from
// ScriptClass instead.
ScriptingClassPtr EngineClass(const char* name)
{
    return FindClassInAssembly("TolvaEngine.CoreModule.dll", "TolvaEngine", name);
}

// The managed exception a native service raised, as "Class: message" ("" for none).
template<class F>
std::string Raised(F f)
{
    // The result of the call is dropped. Only the wrapper of a managed exception is caught, so a
    // different C++ exception leaves this helper and fails the test.
    try
    {
        f();
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        return std::string(wrapper.GetException()->GetClass()->name) + ": " + wrapper.GetException()->get_Message()->ToUtf8();
    }
    return "";
}

class ObjectServiceTest : public RunningServiceTest
{
protected:
    // Ping takes one argument; a message without one does not reach it.
    static ScriptingObjectPtr Argument() { return ScriptingObjectNew(ScriptClass("Plain")); }
    GameObject* Child(const char* name, GameObject& parent)
    {
        GameObject* go = NewGameObject(name);
        // Children are attached in the order of the calls, and the broadcast test expects its log
        // in that same order.
        go->GetTransform().SetParent(&parent.GetTransform());
        return go;
    }
};
} // namespace

TEST_F(ObjectServiceTest, SendMessageReachesEveryScriptThatHasTheMethod)
{
    GameObject* go = NewGameObject();
    // Plain has no Ping and stands between two scripts that do, so the log shows that a script
    // without the method neither receives the message nor ends the send.
    AddScript(*go, "Yielder");
    AddScript(*go, "Plain");
    AddScript(*go, "Yielder");
    // Throws away what adding the scripts logged, so that the next comparison sees the send alone.
    TakeLog();
    EXPECT_TRUE(SendScriptMessage(*go, "Ping", ScriptingObjectNew(ScriptClass("Plain"))));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Yielder.Ping Plain", "Yielder.Ping Plain"}));
    // The result tells whether a script was called, and a name that no script has is answered with
    // false, not with an exception.
    EXPECT_FALSE(SendScriptMessage(*go, "NoSuchMethod", nullptr));
    // The same Ping that was delivered above now reaches nobody: an inactive object receives no
    // messages.
    go->SetActive(false);
    EXPECT_FALSE(SendScriptMessage(*go, core::string("Ping", kMemString), nullptr));
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ObjectServiceTest, SendMessageWhileRestrictedWarnsAndStillSends)
{
    GameObject* go = NewGameObject();
    LogEntryCapture capture;
    // Adds the one bit to the restrictions in force and keeps the old value, so that restoring it
    // leaves the others as they were.
    const uint32_t previous = SetExecutionRestrictions(GetExecutionRestrictions() | kDisableSendMessage);
    // Awake runs inside AddScript, hence under the restriction, and sends Ping from there. The log
    // proves that the message arrived in spite of the warning.
    AddScript(*go, "AwakeSender");
    // Restored before the checks, since a failing ASSERT would leave the test with the restriction
    // still set.
    SetExecutionRestrictions(previous);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"AwakeSender.Awake", "AwakeSender.Ping"}));
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, kSendMessageRestricted);
    EXPECT_EQ(capture.Entries()[0].mode, kLogWarning);
}

TEST_F(ObjectServiceTest, ReceiversThatChangeTheObjectDuringTheSend)
{
    // The receiver destroys its own game object: the send ends there, with true.
    GameObject* doomed = NewGameObject();
    // The order matters: the Destroyer comes first, so a send that went on after the object was
    // gone would log the Yielder's Ping.
    AddScript(*doomed, "Destroyer");
    AddScript(*doomed, "Yielder");
    TakeLog();
    EXPECT_TRUE(SendScriptMessage(*doomed, "Ping", Argument()));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Destroyer.Ping"}));

    // Components added during the send wait for the next one; destroyed ones are skipped.
    GameObject* go = NewGameObject();
    // Four receivers are in place when the send starts. The Adder puts in a component that must
    // not be called yet, and the SiblingKiller removes one Yielder before its turn, so one Yielder
    // line is left.
    AddScript(*go, "Adder");
    AddScript(*go, "SiblingKiller");
    AddScript(*go, "Yielder");
    AddScript(*go, "Yielder");
    TakeLog();
    EXPECT_TRUE(SendScriptMessage(*go, "Ping", Argument()));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Adder.Ping", "SiblingKiller.Ping", "Yielder.Ping Plain"}));
    // The transform and four scripts make 5, one added makes 6, one destroyed leaves 5.
    EXPECT_EQ(go->GetComponentCount(), 5);
}

TEST_F(ObjectServiceTest, BroadcastWalksTheSubtreeAndSkipsDestroyedChildren)
{
    GameObject* root = NewGameObject("root");
    GameObject* first = Child("first", *root);
    GameObject* second = Child("second", *root);
    GameObject* grandchild = Child("grandchild", *second);
    // The first child destroys its own game object during the walk, and the walk has to go on with
    // the second child and its grandchild.
    AddScript(*first, "Destroyer");
    AddScript(*second, "Yielder");
    AddScript(*grandchild, "Yielder");
    TakeLog();
    EXPECT_TRUE(BroadcastScriptMessage(*root, "Ping", Argument()));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Destroyer.Ping", "Yielder.Ping Plain", "Yielder.Ping Plain"}));
    // Started at the second child, so the object itself and its child each log one Tick.
    EXPECT_TRUE(BroadcastScriptMessage(*second, "Tick", nullptr)) << "a grandchild's call counts";
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Tick", "Tick"}));
    EXPECT_FALSE(BroadcastScriptMessage(*root, "NoSuchMethod", nullptr));
}

TEST_F(ObjectServiceTest, QueuedNativeMessagesAreDeliveredAsScriptMessages)
{
    // The queue addresses its receiver by the name of the game object, so the name here and in the
    // two calls must agree.
    GameObject* go = NewGameObject("Receiver");
    AddScript(*go, "Yielder");
    TakeLog();
    // Enqueue only stores the message; nothing reaches the script until DeliverQueued runs.
    GetNativeSendMessageQueue().Enqueue("Receiver", "Ping", NativeSendMessageValue::Integer(3));
    // The length is passed with the text: "text" has 4 characters.
    GetNativeSendMessageQueue().Enqueue("Receiver", "Ping", NativeSendMessageValue::String("text", 4));
    GetNativeSendMessageQueue().DeliverQueued();
    // The native values arrive as managed objects, the integer as an Int32 and the text as a
    // String, in the order in which they were queued.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Yielder.Ping Int32", "Yielder.Ping String"}));
}

TEST_F(ObjectServiceTest, InvokeRepeatRatesAreCheckedBeforeScheduling)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "Yielder");
    struct Case
    {
        float rate;
        bool raises;
    };
    // A rate of 0 is accepted and means a single call. Other rates have to be larger than 0.00001,
    // so that value itself raises, and 0.0001 passes. NaN needs its own row because it compares
    // false with every number, so a test for "too small" alone would let it through.
    const Case cases[] = {
        {0.00001f, true}, {std::numeric_limits<float>::quiet_NaN(), true}, {-1.0f, true}, {0.0f, false}, {0.0001f, false},
    };
    // Counts the accepted rows and ends at 2. A refused rate must leave the number of scheduled
    // calls as it was, which shows that the check comes first.
    size_t scheduled = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        const std::string raised = Raised([&] { InvokeDelayed(*behaviour, "Tick", 1.0f, c.rate); });
        EXPECT_EQ(raised, c.raises ? "TolvaException: Invoke repeat rate has to be larger than 0.00001F)" : "");
        scheduled += c.raises ? 0 : 1;
        EXPECT_EQ(m_Delayed->GetCallCount(), scheduled);
    }
}

TEST_F(ObjectServiceTest, InvokesRunByNameAndCancelByExactName)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* behaviour = AddScript(*go, "Yielder");
    // One call after 0.3 seconds, while the next line starts at once and repeats every 0.25
    // seconds.
    InvokeDelayed(*behaviour, "Tick", 0.3f, 0.0f);
    InvokeDelayed(*behaviour, "TickTock", 0.0f, 0.25f);
    EXPECT_TRUE(IsInvoking(*behaviour, "Tick"));
    // The beginning of a scheduled name is no match.
    EXPECT_FALSE(IsInvoking(*behaviour, "Tic"));
    TakeLog();
    RunFrames(2);
    std::vector<std::string> log = TakeLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Tick"), 1);
    // A lower bound, because the number of repeats depends on how much time the frames cover.
    EXPECT_GE(std::count(log.begin(), log.end(), "TickTock"), 2);
    // A call without a repeat rate is gone once it has run.
    EXPECT_FALSE(IsInvoking(*behaviour, "Tick"));

    InvokeDelayed(*behaviour, "Tick", 5.0f, 0.0f);
    CancelInvoke(*behaviour, "Tick");
    EXPECT_FALSE(IsInvoking(*behaviour, "Tick"));
    EXPECT_TRUE(IsInvoking(*behaviour, "TickTock")) << "only the exact name is cancelled";

    // Cancelling all invokes leaves the component's coroutine steps and its destruction.
    InvokeDelayed(*behaviour, "Tick", 5.0f, 0.0f);
    behaviour->StartCoroutineByName("Forever", nullptr);
    DestroyDelayed(behaviour->GetInstanceID(), 100.0f);
    // The four calls are the repeating TickTock, the new Tick, the step of the coroutine and the
    // delayed destruction. Cancelling the invokes takes away the first two.
    EXPECT_EQ(m_Delayed->GetCallCount(), 4u);
    CancelAllInvokes(*behaviour);
    EXPECT_EQ(m_Delayed->GetCallCount(), 2u);
    EXPECT_FALSE(IsInvoking(*behaviour, "TickTock"));
    // The coroutine survived the cancelling, so it has to be stopped on its own.
    behaviour->StopAllCoroutines();
}

TEST_F(ObjectServiceTest, DestroyWithoutDelayDisablesTheObjectAndItsDirectChildren)
{
    GameObject* root = NewGameObject("root");
    GameObject* child = Child("child", *root);
    GameObject* grandchild = Child("grandchild", *child);
    MonoBehaviour* rootScript = AddScript(*root, "Yielder");
    // A native behaviour instead of a script, so the test covers the disabling of both kinds.
    auto* childProbe = static_cast<Behaviour*>(AddComponentUnchecked(*child, TypeOf<TestProbe>()));
    MonoBehaviour* grandchildScript = AddScript(*grandchild, "Yielder");
    // Taken while the object lives. After the frame the pointer is dead, and only the ID can still
    // be asked for.
    const int32_t rootID = root->GetInstanceID();

    // Disabling happens inside the call and the destruction later: the ID still resolves right
    // after it, and no longer once a frame has run.
    DestroyDelayed(rootID, 0.0f);
    EXPECT_FALSE(rootScript->GetEnabled());
    EXPECT_FALSE(childProbe->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled()) << "one level only";
    EXPECT_NE(PPtrToObject(rootID), nullptr);
    RunFrame();
    EXPECT_EQ(PPtrToObject(rootID), nullptr);

    // A behaviour alone; a positive delay disables nothing.
    GameObject* other = NewGameObject("other");
    MonoBehaviour* script = AddScript(*other, "Yielder");
    MonoBehaviour* later = AddScript(*other, "Yielder");
    // A negative delay acts like none: the script is disabled at once.
    DestroyDelayed(script->GetInstanceID(), -1.0f);
    DestroyDelayed(later->GetInstanceID(), 0.5f);
    EXPECT_FALSE(script->GetEnabled());
    EXPECT_TRUE(later->GetEnabled());
    // An ID that names no object must be harmless; there is nothing to compare, the call just has
    // to return.
    DestroyDelayed(0, 0.0f);
}

TEST_F(ObjectServiceTest, RefusedOrEditModeDestructionChangesNothing)
{
    GameObject* go = NewGameObject();
    MonoBehaviour* script = AddScript(*go, "Yielder");
    LogEntryCapture capture;
    // With this value on the object and its script, both kinds of destruction are refused. It is
    // taken off again below, so that the last call of the test can succeed.
    go->SetHideFlags(0x40);
    script->SetHideFlags(0x40);
    DestroyDelayed(script->GetInstanceID(), 0.0f);
    // Disabling first and asking afterwards would leave a script that lives on but is switched
    // off.
    EXPECT_TRUE(script->GetEnabled()) << "asked before disabling";
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
    // The immediate form is refused as well, even with true as its second argument, and logs its
    // own entry.
    DestroyImmediateChecked(script, true);
    EXPECT_NE(PPtrToObject(script->GetInstanceID()), nullptr);
    script->SetHideFlags(0);
    go->SetHideFlags(0);

    // Outside the running world a delayed destruction only logs an error text. The script keeps
    // its state, which the flag change above no longer explains, as the flags are already 0.
    SetIsGameWorldRunning(false);
    DestroyDelayed(script->GetInstanceID(), 0.0f);
    EXPECT_TRUE(script->GetEnabled());
    SetIsGameWorldRunning(true);
    // Two refusals, one from each form, and then the edit mode message at index 2.
    ASSERT_EQ(capture.Entries().size(), 3u);
    EXPECT_EQ(capture.Entries()[0].message, "Destroying object \"Thing\" is not allowed at this time.");
    EXPECT_EQ(capture.Entries()[2].message, kDestroyInEditMode);
    DestroyImmediateChecked(script, false);
    // What remains is the transform.
    EXPECT_EQ(go->GetComponentCount(), 1);
}

TEST_F(ObjectServiceTest, ScriptAssetsFromATypeOrFromNew)
{
    LogEntryCapture capture;
    // The managed object is returned, and its cached pointer leads to the native object, which
    // points back at it through GetInstance.
    ScriptingObjectPtr asset = CreateScriptableObjectFromType(ScriptingClassGetSystemType(ScriptClass("Asset")), true);
    ASSERT_NE(asset, nullptr);
    auto* native = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(asset));
    ASSERT_NE(native, nullptr);
    m_Objects.push_back(native->GetInstanceID());
    EXPECT_EQ(native->GetInstance(), asset);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Asset.Awake"}));
    // No type gives null instead of an exception, and the empty capture below shows that nothing
    // is logged for it.
    EXPECT_EQ(CreateScriptableObjectFromType(nullptr, true), nullptr);
    // The object has its native side already, so a second binding must not make another one or
    // warn.
    CreateScriptableObjectForInstance(asset);
    EXPECT_TRUE(capture.Entries().empty()) << "an object already bound is left alone";

    struct Case
    {
        ScriptingClassPtr klass;
        const char* warning;
    };
    // The warning names the class with its namespace at the start, but without it after "new",
    // which only the second row can show.
    const Case cases[] = {
        {ScriptClass("Asset"), "Asset must be instantiated using the ScriptableObject.CreateInstance method instead of new Asset."},
        {FindClassInAssembly("TestScripts.dll", "Game", "NamedAsset"),
         "Game.NamedAsset must be instantiated using the ScriptableObject.CreateInstance method instead of new NamedAsset."},
    };
    for (const Case& c : cases)
    {
        // Does what a plain new in a script does: a managed object without a native one, until the
        // next call makes and binds it.
        ScriptingObjectPtr managed = ScriptingObjectNew(c.klass);
        CreateScriptableObjectForInstance(managed);
        auto* made = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(managed));
        ASSERT_NE(made, nullptr);
        m_Objects.push_back(made->GetInstanceID());
        EXPECT_EQ(made->GetInstance(), managed);
        // Has to stop the test on failure, because back() may not be called on an empty list.
        ASSERT_FALSE(capture.Entries().empty());
        EXPECT_EQ(capture.Entries().back().message, c.warning);
        EXPECT_EQ(capture.Entries().back().mode, kLogWarning);
    }
}

TEST_F(ObjectServiceTest, AScriptAssetThatItsOwnResetDestroysGetsNoAwake)
{
    ScriptingObjectPtr type = ScriptingClassGetSystemType(ScriptClass("ResetDestroyer"));
    // Reset runs only for an object made outside the game world.
    SetIsGameWorldRunning(false);
    LogEntryCapture capture;
    // Cleared first, so that the ID read below can only come from the Reset of this run.
    ServiceTests::ResetDestroyer::replacement = 0;
    // Reset destroys the object while it is being made, so the creation has nothing to return and
    // answers null.
    EXPECT_EQ(CreateScriptableObjectFromType(type, true), nullptr);
    SetIsGameWorldRunning(true);
    const int32_t replacement = ServiceTests::ResetDestroyer::replacement;
    // Reset leaves another object behind; it has to be alive, yet gets no Awake either.
    ASSERT_NE(PPtrToObject(replacement), nullptr);
    m_Objects.push_back(replacement);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"ResetDestroyer.Reset"})) << "neither it nor its replacement wakes";
    EXPECT_TRUE(capture.Entries().empty());

    // Made while the game runs, the same class skips Reset and wakes.
    ScriptingObjectPtr kept = CreateScriptableObjectFromType(type, true);
    ASSERT_NE(kept, nullptr);
    m_Objects.push_back(ScriptingObjectGetInstanceID(kept));
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"ResetDestroyer.Awake"}));
}

TEST_F(ObjectServiceTest, AScriptAssetMadeFromATypeKeepsItsClassWhenCopied)
{
    // The copy takes its class from the object's script asset, which a class used only from
    // code gets when its first object is made.
    ScriptingObjectPtr asset = CreateScriptableObjectFromType(ScriptingClassGetSystemType(ScriptClass("Asset")), false);
    ASSERT_NE(asset, nullptr);
    auto* native = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(asset));
    ASSERT_NE(native, nullptr);
    m_Objects.push_back(native->GetInstanceID());
    // The creation also assigned a script asset, although the test never made one for this class.
    ASSERT_NE(native->GetScript(), nullptr);
    EXPECT_EQ(native->GetScript()->GetClass(), ScriptClass("Asset"));

    // Cloned through the native object. The copy must have the right class and a managed instance
    // of its own to be usable from scripts.
    Object* copy = CloneObject(*native);
    ASSERT_NE(copy, nullptr);
    m_Objects.push_back(copy->GetInstanceID());
    ASSERT_TRUE(copy->Is<MonoBehaviour>());
    EXPECT_EQ(static_cast<MonoBehaviour*>(copy)->GetClass(), ScriptClass("Asset"));
    EXPECT_NE(static_cast<MonoBehaviour*>(copy)->GetInstance(), nullptr);

    ScriptingObjectPtr second = CreateScriptableObjectFromType(ScriptingClassGetSystemType(ScriptClass("Asset")), false);
    ASSERT_NE(second, nullptr);
    auto* secondNative = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(second));
    m_Objects.push_back(secondNative->GetInstanceID());
    // The second object finds the asset made for the first, so creating many objects does not pile
    // up script assets.
    EXPECT_EQ(secondNative->GetScript(), native->GetScript()) << "one script asset per class";
}

TEST_F(ObjectServiceTest, NativeClassOfAManagedClass)
{
    struct Case
    {
        ScriptingClassPtr klass;
        const RuntimeTypeInfo* expected;
    };
    // A class without a native counterpart is answered through its base classes, so the script
    // classes end at the native MonoBehaviour, which also stands for ScriptableObject. A class
    // that reaches no engine class gives null, as does a null class.
    const Case cases[] = {
        {EngineClass("ScriptableObject"), TypeOf<MonoBehaviour>()},
        {EngineClass("MonoBehaviour"), TypeOf<MonoBehaviour>()},
        {ScriptClass("DerivedPlain"), TypeOf<MonoBehaviour>()},
        {ScriptClass("Asset"), TypeOf<MonoBehaviour>()},
        {EngineClass("TestProbe"), TypeOf<TestProbe>()},
        {EngineClass("Transform"), TypeOf<Transform>()},
        // Named like the script component class, but no script: its base is tried.
        {FindClassInAssembly("TestScripts.dll", "Other", "MonoBehaviour"), TypeOf<Object>()},
        {ScriptClass("NotAnEngineObject"), nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        // The name is asked for only when there is a class, because the last row is null.
        SCOPED_TRACE(c.klass != nullptr ? ScriptingClassGetName(c.klass) : "null");
        EXPECT_EQ(FindNativeClassForScriptingClass(c.klass), c.expected);
    }
}

TEST_F(ObjectServiceTest, FindObjectsOfTypeByMode)
{
    GameObject* inactive = NewGameObject("inactive", false);
    GameObject* active = NewGameObject("active");
    // Four probes that differ in one property each: a plain one, one with hide flags, a persistent
    // one and one on an inactive object. Each mode is then known by which of them it leaves out.
    Tolva::Component* plain = AddComponentUnchecked(*active, TypeOf<TestProbe>());
    Tolva::Component* hidden = AddComponentUnchecked(*active, TypeOf<TestProbe>());
    Tolva::Component* persistent = AddComponentUnchecked(*active, TypeOf<TestProbe>());
    Tolva::Component* off = AddComponentUnchecked(*inactive, TypeOf<TestProbe>());
    hidden->SetHideFlags(4);
    persistent->SetIsPersistent(true);
    // Collects the result in a set, as the order of the found objects is not part of the test.
    auto found = [](int32_t mode) {
        std::set<ScriptingObjectPtr> wrappers;
        ScriptingArrayPtr array = FindObjectsOfTypeForScripting(ScriptingClassGetSystemType(EngineClass("TestProbe")), mode);
        // The array is typed as an array of the requested class, not of a common base class.
        EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassGet(EngineClass("TestProbe"), 1));
        for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
            wrappers.insert(*ScriptingArrayRefElementPtr(array, i));
        return wrappers;
    };
    // Comparing pointers works because a component keeps one wrapper, which both the search and
    // this helper hand out.
    auto wrappers = [](std::initializer_list<Tolva::Component*> components) {
        std::set<ScriptingObjectPtr> set;
        for (Tolva::Component* c : components)
            set.insert(GetScriptingWrapper(c));
        return set;
    };
    // Mode 0 leaves out the hidden probe only, mode 1 also the persistent and the inactive one,
    // and mode 2 returns all four.
    EXPECT_EQ(found(0), wrappers({plain, persistent, off}));
    EXPECT_EQ(found(1), wrappers({plain}));
    EXPECT_EQ(found(2), wrappers({plain, hidden, persistent, off}));
    persistent->SetIsPersistent(false);

    // Script assets have no game object and still count as active.
    ScriptingObjectPtr asset = CreateScriptableObjectFromType(ScriptingClassGetSystemType(ScriptClass("Asset")), false);
    m_Objects.push_back(ScriptingObjectGetInstanceID(asset));
    ScriptingArrayPtr assets = FindObjectsOfTypeForScripting(ScriptingClassGetSystemType(ScriptClass("Asset")), 1);
    ASSERT_EQ(ScriptingArrayLength(assets), 1u);
    EXPECT_EQ(*ScriptingArrayRefElementPtr(assets, 0), asset);

    // Opened after the valid searches, so it holds just the two errors of the next calls: one for
    // a missing type, one for a class that is no engine object.
    LogEntryCapture capture;
    EXPECT_EQ(FindObjectsOfTypeForScripting(nullptr, 0), nullptr);
    EXPECT_EQ(FindObjectsOfTypeForScripting(ScriptingClassGetSystemType(ScriptClass("NotAnEngineObject")), 0), nullptr);
    ASSERT_EQ(capture.Entries().size(), 2u);
    EXPECT_EQ(capture.Entries()[0].message, kFindObjectsInvalidType);
    EXPECT_EQ(capture.Entries()[1].message,
              "FindAllObjectsOfType: The type has to be derived from TolvaEngine.Object. Type is NotAnEngineObject.");
    EXPECT_EQ(capture.Entries()[1].mode, kLogError);
}

TEST_F(ObjectServiceTest, AttributeQueriesAskTheManagedHelper)
{
    ManagedAttributeManager* manager = GetManagedAttributeManagerPtr();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetDefaultExecutionOrderFor(ScriptClass("EarlyScript")), -5);
    EXPECT_EQ(manager->GetDefaultExecutionOrderFor(ScriptClass("LateScript")), 7);
    // A class without the attributes gets the empty answers.
    EXPECT_EQ(manager->GetRequiredComponents(ScriptClass("Plain")), nullptr);
    EXPECT_EQ(manager->GetParentTypeDisallowingMultipleInclusion(ScriptClass("Plain")), nullptr);
    // Entered in a table that outlives the test, hence the clear at the end; without it, later
    // tests would see these answers for the same class.
    TestClassAttributeAnswers& answers = TestClassAttributes()[ScriptClass("DerivedPlain")];
    answers.hasRequired = true;
    answers.required = {ScriptClass("Marked")};
    answers.disallowMultiple = ScriptClass("Plain");
    ScriptingArrayPtr required = manager->GetRequiredComponents(ScriptClass("DerivedPlain"));
    ASSERT_EQ(ScriptingArrayLength(required), 1u);
    // Required components come back as managed type objects and have to be turned into classes
    // before they are compared. The query in the next line returns a class directly.
    EXPECT_EQ(ScriptingClassFromSystemType(*ScriptingArrayRefElementPtr(required, 0)), ScriptClass("Marked"));
    EXPECT_EQ(manager->GetParentTypeDisallowingMultipleInclusion(ScriptClass("DerivedPlain")), ScriptClass("Plain"));
    TestClassAttributes().clear();
}
