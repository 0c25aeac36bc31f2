/*
 * Runs a compiled command program over managed memory and gives its callbacks their access to that
 * memory. The loop hands one state to each callback in turn; a callback for nested values takes
 * its sub-commands off the cursor, makes a state for the inner value and runs them on it. Array
 * and list fields go through an accessor, which yields a view to work on and can store it back.
 */
#include "scriptdata/commands/ManagedFieldAccess.h"
#include "scriptdata/commands/SerializationCommand.h"
#include "scriptdata/commands/ScriptCallbackInvocation.h"

#include <cstring>

#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"

void RunScriptFieldCommands(ManagedTransferState& state)
{
    SerializationCommandCursor& cursor = state.cursor;
    while (cursor.current != cursor.end)
    {
        // The cursor moves on before the callback runs, so a callback with sub-commands finds it
        // at the first of them. Those it takes are skipped by this loop, which would otherwise
        // apply inner fields to the outer instance.
        const SerializationCommand& command = *cursor.current++;
        cursor.remaining = int32_t(cursor.end - cursor.current);
        command.callback(command.data, state);
    }
}

const SerializationCommand* TakeSubCommands(ManagedTransferState& state, int32_t count)
{
    const SerializationCommand* first = state.cursor.current;
    const int32_t available = int32_t(state.cursor.end - first);
    // The step is capped because the run loop stops only when the cursor equals the end: a count
    // of 5 with 3 commands left moves it by 3.
    state.cursor.current = first + (count < available ? count : available);
    state.cursor.remaining = int32_t(state.cursor.end - state.cursor.current);
    return first;
}

// The state comes by value, so the caller's cursor is untouched and the same commands can be run
// again for the next array element.
void RunSubCommands(const SerializationCommand* first, int32_t count, ManagedTransferState state)
{
    state.cursor = SerializationCommandCursor{first, first, first + count, count, count};
    RunScriptFieldCommands(state);
}

// ---- Managed memory ----------------------------------------------------------------------------
ScriptingObjectPtr NewConstructedObject(ScriptingClassPtr klass)
{
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (object != nullptr)
        ScriptingRunDefaultConstructor(object);
    return object;
}

ScriptingObjectPtr GetFieldObject(const SerializationCommandData& command, const ManagedTransferState& state)
{
    char* address = state.FieldAddress(command);
    return address != nullptr ? *reinterpret_cast<ScriptingObjectPtr*>(address) : nullptr;
}

// With store off, a new object is known only to the caller and the field stays null. The list
// accessor relies on this and links its list in SetArray.
ScriptingObjectPtr GetOrCreateFieldObject(const SerializationCommandData& command, const ManagedTransferState& state, bool store)
{
    char* address = state.FieldAddress(command);
    if (address == nullptr)
        return nullptr;
    ScriptingObjectPtr object = *reinterpret_cast<ScriptingObjectPtr*>(address);
    if (object == nullptr)
    {
        object = NewConstructedObject(command.fieldClass);
        if (store && object != nullptr)
            *reinterpret_cast<ScriptingObjectPtr*>(address) = object;
    }
    return object;
}

ManagedTransferState MakeNestedTransferState(const SerializationCommandData& command, const ManagedTransferState& state)
{
    ManagedTransferState nested = state;
    nested.klass = command.fieldClass;
    nested.arrayView = nullptr;
    if (state.data == nullptr)
    {
        nested.isObject = 1;
        nested.baseOffset = -1;
        nested.data = command.isValueType ? ScriptingObjectBytes(ScriptingObjectNew(command.fieldClass)) : nullptr;
        return nested;
    }
    if (command.isValueType)
    {
        // Data stays at the holder and only the base moves. Field offsets include an object header
        // that an embedded struct lacks, so one is taken off per level. With a 16-byte header, a
        // struct at 24 in an object gets base 24, and a struct at offset 20 inside that one gets
        // 20 + 24 - 16 = 28.
        nested.isObject = 0;
        nested.baseOffset = state.isObject ? command.fieldOffset
                                           : command.fieldOffset + state.baseOffset - int32_t(kScriptingObjectHeaderSize);
        return nested;
    }
    nested.isObject = 1;
    nested.baseOffset = -1;
    nested.data = ScriptingObjectBytes(GetOrCreateFieldObject(command, state, true));
    return nested;
}

ManagedTransferState MakeClassArrayElementState(const SerializationCommandData& command, const ManagedTransferState& state,
                                                ScriptingArrayPtr array, uint32_t index)
{
    ManagedTransferState element = state;
    element.klass = command.valueClass;
    element.arrayView = nullptr;
    if (ScriptingClassIsValueType(command.valueClass))
    {
        element.isObject = 0;
        element.data = ScriptingObjectBytes(array);
        // The base counts from the start of the array object: if elements began at 32 and took 12
        // bytes each, element 2 would have base 32 + 2 * 12 = 56.
        element.baseOffset = int32_t(kScriptingArrayElementsOffset) + int32_t(index) * command.valueElementSize;
        return element;
    }
    ScriptingObjectPtr* slot = ScriptingArrayRefElementPtr(array, index);
    if (*slot == nullptr)
        *slot = NewConstructedObject(command.valueClass);
    element.isObject = 1;
    element.baseOffset = -1;
    element.data = ScriptingObjectBytes(*slot);
    return element;
}

ScriptingArrayPtr NewValueArray(const SerializationCommandData& command, int32_t length)
{
    return ScriptingArrayNew(command.valueClass, command.valueElementSize, uintptr_t(length < 0 ? 0 : length));
}

bool ResizeScriptArrayView(const SerializationCommandData& command, ScriptArrayView& slot, int32_t count)
{
    // The view's count decides, not the array's length: a list with 3 items in an array of 8 keeps
    // that array and its element objects when 3 are asked for.
    if (slot.array == nullptr || slot.count != count)
    {
        slot.array = NewValueArray(command, count);
        slot.count = slot.array != nullptr ? count : -1;
    }
    return slot.array != nullptr;
}

void RunArrayElementCallback(const SerializationCommandData& command, ManagedTransferState& state, ScriptArrayView& slot)
{
    // The view belongs to the caller, so the state must not keep pointing at it. The state is
    // passed on uncopied, so sub-commands the callback takes also advance the caller's cursor.
    ScriptArrayView* outer = state.arrayView;
    state.arrayView = &slot;
    command.elementCallback(command, state);
    state.arrayView = outer;
}

ScriptingObjectPtr ResolveReferenceForField(int32_t instanceID, uint32_t transferFlags, ScriptingClassPtr declaredClass)
{
    if (instanceID == 0)
        return nullptr;
    ScriptingObjectPtr object = InstanceIDToScriptingObjectForTransfer(instanceID, transferFlags);
    if (object == nullptr || declaredClass == nullptr || !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), declaredClass))
        return nullptr;
    return object;
}

void CallGUIStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    ScriptingMethodPtr method = ScriptingFindMethodByName(ScriptingObjectGetClass(style), "InternalOnAfterDeserialize", 0,
                                                          kScriptingMethodInstanceOnly);
    if (method == nullptr)
        return;
    ScriptingMethodCall call(method);
    call.object = style;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// ---- Arrays and lists ------------------------------------------------------------------------------
namespace
{
ScriptingArrayPtr& ListItems(ScriptingObjectPtr list, int32_t itemsOffset)
{
    return *reinterpret_cast<ScriptingArrayPtr*>(ScriptingObjectBytes(list) + itemsOffset);
}
int32_t& ListSize(ScriptingObjectPtr list, int32_t itemsOffset)
{
    // The size is taken to lie straight after the items reference: with 8-byte pointers and items
    // at 16, it is at 24.
    return *reinterpret_cast<int32_t*>(ScriptingObjectBytes(list) + itemsOffset + sizeof(void*));
}
} // namespace

// Command and state are held by reference and must outlive the accessor. A list is fetched once,
// so GetArray and SetArray use the same object even while the field is null.
ScriptArrayAccessor::ScriptArrayAccessor(const SerializationCommandData& command, const ManagedTransferState& state)
    : m_Command(command), m_State(state), m_List(nullptr)
{
    if (command.isList)
        m_List = GetOrCreateFieldObject(command, state, false);
}

ScriptArrayView ScriptArrayAccessor::GetArray() const
{
    if (m_Command.isList)
    {
        if (m_List == nullptr)
            return ScriptArrayView{};
        // A list that never held an item may have no items array yet: it is an empty list.
        ScriptingArrayPtr items = ListItems(m_List, m_Command.listItemsOffset);
        if (items == nullptr)
        {
            // The new array is not linked to the list until the view is stored back.
            items = NewValueArray(m_Command, 0);
            return items != nullptr ? ScriptArrayView{items, 0} : ScriptArrayView{};
        }
        // A size beyond the items array would be a broken list: never read past the array.
        const int32_t size = ListSize(m_List, m_Command.listItemsOffset);
        const int32_t length = int32_t(ScriptingArrayLength(items));
        // The count is the items in use, not the capacity: with an array of 8, size 3 gives 3 and
        // size 10 gives 8.
        return ScriptArrayView{items, size < 0 ? 0 : (size > length ? length : size)};
    }
    ScriptingArrayPtr array = GetFieldObject(m_Command, m_State);
    if (array == nullptr)
        return ScriptArrayView{};
    return ScriptArrayView{array, int32_t(ScriptingArrayLength(array))};
}

void ScriptArrayAccessor::SetArray(const ScriptArrayView& slot)
{
    char* address = m_State.FieldAddress(m_Command);
    if (address == nullptr)
        return;
    if (!m_Command.isList)
    {
        *reinterpret_cast<ScriptingArrayPtr*>(address) = slot.array;
        return;
    }
    if (m_List == nullptr)
        return;
    ListItems(m_List, m_Command.listItemsOffset) = slot.array;
    ListSize(m_List, m_Command.listItemsOffset) = slot.count < 0 ? 0 : slot.count;
    *reinterpret_cast<ScriptingObjectPtr*>(address) = m_List;
}

// ---- Serialization callbacks ----------------------------------------------------------------------
void InvokeScriptSerializationCallback(const SerializationCommandData& command, const ManagedTransferState& state)
{
    if (state.data == nullptr || command.method == nullptr)
        return;
    ScriptingMethodCall call(command.method);
    // For a struct in place, data is still its holder, so the base is added to reach the struct's
    // first byte.
    if (state.isObject)
        call.object = reinterpret_cast<ScriptingObjectPtr>(state.data);
    else
        call.valueTypeData = state.data + state.baseOffset;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}
