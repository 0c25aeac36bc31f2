#pragma once
// Coroutine: the native record of one running script coroutine. A coroutine belongs to one
// script component and is stepped by the engine: each step calls the enumerator's MoveNext
// (through the managed SetupCoroutine helper), reads Current, and schedules the next step
// from the yielded value (a delayed call, a wait for another coroutine or a completion
// callback of an asynchronous operation). Every scheduled continuation holds one count of
// the record and gives it back through Release.
//
// Main thread only; the count is a plain integer. The asynchronous operation a coroutine
// waits for is shared with the preload thread and changes its own count atomically.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "scripting/runtime/ScriptingTypes.h"

class AsyncOperation;
class MonoBehaviour;

struct Coroutine
{
    IntrusiveListNode<Coroutine> listNode;  // in the owning behaviour's list, oldest first
    ScriptingGCHandle enumerator;           // strong handle on the managed enumerator
    ScriptingMethodPtr method;              // the script method that made the enumerator, or null
    ScriptingMethodPtr moveNext;            // the enumerator class's MoveNext
    ScriptingMethodPtr current;             // and its get_Current
    MonoBehaviour* behaviour;               // null once stopped
    int32_t refCount;
    int32_t heldByManaged;                  // a managed Coroutine object points here
    uint8_t done;
    Coroutine* continueWhenFinished;        // the one coroutine waiting for this one
    Coroutine* waitingFor;                  // the coroutine this one waits for
    AsyncOperation* asyncOperation;         // the operation this one waits for; one count held
    uint8_t isNested;

    bool IsInList() const { return listNode.IsInList(); }

    // One step (or, when the step yields a coroutine that has finished already, as many
    // steps as follow at once). 1: the record still lives; 0: it was freed.
    static int Run(Coroutine* coroutine, bool* raised);
    // The callback of every continuation; `object` is the behaviour the call was made for.
    static int ContinueCoroutine(Object* object, void* coroutine);
    // The clean-up of every continuation. 1 while the record lives on, 0 when it was freed.
    static int Release(Coroutine* coroutine);
    static void ReleaseCallback(void* coroutine);
    // Unlinks it from its behaviour and gives back the count of a waiting link.
    static void Stop(Coroutine* coroutine);
    // The managed Coroutine object's finaliser.
    static void CleanupFromManaged(Coroutine* coroutine);
    // A managed "Coroutine" object holding the record; null for null or a failed allocation.
    static ScriptingObjectPtr WrapInManagedObject(Coroutine* coroutine);
    // The record a managed Coroutine object holds (its first field), or null.
    static Coroutine* FromManagedObject(ScriptingObjectPtr managed);

    // Records allocated and not yet freed (diagnostics and tests).
    static int32_t GetLiveCount();
};

// Texts the coroutine machinery logs.
inline constexpr const char* kCoroutineContinueFailure = "Coroutine continue failure";
inline constexpr const char* kCoroutineSecondWaiter =
    "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!";
inline constexpr const char* kCoroutineOperationYieldedTwice =
    "This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.";
inline constexpr const char* kCoroutineWaitForNaN =
    "float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.";
