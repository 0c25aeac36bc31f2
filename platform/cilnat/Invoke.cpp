// Calls into managed code and managed exceptions: the exception wrapper, raising, the
// shadow stack that gives managed stack traces, the runtime invoke that turns every
// exception into the exception slot, and the internal-call table.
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
#include "core/logging/Log.h"
#include "cilnat/System/Exception.h"
#include "cilnat/System/String.h"

namespace cilnat
{
namespace
{
constexpr uint32_t kNoHandle = UINT32_MAX;

struct ShadowStack
{
    std::vector<const MethodInfo*> frames;
    int invokeDepth = 0;
};
thread_local ShadowStack tStack;

std::string FormatFrame(const MethodInfo* method)
{
    std::string line = "  at ";
    if (method == nullptr)
        return line + "<unknown method>";
    line += method->klass ? method->klass->fullName : std::string("?");
    line += ".";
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

ClassInfo* ExceptionClassOrBase(ClassInfo* klass)
{
    return klass != nullptr ? klass : ClassSlot<System::Exception>();
}

System::Exception* NewException(ClassInfo* klass, System::String* message)
{
    klass = ExceptionClassOrBase(klass);
    System::Exception* exception = static_cast<System::Exception*>(AllocateObject(klass));
    exception->_message = message;
    return exception;
}

// Turns whatever was thrown into a managed exception. Called inside a catch block.
System::Exception* CurrentExceptionAsManaged()
{
    try
    {
        throw;
    }
    catch (const CilnatExceptionWrapper& wrapper)
    {
        return wrapper.GetException();
    }
    catch (const std::bad_alloc&)
    {
        try
        {
            return CreateSystemException("OutOfMemoryException", "%s",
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
            return CreateSystemException("ExecutionEngineException", "A native exception was thrown: %s", e.what());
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
            return CreateSystemException("ExecutionEngineException", "%s", "A native exception of unknown type was thrown.");
        }
        catch (...)
        {
            return nullptr;
        }
    }
}

struct InvokeScope
{
    explicit InvokeScope(const MethodInfo* method) : frame(method) { ++tStack.invokeDepth; }
    ~InvokeScope() { --tStack.invokeDepth; }
    ShadowFrame frame;
};

// Internal calls: filled before the runtime starts, so the table exists from first use.
struct InternalCalls
{
    std::mutex mutex;
    std::map<std::string, void*> table;
};
InternalCalls& GetInternalCalls()
{
    static InternalCalls* calls = new InternalCalls();
    return *calls;
}
} // namespace

CilnatExceptionWrapper::CilnatExceptionWrapper(System::Exception* exception)
    : m_Handle(exception != nullptr ? NewStrongHandle(exception) : kNoHandle)
{
}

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
    tStack.frames.push_back(method);
}

ShadowFrame::~ShadowFrame()
{
    tStack.frames.pop_back();
}

std::string CurrentManagedStackTrace()
{
    std::string trace;
    for (size_t i = tStack.frames.size(); i-- > 0;)
    {
        if (!trace.empty())
            trace += "\n";
        trace += FormatFrame(tStack.frames[i]);
    }
    return trace;
}

size_t ShadowStackDepth() { return tStack.frames.size(); }
int InvokeDepth() { return tStack.invokeDepth; }

void Raise(System::Exception* exception)
{
    if (exception == nullptr)
        exception = CreateSystemException("NullReferenceException", "%s", "Object reference not set to an instance of an object.");
    if (exception->_stackTraceString.Get() == nullptr)
    {
        std::string trace = CurrentManagedStackTrace();
        if (!trace.empty())
            exception->_stackTraceString = System::String::New(trace);
    }
    throw CilnatExceptionWrapper(exception);
}

System::Exception* CreateException(ClassInfo* klass, const char* message)
{
    return NewException(klass, message ? System::String::New(message).Get() : nullptr);
}

namespace
{
System::Exception* CreateSystemExceptionVA(const char* name, const char* format, va_list args)
{
    char buffer[5120];
    vsnprintf(buffer, sizeof(buffer), format, args);
    ClassInfo* klass = CorlibClass("System", name);
    if (klass == nullptr)
        ErrorStringMsg("Unable to find the exception class System.%s.", name);
    return CreateException(klass, buffer);
}
} // namespace

System::Exception* CreateSystemException(const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    System::Exception* exception = CreateSystemExceptionVA(name, format, args);
    va_end(args);
    return exception;
}

void RaiseSystemException(const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    System::Exception* exception = CreateSystemExceptionVA(name, format, args);
    va_end(args);
    Raise(exception);
}

void RaiseNullReferenceException()
{
    RaiseSystemException("NullReferenceException", "%s", "Object reference not set to an instance of an object.");
}

void RaiseDivideByZeroException()
{
    RaiseSystemException("DivideByZeroException", "%s", "Attempted to divide by zero.");
}

void RaiseInvalidCast(ClassInfo* from, ClassInfo* to)
{
    RaiseSystemException("InvalidCastException", "Unable to cast object of type '%s' to type '%s'.",
                         from ? from->fullName.c_str() : "?", to ? to->fullName.c_str() : "?");
}

void RaiseTypeInitializationException(ClassInfo* klass)
{
    RaiseSystemException("TypeInitializationException", "The type initializer for '%s' threw an exception.",
                         klass ? klass->fullName.c_str() : "?");
}

void* ResolveInternalCallOrRaise(void** slot, const char* signature)
{
    void* function = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (function != nullptr)
        return function;
    function = RuntimeResolveInternalCall(signature);
    if (function == nullptr)
        RaiseSystemException("MissingMethodException", "%s", signature);
    __atomic_store_n(slot, function, __ATOMIC_RELEASE);
    return function;
}
} // namespace cilnat

using namespace cilnat;

RuntimeObject* RuntimeApiInvoke(const RuntimeMethod* method, void* target, void** args, RuntimeException** exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    if (method == nullptr)
        return nullptr;
    System::Exception* raised = nullptr;
    RuntimeObject* result = nullptr;
    {
        InvokeScope scope(method);
        try
        {
            if (method->invoker == nullptr)
                RaiseSystemException("MissingMethodException", "%s::%s has no body.", method->klass->fullName.c_str(),
                                     method->name.c_str());
            if ((method->flags & kMethodAttrStatic) == 0 && target == nullptr)
                RaiseNullReferenceException();
            // The class constructor runs before the first call into the class.
            if (method->klass != nullptr && !EnsureClassInitialized(method->klass))
                RaiseTypeInitializationException(method->klass);
            result = method->invoker(method, target, args);
        }
        catch (...)
        {
            raised = CurrentExceptionAsManaged();
            if (raised == nullptr)
                ErrorStringMsg("A managed exception raised by %s.%s could not be created.", method->klass->fullName.c_str(),
                               method->name.c_str());
            result = nullptr;
        }
    }
    if (raised != nullptr)
    {
        if (exception != nullptr)
            *exception = raised;
        else
        {
            std::string text = raised->_message.Get() ? raised->_message->ToUtf8() : std::string();
            ErrorStringMsg("Unhandled managed exception %s: %s", raised->GetClass()->fullName.c_str(), text.c_str());
        }
    }
    // Leaving the outermost call on the main thread is a safe point for finalizers.
    if (InvokeDepth() == 0)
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
    if (count < 0 || size_t(count) != method->parameters.size() || (count > 0 && args == nullptr))
    {
        // Convert the mismatch into the exception a managed caller would see.
        RuntimeException* raised = nullptr;
        try
        {
            raised = CreateSystemException("ArgumentException", "Parameter count mismatch.");
        }
        catch (...)
        {
        }
        if (exception != nullptr)
            *exception = raised;
        return nullptr;
    }
    void* converted[32];
    std::vector<void*> large;
    void** params = converted;
    if (count > 32)
    {
        large.resize(size_t(count));
        params = large.data();
    }
    for (int i = 0; i < count; ++i)
    {
        const TypeInfo* type = method->parameters[size_t(i)];
        RuntimeObject* arg = args[i];
        if (type != nullptr && type->klass != nullptr && type->klass->isValueType && !type->byRef)
        {
            if (arg == nullptr)
            {
                RuntimeException* raised = nullptr;
                try
                {
                    raised = CreateSystemException("ArgumentNullException", "%s", "Value cannot be null.");
                }
                catch (...)
                {
                }
                if (exception != nullptr)
                    *exception = raised;
                return nullptr;
            }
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
    ClassInfo* klass = object->GetClass();
    for (const MethodInfo* method : klass->methods)
    {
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
        return CreateException(klass, message);
    }
    catch (const CilnatExceptionWrapper& wrapper)
    {
        return wrapper.GetException();
    }
}

RuntimeException* RuntimeApiArgumentNullException(const char* parameterName)
{
    try
    {
        System::ArgumentNullException* exception =
            static_cast<System::ArgumentNullException*>(CreateException(ClassSlot<System::ArgumentNullException>(),
                                                                        "Value cannot be null."));
        exception->_paramName = parameterName ? System::String::New(parameterName).Get() : nullptr;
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
    calls.table[name] = function;
}

void* RuntimeResolveInternalCall(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    InternalCalls& calls = GetInternalCalls();
    std::lock_guard<std::mutex> lock(calls.mutex);
    auto it = calls.table.find(signature);
    if (it != calls.table.end())
        return it->second;
    const char* paren = std::strchr(signature, '(');
    if (paren == nullptr)
        return nullptr;
    it = calls.table.find(std::string(signature, size_t(paren - signature)));
    return it != calls.table.end() ? it->second : nullptr;
}
