/*
 * Builds the argument list of a managed call, looks the method up by name where asked, and turns
 * the runtime's result or exception into what engine code expects. The Add methods fill parallel
 * slots of kinds, values and argument pointers, and an invoke hands the pointer array to the
 * runtime with the method and its target. A raised exception ends up in the caller's slot and,
 * while logging is on, in the log, and the result becomes null. ScriptingMethodCall makes no call
 * for a null method or a refused argument, so the lookup helpers can pass a failed lookup on as
 * null.
 */
#include "scripting/calls/ScriptingMethodCall.h"

#include <cstring>

#include "core/logging/Log.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// Decides whether an argument's data sits in the list's own slots. Copying relies on it: a kind
// stored through AddValue but missing here would leave the copy pointing into the source list,
// which may be gone when the call is made.
bool IsValueKind(int32_t kind)
{
    switch (kind)
    {
        case kScriptingArgBoolean:
        case kScriptingArgInt:
        case kScriptingArgFloat:
        case 3:
        case kScriptingArgEnum:
        case kScriptingArgInt64:
        case kScriptingArgIntPtr:
        case 11:
            return true;
        default:
            return false;
    }
}
} // namespace

ScriptingCallArguments::ScriptingCallArguments(const ScriptingCallArguments& other) : count(0), refused(false)
{
    *this = other;
}

ScriptingCallArguments& ScriptingCallArguments::operator=(const ScriptingCallArguments& other)
{
    if (this == &other)
        return *this;
    count = other.count;
    refused = other.refused;
    // Entries from count upwards were never written, so only the used ones are copied.
    for (int32_t i = 0; i < other.count; ++i)
    {
        kinds[i] = other.kinds[i];
        if (IsValueKind(other.kinds[i]))
        {
            values[i] = other.values[i];
            // A boolean is rebuilt from its first byte alone: 1 stays 1, any other byte such as 2
            // becomes 0, and the rest of the slot is cleared.
            if (other.kinds[i] == kScriptingArgBoolean)
                values[i] = *reinterpret_cast<const uint8_t*>(&other.values[i]) == 1 ? 1 : 0;
            arguments[i] = &values[i];
        }
        else
        {
            // For pointer kinds both lists now refer to the same object or caller variable.
            arguments[i] = other.arguments[i];
        }
    }
    return *this;
}

bool ScriptingCallArguments::Reserve()
{
    // Slots 0 to 11 exist, so a count of 11 still passes and a count of 12 does not.
    if (count < kMaxScriptingCallArguments)
        return true;
    // The flag stays set, so adding a thirteenth and a fourteenth argument logs once, for argument
    // 13.
    if (!refused)
        ErrorStringMsg("A managed call takes at most %d arguments: argument %d was refused and the call will not be made.",
                       kMaxScriptingCallArguments, kMaxScriptingCallArguments + 1);
    refused = true;
    return false;
}

void ScriptingCallArguments::AddValue(int32_t kind, uint64_t bits)
{
    if (!Reserve())
        return;
    values[count] = bits;
    // The argument is the address of this list's own slot, so a bytewise copy of the list would
    // point back at the original; the copy operations re-point it.
    arguments[count] = &values[count];
    kinds[count] = kind;
    ++count;
}

void ScriptingCallArguments::AddPointer(int32_t kind, void* pointer)
{
    if (!Reserve())
        return;
    arguments[count] = pointer;
    kinds[count] = kind;
    ++count;
}

void ScriptingCallArguments::AddBoolean(bool value) { AddValue(kScriptingArgBoolean, value ? 1 : 0); }
// Going through uint32_t avoids sign extension: -1 is stored as 0x00000000FFFFFFFF, with the upper
// half zero.
void ScriptingCallArguments::AddInt(int32_t value) { AddValue(kScriptingArgInt, uint32_t(value)); }
void ScriptingCallArguments::AddFloat(float value)
{
    // The bit pattern is kept, not the number: 1.0f is stored as 0x3F800000, where a plain
    // conversion would store 1.
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    AddValue(kScriptingArgFloat, bits);
}
void ScriptingCallArguments::AddString(const char* utf8) { AddPointer(kScriptingArgString, ScriptingStringNew(utf8)); }
void ScriptingCallArguments::AddManagedString(ScriptingStringPtr string) { AddPointer(kScriptingArgString, string); }
void ScriptingCallArguments::AddObject(ScriptingObjectPtr object) { AddPointer(kScriptingArgObject, object); }
// Only the address is kept, so the caller's data must stay alive and in place until the call has
// returned.
void ScriptingCallArguments::AddStruct(void* data) { AddPointer(kScriptingArgStruct, data); }
void ScriptingCallArguments::AddArray(ScriptingArrayPtr array) { AddPointer(kScriptingArgArray, array); }
void ScriptingCallArguments::AddEnum(int32_t value) { AddValue(kScriptingArgEnum, uint32_t(value)); }
void ScriptingCallArguments::AddInt64(int64_t value) { AddValue(kScriptingArgInt64, uint64_t(value)); }
void ScriptingCallArguments::AddIntPtr(void* value) { AddValue(kScriptingArgIntPtr, uint64_t(uintptr_t(value))); }
void ScriptingCallArguments::AddOutArgument(void* variable) { AddPointer(kScriptingArgOut, variable); }

// Only ever lowers the count: three arguments for a method of one parameter become one, while one
// argument for a method of three stays one. A refusal recorded earlier still stands.
void ScriptingCallArguments::ClampCount(ScriptingMethodPtr method)
{
    const int32_t parameters = ScriptingMethodGetParamCount(method);
    if (parameters < count)
        count = parameters;
}

// ---- Calls --------------------------------------------------------------------------------
ScriptingMethodCall ScriptingMethodCall::ScriptingMethodCallByName(ScriptingObjectPtr target, const char* methodName)
{
    // A null target never reaches the class query; it yields a null method, and Invoke then
    // returns null.
    ScriptingMethodPtr m = target != nullptr
                               ? ScriptingFindMethodByName(ScriptingObjectGetClass(target), methodName, kScriptingAnyParameterCount)
                               : nullptr;
    return ScriptingMethodCallOnObject(target, m);
}

ScriptingMethodCall ScriptingMethodCall::ScriptingMethodCallOnClass(ScriptingClassPtr klass, const char* methodName)
{
    return ScriptingMethodCall(klass != nullptr ? ScriptingFindMethodByName(klass, methodName, kScriptingAnyParameterCount)
                                                : nullptr);
}

ScriptingMethodCall ScriptingMethodCall::ScriptingMethodCallInAssembly(const char* assembly, const char* namespaze,
                                                                       const char* className, const char* methodName)
{
    return ScriptingMethodCallOnClass(FindClassInAssembly(assembly, namespaze, className), methodName);
}

ScriptingObjectPtr ScriptingInvokeMethod(ScriptingMethodPtr method, void* target, ScriptingCallArguments& arguments,
                                         ScriptingExceptionPtr* exception, bool convert)
{
    RuntimeException* raised = nullptr;
    RuntimeObject* result;
    // Only the converting path passes the count. The plain path gives the bare pointer array, so
    // it must hold an entry for each parameter of the method.
    if (convert)
        result = RuntimeApiInvokeConvertArgs(method, target, reinterpret_cast<RuntimeObject**>(arguments.arguments),
                                             arguments.count, &raised);
    else
        result = RuntimeApiInvoke(method, target, arguments.arguments, &raised);
    *exception = FromRuntimeObject(raised);
    return FromRuntimeObject(result);
}

ScriptingObjectPtr ScriptingMethodCall::InvokeConvertingArguments(ScriptingExceptionPtr* exception)
{
    // The object wins over valueTypeData; with both null the target is null, as for a static call.
    void* target = object != nullptr ? static_cast<void*>(object) : valueTypeData;
    ScriptingObjectPtr result = ScriptingInvokeMethod(method, target, arguments, exception, true);
    return *exception == nullptr ? result : Raised(*exception, exception);
}

ScriptingObjectPtr ScriptingMethodCall::Raised(ScriptingExceptionPtr raised, ScriptingExceptionPtr* exception)
{
    *exception = raised;
    if (logException)
        LogScriptingException(raised, contextInstanceID, nullptr, true);
    return nullptr;
}

ScriptingObjectPtr ScriptingMethodCall::InvokeIfCountMatches(ScriptingExceptionPtr* exception)
{
    ScriptingExceptionPtr local = nullptr;
    if (exception == nullptr)
        exception = &local;
    *exception = nullptr;
    if (method == nullptr || ScriptingMethodGetParamCount(method) != arguments.count)
        return nullptr;
    // A matching count is not enough: with twelve arguments kept and a thirteenth refused, a
    // method of twelve parameters passes the check above, yet Invoke still makes no call.
    return Invoke(exception);
}

bool ScriptingMethodCall::InvokeBool(ScriptingExceptionPtr* exception)
{
    // The exception pointer must not be null here, since Invoke writes through it and the next
    // line reads it.
    ScriptingObjectPtr result = Invoke(exception);
    if (*exception != nullptr || result == nullptr)
        return false;
    // The result is a boxed object whose value starts right after the header. Its type is not
    // checked, so the method must return a one-byte boolean.
    return *reinterpret_cast<const uint8_t*>(ScriptingObjectBytes(result) + kScriptingObjectHeaderSize) != 0;
}

int32_t ScriptingMethodCall::InvokeInt(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception);
    if (*exception != nullptr || result == nullptr)
        return 0;
    int32_t value;
    // Four bytes are read from behind the header, so the method has to return a 32-bit value.
    memcpy(&value, ScriptingObjectBytes(result) + kScriptingObjectHeaderSize, sizeof(value));
    return value;
}

ScriptingStringPtr ScriptingMethodCall::InvokeString(ScriptingExceptionPtr* exception) { return Invoke(exception); }

void ScriptingRunDefaultConstructor(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    // No call object is involved, so the exception is logged with context instance ID 0 and the
    // caller is not told of it.
    RuntimeException* raised = nullptr;
    RuntimeApiRunDefaultConstructor(ToRuntimeObject(object), &raised);
    if (raised != nullptr)
        LogScriptingException(FromRuntimeObject(raised), 0, nullptr, true);
}
