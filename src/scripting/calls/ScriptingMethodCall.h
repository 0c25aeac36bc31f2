#pragma once
// One call from native code into a managed method: the method, its target and up to twelve
// arguments, built on the caller's stack. Invoke catches every managed exception, logs it
// with its managed stack trace (unless the caller takes it) and returns; nothing raised by
// managed code crosses into engine code.
#include <cstdint>

#include "scripting/runtime/ScriptingTypes.h"

// Argument kinds; value kinds live in the call's own slots, the others are pointers.
enum ScriptingArgumentKind : int32_t
{
    kScriptingArgBoolean = 0,
    kScriptingArgInt = 1,
    kScriptingArgFloat = 2,
    kScriptingArgString = 4,
    kScriptingArgObject = 5,
    kScriptingArgStruct = 6,      // the caller's value data by address
    kScriptingArgArray = 7,
    kScriptingArgEnum = 8,
    kScriptingArgInt64 = 9,
    kScriptingArgIntPtr = 10,
    kScriptingArgOut = 12,        // the caller's variable that receives the value
};
inline constexpr int kMaxScriptingCallArguments = 12;

class ScriptingCallArguments
{
public:
    ScriptingCallArguments() : count(0), refused(false) {}
    // Copies re-point value kinds at the copy's own slots.
    ScriptingCallArguments(const ScriptingCallArguments& other);
    ScriptingCallArguments& operator=(const ScriptingCallArguments& other);

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddString(const char* utf8);   // made into a managed string
    void AddManagedString(ScriptingStringPtr string);
    void AddObject(ScriptingObjectPtr object);
    void AddStruct(void* data);
    void AddArray(ScriptingArrayPtr array);
    void AddEnum(int32_t value);
    void AddInt64(int64_t value);
    void AddIntPtr(void* value);
    void AddOutArgument(void* variable);
    // Drops extra trailing arguments the method does not take.
    void ClampCount(ScriptingMethodPtr method);
    // An argument beyond the twelfth was refused; the call will not be made.
    bool WasRefused() const { return refused; }

    uint64_t values[kMaxScriptingCallArguments];
    void* arguments[kMaxScriptingCallArguments];
    int32_t kinds[kMaxScriptingCallArguments];
    int32_t count;

private:
    bool Reserve();
    void AddValue(int32_t kind, uint64_t bits);
    void AddPointer(int32_t kind, void* pointer);
    bool refused;
};

class ScriptingMethodCall
{
public:
    // A static call.
    explicit ScriptingMethodCall(ScriptingMethodPtr m)
        : method(m), object(nullptr), valueTypeData(nullptr), contextInstanceID(0), callerData{nullptr, nullptr},
          convertFlag(true), logException(true)
    {
    }
    // An instance call.
    static ScriptingMethodCall ScriptingMethodCallOnObject(ScriptingObjectPtr target, ScriptingMethodPtr m)
    {
        ScriptingMethodCall call(m);
        call.object = target;
        return call;
    }
    // The method of that name (any parameter count) of the object's class or its bases.
    static ScriptingMethodCall ScriptingMethodCallByName(ScriptingObjectPtr target, const char* methodName);
    // A static method of the class, by name.
    static ScriptingMethodCall ScriptingMethodCallOnClass(ScriptingClassPtr klass, const char* methodName);
    // A static method found through FindClassInAssembly.
    static ScriptingMethodCall ScriptingMethodCallInAssembly(const char* assembly, const char* namespaze,
                                                             const char* className, const char* methodName);

    // The result object or null. The exception slot is cleared first; a raised exception
    // stays in it (and is logged while logException is set). A null method makes no call.
    // Inline: the common call costs little more than the runtime's own invoke.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception, bool convert = false)
    {
        *exception = nullptr;
        if (method == nullptr || arguments.WasRefused())
            return nullptr;
        if (convert)
            return InvokeConvertingArguments(exception);
        RuntimeException* raised = nullptr;
        RuntimeObject* result =
            RuntimeApiInvoke(method, object != nullptr ? static_cast<void*>(object) : valueTypeData, arguments.arguments, &raised);
        if (__builtin_expect(raised == nullptr, 1))
            return FromRuntimeObject(result);
        return Raised(FromRuntimeObject(raised), exception);
    }
    // Null without calling when the method's parameter count differs from the arguments
    // added. A null slot is replaced by a local one.
    ScriptingObjectPtr InvokeIfCountMatches(ScriptingExceptionPtr* exception);
    // False / 0 when the call raised, was not made or returned nothing.
    bool InvokeBool(ScriptingExceptionPtr* exception);
    int32_t InvokeInt(ScriptingExceptionPtr* exception);
    ScriptingStringPtr InvokeString(ScriptingExceptionPtr* exception);

    ScriptingCallArguments arguments;
    ScriptingMethodPtr method;
    ScriptingObjectPtr object;
    void* valueTypeData;          // the target of a value type's instance method when object is null
    int32_t contextInstanceID;    // the engine object the call runs for; named in the exception's log entry
    void* callerData[2];          // the caller's own bookkeeping; the invoke does not read them
    bool convertFlag;
    bool logException;

private:
    ScriptingObjectPtr InvokeConvertingArguments(ScriptingExceptionPtr* exception);
    // Hands the exception to the slot and logs it while logException is set; the result is null.
    ScriptingObjectPtr Raised(ScriptingExceptionPtr raised, ScriptingExceptionPtr* exception);
};

// The runtime's invoke with the call's arguments: with convert, value arguments are given as
// boxed objects. Clears the slot first and stores a caught managed exception in it.
ScriptingObjectPtr ScriptingInvokeMethod(ScriptingMethodPtr method, void* target, ScriptingCallArguments& arguments,
                                         ScriptingExceptionPtr* exception, bool convert);
// Runs the parameterless constructor; a raised exception is logged. Null does nothing.
void ScriptingRunDefaultConstructor(ScriptingObjectPtr object);
