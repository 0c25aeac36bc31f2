/*
 * Resolves managed classes and methods from their names, with null for anything not found.
 * FindClassInAssembly is the base: it picks the image by assembly name and asks the runtime for
 * the class. FindScriptingClass adds nested classes written with "/", and FindScriptingMethod
 * looks for a method in the class it returns. The method searches go through a class and then up
 * its parents, filtered by parameter count and flags. The OrError functions and the corlib lookups
 * also log a failure. Nothing is cached here, so each call repeats its search.
 */
#include "scripting/lookup/ScriptingLookup.h"

#include <cstring>
#include <string_view>

#include "core/logging/Log.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
// Module assemblies are searched under the main assembly's name up to this image index.
constexpr size_t kLastFallbackImageIndex = 46;

// The requested name matches a candidate file name when equal, or when it equals the
// candidate without its directory and extension ("TolvaEngine" for "Managed/TolvaEngine.dll").
bool AssemblyNameMatches(const char* requested, const char* candidate)
{
    // A null name matches nothing, not even another null.
    if (requested == nullptr || candidate == nullptr)
        return false;
    // The whole-name test has to come first: a candidate "TolvaEngine.IMGUIModule" without an
    // extension would lose ".IMGUIModule" in the stripping below and no longer equal the same
    // requested name.
    if (strcmp(requested, candidate) == 0)
        return true;
    std::string_view stem(candidate);
    const size_t slash = stem.find_last_of('/');
    if (slash != std::string_view::npos)
        stem.remove_prefix(slash + 1);
    // Only the last dot counts: "Managed/TolvaEngine.IMGUIModule.dll" becomes
    // "TolvaEngine.IMGUIModule.dll" and then "TolvaEngine.IMGUIModule".
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string_view::npos)
        stem = stem.substr(0, dot);
    return stem == requested;
}
} // namespace

ScriptingClassPtr FindClassInAssembly(const char* assembly, const char* namespaze, const char* name)
{
    // Corlib comes straight from the runtime, so "mscorlib" and "mscorlib.dll" resolve even when
    // there is no manager or its assembly list is empty.
    if (AssemblyNameMatches(assembly, "mscorlib.dll"))
        return ScriptingClassFromName(ScriptingGetCorlib(), namespaze, name);
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || manager->GetAssemblyNames().empty())
        return nullptr;
    const std::vector<ScriptingImagePtr>& images = manager->GetImages();
    ScriptingClassPtr result = nullptr;
    int matched = -1;
    // The loop does not stop at a match: when several images match, the last one decides both the
    // result and the index tested below.
    for (size_t i = 0; i < manager->GetAssemblyNames().size() && i < images.size(); ++i)
    {
        if (images[i] == nullptr || !AssemblyNameMatches(assembly, RuntimeApiImageGetName(images[i])))
            continue;
        result = ScriptingClassFromName(images[i], namespaze, name);
        matched = int(i);
    }
    // The engine's module assemblies answer for the main one.
    if (result == nullptr && matched == 0)
    {
        // Reached only when the matching image was the first one and lacks the class. The first
        // image that has it wins. With 60 images, indices 1 to 46 are searched and 47 to 59 are
        // not; with 10, the search ends at index 9.
        for (size_t i = 1; i < images.size() && i <= kLastFallbackImageIndex && result == nullptr; ++i)
            if (images[i] != nullptr)
                result = ScriptingClassFromName(images[i], namespaze, name);
    }
    return result;
}

ScriptingClassPtr FindScriptingClass(const char* assembly, const char* namespaze, const char* name)
{
    // A plain name, or a null one, needs no splitting and goes straight to the assembly search.
    if (name == nullptr || strchr(name, '/') == nullptr)
        return FindClassInAssembly(assembly, namespaze, name);
    std::string_view rest(name);
    size_t cut = rest.find('/');
    // FindClassInAssembly needs a terminated string, so the outermost name is copied. For
    // "Outer/Inner/Leaf" that is "Outer", and `rest` becomes "Inner/Leaf"; the loop then looks up
    // "Inner" in Outer and "Leaf" in Inner.
    core::string first(rest.data(), cut, kMemTempAlloc);
    ScriptingClassPtr klass = FindClassInAssembly(assembly, namespaze, first.c_str());
    rest.remove_prefix(cut + 1);
    ScriptingClassVector nested(kMemTempAlloc);
    // A "/" at the very end adds no segment; an empty one between two "/" matches nothing.
    while (klass != nullptr && !rest.empty())
    {
        cut = rest.find('/');
        // For the last segment `cut` is npos, so substr takes all that remains and `rest` becomes
        // empty, which ends the loop.
        const std::string_view segment = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        // The vector is reused for each level and emptied first, so that types nested in the outer
        // class cannot match at the next level.
        nested.clear();
        ScriptingClassGetNestedTypes(klass, nested);
        ScriptingClassPtr found = nullptr;
        for (ScriptingClassPtr candidate : nested)
        {
            if (segment == ScriptingClassGetName(candidate))
            {
                found = candidate;
                break;
            }
        }
        // With no match this becomes null, which ends the loop and makes the whole lookup fail
        // instead of returning the enclosing class.
        klass = found;
    }
    return klass;
}

ScriptingClassPtr FindScriptingClassOrError(const char* assembly, const char* namespaze, const char* name)
{
    // Logging does not replace the result: a failed lookup still returns null, which callers must
    // test for.
    ScriptingClassPtr klass = FindScriptingClass(assembly, namespaze, name);
    if (klass == nullptr)
        ErrorStringMsg("Unable to find type [%s]%s.%s", assembly, namespaze, name);
    return klass;
}

ScriptingMethodPtr FindScriptingMethod(const char* assembly, const char* namespaze, const char* className,
                                       const char* methodName)
{
    ScriptingClassPtr klass = FindScriptingClass(assembly, namespaze, className);
    // Any parameter count is accepted, so among overloads the first one the search meets is
    // returned.
    return klass != nullptr ? ScriptingFindMethodByName(klass, methodName, kScriptingAnyParameterCount) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodOrError(const char* assembly, const char* namespaze, const char* className,
                                              const char* methodName)
{
    // A missing class and a missing method give the same null, and so the same message.
    ScriptingMethodPtr method = FindScriptingMethod(assembly, namespaze, className, methodName);
    if (method == nullptr)
        ErrorStringMsg("Unable to find method %s in [%s]%s.%s", methodName, assembly, namespaze, className);
    return method;
}

ScriptingClassPtr FindCorlibClass(const char* namespaze, const char* name)
{
    // The name goes to the runtime as it is; "/" is not split into nested classes here.
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), namespaze, name);
    if (klass == nullptr)
        ErrorStringMsg("Unable to find corlib type %s.%s", namespaze, name);
    return klass;
}

ScriptingMethodPtr FindCorlibMethod(const char* namespaze, const char* className, const char* methodName)
{
    // The class is fetched directly and not through FindCorlibClass, so a missing class logs one
    // message, the one about the method.
    ScriptingClassPtr klass = ScriptingClassFromName(ScriptingGetCorlib(), namespaze, className);
    ScriptingMethodPtr method =
        klass != nullptr ? ScriptingFindMethodByName(klass, methodName, kScriptingAnyParameterCount) : nullptr;
    if (method == nullptr)
        ErrorStringMsg("Unable to find method %s in corlib %s.%s", methodName, namespaze, className);
    return method;
}

ScriptingMethodPtr ScriptingFindMethodByName(ScriptingClassPtr klass, const char* name, int parameterCount, int flags)
{
    // The class itself is searched before its parents, so its own match hides one of the same name
    // further up. A candidate that fails a filter does not end the search: asked for one
    // parameter, a class with only Foo() is passed over and Foo(int) of its parent is returned.
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
    {
        // The runtime keeps its place in `iter`; null starts the enumeration, so each class needs
        // a fresh one.
        void* iter = nullptr;
        while (ScriptingMethodPtr method = RuntimeApiClassGetMethods(klass, &iter))
        {
            if (strcmp(ScriptingMethodGetName(method), name) != 0)
                continue;
            const int count = ScriptingMethodGetParamCount(method);
            if (parameterCount != kScriptingAnyParameterCount && count != parameterCount)
                continue;
            // A generic method definition cannot be called until it is instantiated.
            if (RuntimeApiMethodIsGeneric(method) && !RuntimeApiMethodIsInflated(method))
                continue;
            const bool isInstance = ScriptingMethodIsInstance(method);
            // The flags add up, and a method must satisfy all that are set. Static-only together
            // with instance-only therefore matches nothing.
            if ((flags & kScriptingMethodStaticOnly) != 0 && isInstance)
                continue;
            if ((flags & kScriptingMethodInstanceOnly) != 0 && !isInstance)
                continue;
            if ((flags & kScriptingMethodNoParameters) != 0 && count > 0)
                continue;
            return method;
        }
        // Tested only after the class's own methods have been gone through, so the flag stops the
        // climb and not the search of the class itself.
        if ((flags & kScriptingMethodThisClassOnly) != 0)
            return nullptr;
    }
    return nullptr;
}

// The name search itself moves to the base classes unless flag 8 keeps it to this class.
ScriptingMethodPtr ScriptingFindMethodInClassOrBases(ScriptingClassPtr klass, const char* name, int flags)
{
    return ScriptingFindMethodByName(klass, name, kScriptingAnyParameterCount, flags);
}

ScriptingMethodPtr FindScriptingMethodInHierarchy(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    // stopClass is excluded: its methods and those of its parents are not considered, while a null
    // stopClass lets the search run to the root. The this-class-only flag is essential, since the
    // inner search would otherwise climb past stopClass by itself.
    for (; klass != nullptr && klass != stopClass; klass = ScriptingClassGetParent(klass))
        if (ScriptingMethodPtr method =
                ScriptingFindMethodByName(klass, name, kScriptingAnyParameterCount, kScriptingMethodThisClassOnly))
            return method;
    return nullptr;
}

ScriptingClassPtr FindFirstNonGenericDefinitionBase(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    // A class that is not a generic definition is returned unchanged; for a definition Pool<T>
    // deriving from a plain class Base the result is Base. The climb can also end on stopClass
    // itself or on null, so callers must be ready for both.
    while (klass != nullptr && klass != stopClass && ScriptingClassIsGenericTypeDefinition(klass))
        klass = ScriptingClassGetParent(klass);
    return klass;
}
