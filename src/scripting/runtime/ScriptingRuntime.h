#pragma once
// The scripting runtime layer: one engine operation per runtime query. Everything the
// engine does with managed classes, methods, fields, objects, strings and arrays goes
// through here; each operation forwards to one entry of the runtime's embedding interface
// (cilnat/RuntimeApi.h). "Null-safe" operations give null, 0 or false for a null input
// without calling the runtime.
#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "scripting/runtime/ScriptingTypes.h"

typedef dynamic_array<ScriptingMethodPtr> ScriptingMethodVector;
typedef dynamic_array<ScriptingFieldPtr> ScriptingFieldVector;
typedef dynamic_array<ScriptingClassPtr> ScriptingClassVector;

// ---- Classes ----------------------------------------------------------------------------
// Exact and case-sensitive; nested classes are not found this way (FindScriptingClass is).
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* namespaze, const char* name);
const char* ScriptingClassGetName(ScriptingClassPtr klass);
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass); // "" for the global namespace
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingClassGetDeclaringClass(ScriptingClassPtr klass);
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass);
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass);
ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass);      // null-safe
ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType); // null-safe
ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type);
// The class is the base, derives from it, or implements it.
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
// The class is the base or derives from it (base-class chain only).
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base);
bool ScriptingClassIsValueType(ScriptingClassPtr klass);
bool ScriptingClassIsEnum(ScriptingClassPtr klass);
bool ScriptingClassIsAbstract(ScriptingClassPtr klass);
bool ScriptingClassIsInterface(ScriptingClassPtr klass);
bool ScriptingClassIsGenericTypeDefinition(ScriptingClassPtr klass);
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass);
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass);
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass); // header included
// Size of one element of an array of this class; -1 for types that cannot be elements.
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass);
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass);
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass);
// Append the class's own members (not its bases'), in the runtime's order.
void ScriptingClassGetMethods(ScriptingClassPtr klass, ScriptingMethodVector& out);
void ScriptingClassGetFields(ScriptingClassPtr klass, ScriptingFieldVector& out);
void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, ScriptingClassVector& out);
// The class first, then its bases.
ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name);
ScriptingImagePtr ScriptingGetCorlib();
ScriptingDomainPtr ScriptingDomainGet();

// ---- Methods, fields, types ---------------------------------------------------------------
const char* ScriptingMethodGetName(ScriptingMethodPtr method);
int ScriptingMethodGetParamCount(ScriptingMethodPtr method);
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index); // null past the count
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method);
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method);
bool ScriptingMethodIsInstance(ScriptingMethodPtr method);
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass);
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method);
const char* ScriptingFieldGetName(ScriptingFieldPtr field);
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field);
size_t ScriptingFieldGetOffset(ScriptingFieldPtr field); // header included
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field);
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field);
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass);
// The text argument of each attribute of the class on the field (the former names of a
// renamed field, say), up to capacity; returns the count. The texts live for the process.
int32_t ScriptingFieldGetAttributeTexts(ScriptingFieldPtr field, ScriptingClassPtr attributeClass, const char** texts, int32_t capacity);
int ScriptingTypeGetTypeCode(ScriptingTypePtr type);
// The class; for arrays the element class.
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type);
// Newly allocated text; the caller frees it with RuntimeApiFree.
char* ScriptingTypeGetName(ScriptingTypePtr type);

// ---- Objects, strings, arrays -------------------------------------------------------------
// No constructor runs; null when allocation raised (a failing class constructor).
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass);
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object);
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed);
// The native object an engine wrapper is bound to (byte 16); null-safe.
inline void* ScriptingObjectGetCachedPtr(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? *reinterpret_cast<void**>(ScriptingObjectBytes(wrapper) + kScriptingCachedPtrOffset)
                              : nullptr;
}
inline void ScriptingObjectSetCachedPtr(ScriptingObjectPtr wrapper, void* native)
{
    *reinterpret_cast<void**>(ScriptingObjectBytes(wrapper) + kScriptingCachedPtrOffset) = native;
}
// The instance ID of the bound native object; 0 for a null or unbound wrapper.
int32_t ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper);
ScriptingStringPtr ScriptingStringNew(const char* utf8);
ScriptingStringPtr ScriptingStringNewWithLength(const char* utf8, uint32_t byteCount);
int32_t ScriptingStringLength(ScriptingStringPtr string);
char16_t* ScriptingStringChars(ScriptingStringPtr string);
// UTF-8 (label String); a null string gives "". Strings of up to 499 units convert without a
// heap allocation; invalid UTF-16 ends the text where it starts.
core::string ScriptingStringToUtf8(ScriptingStringPtr string);
// A binding's string argument: a one-field record holding the string pointer.
struct ScriptingStringArg
{
    ScriptingStringPtr string;
    int32_t Length() const { return string != nullptr ? ScriptingStringLength(string) : 0; }
    const char16_t* Chars() const { return string != nullptr ? ScriptingStringChars(string) : nullptr; }
};
core::string ScriptingStringArgToUtf8(const ScriptingStringArg& argument);
ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, uint32_t rank);
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int32_t elementSize, uintptr_t length);
uint32_t ScriptingArrayLength(ScriptingArrayPtr array); // null-safe
int32_t ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass);
// No bounds or type checks: callers check the index against ScriptingArrayLength and use
// only arrays they made with the right element class.
inline void* ScriptingArrayElementPtr(ScriptingArrayPtr array, uint32_t index, int32_t elementSize)
{
    return ScriptingObjectBytes(array) + kScriptingArrayElementsOffset + size_t(index) * size_t(elementSize);
}
inline ScriptingObjectPtr* ScriptingArrayRefElementPtr(ScriptingArrayPtr array, uint32_t index)
{
    return static_cast<ScriptingObjectPtr*>(ScriptingArrayElementPtr(array, index, 8));
}
inline void ScriptingArraySetObject(ScriptingArrayPtr array, uint32_t index, ScriptingObjectPtr object)
{
    *ScriptingArrayRefElementPtr(array, index) = object;
}

// ---- GC handles, collection, threads, reachability -----------------------------------------
ScriptingObjectPtr ScriptingGCHandleGetTarget(uint32_t handle); // null when collected
void ScriptingGCCollect();
// The companion the scene-load reset calls right before a collection; it has nothing to do.
int ScriptingGCCollectPrepare();
ScriptingThreadPtr ScriptingThreadCurrent(); // null when the runtime has no record of the thread
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain);
void ScriptingThreadDetach(ScriptingThreadPtr thread);
bool ScriptingThreadIsAttached();
// Attaches a thread other than the main thread that the runtime does not know yet.
void AttachScriptingThreadIfNeeded(ScriptingDomainPtr domain);
// Attached threads stay attached until they end: nothing to do.
inline void DetachScriptingThreadIfNeeded() {}

typedef RuntimeLivenessState ScriptingLivenessState;
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int maxObjectCount, RuntimeLivenessReport report,
                                               void* userData, RuntimeLivenessWorld onWorldStop,
                                               RuntimeLivenessWorld onWorldStart);
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state);
void ScriptingLivenessFromStatics(ScriptingLivenessState* state);
void ScriptingLivenessEnd(ScriptingLivenessState* state);
void ScriptingRegisterInternalCall(const char* name, void* function);
