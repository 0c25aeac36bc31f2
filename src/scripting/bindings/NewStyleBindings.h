#pragma once
// The calling conventions of the newer bindings (names ending in "_Injected" and their
// kin). They register and resolve like the older ones; what differs is how arguments pass:
// - Instance bindings test the managed `this` first, exactly as the older ones do
//   (GetNativeOrThrow: a null or destroyed `this` raises NullReferenceException with an
//   empty message). String holders made before the test are freed as the exception passes.
// - Value-type arguments and results of "..._Injected" bindings pass by pointer.
// - String arguments are converted lazily, once, by a holder on the binding's stack.
// - Managed arrays handed to the engine are viewed in place, never copied.
// - Bindings of classes that wrap a native record rather than an engine object raise
//   ArgumentNullException for "_tolva_self" when `this` or its record is missing.
#include "core/containers/dynamic_array.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/runtime/ScriptingRuntime.h"

// A string argument, converted to UTF-8 on the first request and kept for later ones; the
// text is freed when the binding leaves, also when it raises.
class ConvertScriptingStringArgOnce
{
public:
    explicit ConvertScriptingStringArgOnce(ScriptingStringPtr string) : m_Argument{string} {}
    ConvertScriptingStringArgOnce(const ConvertScriptingStringArgOnce&) = delete;
    ConvertScriptingStringArgOnce& operator=(const ConvertScriptingStringArgOnce&) = delete;

    const core::string& Get()
    {
        if (!m_Converted)
        {
            m_Text = ScriptingStringArgToUtf8(m_Argument);
            m_Converted = true;
        }
        return m_Text;
    }
    bool IsConverted() const { return m_Converted; }
    const ScriptingStringArg& Argument() const { return m_Argument; }

private:
    ScriptingStringArg m_Argument;
    core::string m_Text;
    bool m_Converted = false;
};

// The elements of a managed array of T as an engine array that borrows them: never freed
// or grown in place. A null array gives an empty view. The managed array must outlive it.
template<class T>
dynamic_array<T> ScriptingArrayView(ScriptingArrayPtr array)
{
    dynamic_array<T> view;
    if (const uint32_t count = ScriptingArrayLength(array); count > 0)
    {
        T* first = static_cast<T*>(ScriptingArrayElementPtr(array, 0, int32_t(sizeof(T))));
        view.assign_external(first, first + count);
    }
    return view;
}

// The native record of a record-wrapping class's `this`.
template<class Record>
Record& GetNativeRecordOrThrowArgumentNull(ScriptingObjectPtr self)
{
    void* record = ScriptingObjectGetCachedPtr(self);
    if (record == nullptr)
        RaiseArgumentNullException("_tolva_self");
    return *static_cast<Record*>(record);
}
