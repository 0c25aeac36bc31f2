/*
 * Mostly thin calls into the runtime: object arguments go through ToRuntimeObject, object results
 * come back through FromRuntimeObject, and strings and arrays are cast to the runtime's own record
 * types. Only a few functions check for null; the others hand it on. The code with logic of its
 * own is the UTF-16 to UTF-8 conversion shared by ScriptingStringToUtf8 and
 * ScriptingStringArgToUtf8, the loops that collect a class's members, and the attaching of
 * threads. No state is kept here between calls.
 */
#include "scripting/runtime/ScriptingRuntime.h"

#include "core/memory/MemoryManager.h"
#include "core/text/UTF8.h"
#include "core/threads/ThreadId.h"

// ---- Classes ----------------------------------------------------------------------------
ScriptingClassPtr ScriptingClassFromName(ScriptingImagePtr image, const char* namespaze, const char* name)
{
    return RuntimeApiClassFromName(image, namespaze, name);
}
const char* ScriptingClassGetName(ScriptingClassPtr klass) { return RuntimeApiClassGetName(klass); }
const char* ScriptingClassGetNamespace(ScriptingClassPtr klass) { return RuntimeApiClassGetNamespace(klass); }
ScriptingClassPtr ScriptingClassGetParent(ScriptingClassPtr klass) { return RuntimeApiClassGetParent(klass); }
ScriptingClassPtr ScriptingClassGetDeclaringClass(ScriptingClassPtr klass) { return RuntimeApiClassGetDeclaringClass(klass); }
ScriptingImagePtr ScriptingClassGetImage(ScriptingClassPtr klass) { return RuntimeApiClassGetImage(klass); }
const char* ScriptingClassGetAssemblyName(ScriptingClassPtr klass) { return RuntimeApiClassGetImageName(klass); }
ScriptingTypePtr ScriptingClassGetType(ScriptingClassPtr klass) { return RuntimeApiClassGetType(klass); }

ScriptingObjectPtr ScriptingClassGetSystemType(ScriptingClassPtr klass)
{
    // Tested first so that a null class never reaches the runtime, which is asked twice: for the
    // class's type, then for that type's System.Type object.
    if (klass == nullptr)
        return nullptr;
    return FromRuntimeObject(RuntimeApiGetTypeObject(RuntimeApiClassGetType(klass)));
}

ScriptingClassPtr ScriptingClassFromSystemType(ScriptingObjectPtr systemType)
{
    return systemType != nullptr ? RuntimeApiClassFromSystemType(ToRuntimeObject(systemType)) : nullptr;
}

ScriptingClassPtr ScriptingClassFromType(ScriptingTypePtr type) { return RuntimeApiClassFromType(type); }
bool ScriptingClassIsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    // The true makes implemented interfaces count as well as base classes; ScriptingClassHasParent
    // is the one to use when only the base-class chain matters.
    return RuntimeApiClassIsSubclassOf(klass, base, true);
}
bool ScriptingClassHasParent(ScriptingClassPtr klass, ScriptingClassPtr base) { return RuntimeApiClassHasParent(klass, base); }
bool ScriptingClassIsValueType(ScriptingClassPtr klass) { return RuntimeApiClassIsValueType(klass); }
bool ScriptingClassIsEnum(ScriptingClassPtr klass) { return RuntimeApiClassIsEnum(klass); }
bool ScriptingClassIsAbstract(ScriptingClassPtr klass) { return RuntimeApiClassIsAbstract(klass); }
bool ScriptingClassIsInterface(ScriptingClassPtr klass) { return RuntimeApiClassIsInterface(klass); }
bool ScriptingClassIsGenericTypeDefinition(ScriptingClassPtr klass) { return RuntimeApiClassIsGenericTypeDefinition(klass); }
bool ScriptingClassIsGenericInstance(ScriptingClassPtr klass) { return RuntimeApiClassIsGeneric(klass); }
uint32_t ScriptingClassGetFlags(ScriptingClassPtr klass) { return RuntimeApiClassGetFlags(klass); }
int32_t ScriptingClassGetInstanceSize(ScriptingClassPtr klass) { return RuntimeApiClassInstanceSize(klass); }
int32_t ScriptingClassArrayElementSize(ScriptingClassPtr klass) { return RuntimeApiClassElementSize(klass); }
ScriptingTypePtr ScriptingClassGetEnumBaseType(ScriptingClassPtr klass) { return RuntimeApiClassEnumBaseType(klass); }
bool ScriptingClassHasAttribute(ScriptingClassPtr klass, ScriptingClassPtr attributeClass)
{
    return RuntimeApiClassHasAttribute(klass, attributeClass);
}

void ScriptingClassGetMethods(ScriptingClassPtr klass, ScriptingMethodVector& out)
{
    // The runtime keeps its place in iter, which must start as null; a null method ends the loop.
    // Results go behind whatever out already holds, so a caller that reuses a vector has to clear
    // it first. The field and nested-type loops below work the same way.
    void* iter = nullptr;
    while (ScriptingMethodPtr method = RuntimeApiClassGetMethods(klass, &iter))
        out.push_back(method);
}

void ScriptingClassGetFields(ScriptingClassPtr klass, ScriptingFieldVector& out)
{
    void* iter = nullptr;
    while (ScriptingFieldPtr field = RuntimeApiClassGetFields(klass, &iter))
        out.push_back(field);
}

void ScriptingClassGetNestedTypes(ScriptingClassPtr klass, ScriptingClassVector& out)
{
    void* iter = nullptr;
    while (ScriptingClassPtr nested = RuntimeApiClassGetNestedTypes(klass, &iter))
        out.push_back(nested);
}

ScriptingFieldPtr ScriptingClassGetFieldFromName(ScriptingClassPtr klass, const char* name)
{
    return RuntimeApiClassGetFieldFromName(klass, name);
}
ScriptingImagePtr ScriptingGetCorlib() { return RuntimeApiGetCorlib(); }
ScriptingDomainPtr ScriptingDomainGet() { return RuntimeApiDomainGet(); }

// ---- Methods, fields, types ---------------------------------------------------------------
const char* ScriptingMethodGetName(ScriptingMethodPtr method) { return RuntimeApiMethodGetName(method); }
int ScriptingMethodGetParamCount(ScriptingMethodPtr method) { return int(RuntimeApiMethodGetParamCount(method)); }
ScriptingTypePtr ScriptingMethodGetParamType(ScriptingMethodPtr method, int index)
{
    // A negative index is caught before the cast, which would turn -1 into 4294967295. The upper
    // end is left to the runtime.
    return index < 0 ? nullptr : RuntimeApiMethodGetParam(method, uint32_t(index));
}
ScriptingTypePtr ScriptingMethodGetReturnType(ScriptingMethodPtr method) { return RuntimeApiMethodGetReturnType(method); }
ScriptingClassPtr ScriptingMethodGetClass(ScriptingMethodPtr method) { return RuntimeApiMethodGetClass(method); }
bool ScriptingMethodIsInstance(ScriptingMethodPtr method) { return RuntimeApiMethodIsInstance(method); }
bool ScriptingMethodHasAttribute(ScriptingMethodPtr method, ScriptingClassPtr attributeClass)
{
    return RuntimeApiMethodHasAttribute(method, attributeClass);
}
ScriptingMethodPtr ScriptingObjectGetVirtualMethod(ScriptingObjectPtr object, ScriptingMethodPtr method)
{
    // Finds the implementation a virtual call on this object would run: for a base-class method
    // that the object's class overrides, the override.
    return RuntimeApiObjectGetVirtualMethod(ToRuntimeObject(object), method);
}
const char* ScriptingFieldGetName(ScriptingFieldPtr field) { return RuntimeApiFieldGetName(field); }
ScriptingTypePtr ScriptingFieldGetType(ScriptingFieldPtr field) { return RuntimeApiFieldGetType(field); }
// For an instance field the offset counts from the start of the object, so it is added to
// ScriptingObjectBytes as it is; a first field at 16 already has the 16-byte header in it.
size_t ScriptingFieldGetOffset(ScriptingFieldPtr field) { return RuntimeApiFieldGetOffset(field); }
ScriptingClassPtr ScriptingFieldGetParent(ScriptingFieldPtr field) { return RuntimeApiFieldGetParent(field); }
uint32_t ScriptingFieldGetFlags(ScriptingFieldPtr field) { return RuntimeApiFieldGetFlags(field); }
bool ScriptingFieldHasAttribute(ScriptingFieldPtr field, ScriptingClassPtr attributeClass)
{
    return RuntimeApiFieldHasAttribute(field, attributeClass);
}

int32_t ScriptingFieldGetAttributeTexts(ScriptingFieldPtr field, ScriptingClassPtr attributeClass, const char** texts, int32_t capacity)
{
    return RuntimeApiFieldGetAttributeTexts(field, attributeClass, texts, capacity);
}
int ScriptingTypeGetTypeCode(ScriptingTypePtr type) { return RuntimeApiTypeGetTypeCode(type); }
ScriptingClassPtr ScriptingTypeGetClassOrElementClass(ScriptingTypePtr type)
{
    return RuntimeApiTypeGetClassOrElementClass(type);
}
char* ScriptingTypeGetName(ScriptingTypePtr type) { return RuntimeApiTypeGetName(type); }

// ---- Objects, strings, arrays -------------------------------------------------------------
ScriptingObjectPtr ScriptingObjectNew(ScriptingClassPtr klass) { return FromRuntimeObject(RuntimeObjectNewOrNull(klass)); }
ScriptingClassPtr ScriptingObjectGetClass(ScriptingObjectPtr object) { return RuntimeApiObjectGetClass(ToRuntimeObject(object)); }
void* ScriptingObjectUnbox(ScriptingObjectPtr boxed) { return RuntimeApiValueUnbox(ToRuntimeObject(boxed)); }

int32_t ScriptingObjectGetInstanceID(ScriptingObjectPtr wrapper)
{
    // The cached pointer is untyped, and this cast holds only for wrappers that
    // BindScriptingWrapper bound to an Object. GetOrCreateHolderWrapper stores the address of a
    // ScriptingGCHandle in the same place, so its wrappers must not be passed here.
    const Object* native = static_cast<const Object*>(ScriptingObjectGetCachedPtr(wrapper));
    return native != nullptr ? native->GetInstanceID() : 0;
}

ScriptingStringPtr ScriptingStringNew(const char* utf8) { return FromRuntimeObject(RuntimeApiStringNewUtf8(utf8)); }
ScriptingStringPtr ScriptingStringNewWithLength(const char* utf8, uint32_t byteCount)
{
    // The count is in UTF-8 bytes, not characters: an accented letter stored in two bytes counts 2
    // but becomes one UTF-16 unit.
    return FromRuntimeObject(RuntimeApiStringNewUtf8Len(utf8, byteCount));
}
// Makes no null check, and neither does ScriptingStringChars; ScriptingStringToUtf8 and
// ScriptingStringArg test the string before calling either.
int32_t ScriptingStringLength(ScriptingStringPtr string)
{
    return RuntimeApiStringLength(reinterpret_cast<const RuntimeString*>(string));
}
char16_t* ScriptingStringChars(ScriptingStringPtr string)
{
    return RuntimeApiStringChars(reinterpret_cast<RuntimeString*>(string));
}

namespace
{
// Up to this many bytes of converted text live on the stack (499 code units).
constexpr int32_t kStackConversionBytes = 1999;

core::string Utf16ToUtf8(const char16_t* units, int32_t length)
{
    // Also guards the read of sourceEnd[-1] below, which needs at least one unit.
    if (units == nullptr || length <= 0)
        return core::string(kMemString);
    // Four bytes per unit is always enough: a single unit needs at most 3, and a surrogate pair
    // needs 4 for its two units. So 499 units reserve 1996 bytes and stay on the stack, while 500
    // reserve 2000 and go to the heap. The 64-bit product keeps very long strings from
    // overflowing, as 600 million units would in 32 bits.
    const int64_t bytes = int64_t(length) * 4;
    char stackBuffer[kStackConversionBytes];
    char* buffer = stackBuffer;
    if (bytes > kStackConversionBytes)
        buffer = static_cast<char*>(TOLVA_MALLOC(kMemTempAlloc, size_t(bytes)));
    // An unpaired surrogate ends the text (a high one as the last unit included); what came
    // before it stands and the failure is not reported.
    const uint16_t* source = reinterpret_cast<const uint16_t*>(units);
    const uint16_t* sourceEnd = source + length;
    // Drops a high surrogate with nothing after it: of the units 0x0041 0xD83D only the letter A
    // is converted. If it was the only unit, the source range becomes empty and so does the
    // result.
    if (sourceEnd[-1] >= 0xD800 && sourceEnd[-1] <= 0xDBFF)
        --sourceEnd;
    uint8_t* out = reinterpret_cast<uint8_t*>(buffer);
    // The converter moves out past the last byte written, so its distance from buffer is the
    // length of the text and no terminator is needed.
    ConvertUTF16ToUTF8Core(&source, sourceEnd, &out, out + bytes, false);
    // Has to come before the free below, since the text is read from buffer.
    core::string result(buffer, size_t(out - reinterpret_cast<uint8_t*>(buffer)), kMemString);
    if (buffer != stackBuffer)
        TOLVA_FREE(kMemTempAlloc, buffer);
    return result;
}
} // namespace

core::string ScriptingStringToUtf8(ScriptingStringPtr string)
{
    if (string == nullptr)
        return core::string(kMemString);
    return Utf16ToUtf8(ScriptingStringChars(string), ScriptingStringLength(string));
}

core::string ScriptingStringArgToUtf8(const ScriptingStringArg& argument)
{
    // Chars() and Length() give null and 0 for a null string, which Utf16ToUtf8 turns into an
    // empty text, so no check is needed here.
    return Utf16ToUtf8(argument.Chars(), argument.Length());
}

ScriptingClassPtr ScriptingArrayClassGet(ScriptingClassPtr elementClass, uint32_t rank)
{
    return RuntimeApiArrayClassGet(elementClass, rank);
}
ScriptingArrayPtr ScriptingArrayNew(ScriptingClassPtr elementClass, int32_t, uintptr_t length)
{
    // The element size in the signature is not used; the runtime gets only the element class and
    // the length.
    return FromRuntimeObject(RuntimeApiArrayNew(elementClass, length));
}
uint32_t ScriptingArrayLength(ScriptingArrayPtr array)
{
    return array != nullptr ? RuntimeApiArrayLength(reinterpret_cast<const RuntimeArray*>(array)) : 0;
}
int32_t ScriptingArrayClassElementSize(ScriptingClassPtr arrayClass) { return RuntimeApiArrayElementSize(arrayClass); }

// ---- GC handles, collection, threads, reachability -----------------------------------------
ScriptingObjectPtr ScriptingGCHandleGetTarget(uint32_t handle) { return FromRuntimeObject(RuntimeApiGcHandleGetTarget(handle)); }
void ScriptingGCCollect() { RuntimeApiGcCollect(0); }
int ScriptingGCCollectPrepare() { return 0; }
ScriptingThreadPtr ScriptingThreadCurrent() { return RuntimeApiThreadCurrent(); }
ScriptingThreadPtr ScriptingThreadAttach(ScriptingDomainPtr domain) { return RuntimeApiThreadAttach(domain); }
void ScriptingThreadDetach(ScriptingThreadPtr thread) { RuntimeApiThreadDetach(thread); }
bool ScriptingThreadIsAttached() { return ScriptingThreadCurrent() != nullptr; }

void AttachScriptingThreadIfNeeded(ScriptingDomainPtr domain)
{
    // The main thread returns without asking the runtime. On other threads the null test below
    // means that only the first call attaches and later ones change nothing.
    if (CurrentThreadIsMainThread())
        return;
    if (ScriptingThreadCurrent() == nullptr)
        ScriptingThreadAttach(domain);
}

// Opens a reachability walk. The returned state is passed to ScriptingLivenessFromRoot and
// ScriptingLivenessFromStatics, which choose where the walk starts, and goes last to
// ScriptingLivenessEnd; it must not be used after that.
ScriptingLivenessState* ScriptingLivenessBegin(ScriptingClassPtr filter, int maxObjectCount, RuntimeLivenessReport report,
                                               void* userData, RuntimeLivenessWorld onWorldStop,
                                               RuntimeLivenessWorld onWorldStart)
{
    return RuntimeApiLivenessBegin(filter, maxObjectCount, report, userData, onWorldStop, onWorldStart);
}
void ScriptingLivenessFromRoot(ScriptingObjectPtr root, ScriptingLivenessState* state)
{
    RuntimeApiLivenessFromRoot(ToRuntimeObject(root), state);
}
void ScriptingLivenessFromStatics(ScriptingLivenessState* state) { RuntimeApiLivenessFromStatics(state); }
void ScriptingLivenessEnd(ScriptingLivenessState* state) { RuntimeApiLivenessEnd(state); }
void ScriptingRegisterInternalCall(const char* name, void* function) { RuntimeApiRegisterInternalCall(name, function); }
