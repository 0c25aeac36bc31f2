// Kind 3: the stream writer writes a script instance's fields as the bytes the class's
// type-tree nodes describe. It leaves the data as it was, except that a null serializable
// class field gets a new default instance, a null element of an array of such a class is
// replaced by one, and OnBeforeSerialize may change the object. Arrays are written in place
// through borrowed views of the managed elements: nothing is copied or allocated.
#include <cstring>

#include "core/containers/dynamic_array.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/commands/ScriptCallbackInvocation.h"
#include "scriptdata/stream/StreamRowLayout.h"
#include "scriptdata/style/GUIStyleSerialization.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "serialize/transfer/TransferStreamReader.h"

namespace
{
// kSize bytes of managed memory whose bytes are their stream form, so a borrowed array of
// them is written in one piece.
template<size_t kSize>
struct PlainValueBytes
{
    uint8_t bytes[kSize];
    static constexpr bool kBulkCopyable = true;
    static const char* GetTypeString() { return "data"; }
    template<class TransferFunction>
    void Transfer(TransferFunction&) {}
};

TransferStreamWriter& Writer(const ManagedTransferState& state) { return state.Transfer<TransferStreamWriter>(); }

// Writes count elements at first as the array form: int32 count, the elements, align.
template<size_t kSize>
void WriteBorrowedArray(TransferStreamWriter& writer, void* first, int32_t count)
{
    dynamic_array<PlainValueBytes<kSize>> view(kMemTempAlloc);
    auto* begin = static_cast<PlainValueBytes<kSize>*>(first);
    if (count > 0)
        view.assign_external(begin, begin + count);
    writer.TransferSTLStyleArray(view, true, 0);
}

// ---- Plain values -----------------------------------------------------------------------------
template<size_t kSize>
void WritePlainField(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamWriter& writer = Writer(state);
    static const char kZeros[kSize] = {};
    const char* address = state.FieldAddress(command);
    writer.GetCachedWriter().Write(address != nullptr ? address : kZeros, kSize);
    if constexpr (kSize < 4)
        writer.Align();
}

template<size_t kSize>
void WritePlainArray(const SerializationCommandData&, ManagedTransferState& state)
{
    const ScriptArrayView& slot = *state.arrayView;
    void* first = slot.count > 0 ? ScriptingArrayElementPtr(slot.array, 0, int32_t(kSize)) : nullptr;
    WriteBorrowedArray<kSize>(Writer(state), first, slot.count > 0 ? slot.count : 0);
}

// The whole buffer, whatever it holds.
template<size_t kSize>
void WriteFixedBuffer(const SerializationCommandData& command, ManagedTransferState& state)
{
    char* address = state.FieldAddress(command);
    WriteBorrowedArray<kSize>(Writer(state), address, address != nullptr ? command.fixedBufferCapacity : 0);
}

// Matrix4x4: stream value k is managed float (k mod 4) * 4 + (k div 4).
void WriteMatrix(TransferStreamWriter& writer, const float* columns)
{
    float rows[16];
    for (int k = 0; k < 16; ++k)
        rows[k] = columns[(k % 4) * 4 + k / 4];
    writer.GetCachedWriter().Write(rows, sizeof(rows));
}

void WriteMatrixField(const SerializationCommandData& command, ManagedTransferState& state)
{
    static const float kZeros[16] = {};
    const char* address = state.FieldAddress(command);
    WriteMatrix(Writer(state), address != nullptr ? reinterpret_cast<const float*>(address) : kZeros);
}

void WriteMatrixArray(const SerializationCommandData&, ManagedTransferState& state)
{
    TransferStreamWriter& writer = Writer(state);
    const ScriptArrayView& slot = *state.arrayView;
    const int32_t count = slot.count > 0 ? slot.count : 0;
    writer.GetCachedWriter().Write(count);
    for (int32_t i = 0; i < count; ++i)
        WriteMatrix(writer, static_cast<const float*>(ScriptingArrayElementPtr(slot.array, uint32_t(i), 64)));
    writer.Align();
}

// ---- Strings -------------------------------------------------------------------------------------
void WriteString(TransferStreamWriter& writer, ScriptingStringPtr string)
{
    core::string text = ScriptingStringToUtf8(string);
    writer.Transfer(text, "data");
}

void WriteStringField(const SerializationCommandData& command, ManagedTransferState& state)
{
    WriteString(Writer(state), GetFieldObject(command, state));
}

// An array of references to managed objects (strings or engine objects): the count, each
// element through writeElement, then the align.
template<class WriteElement>
void WriteReferenceElements(ManagedTransferState& state, WriteElement writeElement)
{
    TransferStreamWriter& writer = Writer(state);
    const ScriptArrayView& slot = *state.arrayView;
    const int32_t count = slot.count > 0 ? slot.count : 0;
    writer.GetCachedWriter().Write(count);
    for (int32_t i = 0; i < count; ++i)
        writeElement(writer, *ScriptingArrayRefElementPtr(slot.array, uint32_t(i)));
    writer.Align();
}

void WriteStringArray(const SerializationCommandData&, ManagedTransferState& state)
{
    WriteReferenceElements(state, [](TransferStreamWriter& writer, ScriptingObjectPtr element) { WriteString(writer, element); });
}

// ---- Engine-object references -----------------------------------------------------------------
void WriteReference(TransferStreamWriter& writer, ScriptingObjectPtr object)
{
    int32_t instanceID = ScriptingObjectGetInstanceID(object);
    TransferObjectReferenceFields(writer, instanceID, kReferenceFieldMetaFlags);
}

void WriteReferenceField(const SerializationCommandData& command, ManagedTransferState& state)
{
    WriteReference(Writer(state), GetFieldObject(command, state));
}

// The count, then each instance ID as a reference; the caller aligns.
void WriteEngineObjectReferenceList(TransferStreamWriter& writer, const dynamic_array<int32_t>& instanceIDs)
{
    writer.GetCachedWriter().Write(int32_t(instanceIDs.size()));
    for (int32_t instanceID : instanceIDs)
    {
        int32_t id = instanceID;
        TransferObjectReferenceFields(writer, id, kReferenceFieldMetaFlags);
    }
}

// Every element's instance ID is taken first (0 for a null or destroyed element), then the
// list is written.
void WriteReferenceArray(const SerializationCommandData&, ManagedTransferState& state)
{
    const ScriptArrayView& slot = *state.arrayView;
    const int32_t count = slot.count > 0 ? slot.count : 0;
    dynamic_array<int32_t> instanceIDs(size_t(count), 0, kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
        if (ScriptingObjectPtr element = *ScriptingArrayRefElementPtr(slot.array, uint32_t(i)))
            instanceIDs[size_t(i)] = ScriptingObjectGetInstanceID(element);
    TransferStreamWriter& writer = Writer(state);
    WriteEngineObjectReferenceList(writer, instanceIDs);
    writer.Align();
}

// ---- Wrapped engine values ---------------------------------------------------------------------
// A null field is written as a new default object's value; that object is not stored.
template<class Native>
void WriteWrappedField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptingObjectPtr wrapper = GetFieldObject(command, state);
    if (wrapper == nullptr)
        wrapper = NewConstructedObject(command.fieldClass);
    Native value;
    CopyScriptValueToNative(wrapper, value);
    Writer(state).Transfer(value, "data");
}

// A null element keeps the native default; no object is made for it.
template<class Native>
void WriteWrappedArray(const SerializationCommandData&, ManagedTransferState& state)
{
    TransferStreamWriter& writer = Writer(state);
    const ScriptArrayView& slot = *state.arrayView;
    const int32_t count = slot.count > 0 ? slot.count : 0;
    writer.GetCachedWriter().Write(count);
    for (int32_t i = 0; i < count; ++i)
    {
        Native value;
        CopyScriptValueToNative(*ScriptingArrayRefElementPtr(slot.array, uint32_t(i)), value);
        writer.Transfer(value, "data");
    }
    writer.Align();
}

// ---- Fixed slots ----------------------------------------------------------------------------------
void WriteSerializationCallback(const SerializationCommandData& command, ManagedTransferState& state)
{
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
    if (nested.data != nullptr)
        RunSubCommands(first, command.subCommandCount, nested);
}

void WriteClassArrayElements(const SerializationCommandData& command, ManagedTransferState& state)
{
    TransferStreamWriter& writer = Writer(state);
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    const ScriptArrayView& slot = *state.arrayView;
    const int32_t count = slot.count > 0 && slot.array != nullptr ? slot.count : 0;
    writer.GetCachedWriter().Write(count);
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedTransferState element = MakeClassArrayElementState(command, state, slot.array, uint32_t(i));
        if (element.data != nullptr)
            RunSubCommands(first, command.subCommandCount, element);
    }
}

struct StreamWriterRowOps
{
    template<size_t kSize>
    static constexpr BuiltinRowCallbacks Plain(bool fixedBuffer)
    {
        return BuiltinRowCallbacks{&WritePlainField<kSize>, &WritePlainArray<kSize>, fixedBuffer ? &WriteFixedBuffer<kSize> : nullptr};
    }
    template<class Native>
    static constexpr BuiltinRowCallbacks Wrapped()
    {
        return BuiltinRowCallbacks{&WriteWrappedField<Native>, &WriteWrappedArray<Native>, nullptr};
    }
    static constexpr BuiltinRowCallbacks Matrix() { return BuiltinRowCallbacks{&WriteMatrixField, &WriteMatrixArray, nullptr}; }
    static constexpr BuiltinRowCallbacks String() { return BuiltinRowCallbacks{&WriteStringField, &WriteStringArray, nullptr}; }
};
} // namespace

void FillStreamWriterTransferFunctions(TransferFunctionTable& table)
{
    TransferKindCallbacks callbacks{};
    FillStreamRows<StreamWriterRowOps>(callbacks.rows);
    callbacks.guiStyle = StreamWriterRowOps::Wrapped<GUIStyle>();
    callbacks.invokeSerializationCallback = &WriteSerializationCallback;
    callbacks.transferArrayField = &WriteArrayField;
    callbacks.transferNestedClass = &WriteNestedClass;
    callbacks.transferClassArrayElement = &WriteClassArrayElements;
    callbacks.referenceField = &WriteReferenceField;
    callbacks.referenceArray = &WriteReferenceArray;
    FillScriptFieldTransferTable(table, callbacks);
}
