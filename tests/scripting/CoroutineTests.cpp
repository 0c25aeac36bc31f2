// Coroutines: when each yield kind resumes, waits on coroutines and operations, the logged
// failures, the stop rules and the native records' lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "ServiceTestWorld.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageHandler.h"
#include "scripting/coroutines/Coroutine.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/services/ScriptMessages.h"

using cilnat::Ref;
using ServiceTests::YieldInputs;

namespace
{
class CoroutineTest : public ServiceTest
{
protected:
    MonoBehaviour* NewYielder(bool active = true)
    {
        m_GameObject = NewGameObject("Thing", active);
        return AddScript(*m_GameObject, "Yielder");
    }
    static size_t CountMethod(MonoBehaviour& behaviour, const char* name)
    {
        size_t count = 0;
        for (auto* node = behaviour.GetCoroutines().begin(); node != behaviour.GetCoroutines().end(); node = node->next)
            count += node->owner->method != nullptr && std::string(ScriptingMethodGetName(node->owner->method)) == name;
        return count;
    }
    static Ref<TolvaEngine::Coroutine> AsManaged(ScriptingObjectPtr managed)
    {
        return Ref<TolvaEngine::Coroutine>(reinterpret_cast<TolvaEngine::Coroutine*>(managed));
    }
    static Ref<TolvaEngine::AsyncOperation> ManagedOperation(AsyncOperation* operation)
    {
        Ref<TolvaEngine::AsyncOperation> managed = cilnat::NewObject<TolvaEngine::AsyncOperation>();
        managed->m_Ptr = operation;
        return managed;
    }
    GameObject* m_GameObject = nullptr;
};
} // namespace

// Each yield kind, started from the Update pass of frame 1 (time 0.25, 0.25 s per frame).
TEST_F(CoroutineTest, EachYieldKindResumesInItsPass)
{
    auto* operation = TestOperation::New();
    Ref<TolvaEngine::AsyncOperation> managedOperation = ManagedOperation(operation);
    Ref<TolvaEngine::Coroutine> finished;
    struct Case
    {
        const char* method;
        const char* where;
        std::function<void(MonoBehaviour&)> before;   // before frame 1
        std::function<void()> inFrame2;               // in frame 2's Update pass
    };
    const Case cases[] = {
        {"YieldNull", "2 after-update", {}, {}},    // next frame, after Update
        {"YieldOther", "2 after-update", {}, {}},   // any other object: as null
        {"YieldSeconds", "3 after-update", {}, {}}, // 0.25 + 0.5: the first pass at or after 0.75
        {"YieldFixed", "2 fixed", {}, {}},          // the next fixed step's calls
        {"YieldEndOfFrame", "1 end", {}, {}},       // this frame, after rendering
        {"YieldNested", "2 fixed", {}, {}},         // with the nested coroutine's last step
        // A finished coroutine: at once, in the pass that yields it.
        {"YieldCoroutine", "1 update",
         [&](MonoBehaviour& behaviour) {
             finished = AsManaged(behaviour.StartCoroutineManaged("Finishes", nullptr));
             ASSERT_EQ(finished, nullptr) << "it ended in its first step";
             finished = AsManaged(behaviour.StartCoroutineManaged("YieldEndOfFrame", nullptr));
             RunFrame();
             ManagedLog().clear();
             m_Clock = FrameClock{};
             YieldInputs::coroutine = finished;
         },
         {}},
        // An operation: when it completes; next frame when it is done already.
        {"YieldOperation", "2 update", [&](MonoBehaviour&) { YieldInputs::operation = managedOperation; },
         [&] {
             operation->SetState(kAsyncOperationDone);
             operation->InvokeCompletionEvent();
         }},
        {"YieldOperation", "2 after-update", {}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.method);
        ManagedLog().clear();
        m_Clock = FrameClock{};
        MonoBehaviour* behaviour = NewYielder();
        if (c.before)
            c.before(*behaviour);
        RunFrame([&] { behaviour->StartCoroutineByName(c.method, nullptr); });
        RunFrame([&] {
            if (c.inFrame2)
                c.inFrame2();
        });
        RunFrames(2);
        const std::string resumed = std::string(c.method) + " resumed";
        EXPECT_EQ(WhereLogged(resumed), c.where);
        EXPECT_EQ(CountLogged(resumed), 1u);
        EXPECT_TRUE(behaviour->GetCoroutines().empty());
    }
    EXPECT_EQ(operation->GetRefCount(), 1);
    YieldInputs::operation = nullptr;
    YieldInputs::coroutine = nullptr;
    finished->Finalize();
    operation->Release();
}

TEST_F(CoroutineTest, ANestedCoroutineResumesItsWaiterInsideItsLastStep)
{
    MonoBehaviour* behaviour = NewYielder();
    behaviour->StartCoroutineByName("YieldNested", nullptr);
    RunFrames(2);
    const std::vector<std::string>& log = ManagedLog();
    auto inner = std::find(log.begin(), log.end(), "Inner done");
    ASSERT_NE(inner, log.end());
    ASSERT_NE(inner + 1, log.end());
    EXPECT_EQ(*(inner + 1), "YieldNested resumed");
}

TEST_F(CoroutineTest, AFinishedCoroutineContinuesAtOnceWithoutDeeperStack)
{
    MonoBehaviour* behaviour = NewYielder();
    Ref<TolvaEngine::Coroutine> finished = AsManaged(behaviour->StartCoroutineManaged("YieldNull", nullptr));
    ASSERT_NE(finished, nullptr);
    RunFrame();
    ASSERT_EQ(CountLogged("YieldNull resumed"), 1u);

    YieldInputs::coroutine = finished;
    YieldInputs::repeat = 1000;
    // All thousand steps run inside the start call, each from the same stack depth.
    EXPECT_EQ(behaviour->StartCoroutineByName("YieldCoroutineRepeatedly", nullptr), nullptr);
    EXPECT_EQ(CountLogged("YieldCoroutineRepeatedly resumed"), 1u);
    ASSERT_EQ(ServiceTests::Yielder::stepFrames.size(), 1000u);
    EXPECT_EQ(std::set<uintptr_t>(ServiceTests::Yielder::stepFrames.begin(), ServiceTests::Yielder::stepFrames.end()).size(), 1u);
    EXPECT_TRUE(behaviour->GetCoroutines().empty());

    // A coroutine that yields the finished one continues in the same pass.
    RunFrame([&] { behaviour->StartCoroutineByName("YieldCoroutine", nullptr); });
    EXPECT_EQ(WhereLogged("YieldCoroutine resumed"), "2 update");
    YieldInputs::coroutine = nullptr;
    finished->Finalize();
}

TEST_F(CoroutineTest, OnlyOneCoroutineMayWaitForAnother)
{
    MonoBehaviour* behaviour = NewYielder();
    LogEntryCapture capture;
    Ref<TolvaEngine::Coroutine> awaited = AsManaged(behaviour->StartCoroutineManaged("YieldNull", nullptr));
    YieldInputs::coroutine = awaited;
    EXPECT_NE(behaviour->StartCoroutineByName("YieldCoroutine", nullptr), nullptr);
    EXPECT_EQ(behaviour->StartCoroutineByName("YieldCoroutine", nullptr), nullptr) << "the second holds no count and ends";
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, kCoroutineSecondWaiter);
    EXPECT_EQ(capture.Entries()[0].mode, kLogMessage);
    EXPECT_EQ(capture.Entries()[0].instanceID, behaviour->GetInstanceID());
    RunFrames(2);
    // The first waiter resumes right after the awaited coroutine's last step; the second never.
    EXPECT_EQ(CountLogged("YieldCoroutine resumed"), 1u);
    EXPECT_EQ(WhereLogged("YieldCoroutine resumed"), "1 after-update");
    awaited->Finalize();
}

TEST_F(CoroutineTest, OperationsResumeOnCompletionOrNextFrame)
{
    MonoBehaviour* behaviour = NewYielder();
    LogEntryCapture capture;
    auto* operation = TestOperation::New();
    YieldInputs::operation = ManagedOperation(operation);
    EXPECT_NE(behaviour->StartCoroutineByName("YieldOperation", nullptr), nullptr);
    EXPECT_EQ(operation->GetRefCount(), 2) << "the waiting coroutine holds a count";
    // A second coroutine may not wait for the same operation: it resumes next frame instead.
    EXPECT_NE(behaviour->StartCoroutineByName("YieldOperation", nullptr), nullptr);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, kCoroutineOperationYieldedTwice);
    EXPECT_EQ(capture.Entries()[0].mode, kLogError);
    RunFrame();
    EXPECT_EQ(CountLogged("YieldOperation resumed"), 1u);
    EXPECT_EQ(WhereLogged("YieldOperation resumed"), "1 after-update");

    RunFrame([&] {
        operation->SetState(kAsyncOperationDone);
        operation->InvokeCompletionEvent();
    });
    EXPECT_EQ(CountLogged("YieldOperation resumed"), 2u);
    EXPECT_EQ(operation->GetRefCount(), 1);
    EXPECT_FALSE(operation->HasCompletionCallback());

    // Already done: the next frame.
    ManagedLog().clear();
    RunFrame([&] { behaviour->StartCoroutineByName("YieldOperation", nullptr); });
    RunFrame();
    EXPECT_EQ(WhereLogged("YieldOperation resumed"), "4 after-update");
    EXPECT_TRUE(behaviour->GetCoroutines().empty());
    YieldInputs::operation = nullptr;
    operation->Release();
}

TEST_F(CoroutineTest, StoppingAWaitOnAnOperationReleasesBoth)
{
    MonoBehaviour* behaviour = NewYielder();
    auto* operation = TestOperation::New();
    YieldInputs::operation = ManagedOperation(operation);
    behaviour->StartCoroutineByName("YieldOperation", nullptr);
    behaviour->StopAllCoroutines();
    EXPECT_FALSE(operation->HasCompletionCallback());
    EXPECT_EQ(operation->GetRefCount(), 1);
    operation->SetState(kAsyncOperationDone);
    operation->InvokeCompletionEvent();
    EXPECT_EQ(CountLogged("YieldOperation resumed"), 0u);
    YieldInputs::operation = nullptr;
    operation->Release();
}

TEST_F(CoroutineTest, NaNWaitsForeverAndStoppingStillFreesIt)
{
    MonoBehaviour* behaviour = NewYielder();
    LogEntryCapture capture;
    EXPECT_NE(behaviour->StartCoroutineByName("YieldNaN", nullptr), nullptr);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, kCoroutineWaitForNaN);
    EXPECT_EQ(capture.Entries()[0].mode, kLogError);
    RunFrames(4);
    m_Clock.time = 1e30;
    RunFrame();
    EXPECT_EQ(CountLogged("YieldNaN resumed"), 0u);
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart + 1);
    behaviour->StopCoroutineByName("YieldNaN");
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart);
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
}

TEST_F(CoroutineTest, StartFailuresAreLogged)
{
    MonoBehaviour* behaviour = NewYielder(false);
    LogEntryCapture capture;
    ScriptingObjectPtr enumerator = FromRuntimeObject(Ref<ServiceTests::Yielder>(
        reinterpret_cast<ServiceTests::Yielder*>(behaviour->GetInstance()))->Forever().Object());
    EXPECT_EQ(behaviour->StartCoroutineFromEnumerator(enumerator), nullptr);
    EXPECT_EQ(behaviour->StartCoroutineByName("Forever", nullptr), nullptr);
    m_GameObject->SetActive(true);
    EXPECT_EQ(behaviour->StartCoroutineByName("Missing", nullptr), nullptr);
    Coroutine* none = nullptr;
    EXPECT_FALSE(behaviour->CreateCoroutine(behaviour->GetInstance(), nullptr, &none)) << "not an enumerator";
    EXPECT_FALSE(behaviour->CreateCoroutine(behaviour->GetInstance(), behaviour->FindMethod("Forever"), &none));
    EXPECT_EQ(behaviour->StartCoroutineByName("NotACoroutine", nullptr), nullptr);

    struct Expected
    {
        const char* message;
        int32_t mode;
    };
    const Expected expected[] = {
        {"Coroutine couldn't be started because the the game object 'Thing' is inactive!", kLogError},
        {"Coroutine 'Forever' couldn't be started because the the game object 'Thing' is inactive!", kLogError},
        {"Coroutine 'Missing' couldn't be started!", kLogError},
        {"Coroutine couldn't be started!", kLogMessage},
        {"Coroutine 'Forever' couldn't be started!", kLogMessage},
    };
    ASSERT_EQ(capture.Entries().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(capture.Entries()[i].message, expected[i].message);
        EXPECT_EQ(capture.Entries()[i].mode, expected[i].mode);
        EXPECT_EQ(capture.Entries()[i].instanceID, behaviour->GetInstanceID());
    }
    EXPECT_TRUE(behaviour->GetCoroutines().empty());
}

TEST_F(CoroutineTest, ExceptionsEndTheCoroutine)
{
    MonoBehaviour* behaviour = NewYielder();
    LogEntryCapture capture;
    Coroutine* none = nullptr;
    ScriptingObjectPtr enumerator = FromRuntimeObject(Ref<ServiceTests::Yielder>(
        reinterpret_cast<ServiceTests::Yielder*>(behaviour->GetInstance()))->RaisesAtOnce().Object());
    EXPECT_FALSE(behaviour->CreateCoroutine(enumerator, nullptr, &none)) << "the first step raised";
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(behaviour->StartCoroutineByName("RaisesLater", nullptr), nullptr);
    EXPECT_EQ(behaviour->StartCoroutineByName("YieldFailingNested", nullptr), nullptr) << "its nested start raised";
    RunFrame();
    EXPECT_EQ(CountLogged("YieldFailingNested resumed"), 0u);
    size_t exceptions = 0;
    for (const auto& entry : capture.Entries())
        exceptions += entry.instanceID == behaviour->GetInstanceID() && entry.message.find("InvalidOperationException") == 0;
    EXPECT_EQ(exceptions, 3u);
    EXPECT_TRUE(behaviour->GetCoroutines().empty());
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
}

TEST_F(CoroutineTest, AContinuationForAnotherBehaviourFails)
{
    MonoBehaviour* behaviour = NewYielder();
    MonoBehaviour* other = AddScript(*m_GameObject, "Yielder");
    Coroutine* coroutine = behaviour->StartCoroutineByName("Forever", nullptr);
    ASSERT_NE(coroutine, nullptr);
    LogEntryCapture capture;
    EXPECT_EQ(Coroutine::ContinueCoroutine(other, coroutine), 1);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, kCoroutineContinueFailure);
    EXPECT_EQ(capture.Entries()[0].mode, kLogError);
    behaviour->StopAllCoroutines();
}

TEST_F(CoroutineTest, StopByNameEndsEveryDelayedOneButOnlyTheOldestWaitingOne)
{
    MonoBehaviour* behaviour = NewYielder();
    // Two waiting on delayed calls (a null coroutine to yield is a plain null)...
    behaviour->StartCoroutineByName("YieldCoroutine", nullptr);
    behaviour->StartCoroutineByName("YieldCoroutine", nullptr);
    // ...and two waiting for other coroutines.
    Coroutine* first = behaviour->StartCoroutineByName("Forever", nullptr);
    Coroutine* second = behaviour->StartCoroutineByName("Forever", nullptr);
    Ref<TolvaEngine::Coroutine> firstManaged = AsManaged(Coroutine::WrapInManagedObject(first));
    Ref<TolvaEngine::Coroutine> secondManaged = AsManaged(Coroutine::WrapInManagedObject(second));
    YieldInputs::coroutine = firstManaged;
    Coroutine* oldestWaiter = behaviour->StartCoroutineByName("YieldCoroutine", nullptr);
    YieldInputs::coroutine = secondManaged;
    Coroutine* youngestWaiter = behaviour->StartCoroutineByName("YieldCoroutine", nullptr);
    ASSERT_EQ(CountMethod(*behaviour, "YieldCoroutine"), 4u);
    ASSERT_EQ(oldestWaiter->waitingFor, first);

    behaviour->StopCoroutineByName("YieldCoroutine");
    EXPECT_EQ(CountMethod(*behaviour, "YieldCoroutine"), 1u);
    EXPECT_EQ(youngestWaiter->waitingFor, second);
    EXPECT_EQ(first->continueWhenFinished, nullptr);
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart + 3);

    behaviour->StopAllCoroutines();
    RunFrame();
    EXPECT_EQ(CountLogged("YieldCoroutine resumed"), 0u);
    YieldInputs::coroutine = nullptr;
    firstManaged->Finalize();
    secondManaged->Finalize();
}

TEST_F(CoroutineTest, StoppingAWaiterCancelsTheNestedContinuation)
{
    MonoBehaviour* behaviour = NewYielder();
    Ref<TolvaEngine::Coroutine> waiter = AsManaged(behaviour->StartCoroutineManaged("YieldNested", nullptr));
    ASSERT_NE(waiter, nullptr);
    EXPECT_EQ(m_Delayed->GetCallCount(), 1u) << "the nested coroutine's fixed-step call";
    behaviour->StopCoroutineByRecord(static_cast<Coroutine*>(waiter->m_Ptr));
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
    EXPECT_TRUE(behaviour->GetCoroutines().empty());
    RunFrames(2);
    EXPECT_EQ(CountLogged("Inner done"), 0u);
    EXPECT_EQ(CountLogged("YieldNested resumed"), 0u);
    // The stopped record lives on for its managed holder until the finaliser.
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart + 1);
    waiter->Finalize();
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart);
}

TEST_F(CoroutineTest, StopByEnumeratorAndSelfStop)
{
    MonoBehaviour* behaviour = NewYielder();
    auto* script = reinterpret_cast<ServiceTests::Yielder*>(behaviour->GetInstance());
    Ref<System::Collections::IEnumerator> inner = script->Inner();
    ScriptingObjectPtr enumerator = FromRuntimeObject(inner.Object());
    Ref<TolvaEngine::Coroutine> managed = AsManaged(behaviour->StartCoroutineFromEnumerator(enumerator));
    behaviour->StopCoroutineByEnumerator(nullptr);
    EXPECT_EQ(m_Delayed->GetCallCount(), 1u);
    behaviour->StopCoroutineByEnumerator(enumerator);
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
    managed->Finalize();

    behaviour->StartCoroutineByName("StopsItself", nullptr);
    RunFrames(2);
    EXPECT_EQ(CountLogged("StopsItself stopped"), 1u);
    EXPECT_EQ(CountLogged("StopsItself resumed"), 0u);
    EXPECT_TRUE(behaviour->GetCoroutines().empty());
}

TEST_F(CoroutineTest, DeactivationStopsAllAndTheFinaliserFreesAHeldRecord)
{
    MonoBehaviour* behaviour = NewYielder();
    Ref<TolvaEngine::Coroutine> held = AsManaged(behaviour->StartCoroutineManaged("Forever", nullptr));
    behaviour->StartCoroutineByName("YieldNested", nullptr);
    behaviour->StartCoroutineByName("YieldSeconds", nullptr);
    // Finalised while still running: the last release frees it.
    Ref<TolvaEngine::Coroutine> finalisedEarly = AsManaged(behaviour->StartCoroutineManaged("YieldNull", nullptr));
    finalisedEarly->Finalize();
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart + 5);

    m_GameObject->SetActive(false);
    EXPECT_TRUE(behaviour->GetCoroutines().empty());
    EXPECT_EQ(m_Delayed->GetCallCount(), 0u);
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart + 1) << "the record the managed object holds";
    held->Finalize();
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart);
    m_GameObject->SetActive(true);
    RunFrames(3);
    EXPECT_EQ(CountLogged("YieldNull resumed"), 0u);
    EXPECT_EQ(CountLogged("YieldSeconds resumed"), 0u);
}

TEST_F(CoroutineTest, ACoroutineThatFinishesAtOnceGivesNull)
{
    MonoBehaviour* behaviour = NewYielder();
    EXPECT_EQ(behaviour->StartCoroutineManaged("Finishes", nullptr), nullptr);
    EXPECT_EQ(CountLogged("Finishes ran"), 1u);
    EXPECT_TRUE(behaviour->GetCoroutines().empty());
}

TEST_F(CoroutineTest, MessageMethodsReturningEnumeratorsRunAsCoroutines)
{
    MonoBehaviour* behaviour = NewYielder();
    MessageData data;
    behaviour->HandleNativeMessage(kOnTestNoParameter.messageID, data);
    EXPECT_TRUE(SendScriptMessage(*m_GameObject, "OnMessageCoroutine", nullptr));
    EXPECT_EQ(CountLogged("OnTestNoParameter first"), 1u);
    EXPECT_EQ(CountLogged("OnMessageCoroutine first"), 1u);
    EXPECT_EQ(behaviour->GetCoroutines().size_slow(), 2u);
    RunFrame();
    EXPECT_EQ(WhereLogged("OnTestNoParameter resumed"), "1 after-update");
    EXPECT_EQ(WhereLogged("OnMessageCoroutine resumed"), "1 after-update");
}

TEST_F(CoroutineTest, DestroyingTheBehaviourStopsItsCoroutines)
{
    MonoBehaviour* behaviour = NewYielder();
    Ref<TolvaEngine::Coroutine> held = AsManaged(behaviour->StartCoroutineManaged("Forever", nullptr));
    behaviour->StartCoroutineByName("YieldNested", nullptr);
    DestroyObjectChecked(behaviour);
    RunFrames(2);
    EXPECT_EQ(CountLogged("YieldNested resumed"), 0u);
    EXPECT_EQ(Coroutine::GetLiveCount(), m_LiveCoroutinesAtStart + 1);
    held->Finalize();
}
