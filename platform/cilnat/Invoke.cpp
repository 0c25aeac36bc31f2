// Calls into managed code and managed exceptions: the calling thread's record with its
// shadow stack of managed frames (stack traces), the exception wrapper and raising, the
// runtime invoke that turns every exception into the exception slot, and the internal-call
// table.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <string>

#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/ThreadState.h"
#include "core/logging/Log.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"

namespace cilnat
{
// The caller must pass a non-null exception with a class, as both are read unchecked; Deliver
// filters out null before it calls this. A missing message logs as empty text.
void LogUnhandledException(System::Exception* raised)
{
    std::string text = raised->_message.Get() ? raised->_message->ToUtf8() : std::string();
    ErrorStringMsg("Unhandled managed exception %s: %s", raised->GetClass()->fullName.c_str(), text.c_str());
}

namespace
{
// The same value NewStrongHandle returns when it gets no slot, so a failed handle and a null
// exception look alike to the wrapper. It cannot clash with a real strong handle: slot indexes
// stay below 2^30, so index * 2 stays below 2^31.
constexpr uint32_t kNoHandle = UINT32_MAX;

// Zero-initialised and trivially destructible: no guard and no destructor on any access.
thread_local ThreadState tState;

// Past kShadowCapacity the frame is counted but not stored. Depth must grow even then, because a
// pop is a plain decrement and would otherwise remove a frame that was recorded.
inline void PushFrame(ThreadState& state, const MethodInfo* method)
{
    const int32_t depth = state.depth;
    if (__builtin_expect(depth < ThreadState::kShadowCapacity, 1))
        state.frames[depth] = method;
    state.depth = depth + 1;
}

// Builds one trace line, for example "  at Game.Player.Move (System.Int32,System.String)". Without
// a class, the method name is used as it stands.
std::string FormatFrame(const MethodInfo* method)
{
    std::string line = "  at ";
    if (method == nullptr)
        return line + "<unknown method>";
    // Iterator methods the registry does not list carry their whole dotted name.
    if (method->klass != nullptr)
        line += method->klass->fullName + ".";
    line += method->name;
    line += " (";
    for (size_t i = 0; i < method->parameters.size(); ++i)
    {
        if (i != 0)
            line += ",";
        line += TypeName(method->parameters[i]);
    }
    line += ")";
    return line;
}

// Internal calls: filled before the runtime starts, so the table exists from first use.
struct InternalCalls
{
    // Held for every read and write of table, since registration and lookup may come from
    // different threads.
    std::mutex mutex;
    std::map<std::string, void*> table;
};
InternalCalls& GetInternalCalls()
{
    // Allocated once and not deleted, so lookups made while static objects are being destroyed
    // still find a live table.
    static InternalCalls* calls = new InternalCalls();
    return *calls;
}

// What RuntimeApiInvoke does with a raised exception: the slot, or the log.
void Deliver(const MethodInfo* method, System::Exception* raised, RuntimeException** exception)
{
    // RuntimeApiInvoke cleared the slot before the call and nothing is written to it here, so for
    // this case the log line is the only sign of the failure besides the null result.
    if (raised == nullptr)
    {
        ErrorStringMsg("A managed exception raised by %s.%s could not be created.",
                       method->klass ? method->klass->fullName.c_str() : "?", method->name.c_str());
        return;
    }
    if (exception != nullptr)
    {
        *exception = raised;
        return;
    }
    LogUnhandledException(raised);
}

// The checks an invoke makes before the call, out of its common path.
[[noreturn]] void RaiseInvokeFailure(const MethodInfo* method, const void* target)
{
    // The tests follow the order of the condition in RuntimeApiInvoke. The last raise is reached
    // only after EnsureClassInitialized has failed, which implies a non-null method->klass.
    if (method->invoker == nullptr)
        RaiseFormat<System::MissingMethodException>("%s::%s has no body.",
                                                    method->klass ? method->klass->fullName.c_str() : "?",
                                                    method->name.c_str());
    if ((method->flags & kMethodAttrStatic) == 0 && target == nullptr)
        RaiseNullReferenceException();
    RaiseTypeInitializationException(method->klass);
}
} // namespace

// The reference belongs to the calling thread; handing it to another thread would let that thread
// change this one's depths and frames.
ThreadState& CurrentThreadState()
{
    return tState;
}

// Turns whatever is being caught into a managed exception. Called inside a catch block.
System::Exception* CaughtExceptionAsManaged()
{
    try
    {
        // Rethrows the exception being handled so the handlers below can sort it by type. With no
        // exception in flight, this statement ends the process through std::terminate.
        throw;
    }
    catch (const CilnatExceptionWrapper& wrapper)
    {
        // The wrapper's strong handle is freed when the C++ exception is destroyed, so from then
        // on the caller's own pointer has to keep the object reachable.
        return wrapper.GetException();
    }
    catch (const std::bad_alloc&)
    {
        // Creating the managed exception can itself raise, above all when memory is short. What
        // was raised then takes its place, and it may be null, so callers must accept a null
        // result.
        try
        {
            return NewException(ClassSlot<System::OutOfMemoryException>(),
                                "Insufficient memory to continue the execution of the program.");
        }
        catch (const CilnatExceptionWrapper& wrapper)
        {
            return wrapper.GetException();
        }
        catch (...)
        {
            return nullptr;
        }
    }
    catch (const std::exception& e)
    {
        try
        {
            return NewExceptionFormat<System::ExecutionEngineException>("A native exception was thrown: %s", e.what());
        }
        catch (...)
        {
            return nullptr;
        }
    }
    catch (...)
    {
        try
        {
            return NewException(ClassSlot<System::ExecutionEngineException>(), "A native exception of unknown type was thrown.");
        }
        catch (...)
        {
            return nullptr;
        }
    }
}

// A thrown wrapper lives in the C++ runtime's exception storage, which the collector does not
// scan. The strong handle is what keeps the managed exception alive while the stack unwinds.
CilnatExceptionWrapper::CilnatExceptionWrapper(System::Exception* exception)
    : m_Handle(exception != nullptr ? NewStrongHandle(exception) : kNoHandle)
{
}

// Each copy takes a slot of its own because each destructor frees one. With a shared handle, the
// second free could release a slot that had meanwhile been given to another object.
CilnatExceptionWrapper::CilnatExceptionWrapper(const CilnatExceptionWrapper& other)
    : m_Handle(other.GetException() != nullptr ? NewStrongHandle(other.GetException()) : kNoHandle)
{
}

CilnatExceptionWrapper::~CilnatExceptionWrapper()
{
    if (m_Handle != kNoHandle)
        FreeHandle(m_Handle);
}

System::Exception* CilnatExceptionWrapper::GetException() const
{
    return m_Handle != kNoHandle ? static_cast<System::Exception*>(HandleTarget(m_Handle)) : nullptr;
}

ShadowFrame::ShadowFrame(const MethodInfo* method)
{
    PushFrame(tState, method);
}

// Runs on normal return and during unwinding alike, which keeps pushes and pops paired when a
// managed method throws.
ShadowFrame::~ShadowFrame()
{
    --tState.depth;
}

std::string CurrentManagedStackTrace()
{
    std::string trace;
    const ThreadState& state = tState;
    // Depth can exceed the number of stored frames. When it is three past the capacity, the trace
    // lacks the three innermost calls and starts at the deepest recorded one.
    int32_t recorded = state.depth < ThreadState::kShadowCapacity ? state.depth : ThreadState::kShadowCapacity;
    // Walks from the innermost frame outwards: with 3 recorded frames, i takes the values 2, 1 and
    // 0.
    for (int32_t i = recorded; i-- > 0;)
    {
        if (!trace.empty())
            trace += "\n";
        trace += FormatFrame(state.frames[i]);
    }
    return trace;
}

// Counts the frames beyond kShadowCapacity too, so it is not a bound for indexing frames.
size_t ShadowStackDepth() { return size_t(tState.depth); }
int InvokeDepth() { return tState.invokeDepth; }

void Raise(System::Exception* exception)
{
    // Raising null becomes a NullReferenceException. If that class is not registered, the wrapper
    // is thrown carrying null.
    if (exception == nullptr && ClassSlot<System::NullReferenceException>() != nullptr)
        exception = NewException(ClassSlot<System::NullReferenceException>(), nullptr);
    // Only the first raise records a trace, so raising the same object again keeps the place where
    // it was first thrown.
    if (exception != nullptr && exception->_stackTraceString.Get() == nullptr)
    {
        // The trace has to be taken before the throw, because unwinding pops the very frames it
        // lists.
        std::string trace = CurrentManagedStackTrace();
        if (!trace.empty())
            exception->_stackTraceString = System::String::New(trace);
    }
    throw CilnatExceptionWrapper(exception);
}

// Looks the function up once and caches it in the caller's slot. A later registration under the
// same name does not reach a filled slot, while a failed lookup leaves it null and is tried again
// on the next call.
void* ResolveInternalCallOrRaise(void** slot, const char* signature)
{
    void* function = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (function != nullptr)
        return function;
    function = RuntimeResolveInternalCall(signature);
    if (function == nullptr)
        RaiseNew<System::MissingMethodException>(signature);
    __atomic_store_n(slot, function, __ATOMIC_RELEASE);
    return function;
}
} // namespace cilnat

using namespace cilnat;

RuntimeObject* RuntimeApiInvoke(const RuntimeMethod* method, void* target, void** args, RuntimeException** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    // A null method is not reported: the result and the exception slot are both null.
    if (method == nullptr)
        return nullptr;
    // The thread's record is read once; the frame push and pop are plain stores, and the
    // saved depths tell whether this is the outermost invoke.
    ThreadState& state = tState;
    // Both depths are saved so that they can be put back as they were, whichever way the call
    // ends.
    const int32_t depth = state.depth;
    const int32_t invokeDepth = state.invokeDepth;
    if (__builtin_expect(depth < ThreadState::kShadowCapacity, 1))
        state.frames[depth] = method;
    state.depth = depth + 1;
    state.invokeDepth = invokeDepth + 1;
    RuntimeObject* result = nullptr;
    try
    {
        // The class constructor runs before the first call into the class.
        const ClassInfo* klass = method->klass;
        // Stops at the first failed check, so the class constructor does not run for a method
        // without a body or an instance call without a target. The frame is already pushed, so a
        // trace taken inside the class constructor shows the method that triggered it.
        if (__builtin_expect(method->invoker == nullptr || ((method->flags & kMethodAttrStatic) == 0 && target == nullptr) ||
                                 (klass != nullptr && klass->initState.load(std::memory_order_acquire) != kClassInitDone &&
                                  !EnsureClassInitialized(const_cast<ClassInfo*>(klass))),
                             0))
            RaiseInvokeFailure(method, target);
        result = method->invoker(method, target, args);
    }
    catch (...)
    {
        // Nothing may escape to the native caller, so native exceptions are converted here as
        // well.
        Deliver(method, CaughtExceptionAsManaged(), exception);
        result = nullptr;
    }
    // Reached after success and failure alike, since the handler above does not rethrow. The
    // depths must be restored before the finalizer check, because RunFinalizersAtSafePoint returns
    // at once while invokeDepth is above zero.
    state.depth = depth;
    state.invokeDepth = invokeDepth;
    // Leaving the outermost call on the main thread is a safe point for finalizers.
    if (__builtin_expect(gFinalizersPending.load(std::memory_order_relaxed), 0) && invokeDepth == 0 && state.isMainThread)
        RunFinalizersAtSafePoint();
    return result;
}

RuntimeObject* RuntimeApiInvokeConvertArgs(const RuntimeMethod* method, void* target, RuntimeObject** args, int count,
                                           RuntimeException** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    // A mismatch becomes the exception a managed caller would see.
    auto fail = [&](ClassInfo* klass, const char* message) -> RuntimeObject* {
        RuntimeException* raised = nullptr;
        try
        {
            raised = NewException(klass, message);
        }
        catch (...)
        {
        }
        if (exception != nullptr)
            *exception = raised;
        return nullptr;
    };
    // A null args is accepted only for a count of zero.
    if (count < 0 || size_t(count) != method->parameters.size() || (count > 0 && args == nullptr))
        return fail(ClassSlot<System::ArgumentException>(), "Parameter count mismatch.");
    void* converted[32];
    std::vector<void*> large;
    void** params = converted;
    // Up to 32 arguments use the stack array; the 33rd moves the whole list to the vector.
    if (count > 32)
    {
        large.resize(size_t(count));
        params = large.data();
    }
    for (int i = 0; i < count; ++i)
    {
        const TypeInfo* type = method->parameters[size_t(i)];
        RuntimeObject* arg = args[i];
        // Only value types passed by value are unboxed. By-reference parameters, reference types
        // and parameters without a known class receive the argument pointer unchanged.
        if (type != nullptr && type->klass != nullptr && type->klass->isValueType && !type->byRef)
        {
            if (arg == nullptr)
                return fail(ClassSlot<System::ArgumentNullException>(), "Value cannot be null.");
            // Skips the two header words, vtable and class, to reach the payload that BoxValue
            // writes at offset 16: a box at 0x1000 is passed as 0x1010.
            params[i] = reinterpret_cast<char*>(arg) + 16;
        }
        else
            params[i] = arg;
    }
    return RuntimeApiInvoke(method, target, params, exception);
}

void RuntimeApiRunDefaultConstructor(RuntimeObject* object, RuntimeException** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (object == nullptr)
        return;
    // Only the object's own class is searched, not its parents. Without a match the call does
    // nothing and sets no exception.
    ClassInfo* klass = object->GetClass();
    for (const MethodInfo* method : klass->methods)
    {
        // A constructor with entries in parameterResolvers is passed over even when its parameters
        // list is empty.
        if (method->name == ".ctor" && method->parameters.empty() && method->parameterResolvers.empty())
        {
            RuntimeApiInvoke(method, object, nullptr, exception);
            return;
        }
    }
}

void RuntimeApiRaiseException(RuntimeException* exception)
{
    Raise(exception);
}

RuntimeException* RuntimeApiExceptionFromName(const RuntimeImage* image, const char* namespaze, const char* name,
                                              const char* message)
{
    ClassInfo* klass = FindClass(image, namespaze, name);
    if (klass == nullptr)
        ErrorStringMsg("Unable to find the exception class %s.%s.", namespaze ? namespaze : "", name ? name : "");
    try
    {
        return NewException(klass, message);
    }
    catch (const CilnatExceptionWrapper& wrapper)
    {
        // If creating the requested exception raises another one, that one is returned instead, so
        // the caller gets a return value and not a throw.
        return wrapper.GetException();
    }
}

RuntimeException* RuntimeApiArgumentNullException(const char* parameterName)
{
    try
    {
        System::ArgumentNullException* exception = static_cast<System::ArgumentNullException*>(
            NewException(ClassSlot<System::ArgumentNullException>(), "Value cannot be null."));
        exception->_paramName = parameterName ? System::String::New(parameterName) : nullptr;
        return exception;
    }
    catch (const CilnatExceptionWrapper& wrapper)
    {
        return wrapper.GetException();
    }
}

void RuntimeApiRegisterInternalCall(const char* name, void* function)
{
    if (name == nullptr)
        return;
    InternalCalls& calls = GetInternalCalls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    // The name is copied into the key, so the caller's buffer need not outlive the call.
    // Registering a name again replaces its function.
    calls.table[name] = function;
}

void* RuntimeResolveInternalCall(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    InternalCalls& calls = GetInternalCalls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    // The full signature is tried first, so an entry for one overload wins over an entry for the
    // bare name.
    auto it = calls.table.find(signature);
    if (it != calls.table.end())
        return it->second;
    const char* paren = std::strchr(signature, '(');
    if (paren == nullptr)
        return nullptr;
    // Falls back to the text before the parenthesis: "Game.Clock::Read(System.Int32)" is looked up
    // again as "Game.Clock::Read".
    it = calls.table.find(std::string(signature, size_t(paren - signature)));
    return it != calls.table.end() ? it->second : nullptr;
}
