#pragma once
// Finding managed classes and methods by assembly, namespace and name: exact and
// case-sensitive; generic classes carry their arity suffix ("ExposedReference`1"). Users
// look up once and cache the handle (module class tables, script caches).
#include "scripting/runtime/ScriptingTypes.h"

// Flags of ScriptingFindMethodByName.
enum ScriptingMethodSearchFlags : int
{
    kScriptingMethodInstanceOnly = 1,
    kScriptingMethodStaticOnly = 2,
    kScriptingMethodNoParameters = 4,
    kScriptingMethodThisClassOnly = 8,   // no search of the base classes
};
inline constexpr int kScriptingAnyParameterCount = -1;

// "mscorlib.dll" (or "mscorlib") searches the class library only. A class asked for under
// the engine's main assembly (the first of the MonoManager's) is also searched for in the
// module assemblies.
ScriptingClassPtr FindClassInAssembly(const char* assembly, const char* namespaze, const char* name);
// A name holding "/" names nested classes, outermost first.
ScriptingClassPtr FindScriptingClass(const char* assembly, const char* namespaze, const char* name);
// Null logs "Unable to find type [%s]%s.%s".
ScriptingClassPtr FindScriptingClassOrError(const char* assembly, const char* namespaze, const char* name);
ScriptingMethodPtr FindScriptingMethod(const char* assembly, const char* namespaze, const char* className,
                                       const char* methodName);
// Null logs "Unable to find method %s in [%s]%s.%s".
ScriptingMethodPtr FindScriptingMethodOrError(const char* assembly, const char* namespaze, const char* className,
                                              const char* methodName);
// Null logs "Unable to find corlib type %s.%s".
ScriptingClassPtr FindCorlibClass(const char* namespaze, const char* name);
// Null logs "Unable to find method %s in corlib %s.%s".
ScriptingMethodPtr FindCorlibMethod(const char* namespaze, const char* className, const char* methodName);

// A parameter count of -1 accepts any count. Open generic methods are never returned.
ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount, int flags);
inline ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount)
{
    return ScriptingFindMethodByName(klass, name, parameterCount, 0);
}
ScriptingMethodPtr ScriptingFindMethodInClassOrBases(ScriptingClassPtr klass, const char* name, int flags);
// Searches the class alone, then each base alone, stopping before the stop class.
ScriptingMethodPtr FindScriptingMethodInHierarchy(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr FindFirstNonGenericDefinitionBase(ScriptingClassPtr klass, ScriptingClassPtr stopClass);
