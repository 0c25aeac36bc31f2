// Kind 8: script fields into a JSONWrite, one member per field in field order. The instance
// stays as it was, except that a null serializable class field gets a new default object, a
// null element of an array of such a class is replaced by one, and OnBeforeSerialize may
// change the object. A missing array is written as [].
#include "core/containers/dynamic_array.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/commands/ScriptReferenceRecords.h"
#include "scriptdata/commands/ScriptCallbackInvocation.h"
#include "scriptdata/json/JSONScriptFieldRows.h"
#include "scriptdata/json/JSONScriptFields.h"
#include "scriptdata/json/JSONWrite.h"
#include "scriptdata/style/GUIStyleSerialization.h"

namespace
{
// Gathers script field values from managed memory and hands them to the JSONWrite in the transfer
// state under the field's name. Plain arrays and fixed buffers are borrowed as they lie; strings,
// references and wrapped values are first converted into native temporaries. Array callbacks read
// state.arrayView, which WriteArrayField sets up before it runs them. Nested classes and class
// arrays run their sub-commands inside a JSON node of their own, with one state per object.
// FillJSONWriteTransferFunctions collects the callbacks into the table.
JSONWrite& Writer(const ManagedTransferState& state) { return state.Transfer<JSONWrite>(); }

// count values at first, borrowed (not copied), as one array member.
template<class T>
void WriteBorrowedArray(const SerializationCommandData& command, ManagedTransferState& state, void* first, int32_t count)
{
    dynamic_array<T> view(kMemTempAlloc);
    auto* begin = static_cast<T*>(first);
    // When the test fails the view stays empty, which also covers a negative count. The view only
    // points at the memory, so that memory must stay put until TransferArray returns.
    if (count > 0 && begin != nullptr)
        view.assign_external(begin, begin + count);
    Writer(state).TransferArray(view, command.fieldName, command.metaFlags);
}

// Folds the cases without elements into 0: a count of -1 gives 0, and so does a count of 3 with a
// null array. Callers can then loop or ask for element 0 on the count alone.
int32_t SlotCount(const ManagedTransferState& state)
{
    return state.arrayView->count > 0 && state.arrayView->array != nullptr ? state.arrayView->count : 0;
}

// Each element of the view (an array of object references) made native by convert.
template<class Native, class Convert>
void WriteConvertedArray(const SerializationCommandData& command, ManagedTransferState& state, Convert convert)
{
    const int32_t count = SlotCount(state);
    dynamic_array<Native> values(kMemTempAlloc);
    values.reserve(size_t(count));
    // Null elements are converted like the others, so the member has as many entries as the script
    // array and positions are kept.
    for (int32_t i = 0; i < count; ++i)
        values.push_back(convert(*ScriptingArrayRefElementPtr(state.arrayView->array, uint32_t(i))));
    Writer(state).TransferArray(values, command.fieldName, command.metaFlags);
}

// ---- Plain values -----------------------------------------------------------------------------
template<class T>
void WritePlainField(const SerializationCommandData& command, ManagedTransferState& state)
{
    // Without an address this zero value is written, so the member is present either way.
    T scratch{};
    char* address = state.FieldAddress(command);
    Writer(state).Transfer(address != nullptr ? *reinterpret_cast<T*>(address) : scratch, command.fieldName, command.metaFlags);
}

template<class T>
void WritePlainArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    const int32_t count = SlotCount(state);
    // Element 0 is asked for only when there is one.
    void* first = count > 0 ? ScriptingArrayElementPtr(state.arrayView->array, 0, int32_t(sizeof(T))) : nullptr;
    WriteBorrowedArray<T>(command, state, first, count);
}

// The whole buffer, whatever it holds.
template<class T>
void WriteFixedBuffer(const SerializationCommandData& command, ManagedTransferState& state)
{
    char* address = state.FieldAddress(command);
    // The capacity serves as the count, since nothing here tells how many slots are in use:
    // capacity 4 with two slots set writes four elements. A null address writes an empty array.
    WriteBorrowedArray<T>(command, state, address, address != nullptr ? command.fixedBufferCapacity : 0);
}

// ---- Strings -------------------------------------------------------------------------------------
core::string StringText(ScriptingObjectPtr string)
{
    // Null and empty strings come out as the same text, so a null string that is written and then
    // read back becomes an empty string object.
    return string != nullptr ? ScriptingStringToUtf8(string) : core::string(kMemTempAlloc);
}

void WriteStringField(const SerializationCommandData& command, ManagedTransferState& state)
{
    core::string text = StringText(GetFieldObject(command, state));
    Writer(state).Transfer(text, command.fieldName, command.metaFlags);
}

void WriteStringArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    WriteConvertedArray<core::string>(command, state, &StringText);
}

// ---- Engine-object references -----------------------------------------------------------------
void WriteReferenceField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptReferenceRecord reference{ScriptingObjectGetInstanceID(GetFieldObject(command, state))};
    Writer(state).Transfer(reference, command.fieldName, command.metaFlags);
}

void WriteReferenceArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    dynamic_array<ScriptReferenceRecord> records(kMemTempAlloc);
    ScriptReferencesToRecords(command, *state.arrayView, records);
    Writer(state).TransferArray(records, command.fieldName, command.metaFlags);
}

// ---- Wrapped engine values ---------------------------------------------------------------------
// A null wrapper is written as the native default; no object is made for it.
template<class Native>
Native WrappedValue(ScriptingObjectPtr wrapper)
{
    // The braces matter: for a null wrapper this initial value is what gets written.
    Native value{};
    CopyScriptValueToNative(wrapper, value);
    return value;
}

template<class Native>
void WriteWrappedField(const SerializationCommandData& command, ManagedTransferState& state)
{
    Native value = WrappedValue<Native>(GetFieldObject(command, state));
    Writer(state).Transfer(value, command.fieldName, command.metaFlags);
}

template<class Native>
void WriteWrappedArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    WriteConvertedArray<Native>(command, state, &WrappedValue<Native>);
}

// ---- Fixed slots ----------------------------------------------------------------------------------
void WriteSerializationCallback(const SerializationCommandData& command, ManagedTransferState& state)
{
    // The command has to be marked before, where the reader asks for after, and
    // kTransferNoScriptCallbacks in the writer's flags switches the call off.
    if (command.before && (Writer(state).GetFlags() & kTransferNoScriptCallbacks) == 0)
        InvokeScriptSerializationCallback(command, state);
}

// A missing array or list is written as an empty one, which is not stored into the field.
void WriteArrayField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptArrayAccessor accessor(command, state);
    ScriptArrayView slot;
    if (state.data != nullptr)
        slot = accessor.GetArray();
    // The element callback gets a real array of count 0 in place of none. The new array is held
    // only by this local view and no SetArray follows, so a null field stays null.
    if (slot.count == -1)
    {
        slot.array = NewValueArray(command, 0);
        slot.count = 0;
    }
    RunArrayElementCallback(command, state, slot);
}

void WriteNestedClass(const SerializationCommandData& command, ManagedTransferState& state)
{
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    ManagedTransferState nested = MakeNestedTransferState(command, state);
    // No object means no member at all, not even an empty one; the sub-commands have been taken
    // from state by then.
    if (nested.data == nullptr)
        return;
    Writer(state).TransferNode(command.fieldName, command.metaFlags, [&] { RunSubCommands(first, command.subCommandCount, nested); });
}

void WriteClassArrayElements(const SerializationCommandData& command, ManagedTransferState& state)
{
    JSONWrite& writer = Writer(state);
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    const int32_t count = SlotCount(state);
    writer.TransferNode(command.fieldName, command.metaFlags, [&] {
        // Done before the loop so that a count of 0 still leaves an empty array. With count 2, two
        // nodes named data follow, one for each element.
        writer.MakeCurrentArray();
        for (int32_t i = 0; i < count; ++i)
        {
            ManagedTransferState element = MakeClassArrayElementState(command, state, state.arrayView->array, uint32_t(i));
            writer.TransferNode("data", 0, [&] {
                // The node is opened even when the element has no object, so later elements keep
                // their index.
                if (element.data != nullptr)
                    RunSubCommands(first, command.subCommandCount, element);
            });
        }
    });
}

// The counterpart of JSONReadRowOps, with the callbacks in the same three places, so that
// FillJSONRows gives both sides the same value type for a row.
struct JSONWriteRowOps
{
    template<class T>
    static constexpr BuiltinRowCallbacks Plain(bool fixedBuffer)
    {
        return BuiltinRowCallbacks{&WritePlainField<T>, &WritePlainArray<T>, fixedBuffer ? &WriteFixedBuffer<T> : nullptr};
    }
    template<class Native>
    static constexpr BuiltinRowCallbacks Wrapped()
    {
        return BuiltinRowCallbacks{&WriteWrappedField<Native>, &WriteWrappedArray<Native>, nullptr};
    }
    static constexpr BuiltinRowCallbacks String() { return BuiltinRowCallbacks{&WriteStringField, &WriteStringArray, nullptr}; }
};
} // namespace

void FillJSONWriteTransferFunctions(TransferFunctionTable& table)
{
    TransferKindCallbacks callbacks{};
    FillJSONRows<JSONWriteRowOps>(callbacks.rows);
    // GUIStyle is not among the rows FillJSONRows sets and gets its wrapped callbacks separately.
    callbacks.guiStyle = JSONWriteRowOps::Wrapped<GUIStyle>();
    callbacks.invokeSerializationCallback = &WriteSerializationCallback;
    callbacks.transferArrayField = &WriteArrayField;
    callbacks.transferNestedClass = &WriteNestedClass;
    callbacks.transferClassArrayElement = &WriteClassArrayElements;
    callbacks.referenceField = &WriteReferenceField;
    callbacks.referenceArray = &WriteReferenceArray;
    FillScriptFieldTransferTable(table, callbacks);
}
