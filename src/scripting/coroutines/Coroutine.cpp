/*
 * Steps managed enumerators as coroutines of a behaviour. Each step runs MoveNext, reads Current
 * and arranges the next step from the yielded value: through a delayed call, an operation's
 * completion callback or a link from another coroutine. Two claims keep a record alive: refCount
 * for native holders, such as a running step, a pending continuation or a waiting link, and
 * heldByManaged for the managed wrapper; it is freed once both are gone. A continuation's count is
 * taken before it is arranged. Stopping clears the behaviour, which a step still running checks
 * before it goes on.
 */
#include "scripting/coroutines/Coroutine.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "files/preload/AsyncOperation.h"
#include "objects/base/ContextLog.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Delayed-call modes of the yield kinds.
constexpr int32_t kNextFrameMode = kRunDynamicFrameRate | kWaitForNextFrame; // 10
constexpr int32_t kFixedStepMode = kRunFixedFrameRate;                       // 1
constexpr int32_t kEndOfFrameMode = kEndOfFrame;                             // 32
constexpr float kEndOfFrameDelay = -1.0f;

// Counts records, not running coroutines: a finished one whose managed wrapper still exists is
// included.
int32_t gLiveCoroutines = 0;

Coroutine* NewCoroutine()
{
    Coroutine* coroutine = new Coroutine{};
    coroutine->listNode.owner = coroutine;
    // This first count belongs to the creator, which gives it back after the first step.
    coroutine->refCount = 1;
    ++gLiveCoroutines;
    return coroutine;
}

void FreeCoroutine(Coroutine* coroutine)
{
    // Release has already unlinked the record and let go of the enumerator on its way here; doing
    // both again covers the path from CleanupFromManaged too.
    coroutine->listNode.RemoveFromList();
    coroutine->enumerator.Release();
    delete coroutine;
    --gLiveCoroutines;
}

int32_t BehaviourID(const Coroutine* coroutine)
{
    return coroutine->behaviour != nullptr ? coroutine->behaviour->GetInstanceID() : 0;
}

bool IsOfClass(ScriptingClassPtr klass, int slot)
{
    // A class the core module does not provide matches nothing, so such a yield falls through to
    // the later cases.
    ScriptingClassPtr base = GetCoreModuleClass(slot);
    return base != nullptr && ScriptingClassIsSubclassOf(klass, base);
}

// The native record a native-handle managed object keeps in its first field.
template<class T>
T* FirstFieldPointer(ScriptingObjectPtr managed)
{
    T* pointer = nullptr;
    std::memcpy(&pointer, ScriptingObjectBytes(managed) + kScriptingObjectHeaderSize, sizeof(pointer));
    return pointer;
}

// Drops the coroutine's wait on its operation: the operation forgets the callback and gives
// back the count the coroutine held of it.
void DetachOperation(Coroutine* coroutine)
{
    AsyncOperation* operation = coroutine->asyncOperation;
    if (operation == nullptr)
        return;
    // The field is cleared before the operation is released, so a second detach finds nothing and
    // cannot give the same count back twice.
    coroutine->asyncOperation = nullptr;
    operation->SetCompletionCallback(nullptr, nullptr, nullptr, 0);
    operation->Release();
}

// Schedules the next step; the caller has already taken the count the call will hold. Without
// a behaviour (stopped meanwhile) or a delayed-call manager the count goes back at once.
void ScheduleContinuation(Coroutine* coroutine, int32_t mode, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (coroutine->behaviour == nullptr || manager == nullptr)
    {
        Coroutine::Release(coroutine);
        return;
    }
    // The delayed call is registered under the behaviour's instance ID, the key by which the stop
    // methods cancel it. ReleaseCallback travels along to give the count back.
    manager->CallDelayed(&Coroutine::ContinueCoroutine, coroutine->behaviour->GetInstanceID(), coroutine,
                         &Coroutine::ReleaseCallback, mode, delay, 0.0f);
}

// The completion callback of an awaited operation. The wait ends here: the coroutine gives
// back its count of the operation and takes the callback's count over, so the operation's
// own clean-up has nothing left to do; then it steps as a delayed call would.
void OperationCompleted(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    DetachOperation(coroutine);
    // A result of 0 means the step has already given up the last count and the record may be gone,
    // so it must not be touched again.
    if (Coroutine::ContinueCoroutine(object, coroutine) == 1)
        Coroutine::Release(coroutine);
}

bool InvokeMoveNext(Coroutine* coroutine, ScriptingExceptionPtr* exception)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    // MoveNext goes through a static managed helper that receives the enumerator and the address
    // of a byte for the answer. If the helper is missing, no call is made, the byte stays 0 and
    // the coroutine counts as finished.
    ScriptingMethodCall call(core != nullptr ? core->GetMethod(CoreModuleClass::kSetupCoroutine_InvokeMoveNext) : nullptr);
    call.contextInstanceID = BehaviourID(coroutine);
    uint8_t result = 0;
    call.arguments.AddObject(coroutine->enumerator.Resolve());
    call.arguments.AddIntPtr(&result);
    call.Invoke(exception);
    // An exception overrides the byte, so a step that raised never reports that there is more.
    return result != 0 && *exception == nullptr;
}

// Schedules what the yielded value asks for. True when the coroutine is to step again at
// once (it yielded a coroutine that has finished already).
bool HandleYieldValue(Coroutine* coroutine, ScriptingObjectPtr value)
{
    ScriptingClassPtr klass = ScriptingObjectGetClass(value);
    if (IsOfClass(klass, CoreModuleClass::kWaitForSeconds))
    {
        ++coroutine->refCount;
        // The wait time is read straight from the first field of the managed object, right behind
        // its header.
        float seconds = *reinterpret_cast<const float*>(ScriptingObjectBytes(value) + kScriptingObjectHeaderSize);
        if (std::isnan(seconds))
        {
            LogMessage(kCoroutineWaitForNaN, 0, "", __LINE__, kLogError, BehaviourID(coroutine), 0, coroutine->behaviour);
            // Never due; cancelling it releases the coroutine as usual.
            seconds = std::numeric_limits<float>::infinity();
        }
        ScheduleContinuation(coroutine, kNextFrameMode, seconds);
        return false;
    }
    if (IsOfClass(klass, CoreModuleClass::kWaitForFixedUpdate))
    {
        ++coroutine->refCount;
        ScheduleContinuation(coroutine, kFixedStepMode, 0.0f);
        return false;
    }
    if (IsOfClass(klass, CoreModuleClass::kWaitForEndOfFrame))
    {
        ++coroutine->refCount;
        ScheduleContinuation(coroutine, kEndOfFrameMode, kEndOfFrameDelay);
        return false;
    }
    ScriptingClassPtr enumeratorClass = GetCommonScriptingClasses().iEnumerator;
    if (enumeratorClass != nullptr && ScriptingClassIsSubclassOf(klass, enumeratorClass))
    {
        // Taken before the nested coroutine starts, because its first step runs inside
        // CreateCoroutine and may run managed code that stops this one.
        ++coroutine->refCount;
        Coroutine* nested = nullptr;
        // Failure means the nested coroutine could not be created or raised in its first step. The
        // outer count goes back and nothing is scheduled, so the outer coroutine does not resume
        // either.
        if (!coroutine->behaviour->CreateCoroutine(value, nullptr, &nested))
        {
            Coroutine::Release(coroutine);
            return false;
        }
        // Success without a record means the nested coroutine needs no further step, so there is
        // nothing to link to and the outer one goes on next frame.
        if (nested == nullptr)
        {
            ScheduleContinuation(coroutine, kNextFrameMode, 0.0f);
            return false;
        }
        // The count taken above is the waiting link's.
        nested->isNested = 1;
        coroutine->isNested = 1;
        nested->continueWhenFinished = coroutine;
        coroutine->waitingFor = nested;
        return false;
    }
    if (IsOfClass(klass, CoreModuleClass::kCoroutine))
    {
        // A managed Coroutine without a record is treated like any other object below.
        if (Coroutine* awaited = Coroutine::FromManagedObject(value))
        {
            if (awaited->done != 0)
                return true;
            // The record has room for a single waiter, so a second link would overwrite the first
            // and strand its count. A coroutine awaiting itself would hold its own count and never
            // finish. In both cases no count is taken and nothing is scheduled, so the yielding
            // coroutine is not continued.
            if (awaited->continueWhenFinished != nullptr || awaited == coroutine)
            {
                LogMessage(kCoroutineSecondWaiter, 0, "", __LINE__, kLogMessage, BehaviourID(coroutine), 0,
                           coroutine->behaviour);
                return false;
            }
            // This count belongs to the link. Run gives it back when the awaited coroutine
            // finishes, Release when that one ends early, and Stop when the waiter itself is
            // stopped.
            ++coroutine->refCount;
            awaited->continueWhenFinished = coroutine;
            coroutine->waitingFor = awaited;
            return false;
        }
    }
    else if (IsOfClass(klass, CoreModuleClass::kAsyncOperation))
    {
        if (AsyncOperation* operation = FirstFieldPointer<AsyncOperation>(value))
        {
            ++coroutine->refCount;
            // An operation has one callback slot, so waiting on it is possible only while it is
            // pending and the slot is free. Otherwise the count taken above goes to a delayed call
            // for the next frame.
            if (!operation->IsDone() && !operation->HasCompletionCallback())
            {
                operation->SetCompletionCallback(&OperationCompleted, &Coroutine::ReleaseCallback, coroutine,
                                                 BehaviourID(coroutine));
                if (AsyncOperation* previous = coroutine->asyncOperation)
                    previous->Release();
                // The coroutine keeps its own count of the operation, so the pointer stays valid
                // until DetachOperation.
                operation->Retain();
                coroutine->asyncOperation = operation;
                return false;
            }
            if (operation->HasCompletionCallback())
                LogMessage(kCoroutineOperationYieldedTwice, 0, "", __LINE__, kLogError, BehaviourID(coroutine), 0,
                           coroutine->behaviour);
            ScheduleContinuation(coroutine, kNextFrameMode, 0.0f);
            return false;
        }
    }
    // Any other object, such as a boxed number or a string, means the same as yielding null: one
    // frame of waiting.
    ++coroutine->refCount;
    ScheduleContinuation(coroutine, kNextFrameMode, 0.0f);
    return false;
}

// Reads Current and handles it; true when the coroutine is to step again at once.
bool ProcessCurrent(Coroutine* coroutine)
{
    // Both the getter and the class check need the live object, which the record's strong handle
    // keeps from being collected between steps.
    ScriptingObjectPtr enumerator = coroutine->enumerator.Resolve();
    ScriptingMethodCall call(coroutine->current);
    // A value-type enumerator is asked on its value, not on the box.
    if (ScriptingClassIsValueType(ScriptingObjectGetClass(enumerator)))
        call.valueTypeData = ScriptingObjectUnbox(enumerator);
    else
        call.object = enumerator;
    call.contextInstanceID = BehaviourID(coroutine);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr value = call.Invoke(&exception);
    // The getter is managed code and may stop this coroutine, which clears the behaviour;
    // scheduling or starting a nested coroutine would then have no owner.
    if (exception != nullptr || coroutine->behaviour == nullptr)
        return false;
    if (value == nullptr)
    {
        ++coroutine->refCount;
        ScheduleContinuation(coroutine, kNextFrameMode, 0.0f);
        return false;
    }
    return HandleYieldValue(coroutine, value);
}
} // namespace

int32_t Coroutine::GetLiveCount() { return gLiveCoroutines; }

// The step holds its own count from MoveNext until the yielded value is handled, and the
// caller holds another throughout (the continuation's, the creator's or the waiting link's).
// A yielded coroutine that has finished already makes the loop step again in this same call
// rather than one call deeper, so any number of them in a row takes no extra stack.
int Coroutine::Run(Coroutine* coroutine, bool* raised)
{
    for (;;)
    {
        // With the caller's count this makes at least 2, so a stop from inside MoveNext cannot
        // free the record under the running step.
        ++coroutine->refCount;
        ScriptingExceptionPtr exception = nullptr;
        const bool more = InvokeMoveNext(coroutine, &exception);
        // A count of 1 here means the caller's count was given back during MoveNext. The result 0
        // tells the caller that it has none left to release. The raised flag is left as it was.
        if (coroutine->refCount == 1)
        {
            // Only the step still held it.
            Release(coroutine);
            return 0;
        }
        if (raised != nullptr)
            *raised = exception != nullptr;
        if (exception != nullptr)
        {
            // The waiter is not stepped after an exception. It is let go when the last count of
            // this record goes, in Release.
            Release(coroutine);
            return 1;
        }
        if (more)
        {
            // MoveNext may have stopped the coroutine while other counts kept the record alive;
            // the yielded value is then not even read.
            const bool again = coroutine->behaviour != nullptr && ProcessCurrent(coroutine);
            // Whatever was arranged for the next step holds a count of its own by now, so the
            // step's count can go.
            Release(coroutine);
            if (again)
                continue;
            return 1;
        }
        // Finished: the coroutine waiting for this one steps now, inside this step.
        if (Coroutine* waiter = coroutine->continueWhenFinished)
        {
            // Both ends of the link are cleared before the waiter runs, because its step may link
            // it to something else or release it.
            waiter->waitingFor = nullptr;
            coroutine->continueWhenFinished = nullptr;
            int waiterAlive = 1;
            if (waiter->behaviour != nullptr)
            {
                // Set before the waiter steps, so that yielding this same coroutine again is seen
                // as finished and does not wait on it.
                coroutine->done = 1;
                // The waiter's step uses the link's count as its caller's count. A result of 0
                // means that count is already gone, hence the check before the release below.
                waiterAlive = Run(waiter, nullptr);
            }
            // The count the link held.
            if (waiterAlive != 0)
                Release(waiter);
        }
        Release(coroutine);
        return 1;
    }
}

int Coroutine::ContinueCoroutine(Object* object, void* userData)
{
    Coroutine* coroutine = static_cast<Coroutine*>(userData);
    // The object must still be the record's behaviour. After a stop the behaviour is null, so a
    // late call is reported below and does not step the enumerator.
    if (object != nullptr && static_cast<Object*>(coroutine->behaviour) == object)
        return Run(coroutine, nullptr);
    LogMessage(kCoroutineContinueFailure, 0, "", __LINE__, kLogError, object != nullptr ? object->GetInstanceID() : 0, 0,
               object);
    // Nothing was consumed, so the caller still owns its count and has to release it.
    return 1;
}

void Coroutine::ReleaseCallback(void* coroutine) { Release(static_cast<Coroutine*>(coroutine)); }

// Gives back one count and returns 0 only if the record was freed. At zero it ends the coroutine:
// the waiter is let go, the link to an awaited coroutine is cut and the enumerator is dropped. A
// record with a managed wrapper survives this with refCount 0, so that the wrapper's pointer stays
// valid.
int Coroutine::Release(Coroutine* coroutine)
{
    if (--coroutine->refCount > 0)
        return 1;
    // Marks stopped and failed coroutines as well as completed ones, so managed code that yields
    // the wrapper later goes on at once.
    coroutine->done = 1;
    if (Coroutine* waiter = coroutine->continueWhenFinished)
    {
        // The waiter never resumes: its link's count goes back.
        coroutine->continueWhenFinished = nullptr;
        // Cleared before the waiter is released; otherwise its own teardown would reach back into
        // this record through waitingFor.
        waiter->waitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        // The awaited coroutine may go on running, but it must not step or release a waiter that
        // no longer exists.
        awaited->continueWhenFinished = nullptr;
        coroutine->waitingFor = nullptr;
    }
    coroutine->listNode.RemoveFromList();
    DetachOperation(coroutine);
    coroutine->enumerator.Release();
    if (coroutine->heldByManaged != 0)
        return 1;
    FreeCoroutine(coroutine);
    return 0;
}

// Takes the coroutine off its behaviour and gives back the count of a waiting link or an operation
// wait. The record may be freed here, so callers must hold a count of their own or not touch it
// afterwards.
void Coroutine::Stop(Coroutine* coroutine)
{
    coroutine->listNode.RemoveFromList();
    // Cleared before any release, so a step in progress sees the stop and arranges nothing
    // further.
    coroutine->behaviour = nullptr;
    if (Coroutine* awaited = coroutine->waitingFor)
    {
        // Cutting the awaited side first matters: when that coroutine finished later, it would
        // otherwise release the link's count a second time.
        awaited->continueWhenFinished = nullptr;
        coroutine->waitingFor = nullptr;
        Release(coroutine);
    }
    else if (coroutine->asyncOperation != nullptr)
    {
        DetachOperation(coroutine);
        Release(coroutine);
    }
    // Otherwise a delayed call holds it, and cancelling that call releases it.
}

// The managed side's half of the shared ownership. While native counts remain, only the flag is
// cleared and the last Release frees the record; with refCount already 0, nobody else will, so it
// is freed here.
void Coroutine::CleanupFromManaged(Coroutine* coroutine)
{
    if (coroutine == nullptr || coroutine->heldByManaged == 0)
        return;
    if (coroutine->refCount != 0)
    {
        coroutine->heldByManaged = 0;
        return;
    }
    if (coroutine->IsInList())
        ErrorString("coroutine->IsInList()");
    FreeCoroutine(coroutine);
}

ScriptingObjectPtr Coroutine::WrapInManagedObject(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    ScriptingClassPtr klass = GetCoreModuleClass(CoreModuleClass::kCoroutine);
    ScriptingObjectPtr managed = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (managed == nullptr)
        return nullptr;
    // Set only once an object exists whose finaliser will clear it.
    coroutine->heldByManaged = 1;
    // The object's first field holds the bare record pointer, which FromManagedObject reads back.
    // A null field there means that there is no record.
    std::memcpy(ScriptingObjectBytes(managed) + kScriptingObjectHeaderSize, &coroutine, sizeof(coroutine));
    return managed;
}

Coroutine* Coroutine::FromManagedObject(ScriptingObjectPtr managed)
{
    return managed != nullptr ? FirstFieldPointer<Coroutine>(managed) : nullptr;
}

// ---- The behaviour's side ------------------------------------------------------------------------
namespace
{
bool CoroutineMatchesMethodName(void* callUserData, void* name)
{
    ScriptingMethodPtr method = static_cast<Coroutine*>(callUserData)->method;
    // Coroutines started from an enumerator are created with a null method, so they can never be
    // stopped by name.
    return method != nullptr && std::strcmp(ScriptingMethodGetName(method), static_cast<const char*>(name)) == 0;
}

bool CoroutineMatchesEnumerator(void* callUserData, void* enumerator)
{
    const Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    if (coroutine->enumerator.Resolve() == enumerator)
        return true;
    // A nested coroutine also matches by the enumerator of the one waiting for it. If A yielded B,
    // the pending delayed call is B's, so stopping A has to find that call through the link.
    return coroutine->isNested != 0 && coroutine->continueWhenFinished != nullptr &&
           coroutine->continueWhenFinished->enumerator.Resolve() == enumerator;
}

bool CoroutineMatchesRecord(void* callUserData, void* record)
{
    const Coroutine* coroutine = static_cast<Coroutine*>(callUserData);
    // The same rule by record: the continuation of a nested coroutine matches when its waiter is
    // the one to stop.
    return coroutine == record || (coroutine->isNested != 0 && coroutine->continueWhenFinished == record);
}

void CancelContinuations(int32_t instanceID, DelayedCallPredicate predicate, void* data)
{
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelCallDelayed(instanceID, &Coroutine::ContinueCoroutine, predicate, data);
}

// Cancels the matching continuations, then stops the record, holding a count of it meanwhile
// so that the cancellations cannot free it under the stop.
void CancelAndStop(int32_t instanceID, Coroutine* coroutine, DelayedCallPredicate predicate, void* data)
{
    // For a coroutine with one pending delayed call the count goes from 1 to 2 here, back to 1
    // when the call is cancelled, and to 0 in the final release.
    ++coroutine->refCount;
    CancelContinuations(instanceID, predicate, data);
    Coroutine::Stop(coroutine);
    Coroutine::Release(coroutine);
}
} // namespace

// Creates a record and runs its first step at once, before returning. The out pointer is set only
// if something still holds the coroutine after that step. True with a null pointer means that it
// ended without raising; false means that it could not be created or raised an exception.
bool MonoBehaviour::CreateCoroutine(ScriptingObjectPtr enumerator, ScriptingMethodPtr method, Coroutine** out)
{
    *out = nullptr;
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptingMethodPtr moveNext = nullptr;
    ScriptingMethodPtr current = nullptr;
    if (enumerator != nullptr && common.iEnumerator != nullptr &&
        ScriptingClassIsSubclassOf(ScriptingObjectGetClass(enumerator), common.iEnumerator))
    {
        moveNext = ScriptingObjectGetVirtualMethod(enumerator, common.iEnumeratorMoveNext);
        current = ScriptingObjectGetVirtualMethod(enumerator, common.iEnumeratorGetCurrent);
    }
    if (moveNext == nullptr || current == nullptr)
    {
        const core::string text = method != nullptr
                                      ? FormatToString("Coroutine '%s' couldn't be started!", ScriptingMethodGetName(method))
                                      : core::string("Coroutine couldn't be started!", kMemString);
        LogMessage(text.c_str(), 0, "", __LINE__, kLogMessage, GetInstanceID(), 0, this);
        return false;
    }
    Coroutine* coroutine = NewCoroutine();
    // The strong handle keeps the enumerator from being collected while no managed code refers to
    // it.
    coroutine->enumerator.AcquireStrong(enumerator);
    coroutine->method = method;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->behaviour = this;
    // Listed before the first step, so that a stop called from within that step can find it.
    m_Coroutines.PushBack(coroutine->listNode);
    bool raised = false;
    // The record may already be freed at this point, so only the local flag is looked at.
    if (Coroutine::Run(coroutine, &raised) == 0)
        return !raised;
    // Read before the creator's count goes back. If the first step yields null, the count runs 1,
    // 2 for the step, 3 for the delayed call, then 2 here, so the coroutine is held. If it
    // finished, only the creator's 1 is left and the release ends it.
    const bool held = coroutine->refCount > 1;
    Coroutine::Release(coroutine);
    if (held)
    {
        *out = coroutine;
        return true;
    }
    return !raised;
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineFromEnumerator(ScriptingObjectPtr enumerator)
{
    if (!IsGameObjectActive())
    {
        LogErrorWithContextFormat(this, "Coroutine couldn't be started because the the game object '%s' is inactive!", GetName());
        return nullptr;
    }
    Coroutine* coroutine = nullptr;
    // The result is not needed: on failure, or if the coroutine ended in its first step, the
    // pointer stays null and the managed caller receives null.
    CreateCoroutine(enumerator, nullptr, &coroutine);
    return Coroutine::WrapInManagedObject(coroutine);
}

Coroutine* MonoBehaviour::StartCoroutineByName(const char* name, ScriptingObjectPtr argument)
{
    if (!IsGameObjectActive())
    {
        LogErrorWithContextFormat(this, "Coroutine '%s' couldn't be started because the the game object '%s' is inactive!",
                                  name, GetName());
        return nullptr;
    }
    ScriptingMethodPtr method = FindMethod(name);
    if (method == nullptr)
    {
        LogErrorWithContextFormat(this, "Coroutine '%s' couldn't be started!", name);
        return nullptr;
    }
    return CallMethodAndStartCoroutine(method, argument);
}

ScriptingObjectPtr MonoBehaviour::StartCoroutineManaged(const char* name, ScriptingObjectPtr argument)
{
    return Coroutine::WrapInManagedObject(StartCoroutineByName(name, argument));
}

void MonoBehaviour::StopCoroutineByName(const char* name)
{
    // Cancelling comes first and covers all pending delayed calls of that name. Those coroutines
    // leave the list as they are released, so the walk below starts only afterwards and finds what
    // waits by other means or is running.
    CancelContinuations(GetInstanceID(), &CoroutineMatchesMethodName, const_cast<char*>(name));
    for (auto* node = m_Coroutines.begin(); node != m_Coroutines.end(); node = node->next)
    {
        Coroutine* coroutine = node->owner;
        if (CoroutineMatchesMethodName(coroutine, const_cast<char*>(name)))
        {
            Coroutine::Stop(coroutine);
            // The walk has to end here: Stop has unlinked the node and may have freed the record,
            // so node->next is no longer usable.
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineByEnumerator(ScriptingObjectPtr enumerator)
{
    if (enumerator == nullptr)
        return;
    // If the enumerator's coroutine waits for a nested one, this cancels the nested one's call.
    // Releasing the nested record gives back the link's count, which can end the outer coroutine
    // before the walk begins.
    CancelContinuations(GetInstanceID(), &CoroutineMatchesEnumerator, enumerator);
    for (auto* node = m_Coroutines.begin(); node != m_Coroutines.end(); node = node->next)
    {
        Coroutine* coroutine = node->owner;
        // Compares only the coroutine's own enumerator, unlike the predicate above, so a nested
        // coroutine is not stopped in place of its waiter.
        if (coroutine->enumerator.Resolve() == enumerator)
        {
            Coroutine::Stop(coroutine);
            return;
        }
    }
}

void MonoBehaviour::StopCoroutineByRecord(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    CancelAndStop(GetInstanceID(), coroutine, &CoroutineMatchesRecord, coroutine);
}

void MonoBehaviour::StopAllCoroutines()
{
    if (m_Coroutines.empty())
        return;
    CancelContinuations(GetInstanceID(), nullptr, nullptr);
    // Starts from the head each time, since one Stop can release further records and take them off
    // the list. Stop always unlinks its own node, so the loop ends.
    while (!m_Coroutines.empty())
        Coroutine::Stop(m_Coroutines.begin()->owner);
}
