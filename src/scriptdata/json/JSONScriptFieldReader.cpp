// Kind 9: script fields from a JSONRead. A member that is absent leaves its field as it was:
// no new string, array or object is stored. Plain values are read in place; arrays are
// reused when the member has as many elements as they hold and replaced otherwise. A member
// of the wrong kind for an array field is logged and read as no elements, so the field holds
// an empty array; for an array of serializable classes it changes nothing.
#include <cstring>
#include <type_traits>

#include "core/containers/dynamic_array.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/commands/ScriptReferenceRecords.h"
#include "scriptdata/commands/ScriptCallbackInvocation.h"
#include "scriptdata/json/JSONRead.h"
#include "scriptdata/json/JSONScriptFieldRows.h"
#include "scriptdata/json/JSONScriptFields.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/style/GUIStyleSerialization.h"
#include "scripting/behaviour/MonoBehaviour.h"

namespace
{
// Runs serialization commands as named reads on the JSONRead held in the transfer state and puts
// the results into managed memory. Single fields are found through state.FieldAddress; array
// callbacks work on state.arrayView, which ReadArrayField prepares, hands to the element callback
// and stores back. Nested classes and class arrays make a further state per object and run their
// sub-commands with that object's JSON node current. FillJSONReadTransferFunctions gathers the
// callbacks into the table.
JSONRead& JSONReaderOf(const ManagedTransferState& state) { return state.Transfer<JSONRead>(); }

// Read a native array of the member (none for a member of the wrong kind); false when the
// member is absent and the field is to stay as it is.
template<class T>
bool ReadNativeArray(const SerializationCommandData& command, ManagedTransferState& state, dynamic_array<T>& values)
{
    JSONRead& reader = JSONReaderOf(state);
    reader.TransferArray(values, command.fieldName, command.metaFlags);
    // The answer belongs to the latest named transfer, so it is taken straight after this one. A
    // member of the wrong kind makes TransferElements return before resizing: values stays empty,
    // yet the member counts as found.
    return reader.LastMemberFound();
}

// ---- Plain values -----------------------------------------------------------------------------
template<class T>
void ReadPlainField(const SerializationCommandData& command, ManagedTransferState& state)
{
    // With no address the transfer still runs, into scratch, and the result is dropped. No
    // LastMemberFound check is needed, because an absent member ends the transfer before the
    // conversion touches the value.
    T scratch{};
    char* address = state.FieldAddress(command);
    JSONReaderOf(state).Transfer(address != nullptr ? *reinterpret_cast<T*>(address) : scratch, command.fieldName, command.metaFlags);
}

template<class T>
void ReadPlainArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    dynamic_array<T> values(kMemTempAlloc);
    // The found test must come first: for an absent member values is empty too, and resizing to 0
    // would lose an array that is to stay.
    if (!ReadNativeArray(command, state, values) || !ResizeScriptArrayView(command, *state.arrayView, int32_t(values.size())))
        return;
    // An empty array has no element 0 to point at.
    if (!values.empty())
        memcpy(ScriptingArrayElementPtr(state.arrayView->array, 0, int32_t(sizeof(T))), values.data(), values.size() * sizeof(T));
}

// The first min(count, capacity) elements go into the buffer; the rest of it stays.
template<class T>
void ReadFixedBuffer(const SerializationCommandData& command, ManagedTransferState& state)
{
    dynamic_array<T> values(kMemTempAlloc);
    char* address = state.FieldAddress(command);
    if (!ReadNativeArray(command, state, values) || address == nullptr)
        return;
    // A negative capacity becomes 0 before the unsigned conversion, which would make it huge. With
    // capacity 4, a member of 6 elements copies 4, and one of 2 copies 2 and leaves the last two
    // slots alone.
    const size_t capacity = command.fixedBufferCapacity > 0 ? size_t(command.fixedBufferCapacity) : 0;
    const size_t taken = values.size() < capacity ? values.size() : capacity;
    if (taken != 0)
        memcpy(address, values.data(), taken * sizeof(T));
}

// ---- Strings -------------------------------------------------------------------------------------
ScriptingStringPtr NewString(const core::string& text)
{
    return ScriptingStringNewWithLength(text.c_str(), uint32_t(text.size()));
}

void ReadStringField(const SerializationCommandData& command, ManagedTransferState& state)
{
    JSONRead& reader = JSONReaderOf(state);
    core::string text(kMemTempAlloc);
    reader.Transfer(text, command.fieldName, command.metaFlags);
    char* address = state.FieldAddress(command);
    // For an absent member text is still empty, so storing without this test would replace the old
    // string with an empty one. A member present as "" does store a new empty string.
    if (reader.LastMemberFound() && address != nullptr)
        *reinterpret_cast<ScriptingStringPtr*>(address) = NewString(text);
}

void ReadStringArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    dynamic_array<core::string> values(kMemTempAlloc);
    if (!ReadNativeArray(command, state, values) || !ResizeScriptArrayView(command, *state.arrayView, int32_t(values.size())))
        return;
    for (size_t i = 0; i < values.size(); ++i)
        ScriptingArraySetObject(state.arrayView->array, uint32_t(i), NewString(values[i]));
}

// ---- Engine-object references -----------------------------------------------------------------
void ReadReferenceField(const SerializationCommandData& command, ManagedTransferState& state)
{
    JSONRead& reader = JSONReaderOf(state);
    ScriptReferenceRecord reference;
    reader.Transfer(reference, command.fieldName, command.metaFlags);
    char* address = state.FieldAddress(command);
    // Without the found test, an absent member would have the untouched default record resolved
    // and stored over the reference the field holds.
    if (reader.LastMemberFound() && address != nullptr)
        *reinterpret_cast<ScriptingObjectPtr*>(address) = ResolveReferenceForField(reference.instanceID, reader.GetFlags(), command.valueClass);
}

void ReadReferenceArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    dynamic_array<ScriptReferenceRecord> records(kMemTempAlloc);
    if (ReadNativeArray(command, state, records))
        RecordsToScriptReferences(command, records, JSONReaderOf(state).GetFlags(), *state.arrayView);
}

// ---- Wrapped engine values ---------------------------------------------------------------------
template<class Native>
void ReadWrappedField(const SerializationCommandData& command, ManagedTransferState& state)
{
    JSONRead& reader = JSONReaderOf(state);
    Native value;
    reader.Transfer(value, command.fieldName, command.metaFlags);
    if (reader.LastMemberFound())
        StoreReadWrappedValue(command, state, value);
}

template<class Native>
void ReadWrappedArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    dynamic_array<Native> values(kMemTempAlloc);
    if (ReadNativeArray(command, state, values))
        StoreReadWrappedValues(command, values, *state.arrayView);
}

// ---- Fixed slots ----------------------------------------------------------------------------------
void ReadSerializationCallback(const SerializationCommandData& command, ManagedTransferState& state)
{
    if (command.after && (JSONReaderOf(state).GetFlags() & kTransferNoScriptCallbacks) == 0)
        InvokeScriptSerializationCallback(command, state);
}

// The field's array or list as a view; stored back once the element callback has given it one.
void ReadArrayField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptArrayAccessor accessor(command, state);
    ScriptArrayView slot;
    if (state.data != nullptr)
        slot = accessor.GetArray();
    RunArrayElementCallback(command, state, slot);
    // A count of -1 stands for no array, as when the field was null and the member is absent;
    // nothing is stored then. An empty array has count 0 and is stored.
    if (slot.count != -1)
        accessor.SetArray(slot);
}

// The result is the type name under which FindMemberOrRenamed looks up old names for the nested
// fields; null and empty names share one fallback.
const char* NestedTypeName(const SerializationCommandData& command)
{
    return command.typeName != nullptr && command.typeName[0] != '\0' ? command.typeName : "Generic Mono";
}

// A null reference-type field gets its new object before the member is looked up.
void ReadNestedClass(const SerializationCommandData& command, ManagedTransferState& state)
{
    // Taken before the data check, so the sub-commands are claimed from state even when there is
    // no object to read them into.
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    ManagedTransferState nested = MakeNestedTransferState(command, state);
    if (nested.data == nullptr)
        return;
    // An absent member skips the lambda, so a newly made object keeps its initial values and an
    // existing one its fields.
    JSONReaderOf(state).TransferNode(command.fieldName, command.metaFlags, NestedTypeName(command),
                               [&] { RunSubCommands(first, command.subCommandCount, nested); });
}

void ReadClassArrayElements(const SerializationCommandData& command, ManagedTransferState& state)
{
    JSONRead& reader = JSONReaderOf(state);
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    const char* elementTypeName = command.elementClassName != nullptr && command.elementClassName[0] != '\0'
                                      ? command.elementClassName
                                      : "Generic Mono";
    ScriptArrayView& slot = *state.arrayView;
    reader.TransferNode(command.fieldName, command.metaFlags, "Array", [&] {
        // For a member of 3 elements the first callback gets 3, resizes the view and returns 3,
        // and the second runs for indexes 0 to 2. A failed resize returns 0 and no element is
        // read. A JSON null arrives as count 0, while another kind calls neither.
        reader.TransferElements(
            elementTypeName,
            [&](size_t count) { return ResizeScriptArrayView(command, slot, int32_t(count)) ? count : size_t(0); },
            [&](size_t index) {
                ManagedTransferState element = MakeClassArrayElementState(command, state, slot.array, uint32_t(index));
                // An element without an object is passed over but the index still moves on, so
                // JSON element i is never read into another slot.
                if (element.data != nullptr)
                    RunSubCommands(first, command.subCommandCount, element);
            });
    });
}

// Supplies the Ops that FillJSONRows asks for. Each result holds the field, array and fixed-buffer
// callbacks in that order, with null in the last place where the row allows no fixed buffer.
struct JSONReadRowOps
{
    template<class T>
    static constexpr BuiltinRowCallbacks Plain(bool fixedBuffer)
    {
        return BuiltinRowCallbacks{&ReadPlainField<T>, &ReadPlainArray<T>, fixedBuffer ? &ReadFixedBuffer<T> : nullptr};
    }
    template<class Native>
    static constexpr BuiltinRowCallbacks Wrapped()
    {
        return BuiltinRowCallbacks{&ReadWrappedField<Native>, &ReadWrappedArray<Native>, nullptr};
    }
    static constexpr BuiltinRowCallbacks String() { return BuiltinRowCallbacks{&ReadStringField, &ReadStringArray, nullptr}; }
};
} // namespace

void FillJSONReadTransferFunctions(TransferFunctionTable& table)
{
    TransferKindCallbacks callbacks{};
    FillJSONRows<JSONReadRowOps>(callbacks.rows);
    // FillJSONRows does not set the GUIStyle entry, so it is added here in the wrapped form.
    callbacks.guiStyle = JSONReadRowOps::Wrapped<GUIStyle>();
    callbacks.invokeSerializationCallback = &ReadSerializationCallback;
    callbacks.transferArrayField = &ReadArrayField;
    callbacks.transferNestedClass = &ReadNestedClass;
    callbacks.transferClassArrayElement = &ReadClassArrayElements;
    callbacks.referenceField = &ReadReferenceField;
    callbacks.referenceArray = &ReadReferenceArray;
    FillScriptFieldTransferTable(table, callbacks);
}
