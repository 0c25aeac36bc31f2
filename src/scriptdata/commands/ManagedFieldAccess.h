#pragma once
// How commands reach managed memory: the object a reference field holds (made on demand),
// the state of a nested value, array and list fields as one array view, and the state of
// an element of an array of serializable classes or structs.
#include "scriptdata/commands/SerializationCommand.h"

// The object in a reference field. A null field gets a new object of the field class whose
// default constructor has run (its exception is logged); with store it goes into the field.
// Null without data or when the object cannot be made.
ScriptingObjectPtr GetOrCreateFieldObject(const SerializationCommandData& command, const ManagedTransferState& state, bool store);
ScriptingObjectPtr GetFieldObject(const SerializationCommandData& command, const ManagedTransferState& state);

// A new object of the class with its default constructor run; null when it cannot be made.
ScriptingObjectPtr NewConstructedObject(ScriptingClassPtr klass);

// The state of the nested value a nested-class command names (the same in every kind): a
// struct is addressed in place, a reference field's object is got or created and stored.
// Without data a struct gets a new unconstructed boxed instance, a class none.
ManagedTransferState MakeNestedTransferState(const SerializationCommandData& command, const ManagedTransferState& state);

// The state of element i of an array of serializable classes or structs: a struct element in
// place in the array, a class element as its object (a null one replaced by a new object,
// stored into the array). Null data when the element cannot be made.
ManagedTransferState MakeClassArrayElementState(const SerializationCommandData& command, const ManagedTransferState& state,
                                                ScriptingArrayPtr array, uint32_t index);

// An array (T[]) or list (List<T>) field seen as an array view.
class ScriptArrayAccessor
{
public:
    ScriptArrayAccessor(const SerializationCommandData& command, const ManagedTransferState& state);
    // {array, length} or, for a list, {items, size}; {null, -1} when there is none.
    ScriptArrayView GetArray() const;
    // Stores the view's array into the field; for a list its items and size, and the list
    // object into the field.
    void SetArray(const ScriptArrayView& slot);
    ScriptingClassPtr GetElementClass() const { return m_Command.valueClass; }

private:
    const SerializationCommandData& m_Command;
    const ManagedTransferState& m_State;
    ScriptingObjectPtr m_List;
};

// A new managed array of the command's value class.
ScriptingArrayPtr NewValueArray(const SerializationCommandData& command, int32_t length);
// The view holds an array of exactly count elements afterwards (a new one, contents not
// carried over, when the count differs); false when none could be made.
bool ResizeScriptArrayView(const SerializationCommandData& command, ScriptArrayView& slot, int32_t count);
// Runs the element callback of an array or list command with the view as the state's array.
void RunArrayElementCallback(const SerializationCommandData& command, ManagedTransferState& state, ScriptArrayView& slot);

// The managed object an instance ID read for a reference field stands for: resolved with
// the transfer's flags (under the object-creation lock on the loading thread), and null when
// it is not an instance of the field's declared class, so a typed field never holds an
// unrelated object.
ScriptingObjectPtr ResolveReferenceForField(int32_t instanceID, uint32_t transferFlags, ScriptingClassPtr declaredClass);

// After a style was read into a managed GUIStyle: its "InternalOnAfterDeserialize" (found by
// name on its class or a base) is called; a missing method is not. An exception is logged.
void CallGUIStyleAfterDeserialize(ScriptingObjectPtr style);
