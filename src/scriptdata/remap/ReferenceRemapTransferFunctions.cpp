// Kind 7 (lists under key 0x0107): the reference remapper visits every engine-object
// reference of a script instance. Each instance ID goes through the remapper's functor with
// the current meta flags (a nested field's own flags pushed around its fields); when the
// remapper writes back, the functor's answer replaces the ID and the field takes the object
// it stands for. The command lists hold only fields that can contain references, so the
// callbacks of the other rows are never reached by them; they leave values as they are.
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/commands/ScriptReferenceRecords.h"
#include "scriptdata/commands/ScriptCallbackInvocation.h"
#include "scriptdata/stream/WrappedEngineValues.h"
#include "scriptdata/style/GUIStyleSerialization.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "serialize/transfer/TransferPPtrRemapper.h"

namespace
{
typedef TransferPPtrRemapper Remapper;

Remapper& RemapperOf(const ManagedTransferState& state) { return state.Transfer<Remapper>(); }

// Pushes the command's meta flags for its lifetime when they are not zero.
class ScopedFieldMetaFlags
{
public:
    ScopedFieldMetaFlags(Remapper& remapper, uint32_t metaFlags) : m_Remapper(remapper), m_Pushed(metaFlags != 0)
    {
        if (m_Pushed)
            m_Remapper.PushMetaFlag(metaFlags);
    }
    ~ScopedFieldMetaFlags()
    {
        if (m_Pushed)
            m_Remapper.PopMetaFlag();
    }
    ScopedFieldMetaFlags(const ScopedFieldMetaFlags&) = delete;
    ScopedFieldMetaFlags& operator=(const ScopedFieldMetaFlags&) = delete;

private:
    Remapper& m_Remapper;
    bool m_Pushed;
};

void LeaveValue(const SerializationCommandData&, ManagedTransferState&) {}

// ---- Engine-object references -----------------------------------------------------------------
// The field is re-resolved in every case, so it ends up holding what its ID stands for now.
void RemapReferenceField(const SerializationCommandData& command, ManagedTransferState& state)
{
    Remapper& remapper = RemapperOf(state);
    char* address = state.FieldAddress(command);
    if (address == nullptr)
        return;
    int32_t instanceID = ScriptingObjectGetInstanceID(*reinterpret_cast<ScriptingObjectPtr*>(address));
    {
        ScopedFieldMetaFlags flags(remapper, command.metaFlags);
        instanceID = remapper.RemapInstanceID(instanceID);
    }
    *reinterpret_cast<ScriptingObjectPtr*>(address) = ResolveReferenceForField(instanceID, remapper.GetFlags(), command.valueClass);
}

void RemapReferenceArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    Remapper& remapper = RemapperOf(state);
    dynamic_array<ScriptReferenceRecord> records(kMemTempAlloc);
    ScriptReferencesToRecords(command, *state.arrayView, records);
    {
        ScopedFieldMetaFlags flags(remapper, command.metaFlags);
        for (ScriptReferenceRecord& record : records)
            record.instanceID = remapper.RemapInstanceID(record.instanceID);
    }
    RecordsToScriptReferences(command, records, remapper.GetFlags(), *state.arrayView);
}

// ---- Styles ---------------------------------------------------------------------------------------
// The eight backgrounds, then the font.
void RemapStyle(Remapper& remapper, GUIStyle& style) { SerializeTraits<GUIStyle>::Transfer(style, remapper); }

void RemapStyleField(const SerializationCommandData& command, ManagedTransferState& state)
{
    Remapper& remapper = RemapperOf(state);
    ScriptingObjectPtr wrapper = GetOrCreateFieldObject(command, state, true);
    if (wrapper == nullptr)
        return;
    GUIStyle style;
    CopyScriptValueToNative(wrapper, style);
    {
        ScopedFieldMetaFlags flags(remapper, command.metaFlags);
        RemapStyle(remapper, style);
    }
    CopyNativeValueToScript(wrapper, style);
}

// A null element takes part as a default style and gets a new managed style afterwards.
void RemapStyleArray(const SerializationCommandData& command, ManagedTransferState& state)
{
    Remapper& remapper = RemapperOf(state);
    const ScriptArrayView& slot = *state.arrayView;
    const int32_t count = slot.array != nullptr && slot.count > 0 ? slot.count : 0;
    dynamic_array<GUIStyle> styles(kMemTempAlloc);
    styles.resize_initialized(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        CopyScriptValueToNative(*ScriptingArrayRefElementPtr(slot.array, uint32_t(i)), styles[size_t(i)]);
    {
        ScopedFieldMetaFlags flags(remapper, command.metaFlags);
        for (GUIStyle& style : styles)
            RemapStyle(remapper, style);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr* element = ScriptingArrayRefElementPtr(slot.array, uint32_t(i));
        if (*element == nullptr)
            *element = NewConstructedObject(command.valueClass);
        CopyNativeValueToScript(*element, styles[size_t(i)]);
    }
}

// ---- Wrapped values without references: a null field or element gets its object -------------------
void EnsureWrapperField(const SerializationCommandData& command, ManagedTransferState& state)
{
    GetOrCreateFieldObject(command, state, true);
}

void EnsureWrapperElements(const SerializationCommandData& command, ManagedTransferState& state)
{
    const ScriptArrayView& slot = *state.arrayView;
    const int32_t count = slot.array != nullptr && slot.count > 0 ? slot.count : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr* element = ScriptingArrayRefElementPtr(slot.array, uint32_t(i));
        if (*element == nullptr)
            *element = NewConstructedObject(command.valueClass);
    }
}

// ---- Fixed slots ----------------------------------------------------------------------------------
void RemapSerializationCallback(const SerializationCommandData& command, ManagedTransferState& state)
{
    Remapper& remapper = RemapperOf(state);
    const bool call = command.before ? (remapper.GetFlags() & kTransferNoScriptCallbacks) == 0 : remapper.IsStoringBack();
    if (call)
        InvokeScriptSerializationCallback(command, state);
}

// A field without an array is remapped as a new empty one, stored only when writing back.
void RemapArrayField(const SerializationCommandData& command, ManagedTransferState& state)
{
    ScriptArrayAccessor accessor(command, state);
    ScriptArrayView slot;
    if (state.data != nullptr)
        slot = accessor.GetArray();
    if (slot.array == nullptr || slot.count == -1)
    {
        slot.array = NewValueArray(command, 0);
        slot.count = slot.array != nullptr ? 0 : -1;
    }
    RunArrayElementCallback(command, state, slot);
    if (RemapperOf(state).IsStoringBack() && slot.count != -1)
        accessor.SetArray(slot);
}

void RemapNestedClass(const SerializationCommandData& command, ManagedTransferState& state)
{
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    ManagedTransferState nested = MakeNestedTransferState(command, state);
    if (nested.data == nullptr)
        return;
    ScopedFieldMetaFlags flags(RemapperOf(state), command.metaFlags);
    RunSubCommands(first, command.subCommandCount, nested);
}

void RemapClassArrayElements(const SerializationCommandData& command, ManagedTransferState& state)
{
    const SerializationCommand* first = TakeSubCommands(state, command.subCommandCount);
    const ScriptArrayView& slot = *state.arrayView;
    const int32_t count = slot.array != nullptr && slot.count > 0 ? slot.count : 0;
    ScopedFieldMetaFlags flags(RemapperOf(state), command.metaFlags);
    for (int32_t i = 0; i < count; ++i)
    {
        ManagedTransferState element = MakeClassArrayElementState(command, state, slot.array, uint32_t(i));
        if (element.data != nullptr)
            RunSubCommands(first, command.subCommandCount, element);
    }
}
} // namespace

void FillRemapperTransferFunctions(TransferFunctionTable& table)
{
    TransferKindCallbacks callbacks{};
    for (BuiltinRowCallbacks& row : callbacks.rows)
        row = BuiltinRowCallbacks{&LeaveValue, &LeaveValue, nullptr};
    for (int row : {kRowInt32, kRowBoolean, kRowSingle, kRowByte, kRowInt16, kRowInt64, kRowChar, kRowSByte, kRowUInt16,
                    kRowUInt32, kRowUInt64, kRowDouble})
        callbacks.rows[row].transferFixedBuffer = &LeaveValue;
    for (int row : {kRowAnimationCurve, kRowGradient, kRowRectOffset})
        callbacks.rows[row] = BuiltinRowCallbacks{&EnsureWrapperField, &EnsureWrapperElements, nullptr};
    callbacks.guiStyle = BuiltinRowCallbacks{&RemapStyleField, &RemapStyleArray, nullptr};
    callbacks.invokeSerializationCallback = &RemapSerializationCallback;
    callbacks.transferArrayField = &RemapArrayField;
    callbacks.transferNestedClass = &RemapNestedClass;
    callbacks.transferClassArrayElement = &RemapClassArrayElements;
    callbacks.referenceField = &RemapReferenceField;
    callbacks.referenceArray = &RemapReferenceArray;
    FillScriptFieldTransferTable(table, callbacks);
}
