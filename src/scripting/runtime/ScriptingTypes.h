#pragma once
// The handle types the engine holds managed-runtime records by. They are the runtime's own
// records, owned by it; the engine never frees them and reads inside only the layouts
// below. Objects, strings and arrays are all ScriptingObjectPtr, as engine objects keep
// their wrapper (src/objects/base/Object.h).
#include <cstddef>
#include <cstdint>

#include "cilnat/RuntimeApi.h"
#include "objects/base/Object.h"

typedef RuntimeClass* ScriptingClassPtr;
typedef const RuntimeMethod* ScriptingMethodPtr;
typedef RuntimeField* ScriptingFieldPtr;
typedef const RuntimeType* ScriptingTypePtr;
typedef const RuntimeImage* ScriptingImagePtr;
typedef RuntimeDomain* ScriptingDomainPtr;
typedef RuntimeThread* ScriptingThreadPtr;
typedef ScriptingObjectPtr ScriptingStringPtr;
typedef ScriptingObjectPtr ScriptingArrayPtr;
typedef ScriptingObjectPtr ScriptingExceptionPtr;

// Layouts engine code reads in place (byte offsets from the object's start, 64-bit).
inline constexpr size_t kScriptingObjectHeaderSize = 16;   // boxed values and first fields start here
inline constexpr size_t kScriptingCachedPtrOffset = 16;    // an engine object wrapper's native pointer
inline constexpr size_t kScriptingStringLengthOffset = 16; // int32 length in UTF-16 units
inline constexpr size_t kScriptingStringCharsOffset = 20;  // the units
inline constexpr size_t kScriptingArrayCountOffset = 24;   // int32 element count
inline constexpr size_t kScriptingArrayElementsOffset = 32;

// The one place the engine's opaque object pointer turns into the runtime's.
inline RuntimeObject* ToRuntimeObject(ScriptingObjectPtr object) { return reinterpret_cast<RuntimeObject*>(object); }
inline ScriptingObjectPtr FromRuntimeObject(const void* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(const_cast<void*>(object));
}
inline char* ScriptingObjectBytes(ScriptingObjectPtr object) { return reinterpret_cast<char*>(object); }
