// Kind 1: the stream reader fills a script instance's fields from bytes in the machine's
// byte order, in exactly the layout of the class's type-tree nodes. Plain values go straight
// into the field; arrays are reused when the stored count matches their length and replaced
// otherwise; strings and wrapper objects are made new. Every count read from the data is
// checked against what is left before anything is allocated for it; a bad count stops the
// read (the reader yields zeros from then on).
#include <cstring>
#include <type_traits>

#include "core/containers/dynamic_array.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/commands/ScriptCallbackInvocation.h"
#include "scriptdata/stream/StreamRowLayout.h"
#include "scriptdata/style/GUIStyleSerialization.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "serialize/transfer/TransferStreamReader.h"

namespace
{
// The state carries its transfer object without a static type, so these callbacks may only run on
// a state set up with a TransferStreamReader.
TransferStreamReader& Reader(const ManagedTransferState& state) { return state.Transfer<TransferStreamReader>(); }

// Reads a count and checks it against what is left; false stops the read.
bool ReadCount(TransferStreamReader& reader, int32_t& count, uint64_t minElementSize)
{
    count = 0;
    reader.GetCachedReader().Read(count);
    // minElementSize is a lower bound on what one element takes in the stream, not its exact size.
    // With 4-byte elements, a count of 10 needs at least 40 bytes left; otherwise the callers
    // return before they size an array from it.
    return reader.CheckCount(count, minElementSize);
}

// ---- Plain values -----------------------------------------------------------------------------
template<size_t kSize>
void ReadPlainField(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamReader& reader = Reader(state);
    // The value is consumed even when there is no field to put it in; without the scratch read the
    // next field would start at the wrong byte.
    char scratch[kSize];
    char* address = state.FieldAddress(command);
    reader.ReadDirect(address != nullptr ? address : scratch, kSize);
    // Small values are padded up to the next 4-byte boundary: a one-byte value at offset 8 is
    // followed by data at offset 12. Sizes of 4 and more in use here are multiples of four and
    // need no padding.
    if constexpr (kSize < 4)
        reader.Align();
}

// Works on the view that ReadArrayField passes down: a replaced array lands in slot, and
// ReadArrayField stores it into the field afterwards.
template<size_t kSize>
void ReadPlainArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamReader& reader = Reader(state);
    int32_t count;
    if (!ReadCount(reader, count, kSize))
        return;
    ScriptArrayView& slot = *state.arrayView;
    if (!ResizeScriptArrayView(command, slot, count))
        return;
    // An empty array has no element 0 to take the address of. The byte count is widened before
    // multiplying, since 200,000,000 elements of 24 bytes would not fit in 32 bits.
    if (count != 0)
        reader.ReadDirect(ScriptingArrayElementPtr(slot.array, 0, int32_t(kSize)), uint64_t(count) * kSize);
    // Elements are packed and padded once at the end: three one-byte values take 4 bytes of count,
    // 3 of data and 1 of padding.
    reader.Align();
}

template<size_t kSize>
void ReadFixedBuffer(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamReader& reader = Reader(state);
    int32_t count;
    if (!ReadCount(reader, count, kSize))
        return;
    // Extra stored elements are dropped; missing ones leave the buffer's tail as it was.
    const int32_t capacity = command.fixedBufferCapacity;
    // For 4-byte elements with 5 stored and a capacity of 3, 12 bytes are read and the last 8
    // skipped below. With 2 stored, 8 bytes are read and nothing is skipped.
    const int32_t taken = count < capacity ? count : capacity;
    char* address = state.FieldAddress(command);
    if (address != nullptr && taken > 0)
        reader.ReadDirect(address, uint64_t(taken) * kSize);
    else
        reader.GetCachedReader().Skip(int64_t(taken) * int64_t(kSize));
    reader.GetCachedReader().Skip(int64_t(count - taken) * int64_t(kSize));
    reader.Align();
}

// Matrix4x4: the stream holds rows (e00, e01, ...), the managed struct columns.
void ReadMatrix(TransferStreamReader& reader, float* columns)
{
    float rows[16];
    reader.ReadDirect(rows, sizeof(rows));
    // Transposes: stream value 1 (row 0, column 1) goes to float 4, and stream value 4 (row 1,
    // column 0) to float 1. WriteMatrix uses the same index formula the other way round, so the
    // two must change together.
    for (int k = 0; k < 16; ++k)
        columns[(k % 4) * 4 + k / 4] = rows[k];
}

void ReadMatrixField(const SerializationCommandData& command, ManagedTransferState& state)
{
    float scratch[16];
    char* address = state.FieldAddress(command);
    ReadMatrix(Reader(state), address != nullptr ? reinterpret_cast<float*>(address) : scratch);
}

void ReadMatrixArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamReader& reader = Reader(state);
    int32_t count;
    // The count is checked first; when it is refused, the short circuit keeps the array from being
    // resized.
    if (!ReadCount(reader, count, 64) || !ResizeScriptArrayView(command, *state.arrayView, count))
        return;
    for (int32_t i = 0; i < count; ++i)
        ReadMatrix(reader, static_cast<float*>(ScriptingArrayElementPtr(state.arrayView->array, uint32_t(i), 64)));
    reader.Align();
}

// ---- Strings -------------------------------------------------------------------------------------
// False when the read stopped (a bad count): nothing is stored then.
bool ReadString(TransferStreamReader& reader, ScriptingStringPtr& string)
{
    core::string text(kMemTempAlloc);
    reader.Transfer(text, "data");
    // A stopped reader yields zeros, which would otherwise become an empty string and overwrite
    // the current value.
    if (reader.GetCachedReader().IsOutOfBounds())
        return false;
    string = ScriptingStringNewWithLength(text.c_str(), uint32_t(text.size()));
    return true;
}

void ReadStringField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptingStringPtr string = nullptr;
    if (!ReadString(Reader(state), string))
        return;
    // The address is tested only after the read, so the string's bytes are consumed with or
    // without a field.
    if (char* address = state.FieldAddress(command))
        *reinterpret_cast<ScriptingStringPtr*>(address) = string;
}

void ReadStringArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamReader& reader = Reader(state);
    int32_t count;
    // Each string takes at least its 4-byte length, so 1000 strings need 4000 bytes left even if
    // all are empty.
    if (!ReadCount(reader, count, 4) || !ResizeScriptArrayView(command, *state.arrayView, count))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingStringPtr string = nullptr;
        // Elements before this one are already in the array. If the array was reused because its
        // length matched, the instance sees those changes even though ReadArrayField then skips
        // storing the slot.
        if (!ReadString(reader, string))
            return;
        ScriptingArraySetObject(state.arrayView->array, uint32_t(i), string);
    }
    reader.Align();
}

// ---- Engine-object references -----------------------------------------------------------------
ScriptingObjectPtr ReadReference(TransferStreamReader& reader, const SerializationCommandData& command)
{
    // The stream reference becomes an instance ID first, and that is then resolved to a managed
    // object for the class the command names.
    int32_t instanceID = 0;
    TransferObjectReferenceFields(reader, instanceID, kReferenceFieldMetaFlags);
    return ResolveReferenceForField(instanceID, reader.GetFlags(), command.valueClass);
}

void ReadReferenceField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptingObjectPtr object = ReadReference(Reader(state), command);
    if (char* address = state.FieldAddress(command))
        *reinterpret_cast<ScriptingObjectPtr*>(address) = object;
}

void ReadReferenceArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamReader& reader = Reader(state);
    int32_t count;
    if (!ReadCount(reader, count, 12) || !ResizeScriptArrayView(command, *state.arrayView, count))
        return;
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetObject(state.arrayView->array, uint32_t(i), ReadReference(reader, command));
    reader.Align();
}

// ---- Wrapped engine values ---------------------------------------------------------------------
template<class Native>
void ReadWrappedField(const SerializationCommandData& command, ManagedTransferState& state)
{
    Native value;
    TransferStreamReader& reader = Reader(state);
    reader.Transfer(value, "data");
    // The native value is complete before the field is touched, so a read that stops halfway
    // leaves the existing wrapper in place.
    if (reader.GetCachedReader().IsOutOfBounds())
        return;
    StoreReadWrappedValue(command, state, value);
}

template<class Native>
void ReadWrappedArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamReader& reader = Reader(state);
    int32_t count;
    if (!ReadCount(reader, count, kWrappedValueMinStreamSize<Native>))
        return;
    dynamic_array<Native> values(kMemTempAlloc);
    values.resize_initialized(size_t(count));
    for (Native& value : values)
        reader.Transfer(value, "data");
    reader.Align();
    // The length comes from values, so no separate resize is needed. A stop inside an element is
    // not tested here; ReadArrayField tests for it before it stores the slot.
    StoreReadWrappedValues(command, values, *state.arrayView);
}

// ---- Fixed slots ----------------------------------------------------------------------------------
void ReadSerializationCallback(const SerializationCommandData& command, ManagedTransferState& state)
{
    // Reading acts on the "after" commands and writing on the "before" ones, so one command list
    // can hold both. The transfer flag suppresses either.
    if (command.after && (Reader(state).GetFlags() & kTransferNoScriptCallbacks) == 0)
        InvokeScriptSerializationCallback(command, state);
}

void ReadArrayField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptArrayAccessor accessor(command, state);
    ScriptArrayView slot;
    // Without an instance the view keeps its default state, and the element callback still runs on
    // it.
    if (state.data != nullptr)
        slot = accessor.GetArray();
    RunArrayElementCallback(command, state, slot);
    // A read stopped by a bad count stores nothing: a null List stays null.
    if (slot.count != -1 && !Reader(state).GetCachedReader().IsOutOfBounds())
        accessor.SetArray(slot);
}

void ReadNestedClass(const SerializationCommandData& command, ManagedTransferState& state)
{
    // A nested object has no header or count in the stream: its fields lie inline, in sub-command
    // order.
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    ManagedTransferState nested = MakeNestedTransferState(command, state);
    if (nested.data != nullptr)
        RunSubCommands(first, command.subCommandCount, nested);
}

void ReadClassArrayElements(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamReader& reader = Reader(state);
    // Taken once, ahead of every early return; each element then runs the same sub-commands again
    // from first.
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    int32_t count;
    // The size of an element depends on its fields, so only one byte each is demanded: a count of
    // 100 passes with 100 bytes left.
    if (!ReadCount(reader, count, 1) || !ResizeScriptArrayView(command, *state.arrayView, count))
        return;
    // Unlike the other arrays, no align follows the elements. WriteClassArrayElements adds none
    // either, and the two must agree.
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedTransferState element = MakeClassArrayElementState(command, state, state.arrayView->array, uint32_t(i));
        if (element.data != nullptr)
            RunSubCommands(first, command.subCommandCount, element);
    }
}

// Supplies the reader's side of FillStreamRows; StreamWriterRowOps must offer the same forms so
// that both sides give each row the same layout.
struct StreamRowOps
{
    template<size_t kSize>
    static constexpr BuiltinRowCallbacks Plain(bool fixedBuffer)
    {
        // The size alone does not decide on fixed buffers: Int32 and Color32 share the 4-byte
        // field and array readers, but only Int32 gets a buffer callback.
        return BuiltinRowCallbacks{&ReadPlainField<kSize>, &ReadPlainArray<kSize>, fixedBuffer ? &ReadFixedBuffer<kSize> : nullptr};
    }
    template<class Native>
    static constexpr BuiltinRowCallbacks Wrapped()
    {
        return BuiltinRowCallbacks{&ReadWrappedField<Native>, &ReadWrappedArray<Native>, nullptr};
    }
    static constexpr BuiltinRowCallbacks Matrix() { return BuiltinRowCallbacks{&ReadMatrixField, &ReadMatrixArray, nullptr}; }
    static constexpr BuiltinRowCallbacks String() { return BuiltinRowCallbacks{&ReadStringField, &ReadStringArray, nullptr}; }
};
} // namespace

void FillStreamReaderTransferFunctions(TransferFunctionTable& table)
{
    TransferKindCallbacks callbacks{};
    FillStreamRows<StreamRowOps>(callbacks.rows);
    // GUIStyle has a slot of its own outside the shared rows, so FillStreamRows does not cover it,
    // though it is read like any other wrapped value.
    callbacks.guiStyle = StreamRowOps::Wrapped<GUIStyle>();
    callbacks.invokeSerializationCallback = &ReadSerializationCallback;
    callbacks.transferArrayField = &ReadArrayField;
    callbacks.transferNestedClass = &ReadNestedClass;
    callbacks.transferClassArrayElement = &ReadClassArrayElements;
    callbacks.referenceField = &ReadReferenceField;
    callbacks.referenceArray = &ReadReferenceArray;
    // Comes last because the table is built from the finished callbacks.
    FillScriptFieldTransferTable(table, callbacks);
}
