// Finding classes and methods by assembly, namespace and name.
#include <gtest/gtest.h>

#include <functional>

#include "ScriptingTestSupport.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "support/LogCapture.h"

// Exercises the free lookup functions against the assemblies the MonoManager has loaded. Class
// lookups go from an assembly name to its image and then to a namespace and class name, with
// slashes walking down into nested classes; method lookups start at a class and may climb to its
// bases under a parameter count and flags. Two tests put a ScopedMonoManager with their own
// assembly list in place for a block, because the results depend on which images are loaded and at
// which index. The last test separates the forms that log a miss from those that return null
// quietly.
TEST(ScriptingLookup, TheClassLibraryNamesSearchOnlyTheClassLibrary)
{
    for (const char* name : {"mscorlib.dll", "mscorlib"})
    {
        SCOPED_TRACE(name);
        ScriptingClassPtr string = FindClassInAssembly(name, "System", "String");
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(ScriptingClassGetImage(string), ScriptingGetCorlib());
        // TestWidget does exist in an engine assembly, so null here shows that a class library
        // name does not go on to search the other images.
        EXPECT_EQ(FindClassInAssembly(name, "TolvaEngine", "TestWidget"), nullptr);
    }
    // The same limit from the other side: the main assembly's wider search does not reach the
    // class library.
    EXPECT_EQ(FindClassInAssembly("TolvaEngine.dll", "System", "String"), nullptr);
}

TEST(ScriptingLookup, AssemblyNamesMatchWithOrWithoutTheirExtension)
{
    EXPECT_NE(FindClassInAssembly("TolvaEngine.CoreModule.dll", "TolvaEngine", "TestWidget"), nullptr);
    EXPECT_NE(FindClassInAssembly("TolvaEngine.CoreModule", "TolvaEngine", "TestWidget"), nullptr);
    // "TolvaEngine.Core" is a prefix of a loaded assembly's name. Dropping the extension is the
    // one shortening that matches.
    EXPECT_EQ(FindClassInAssembly("TolvaEngine.Core", "TolvaEngine", "TestWidget"), nullptr);
    // Exact and case-sensitive.
    EXPECT_EQ(FindClassInAssembly("TolvaEngine.CoreModule.dll", "TolvaEngine", "testwidget"), nullptr);
    EXPECT_EQ(FindClassInAssembly("TolvaEngine.CoreModule.dll", "tolvaengine", "TestWidget"), nullptr);
    // A module's class under the main assembly's name; nowhere gives null.
    EXPECT_NE(FindClassInAssembly("TolvaEngine.dll", "TolvaEngine.U2D", "TestBody2D"), nullptr);
    // Null after the fallback has run too: the main assembly's name widens the search, but a class
    // that no searched image has is still a miss.
    EXPECT_EQ(FindClassInAssembly("TolvaEngine.dll", "TolvaEngine", "Nowhere"), nullptr);
    // Only the main assembly has the fallback.
    EXPECT_EQ(FindClassInAssembly("TolvaEngine.Physics2DModule.dll", "TolvaEngine", "TestWidget"), nullptr);
    EXPECT_EQ(FindClassInAssembly("TolvaEngine.MissingModule.dll", "TolvaEngine", "TestWidget"), nullptr);
}

// Pins the last image index that the main assembly's fallback reaches: 46 is searched and 47 is
// not.
TEST(ScriptingLookup, TheMainAssemblyFallbackNeverPassesIndex46)
{
    for (size_t index : {46u, 47u})
    {
        SCOPED_TRACE(index);
        // Empty names fill the gap, so the far module lands exactly at the wanted index: for 46
        // the list has 47 entries, of which only the first and the last are named.
        std::vector<core::string> names(index + 1, core::string(""));
        names[0] = "TolvaEngine.dll";
        names[index] = "TolvaEngine.FarModule.dll";
        ScopedMonoManager far(names);
        ASSERT_NE(far.Get()->GetImages()[index], nullptr);
        ScriptingClassPtr found = FindClassInAssembly("TolvaEngine.dll", "TolvaEngine", "FarAway");
        // Found at 46, null at 47. The direct lookup below succeeds in both rounds, so the null at
        // 47 comes from the fallback's range and not from a missing image or class.
        EXPECT_EQ(found != nullptr, index == 46);
        EXPECT_NE(FindClassInAssembly("TolvaEngine.FarModule.dll", "TolvaEngine", "FarAway"), nullptr);
    }
}

TEST(ScriptingLookup, EmptyAssemblyNamesLoadNoImage)
{
    ScopedMonoManager none({});
    EXPECT_EQ(FindClassInAssembly("TolvaEngine.dll", "TolvaEngine", "TestWidget"), nullptr);
    // The class library is found without any assembly name in the list.
    EXPECT_NE(FindClassInAssembly("mscorlib.dll", "System", "Object"), nullptr);
    const std::vector<ScriptingImagePtr>& images = LoadedMonoManager()->GetImages();
    // The list keeps one entry per assembly name, null where nothing was loaded. Image indices
    // therefore equal name indices, and a gap does not shift the entries after it.
    ASSERT_EQ(images.size(), DefaultAssemblyNames().size());
    EXPECT_EQ(images[3], nullptr) << "an empty name";
    EXPECT_EQ(images[4], nullptr) << "an assembly the runtime does not have";
    EXPECT_EQ(LoadedMonoManager()->GetAssemblyIndexOfImage(images[2]), 2);
    // The class library's image is not an entry of the list, so it has no index.
    EXPECT_EQ(LoadedMonoManager()->GetAssemblyIndexOfImage(ScriptingGetCorlib()), -1);
}

TEST(ScriptingLookup, NestedClassNames)
{
    ScriptingClassPtr outer = FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "Outer");
    ScriptingClassPtr inner = FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "Outer/Inner");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ScriptingClassGetDeclaringClass(inner), outer);
    // A trailing slash leaves an empty last part, which is ignored; the empty part in the middle
    // of "Outer//Inner" makes the lookup fail.
    EXPECT_EQ(FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "Outer/"), outer);
    EXPECT_EQ(FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "Outer//Inner"), nullptr);
    EXPECT_EQ(FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "Outer/Missing"), nullptr);
    EXPECT_EQ(FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "Inner"), nullptr) << "nested classes need their path";
}

TEST(ScriptingLookup, MethodsByNameAndFlags)
{
    ScriptingClassPtr base = FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "LookupBase");
    ScriptingClassPtr derived = FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "LookupDerived");
    const struct
    {
        // -1 accepts any parameter count; 0 and above must match exactly, so 3 finds nothing.
        int count;
        int flags;
        ScriptingClassPtr declaring;   // null: nothing found
        int parameters;
    } cases[] = {
        {-1, 0, derived, 1},                                     // the first of the class's own
        {2, 0, derived, 2},
        {0, 0, base, 0},                                         // found in the base
        {-1, kScriptingMethodInstanceOnly, derived, 2},
        {-1, kScriptingMethodStaticOnly, derived, 1},
        {-1, kScriptingMethodNoParameters, base, 0},
        {-1, kScriptingMethodNoParameters | kScriptingMethodThisClassOnly, nullptr, 0},
        {0, kScriptingMethodThisClassOnly, nullptr, 0},
        {-1, kScriptingMethodStaticOnly | kScriptingMethodNoParameters, nullptr, 0},
        {3, 0, nullptr, 0},
    };
    // The lookups all start at the derived class, which has Act with one parameter (static) and
    // with two (instance). The version without parameters is in the base, so it is lost as soon as
    // kScriptingMethodThisClassOnly stops the climb.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " flags " << c.flags);
        ScriptingMethodPtr method = ScriptingFindMethodByName(derived, "Act", c.count, c.flags);
        if (c.declaring == nullptr)
        {
            EXPECT_EQ(method, nullptr);
            continue;
        }
        ASSERT_NE(method, nullptr);
        EXPECT_EQ(ScriptingMethodGetClass(method), c.declaring);
        EXPECT_EQ(ScriptingMethodGetParamCount(method), c.parameters);
    }
    // The static filter holds for inherited methods as well: OnlyInBase is static, so it is found
    // from the derived class here and refused by the instance filter below.
    EXPECT_NE(ScriptingFindMethodByName(derived, "OnlyInBase", -1, kScriptingMethodStaticOnly), nullptr);
    EXPECT_EQ(ScriptingFindMethodByName(derived, "OnlyInBase", -1, kScriptingMethodInstanceOnly), nullptr);
    // An open generic method definition is never returned.
    EXPECT_EQ(ScriptingFindMethodByName(base, "Generic", -1, 0), nullptr);
    EXPECT_EQ(ScriptingFindMethodByName(derived, "Generic", 0), nullptr);

    EXPECT_EQ(ScriptingMethodGetClass(ScriptingFindMethodInClassOrBases(derived, "Act", kScriptingMethodNoParameters)), base);
    EXPECT_EQ(ScriptingFindMethodInClassOrBases(derived, "OnlyInBase", kScriptingMethodThisClassOnly), nullptr);
    // With a null stop class the climb covers the bases; with the base as stop class it ends
    // before the base is searched.
    EXPECT_EQ(ScriptingMethodGetClass(FindScriptingMethodInHierarchy("OnlyInBase", derived, nullptr)), base);
    EXPECT_EQ(FindScriptingMethodInHierarchy("OnlyInBase", derived, base), nullptr) << "stops before the stop class";
    EXPECT_EQ(FindFirstNonGenericDefinitionBase(derived, nullptr), derived);
    // A generic type definition gives way to its first base that is not one, unless it is the
    // stop class.
    ScriptingClassPtr list = FindCorlibClass("System.Collections.Generic", "List`1");
    ASSERT_NE(list, nullptr);
    // The expected class is the direct parent, since the parent of List`1 is not a generic
    // definition itself.
    EXPECT_EQ(FindFirstNonGenericDefinitionBase(list, nullptr), ScriptingClassGetParent(list));
    EXPECT_EQ(FindFirstNonGenericDefinitionBase(list, list), list);
}

TEST(ScriptingLookup, TheOrErrorFormsAndTheClassLibraryLookupsLogTheirMisses)
{
    const struct
    {
        // Returns true when the lookup came back null, so one table can hold both class and method
        // lookups.
        std::function<bool()> lookup;
        const char* message;
    } cases[] = {
        {[] { return FindScriptingClassOrError("TolvaEngine.dll", "TolvaEngine", "Nope") == nullptr; },
         "Unable to find type [TolvaEngine.dll]TolvaEngine.Nope"},
        {[] { return FindScriptingMethodOrError("TolvaEngine.dll", "TolvaEngine", "LookupBase", "Nope") == nullptr; },
         "Unable to find method Nope in [TolvaEngine.dll]TolvaEngine.LookupBase"},
        {[] { return FindScriptingMethodOrError("TolvaEngine.dll", "TolvaEngine", "Nope", "Act") == nullptr; },
         "Unable to find method Act in [TolvaEngine.dll]TolvaEngine.Nope"},
        {[] { return FindCorlibClass("System", "Nope") == nullptr; }, "Unable to find corlib type System.Nope"},
        {[] { return FindCorlibMethod("System", "String", "Nope") == nullptr; }, "Unable to find method Nope in corlib System.String"},
    };
    for (const auto& c : cases)
    {
        // A new capture per case keeps an earlier case's messages out of the count, which must be
        // exactly one.
        LogCapture log;
        EXPECT_TRUE(c.lookup());
        EXPECT_EQ(log.Count(c.message), 1u) << c.message << "\n" << log.Text();
    }
    // From here nothing may be logged: the plain forms miss silently, and the logging forms stay
    // quiet when they find their target.
    LogCapture quiet;
    EXPECT_EQ(FindScriptingClass("TolvaEngine.dll", "TolvaEngine", "Nope"), nullptr);
    EXPECT_EQ(FindScriptingMethod("TolvaEngine.dll", "TolvaEngine", "LookupBase", "Nope"), nullptr);
    EXPECT_NE(FindScriptingClassOrError("TolvaEngine.dll", "TolvaEngine", "Outer/Inner"), nullptr);
    EXPECT_NE(FindCorlibMethod("System.Collections", "IEnumerator", "MoveNext"), nullptr);
    EXPECT_EQ(quiet.Lines().size(), 0u) << quiet.Text();
}
