// The non-template half of delegate <-> native function pointer marshalling: the slots of the
// trampoline pools, native entry into managed code, and UTF-8 text for native callees.
#include "cilnat/NativeFunction.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cilnat/Runtime.h"
#include "cilnat/ThreadState.h"
#include "cilnat/System/Exception.h"
#include "core/logging/Log.h"

namespace cilnat
{
namespace
{
std::atomic<int64_t> gNativeTexts{0};

std::string DelegateTypeName(ClassInfo* delegateClass)
{
    return delegateClass != nullptr ? TypeName(&delegateClass->byvalType) : std::string("?");
}
} // namespace

char* NewNativeText(const System::String* text)
{
    if (text == nullptr)
        return nullptr;
    const std::string utf8 = text->ToUtf8();
    char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
    if (copy == nullptr)
        RaiseNew<System::OutOfMemoryException>("Insufficient memory to continue the execution of the program.");
    std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    gNativeTexts.fetch_add(1, std::memory_order_relaxed);
    return copy;
}

void FreeNativeText(char* text)
{
    if (text == nullptr)
        return;
    gNativeTexts.fetch_sub(1, std::memory_order_relaxed);
    std::free(text);
}

int64_t NativeTextsOutstanding()
{
    return gNativeTexts.load(std::memory_order_relaxed);
}

namespace detail
{
int32_t AcquireCallbackSlot(CallbackPool& pool, System::Delegate* d, ClassInfo* delegateClass)
{
    std::lock_guard<std::mutex> lock(pool.mutex);
    int32_t freeSlot = -1;
    for (int32_t i = 0; i < kNativeCallbackSlots; ++i)
    {
        uint32_t& handle = pool.handles[i];
        if (handle != 0)
        {
            System::Object* target = HandleTarget(handle);
            if (target == d)
                return i;
            if (target != nullptr)
                continue;
            // Its delegate was collected: the slot is free again.
            FreeHandle(handle);
            handle = 0;
        }
        if (freeSlot < 0)
            freeSlot = i;
    }
    if (freeSlot >= 0)
    {
        const uint32_t handle = NewWeakHandle(d);
        if (handle != UINT32_MAX)
        {
            pool.handles[freeSlot] = handle;
            return freeSlot;
        }
    }
    ErrorStringMsg("Cannot make a native function pointer for a delegate of type %s: all %d native callback slots of "
                   "the type hold live delegates. Release the pointers native code no longer calls.",
                   DelegateTypeName(delegateClass).c_str(), int(kNativeCallbackSlots));
    return -1;
}

System::Delegate* CallbackSlotDelegate(CallbackPool& pool, int32_t slot, ClassInfo* delegateClass, bool logIfFree)
{
    System::Object* target = nullptr;
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        const uint32_t handle = pool.handles[slot];
        if (handle != 0)
            target = HandleTarget(handle);
    }
    if (target == nullptr && logIfFree)
        ErrorStringMsg("A native function pointer for a delegate of type %s was called after its delegate was released "
                       "or collected; the call does nothing.",
                       DelegateTypeName(delegateClass).c_str());
    return static_cast<System::Delegate*>(target);
}

void ReleaseCallbackSlot(CallbackPool& pool, int32_t slot)
{
    std::lock_guard<std::mutex> lock(pool.mutex);
    uint32_t& handle = pool.handles[slot];
    if (handle != 0)
        FreeHandle(handle);
    handle = 0;
}

NativeCallScope::NativeCallScope()
{
    // A thread stays attached once it calls in: natives that call back do so again and again,
    // and the thread leaves the collector's list when it ends.
    if (RuntimeApiThreadCurrent() == nullptr)
        RuntimeApiThreadAttach(RuntimeApiDomainGet());
    ThreadState& state = CurrentThreadState();
    m_InvokeDepth = state.invokeDepth;
    state.invokeDepth = m_InvokeDepth + 1;
}

NativeCallScope::~NativeCallScope()
{
    ThreadState& state = CurrentThreadState();
    state.invokeDepth = m_InvokeDepth;
    // As after a runtime invoke: leaving the outermost call on the main thread is a safe point.
    if (gFinalizersPending.load(std::memory_order_relaxed) && m_InvokeDepth == 0 && state.isMainThread)
        RunFinalizersAtSafePoint();
}

void ReportNativeCallbackException()
{
    System::Exception* raised = CaughtExceptionAsManaged();
    if (raised != nullptr)
        LogUnhandledException(raised);
    else
        ErrorStringMsg("A managed exception raised in a call from native code could not be created.");
}
} // namespace detail
} // namespace cilnat
