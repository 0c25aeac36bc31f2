// Behaviour scripts over the real bridge: starting and stopping coroutines through the
// MonoBehaviour members, the coroutine handle's release, custom and real-time waits, the
// engine's coroutine set-up, and the asynchronous operation's completion call.
#include "EngineTestWorld.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "api/async/AsyncOperation.h"
#include "api/components/MonoBehaviour.h"
#include "api/diagnostics/SetupCoroutine.h"
#include "api/time/Time.h"
#include "cilnat/Coroutine.h"
#include "files/unload/UnloadUnusedAssets.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/managers/GameManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/coroutines/Coroutine.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ScriptComponents.h"
#include "support/FrameClock.h"
#include "support/LogCapture.h"

namespace EngineTests
{
using System::Collections::IEnumerator;

// ---- Script classes of the tests ---------------------------------------------------------------
std::vector<std::string>& Calls()
{
    // The list is shared by the script bodies and the tests, and it outlives each test.
    // BehaviourTest::SetUp therefore empties it, and some tests empty it again halfway so that
    // they compare only the later entries.
    static std::vector<std::string> calls;
    return calls;
}

// The methods are declared through CIL_METHOD because tests also start them by name, as in
// StartCoroutine(Str("TakesValue"), value). A plain C++ call such as script->Waits() only makes
// the enumerator; StartCoroutine is what runs its first step.
class CoroutineScript : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CoroutineScript, TolvaEngine::MonoBehaviour)
public:
    CoroutineScript() {}
    // Yields null for ever.
    CIL_METHOD(public, Ref<IEnumerator>, Waits, ());
    // Ends in its first step.
    CIL_METHOD(public, Ref<IEnumerator>, EndsAtOnce, ());
    // Records the value it was given, then yields it (a coroutine handle: waits for it).
    CIL_METHOD(public, Ref<IEnumerator>, TakesValue, (Ref<System::Object> value));
    // Yields the value once, then records that it resumed and ends.
    CIL_METHOD(public, Ref<IEnumerator>, YieldsOnce, (Ref<System::Object> value));
};

Ref<IEnumerator> CoroutineScript::Waits()
{
    // The loop has no exit, so this coroutine leaves the running list only when something stops
    // it. Tests that count running coroutines depend on that.
    for (;;)
        co_yield nullptr;
}
Ref<IEnumerator> CoroutineScript::EndsAtOnce()
{
    // There is no yield before this line, so it runs within the start call. The co_return below is
    // what makes the function a coroutine, as it yields nothing.
    Calls().push_back("EndsAtOnce");
    co_return;
}
Ref<IEnumerator> CoroutineScript::YieldsOnce(Ref<System::Object> value)
{
    // Whatever is recorded after this yield shows that the coroutine was resumed, not merely
    // started.
    co_yield value;
    Calls().push_back("YieldsOnce resumed");
}
Ref<IEnumerator> CoroutineScript::TakesValue(Ref<System::Object> value)
{
    // This is recorded in the first step, so a test can check it straight after the start call. A
    // string argument gives "TakesValue String", a missing one "TakesValue null".
    Calls().push_back(value.Get() != nullptr ? "TakesValue " + std::string(value->GetClass()->name) : "TakesValue null");
    for (;;)
        co_yield value;
}

// A wait whose condition the test sets.
class HeldWait : public TolvaEngine::CustomYieldInstruction
{
    CIL_CLASS(HeldWait, TolvaEngine::CustomYieldInstruction)
public:
    HeldWait() {}
    // The field is read afresh at each poll, so a test can end the wait between two steps by
    // clearing hold.
    CIL_OVERRIDE_METHOD(public, bool, get_keepWaiting, ()) { return hold; }
    CIL_FIELD(public, bool, hold);
};

// Methods the engine calls by name, one of them non-public and declared by a base class.
class MemberBase : public System::Object
{
    CIL_CLASS(MemberBase, System::Object)
public:
    MemberBase() {}

protected:
    // The two overloads record different text, so the call list shows which one a lookup by name
    // and argument picked.
    CIL_METHOD(protected, void, Hidden, ()) { Calls().push_back("Hidden()"); }
    CIL_METHOD(protected, void, Hidden, (Ref<System::String> text)) { Calls().push_back("Hidden(" + Text(text) + ")"); }
};
class MemberDerived : public MemberBase
{
    CIL_CLASS(MemberDerived, MemberBase)
public:
    MemberDerived() {}
};

const TestScripts gBehaviourScripts([](cilnat::ImageBuilder& image) {
    image.Class<CoroutineScript>("", "CoroutineScript");
    image.Class<HeldWait>("", "HeldWait");
    image.Class<MemberBase>("", "MemberBase");
    image.Class<MemberDerived>("", "MemberDerived");
});

// ---- Natives the tests drive or count --------------------------------------------------------
float gRealtime = 0.0f;
// Replaces the engine's real-time clock, so deadlines can be checked to the exact value without
// sleeping. Time moves only when a test assigns gRealtime.
float Realtime() { return gRealtime; }

// Counts calls of the release binding, not records freed. The freed records are seen through
// Coroutine::GetLiveCount.
int32_t gReleases = 0;
void (*gRealRelease)(System::Object*) = nullptr;
// Passes the call on after counting it, so the record is really released and the live count falls
// as it would without the wrapper.
void CountingRelease(System::Object* self)
{
    ++gReleases;
    gRealRelease(self);
}

// Handles the tests make point at this; every other handle goes to the engine's release.
char gFakeOperation;
int32_t gFakeOperationReleases = 0;
void (*gRealDestroy)(System::Object*) = nullptr;
// Splits by address: a handle on gFakeOperation is only counted, because that address is a single
// char and the engine's destroy must not treat it as an operation. Other handles take the engine's
// path.
void CountingDestroy(System::Object* self)
{
    if (static_cast<TolvaEngine::AsyncOperation*>(self)->m_Ptr == &gFakeOperation)
        ++gFakeOperationReleases;
    else
        gRealDestroy(self);
}

// Whether the start-by-name binding was given a value.
std::vector<bool> gStartValues;
using StartByName = System::Object* (*)(System::Object*, System::Object*, System::Object*);
StartByName gRealStart = nullptr;
// Notes whether a value arrived, then lets the engine's binding do the start. This is how a test
// tells the one-argument form from the two-argument form, which both end here.
System::Object* RecordingStart(System::Object* self, System::Object* name, System::Object* value)
{
    gStartValues.push_back(value != nullptr);
    return gRealStart(self, name, value);
}

// Each wrapped binding is resolved before its replacement is registered. In the reverse order the
// lookup would give back the wrapper, which would then call itself without end. The real-time
// clock is replaced outright, so no original is kept for it.
const TestNatives gNatives([] {
    gRealStart = reinterpret_cast<StartByName>(RuntimeResolveInternalCall("TolvaEngine.MonoBehaviour::StartCoroutine"));
    // A binding that can't be resolved stops the set-up here, before a wrapper that would call
    // through a null pointer is installed.
    ASSERT_NE(gRealStart, nullptr);
    ScriptingRegisterInternalCall("TolvaEngine.MonoBehaviour::StartCoroutine", reinterpret_cast<void*>(&RecordingStart));
    ScriptingRegisterInternalCall("TolvaEngine.Time::get_realtimeSinceStartup", reinterpret_cast<void*>(&Realtime));
    gRealRelease = reinterpret_cast<void (*)(System::Object*)>(RuntimeResolveInternalCall("TolvaEngine.Coroutine::ReleaseCoroutine"));
    ASSERT_NE(gRealRelease, nullptr);
    ScriptingRegisterInternalCall("TolvaEngine.Coroutine::ReleaseCoroutine", reinterpret_cast<void*>(&CountingRelease));
    gRealDestroy = reinterpret_cast<void (*)(System::Object*)>(RuntimeResolveInternalCall("TolvaEngine.AsyncOperation::InternalDestroy"));
    ASSERT_NE(gRealDestroy, nullptr);
    ScriptingRegisterInternalCall("TolvaEngine.AsyncOperation::InternalDestroy", reinterpret_cast<void*>(&CountingDestroy));
});

namespace
{
using TolvaEngine::Coroutine;

// Gives each test its own delayed-call manager and a hand-driven clock. Frames pass only through
// RunFrame, so between those calls no delayed call comes due.
class BehaviourTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        Calls().clear();
        m_Delayed = static_cast<DelayedCallManager*>(
            ::Object::Produce(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The manager is entered in the engine's table so that engine code finds this one. The
        // fixture still owns it and takes it out again in TearDown.
        SetGameManagerByIndex(kDelayedCallManagerIndex, m_Delayed);
        // The time source is kept by address, and m_Clock is a member of the fixture, so TearDown
        // has to unset it before the fixture goes away.
        SetDelayedCallTimeSource(&m_Clock);
    }
    void TearDown() override
    {
        // Pending calls are dropped first. The base teardown then runs with the manager and the
        // clock still in place, and only after that are both unhooked.
        m_Delayed->ClearAll();
        EngineTest::TearDown();
        SetDelayedCallTimeSource(nullptr);
        SetGameManagerByIndex(kDelayedCallManagerIndex, nullptr);
        // Destroyed last, when the engine's table no longer points at it.
        DestroySingleObject(m_Delayed);
    }

    // A script component of the test class on a new game object.
    Ref<CoroutineScript> NewScript(const char* name)
    {
        Ref<TolvaEngine::GameObject> go = NewGameObject(name);
        // The component is added through the native game object behind the wrapper's cachedPtr,
        // and what comes back is the script object, not the native component. Callers reach the
        // native side through Native().
        ScriptingObjectPtr added = AddComponentWithType(*static_cast<::GameObject*>(go->cachedPtr),
                                                          reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<CoroutineScript>().Object()));
        return Ref<CoroutineScript>::FromObject(reinterpret_cast<System::Object*>(added));
    }
    // Valid only while the script's native component exists, since cachedPtr is dereferenced
    // without a check.
    static ::MonoBehaviour& Native(Ref<CoroutineScript> script) { return *static_cast<::MonoBehaviour*>(script->cachedPtr); }
    // Counts by walking the native component's own list, so a coroutine that was stopped or has
    // ended no longer shows, even if a handle to it is still held.
    static size_t Running(Ref<CoroutineScript> script)
    {
        size_t count = 0;
        for (auto* node = Native(script).GetCoroutines().begin(); node != Native(script).GetCoroutines().end(); node = node->next)
            ++count;
        return count;
    }
    // The clock moves before the update, so the manager sees a new frame number and a later time
    // than when the calls were scheduled. Four frames make one second.
    void RunFrame()
    {
        ++m_Clock.frame;
        m_Clock.time += 0.25;
        m_Delayed->Update(kRunDynamicFrameRate);
    }

    FrameClock m_Clock;
    DelayedCallManager* m_Delayed = nullptr;
};

TEST_F(BehaviourTest, StartingCoroutinesByEnumeratorAndByName)
{
    Ref<CoroutineScript> script = NewScript("Starter");
    ASSERT_TRUE(bool(script));

    // From an enumerator: a handle while it runs, null when it ended in its first step.
    Ref<Coroutine> running = script->StartCoroutine(script->Waits());
    ASSERT_TRUE(running.Get() != nullptr);
    EXPECT_NE(running->nativeCoroutinePtr, nullptr);
    // EndsAtOnce finishes during the start call, so there is nothing left to hand out. The call
    // list below proves that it did run, and that null does not mean a failed start.
    EXPECT_EQ(script->StartCoroutine(script->EndsAtOnce()).Get(), nullptr);
    EXPECT_EQ(Calls(), std::vector<std::string>{"EndsAtOnce"});

    // By name: the one-argument form is the two-argument one with a null value.
    Calls().clear();
    gStartValues.clear();
    EXPECT_TRUE(script->StartCoroutine(Str("Waits")).Get() != nullptr);
    EXPECT_TRUE(script->StartCoroutine(Str("TakesValue"), Str("x")).Get() != nullptr);
    // One entry for each start by name, in order: "Waits" came without a value, "TakesValue" with
    // the string. Starts from an enumerator add no entry.
    EXPECT_EQ(gStartValues, (std::vector<bool>{false, true}));
    EXPECT_EQ(Calls(), std::vector<std::string>{"TakesValue String"});
    // The three are Waits from the enumerator, Waits by name and TakesValue. EndsAtOnce has
    // already left the list.
    EXPECT_EQ(Running(script), 3u);

    {
        LogCapture log;
        EXPECT_EQ(script->StartCoroutine(Str("NoSuchMethod")).Get(), nullptr);
        EXPECT_TRUE(log.Contains("Coroutine 'NoSuchMethod' couldn't be started!")) << log.Text();
    }
    script->StopAllCoroutines();
    EXPECT_EQ(Running(script), 0u);
}

// A prefab that only a running coroutine's parameter refers to survives the collection with
// scripts included; once the coroutine is stopped nothing holds it and it is collected.
TEST_F(BehaviourTest, AnAssetHeldOnlyByARunningCoroutineSurvivesTheCollection)
{
    Ref<CoroutineScript> script = NewScript("Holder");
    ASSERT_TRUE(bool(script));
    ::GameObject* prefab = CreateGameObjectWithComponents("HeldPrefab", false, {"Transform"});
    ASSERT_TRUE(prefab != nullptr && prefab->QueryTransform() != nullptr);
    prefab->SetIsPersistent(true);
    prefab->QueryTransform()->SetIsPersistent(true);
    // The instance ID is taken now because the prefab pointer must not be used once the object may
    // have been collected. The checks below look the object up by this ID.
    const int32_t prefabID = prefab->GetInstanceID();
    // The returned handle is dropped at the end of the statement and the wrapper is kept in no
    // local, so the reference that remains is the one in the coroutine's parameter.
    ASSERT_TRUE(script->StartCoroutine(script->TakesValue(Ref<System::Object>::FromObject(
                                           reinterpret_cast<System::Object*>(GetScriptingWrapper(prefab)))))
                    .Get() != nullptr);

    UnloadUnusedAssets(true);
    EXPECT_NE(PPtrToObject(prefabID), nullptr);

    script->StopAllCoroutines();
    UnloadUnusedAssets(true);
    EXPECT_EQ(PPtrToObject(prefabID), nullptr);
}

TEST_F(BehaviourTest, AnInactiveGameObjectStartsNothing)
{
    Ref<CoroutineScript> script = NewScript("Sleeper");
    script->get_gameObject()->SetActive(false);
    LogCapture log;
    // The enumerator itself is still made; it is the start that is refused, with a null handle, a
    // log message and nothing added to the running list.
    EXPECT_EQ(script->StartCoroutine(script->Waits()).Get(), nullptr);
    EXPECT_TRUE(log.Contains("Coroutine couldn't be started because the the game object 'Sleeper' is inactive!")) << log.Text();
    EXPECT_EQ(Running(script), 0u);
}

TEST_F(BehaviourTest, StoppingByNameEnumeratorAndHandle)
{
    Ref<CoroutineScript> script = NewScript("Stopper");
    // Two coroutines of one name, each waiting for a coroutine of its own: stopping by name
    // stops the older one only.
    Ref<Coroutine> a = script->StartCoroutine(script->Waits());
    Ref<Coroutine> b = script->StartCoroutine(script->Waits());
    script->StartCoroutine(Str("TakesValue"), Ref<System::Object>(a));
    script->StartCoroutine(Str("TakesValue"), Ref<System::Object>(b));
    // Two Waits and two TakesValue, each of the latter waiting on the handle it was given. A
    // waiting coroutine still counts as running.
    ASSERT_EQ(Running(script), 4u);
    script->StopCoroutine(Str("TakesValue"));
    EXPECT_EQ(Running(script), 3u) << "stopping by name stops one of the two";
    script->StopAllCoroutines();

    // Kept in a variable because stopping by enumerator needs the very object that was started; a
    // second call of Waits() would make a different one.
    Ref<IEnumerator> enumerator = script->Waits();
    script->StartCoroutine(enumerator);
    Ref<Coroutine> handle = script->StartCoroutine(script->Waits());
    ASSERT_EQ(Running(script), 2u);
    script->StopCoroutine(enumerator);
    EXPECT_EQ(Running(script), 1u);
    script->StopCoroutine(handle);
    EXPECT_EQ(Running(script), 0u);

    // The typed empty references pick the overload for handles here and the one for enumerators on
    // the next line.
    EXPECT_EQ(Catch([&] { script->StopCoroutine(Ref<Coroutine>()); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { script->StartCoroutine(Ref<IEnumerator>()); }).className, "System.NullReferenceException");
}

TEST_F(BehaviourTest, DelayedCallsByName)
{
    Ref<CoroutineScript> script = NewScript("Invoker");
    // No frame is run in this test, so neither call comes due. Only the bookkeeping by name is
    // checked: cancelling one name leaves the other pending, and the form without arguments clears
    // what is left.
    script->Invoke(Str("EndsAtOnce"), 1.0f);
    script->Invoke(Str("Waits"), 1.0f);
    EXPECT_TRUE(script->IsInvoking(Str("EndsAtOnce")));
    script->CancelInvoke(Str("EndsAtOnce"));
    EXPECT_FALSE(script->IsInvoking(Str("EndsAtOnce")));
    EXPECT_TRUE(script->IsInvoking(Str("Waits")));
    script->CancelInvoke();
    EXPECT_FALSE(script->IsInvoking(Str("Waits")));
}

TEST_F(BehaviourTest, TheHandleFinalizerReleasesItsRecordOnce)
{
    Ref<CoroutineScript> script = NewScript("Released");
    // The live count covers records beyond this test's own, so the checks compare against this
    // starting value instead of zero.
    const int32_t liveBefore = ::Coroutine::GetLiveCount();
    Ref<Coroutine> handle = script->StartCoroutine(script->Waits());
    ASSERT_TRUE(handle.Get() != nullptr);
    script->StopAllCoroutines();
    EXPECT_EQ(::Coroutine::GetLiveCount(), liveBefore + 1) << "the handle keeps the stopped coroutine's record";
    // Zeroed just before the explicit call, so releases from handles finalized earlier are not
    // counted.
    gReleases = 0;
    handle->Finalize();
    EXPECT_EQ(gReleases, 1);
    EXPECT_EQ(::Coroutine::GetLiveCount(), liveBefore);
    EXPECT_EQ(handle->nativeCoroutinePtr, nullptr) << "a second release finds nothing";
    // Finalizing twice must not lower the live count a second time; the pointer cleared by the
    // first call prevents it.
    handle->Finalize();
    EXPECT_EQ(::Coroutine::GetLiveCount(), liveBefore);
}

TEST_F(BehaviourTest, CustomAndRealTimeWaits)
{
    // A custom wait: no current value, each step answers the condition, reset does nothing.
    Ref<HeldWait> wait = cilnat::NewObject<HeldWait>();
    wait->hold = true;
    EXPECT_EQ(wait->get_Current().Get(), nullptr);
    EXPECT_TRUE(wait->MoveNext());
    wait->hold = false;
    // Reset comes between clearing hold and the next step, so the step would show it if Reset had
    // put the condition back.
    wait->Reset();
    EXPECT_FALSE(wait->MoveNext());

    // A real-time wait: its deadline is fixed when it is made.
    gRealtime = 10.0f;
    Ref<TolvaEngine::WaitForSecondsRealtime> realtime = cilnat::NewObject<TolvaEngine::WaitForSecondsRealtime>(2.0f);
    // Made at 10 with a wait of 2, so the deadline is 12. At 11.5 the wait goes on; at exactly 12
    // it ends, so reaching the deadline is enough.
    EXPECT_EQ(realtime->WaitUntilTime(), 12.0f);
    gRealtime = 11.5f;
    EXPECT_TRUE(realtime->MoveNext());
    gRealtime = 12.0f;
    EXPECT_FALSE(realtime->MoveNext());
    // The clock still stands at 12, so a wait of -1 gets the deadline 11, which has already
    // passed.
    Ref<TolvaEngine::WaitForSecondsRealtime> past = cilnat::NewObject<TolvaEngine::WaitForSecondsRealtime>(-1.0f);
    EXPECT_FALSE(past->MoveNext()) << "a deadline already past ends at the first poll";
    EXPECT_EQ(past->get_Current().Get(), nullptr);

    // Yielded from a coroutine, the custom wait holds it until the first step in which the
    // condition is false.
    Ref<CoroutineScript> script = NewScript("Waiter");
    wait->hold = true;
    // The wait is an enumerator itself, so it can be started directly as a coroutine. Its first
    // step finds hold true, which is why a handle comes back.
    Ref<Coroutine> outer = script->StartCoroutine(Ref<IEnumerator>(wait));
    ASSERT_TRUE(outer.Get() != nullptr);
    RunFrame();
    EXPECT_EQ(Running(script), 1u);
    wait->hold = false;
    RunFrame();
    EXPECT_EQ(Running(script), 0u);

    // Yielded with its condition already false, the custom wait ends at once; the coroutine
    // that yielded it goes on at its next scheduled step, not inside the start call.
    Calls().clear();
    Ref<Coroutine> waiter = script->StartCoroutine(script->YieldsOnce(Ref<System::Object>(wait)));
    ASSERT_TRUE(waiter.Get() != nullptr);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Running(script), 1u);
    RunFrame();
    EXPECT_EQ(Calls(), std::vector<std::string>{"YieldsOnce resumed"});
    EXPECT_EQ(Running(script), 0u);
}

TEST_F(BehaviourTest, WaitForSecondsKeepsWhatItIsGiven)
{
    // The negative, infinite and NaN values show that the constructor neither clamps nor rejects
    // its argument.
    const float values[] = {0.5f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float value : values)
    {
        Ref<TolvaEngine::WaitForSeconds> wait = cilnat::NewObject<TolvaEngine::WaitForSeconds>(value);
        float stored;
        // Reads the stored float straight from the object's memory, which also pins the field's
        // place at 16 bytes from the object's start.
        std::memcpy(&stored, reinterpret_cast<char*>(wait.Get()) + 16, sizeof stored);
        // Compared byte by byte because NaN is not equal to itself, so a float comparison would
        // fail for the last value even when it was stored correctly.
        EXPECT_EQ(std::memcmp(&stored, &value, sizeof value), 0) << value;
        TolvaEngine::WaitForSeconds::Record record{};
        TolvaEngine::WaitForSeconds::Marshal::ToNative(*wait, record);
        EXPECT_EQ(std::memcmp(&record.m_Seconds, &value, sizeof value), 0) << value;
    }
}

// Handles whose only field is a native pointer cross a platform invoke as that pointer alone,
// both ways.
TEST_F(BehaviourTest, PointerHandlesMarshalTheirNativePointer)
{
    // Only the addresses of these two matter. They are distinct pointers that the marshalling code
    // is expected to copy, not follow.
    char first = 0;
    char second = 0;
    Ref<Coroutine> coroutine = cilnat::NewObject<Coroutine>();
    coroutine->nativeCoroutinePtr = &first;
    Coroutine::Record record{nullptr};
    Coroutine::Marshal::ToNative(*coroutine.Get(), record);
    EXPECT_EQ(record.nativeCoroutinePtr, &first);
    // The record now differs from the object, so the check after FromNative can pass only if the
    // pointer was really copied back.
    record.nativeCoroutinePtr = &second;
    Coroutine::Marshal::FromNative(record, *coroutine.Get());
    EXPECT_EQ(coroutine->nativeCoroutinePtr, &second);
    Coroutine::Marshal::Cleanup(record);
    EXPECT_EQ(record.nativeCoroutinePtr, &second) << "cleanup leaves the record alone";
    // The record is not a real one: the finalizer must find none.
    coroutine->nativeCoroutinePtr = nullptr;

    Ref<CoroutineScript> script = NewScript("Marshalled");
    TolvaEngine::Object::Record handle{nullptr};
    TolvaEngine::Object::Marshal::ToNative(*script.Get(), handle);
    EXPECT_EQ(handle.cachedPtr, script->cachedPtr);
    ASSERT_NE(handle.cachedPtr, nullptr);
    // The script is a live component, so its real pointer is saved before the test overwrites it
    // and put back at the end. Otherwise later engine code, teardown included, would take a local
    // char for the native component.
    void* const bound = script->cachedPtr;
    handle.cachedPtr = &first;
    TolvaEngine::Object::Marshal::FromNative(handle, *script.Get());
    EXPECT_EQ(script->cachedPtr, static_cast<void*>(&first));
    script->cachedPtr = bound;
}

TEST_F(BehaviourTest, InvokeMoveNextWritesOneByte)
{
    Ref<HeldWait> wait = cilnat::NewObject<HeldWait>();
    // A null result address is refused with an exception, not written through.
    Raised raised = Catch([&] { TolvaEngine::SetupCoroutine::InvokeMoveNext(Ref<IEnumerator>(wait), nullptr); });
    EXPECT_EQ(raised.className, "System.ArgumentException");

    // Both bytes start at 7, which is neither true nor false as written by the call. The first
    // must change to 1 or 0, and the second shows whether anything wrote past it.
    uint8_t result[2] = {7, 7};
    wait->hold = true;
    TolvaEngine::SetupCoroutine::InvokeMoveNext(Ref<IEnumerator>(wait), result);
    EXPECT_EQ(result[0], 1);
    wait->hold = false;
    TolvaEngine::SetupCoroutine::InvokeMoveNext(Ref<IEnumerator>(wait), result);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 7) << "one byte only";
}

TEST_F(BehaviourTest, InvokeMemberFindsANonPublicMethodOfABase)
{
    Ref<MemberDerived> target = cilnat::NewObject<MemberDerived>();
    // A null value selects the overload without parameters; the next call passes a string and
    // reaches the one that takes text. Both are protected in MemberBase, while the target is a
    // MemberDerived.
    TolvaEngine::SetupCoroutine::InvokeMember(Ref<System::Object>(target), Str("Hidden"), nullptr);
    TolvaEngine::SetupCoroutine::InvokeMember(Ref<System::Object>(target), Str("Hidden"), Ref<System::Object>(Str("one")));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Hidden()", "Hidden(one)"}));
    Raised missing = Catch([&] { TolvaEngine::SetupCoroutine::InvokeMember(Ref<System::Object>(target), Str("Absent"), nullptr); });
    EXPECT_EQ(missing.className, "System.MissingMethodException");
}

// ---- Asynchronous operation handle ---------------------------------------------------------
class AsyncOperationTest : public EngineTest
{
protected:
    // The result is good for callback and release tests only. Its pointer leads to no operation,
    // so members that would ask the engine about it must not be called.
    static Ref<TolvaEngine::AsyncOperation> NewFakeOperation()
    {
        Ref<TolvaEngine::AsyncOperation> operation = cilnat::NewObject<TolvaEngine::AsyncOperation>();
        operation->m_Ptr = &gFakeOperation;
        return operation;
    }
};

TEST_F(AsyncOperationTest, TheCompletionCallbackRunsAtMostOnce)
{
    Ref<TolvaEngine::AsyncOperation> operation = NewFakeOperation();
    operation->InvokeCompletionEvent();   // no callback: nothing happens

    int32_t calls = 0;
    System::Object* seen = nullptr;
    // The lambda captures locals by reference, so it may run only while this test's frame exists.
    // The first notification clears the callback, which is why two notifications give one call.
    operation->SetCompletionCallback(System::Action<Ref<TolvaEngine::AsyncOperation>>::New(
        [&](Ref<TolvaEngine::AsyncOperation> done) {
            ++calls;
            seen = done.Object();
        }));
    operation->InvokeCompletionEvent();
    operation->InvokeCompletionEvent();
    EXPECT_EQ(calls, 1);
    // Compares object identity: the callback receives the same handle that was notified, not a new
    // wrapper for it.
    EXPECT_EQ(seen, operation.Object());

    // A callback that raises: the exception goes on before the field is cleared, so the
    // callback stays set and a later notification runs it again.
    calls = 0;
    auto raising = System::Action<Ref<TolvaEngine::AsyncOperation>>::New([&](Ref<TolvaEngine::AsyncOperation>) {
        ++calls;
        cilnat::RaiseNew<System::InvalidOperationException>("callback failed");
    });
    operation->SetCompletionCallback(raising);
    EXPECT_EQ(Catch([&] { operation->InvokeCompletionEvent(); }).message, "callback failed");
    // The same delegate object is still set after the exception, so the second notification raises
    // again and the count reaches 2.
    EXPECT_EQ(operation->GetCompletionCallback().Object(), raising.Object());
    EXPECT_EQ(Catch([&] { operation->InvokeCompletionEvent(); }).message, "callback failed");
    EXPECT_EQ(calls, 2);
}

TEST_F(AsyncOperationTest, FinalizingReleasesTheNativeReferenceWithoutCompletion)
{
    Ref<TolvaEngine::AsyncOperation> operation = NewFakeOperation();
    // Fake handles from other tests may have been finalized before this point and counted, so the
    // counter starts again from zero here.
    gFakeOperationReleases = 0;
    operation->Finalize();
    EXPECT_EQ(gFakeOperationReleases, 1);

    // Without a native operation the members raise "GetRef"; destroying does nothing.
    Ref<TolvaEngine::AsyncOperation> empty = cilnat::NewObject<TolvaEngine::AsyncOperation>();
    // A handle made without a native operation has nothing to ask, so reading a property raises
    // before any answer is given. The message is checked as well as the exception class.
    Raised raised = Catch([&] { empty->get_isDone(); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "GetRef");
    EXPECT_EQ(Catch([&] { empty->Finalize(); }).className, "");
}
} // namespace
} // namespace EngineTests
