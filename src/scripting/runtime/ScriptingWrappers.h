#pragma once
// Managed wrappers of native engine objects. A wrapper is made lazily, on the first
// request, from the managed class the MonoManager maps the object's type (or its nearest
// base) to; it keeps the native address in its first field (byte 16) and the native object
// keeps it alive through a strong handle until the native object is destroyed, which
// clears byte 16.
#include "scripting/runtime/ScriptingTypes.h"

// The object's wrapper, made when needed; null for null, for objects that make their own
// managed object, and for types without a managed class.
ScriptingObjectPtr GetScriptingWrapper(Object* object);
ScriptingObjectPtr CreateScriptingWrapper(ScriptingClassPtr klass, Object* object);
// As above, then runs the class's parameterless constructor; a managed exception goes to
// the slot.
ScriptingObjectPtr CreateScriptingWrapperWithConstructor(ScriptingClassPtr klass, Object* object,
                                                         ScriptingExceptionPtr* exception);
// Binds a new managed object to the native object under the object-creation lock and
// returns the wrapper that ends up bound: an existing live wrapper wins and the new object
// is left unbound.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr managed, Object* object);
ScriptingObjectPtr InstanceIDToScriptingObject(int32_t instanceID);
// The managed counterpart of a native record that is not an engine object: its byte 16
// holds the holder's address.
ScriptingObjectPtr GetOrCreateHolderWrapper(ScriptingGCHandle* holder, ScriptingClassPtr klass);

// The runtime side of the engine objects' handle holders (objects/base/Object.h).
void InstallScriptingHandleServices();
void RemoveScriptingHandleServices();
