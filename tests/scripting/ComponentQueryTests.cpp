// Component queries by managed type: the collectors' inactive rules, the three kinds of
// query type, array and list results, and the fast path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ServiceTestWorld.h"
#include "bindings/BindingTestSupport.h"
#include "cilnat/Runtime.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/queries/ComponentQuery.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

using cilnat::Ref;

namespace
{
ScriptingClassPtr EngineClass(const char* name)
{
    return FindClassInAssembly("TolvaEngine.CoreModule.dll", "TolvaEngine", name);
}
ScriptingObjectPtr TypeOfClass(ScriptingClassPtr klass) { return ScriptingClassGetSystemType(klass); }

class ComponentQueryTest : public ServiceTest
{
protected:
    // root
    //   a          a1 under it
    //   b (off)    b1 under it, whose only probe is a TestProbeChild
    void SetUp() override
    {
        ServiceTest::SetUp();
        root = NewGameObject("root");
        a = Child("a", *root, true);
        a1 = Child("a1", *a, true);
        b = Child("b", *root, false);
        b1 = Child("b1", *b, true);
        for (GameObject* go : {root, a, a1, b})
            AddComponentUnchecked(*go, TypeOf<TestProbe>());
        AddComponentUnchecked(*b1, TypeOf<TestProbeChild>());
    }
    GameObject* Child(const char* name, GameObject& parent, bool active)
    {
        GameObject* go = NewGameObject(name, active);
        go->GetTransform().SetParent(&parent.GetTransform());
        return go;
    }
    static ComponentQueryType Resolve(ScriptingClassPtr klass)
    {
        ComponentQueryType type;
        ResolveComponentQueryType(TypeOfClass(klass), type);
        return type;
    }
    static std::vector<std::string> Names(const ComponentMatches& matches)
    {
        std::vector<std::string> names;
        for (Tolva::Component* c : matches)
            names.push_back(c->GetGameObject().GetName());
        return names;
    }
    GameObject* root = nullptr;
    GameObject* a = nullptr;
    GameObject* a1 = nullptr;
    GameObject* b = nullptr;
    GameObject* b1 = nullptr;
};

typedef bool (*FirstCollector)(GameObject&, bool, const ComponentQueryType&, Tolva::Component*&);
typedef bool (*AllCollector)(GameObject&, bool, const ComponentQueryType&, ComponentMatches&);
} // namespace

TEST_F(ComponentQueryTest, CollectorsFollowTheInactiveRules)
{
    const ComponentQueryType probe = Resolve(EngineClass("TestProbe"));
    ASSERT_EQ(probe.kind, kComponentQueryNative);
    struct Case
    {
        const char* name;
        FirstCollector first;
        AllCollector all;
        GameObject* start;
        bool includeInactive;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"first in object, inactive skipped", &FindFirstComponentInObject, nullptr, b1, false, {}},
        {"first in object, inactive counted", &FindFirstComponentInObject, nullptr, b1, true, {"b1"}},
        {"first in parents climbs past inactive", &FindFirstComponentInObjectAndParents, nullptr, b1, false, {"root"}},
        {"first in parents, inactive counted", &FindFirstComponentInObjectAndParents, nullptr, b1, true, {"b1"}},
        {"first in children searches an inactive start", &FindFirstComponentInObjectAndChildren, nullptr, b, false, {"b"}},
        {"first in children from the root", &FindFirstComponentInObjectAndChildren, nullptr, root, false, {"root"}},
        {"all in object, inactive skipped", nullptr, &FindAllComponentsInObject, b, false, {}},
        {"all in object, inactive counted", nullptr, &FindAllComponentsInObject, b, true, {"b"}},
        {"all in parents, nearest first", nullptr, &FindAllComponentsInObjectAndParents, b1, false, {"root"}},
        {"all in parents, inactive counted", nullptr, &FindAllComponentsInObjectAndParents, b1, true, {"b1", "b", "root"}},
        {"all in children, own flags gate", nullptr, &FindAllComponentsInObjectAndChildren, root, false, {"root", "a", "a1"}},
        {"all in children, inactive counted", nullptr, &FindAllComponentsInObjectAndChildren, root, true, {"root", "a", "a1", "b", "b1"}},
        {"all in children under an inactive start", nullptr, &FindAllComponentsInObjectAndChildren, b, false, {"b", "b1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ComponentMatches matches;
        bool found;
        if (c.first != nullptr)
        {
            Tolva::Component* component = nullptr;
            found = c.first(*c.start, c.includeInactive, probe, component);
            if (component != nullptr)
                matches.push_back(component);
        }
        else
            found = c.all(*c.start, c.includeInactive, probe, matches);
        EXPECT_EQ(found, !c.expected.empty());
        EXPECT_EQ(Names(matches), c.expected);
    }
    // A child's own flag gates the descent: from the root, the only TestProbeChild is under b.
    const ComponentQueryType probeChild = Resolve(EngineClass("TestProbe"));
    ComponentQueryType childOnly = probeChild;
    childOnly.nativeType = TypeOf<TestProbeChild>();
    Tolva::Component* found = nullptr;
    EXPECT_FALSE(FindFirstComponentInObjectAndChildren(*root, false, childOnly, found));
    EXPECT_TRUE(FindFirstComponentInObjectAndChildren(*root, true, childOnly, found));
    EXPECT_EQ(found, &b1->GetComponentAtIndex(1));
}

TEST_F(ComponentQueryTest, QueriesThroughTheBindingRecord)
{
    ScriptingObjectPtr probeType = TypeOfClass(EngineClass("TestProbe"));
    ComponentQuery query;
    // A query of the object alone finds components of an inactive object.
    query.gameObject = b1;
    query.type = probeType;
    query.firstOnly = 1;
    EXPECT_EQ(FindComponentsForScripting(query), GetScriptingWrapper(&b1->GetComponentAtIndex(1)));
    // GetComponentInParent skips inactive levels; GetComponentInChildren with inactive off.
    query.recursive = 1;
    query.searchParents = 1;
    EXPECT_EQ(FindComponentsForScripting(query), GetScriptingWrapper(&root->GetComponentAtIndex(1)));
    query.gameObject = root;
    query.searchParents = 0;
    query.firstOnly = 0;
    query.typedResultArray = 1;
    ScriptingArrayPtr array = FindComponentsForScripting(query);
    ASSERT_EQ(ScriptingArrayLength(array), 3u);
    EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassGet(EngineClass("TestProbe"), 1));
    EXPECT_EQ(*ScriptingArrayRefElementPtr(array, 2), GetScriptingWrapper(&a1->GetComponentAtIndex(1)));
    // Untyped arrays hold Components; an unknown search mode finds nothing.
    query.typedResultArray = 0;
    array = FindComponentsForScripting(query);
    EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassGet(EngineClass("Component"), 1));
    query.searchParents = 2;
    EXPECT_EQ(ScriptingArrayLength(FindComponentsForScripting(query)), 0u);

    query.type = nullptr;
    std::string raised;
    try
    {
        FindComponentsForScripting(query);
    }
    catch (const cilnat::CilnatExceptionWrapper& wrapper)
    {
        raised = std::string(wrapper.GetException()->GetClass()->name) + ": " + wrapper.GetException()->get_Message()->ToUtf8();
    }
    EXPECT_EQ(raised, "ArgumentException: Type cannot be null.");
}

TEST_F(ComponentQueryTest, ListResultsReuseALongEnoughBackingArray)
{
    using ComponentList = System::Collections::Generic::List<Ref<TolvaEngine::Component>>;
    GameObject* three = NewGameObject("three");
    GameObject* ten = NewGameObject("ten");
    for (int i = 0; i < 3; ++i)
        AddComponentUnchecked(*three, TypeOf<TestProbe>());
    for (int i = 0; i < 10; ++i)
        AddComponentUnchecked(*ten, TypeOf<TestProbe>());
    Ref<ComponentList> list = ComponentList::New(8);
    Ref<TolvaEngine::Component> filler = cilnat::NewObject<TolvaEngine::Component>();
    for (int i = 0; i < 8; ++i)
        list->Add(filler);
    const int32_t version = list->Version();
    System::Array* backing = list->_items.Get();

    ComponentQuery query;
    query.gameObject = three;
    query.type = TypeOfClass(EngineClass("TestProbe"));
    query.resultList = FromRuntimeObject(list.Object());
    query.includeInactive = 1;
    EXPECT_EQ(FindComponentsForScripting(query), nullptr);
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Version(), version + 1);
    ASSERT_EQ(list->_items.Get(), backing);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(list->Data()[i].Object() == nullptr, i >= 3) << i;
    EXPECT_EQ(FromRuntimeObject(list->Data()[2].Object()), GetScriptingWrapper(&three->GetComponentAtIndex(3)));

    query.gameObject = ten;
    FindComponentsForScripting(query);
    EXPECT_EQ(list->Count(), 10);
    EXPECT_EQ(list->Capacity(), 10);
    EXPECT_NE(list->_items.Get(), backing);
    EXPECT_EQ(list->Version(), version + 2);
}

TEST_F(ComponentQueryTest, ScriptAndInterfaceTypes)
{
    GameObject* go = NewGameObject("mixed");
    Tolva::Component* probe = AddComponentUnchecked(*go, TypeOf<TestProbe>());
    MonoBehaviour* marked = AddScript(*go, "Marked");
    MonoBehaviour* plain = AddScript(*go, "Plain");
    MonoBehaviour* derived = AddScript(*go, "DerivedPlain");
    auto* missing = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
    ASSERT_EQ(missing->GetClass(), nullptr);

    const ComponentQueryType marker = Resolve(EngineClass("ITestMarker"));
    EXPECT_EQ(marker.kind, kComponentQueryInterface);
    ComponentMatches matches;
    FindAllComponentsInObject(*go, true, marker, matches);
    EXPECT_EQ(matches, (ComponentMatches{probe, marked}));

    const ComponentQueryType script = Resolve(ScriptClass("Plain"));
    EXPECT_EQ(script.kind, kComponentQueryScript);
    matches.clear();
    FindAllComponentsInObject(*go, true, script, matches);
    EXPECT_EQ(matches, (ComponentMatches{plain, derived})) << "the missing script never matches";

    // The fast path: native types walk the component array; others run the query.
    EXPECT_EQ(GetComponentFastPath(*go, TypeOfClass(EngineClass("TestProbe"))), GetScriptingWrapper(probe));
    EXPECT_EQ(GetComponentFastPath(*go, TypeOfClass(EngineClass("Transform"))), GetScriptingWrapper(&go->GetTransform()));
    EXPECT_EQ(GetComponentFastPath(*go, TypeOfClass(ScriptClass("DerivedPlain"))), derived->GetInstance());
    EXPECT_EQ(GetComponentFastPath(*go, TypeOfClass(ScriptClass("Marked"))), marked->GetInstance());
    EXPECT_EQ(GetComponentFastPath(*root, TypeOfClass(ScriptClass("Plain"))), nullptr);
}

// The game object's query bindings each set the options of their lookup: the single-result
// ones look once, typed, and differ in how far and over which objects they search.
TEST_F(ComponentQueryTest, GameObjectQueryBindingsSetTheirLookupOptions)
{
    using Ptr = ScriptingObjectPtr;
    const Ptr probe = TypeOfClass(EngineClass("TestProbe"));
    // Two more trees whose only probe sits on a child: an active one and an inactive one.
    GameObject* bare = NewGameObject("bare");
    AddComponentUnchecked(*Child("shown", *bare, true), TypeOf<TestProbe>());
    GameObject* covering = NewGameObject("covering");
    AddComponentUnchecked(*Child("hidden", *covering, false), TypeOf<TestProbe>());
    auto getComponent = BindingTests::Binding<Ptr(Ptr, Ptr)>("TolvaEngine.GameObject::GetComponent(System.Type)");
    auto inChildren = BindingTests::Binding<Ptr(Ptr, Ptr, bool)>("TolvaEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");
    auto inParent = BindingTests::Binding<Ptr(Ptr, Ptr)>("TolvaEngine.GameObject::GetComponentInParent(System.Type)");
    auto all = BindingTests::Binding<Ptr(Ptr, Ptr, bool, bool, bool, bool, Ptr)>(
        "TolvaEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,System.Object)");
    auto nameOf = [](Ptr component) -> std::string {
        Object* native = component != nullptr ? static_cast<Object*>(ScriptingObjectGetCachedPtr(component)) : nullptr;
        return native != nullptr ? static_cast<Tolva::Component*>(native)->GetGameObject().GetName() : std::string();
    };
    auto namesOf = [&](Ptr array) {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < ScriptingArrayLength(array); ++i)
            names.push_back(nameOf(*ScriptingArrayRefElementPtr(array, i)));
        return names;
    };
    struct Single
    {
        const char* name;
        std::function<Ptr()> call;
        std::string expected; // empty for no match
    };
    const Single singles[] = {
        {"GetComponent counts an object inactive in the hierarchy", [&] { return getComponent(GetScriptingWrapper(b1), probe); }, "b1"},
        {"GetComponent looks at the object alone", [&] { return getComponent(GetScriptingWrapper(bare), probe); }, ""},
        {"GetComponentInChildren searches the children", [&] { return inChildren(GetScriptingWrapper(bare), probe, false); }, "shown"},
        {"GetComponentInChildren skips inactive children", [&] { return inChildren(GetScriptingWrapper(covering), probe, false); }, ""},
        {"GetComponentInChildren with inactive ones", [&] { return inChildren(GetScriptingWrapper(covering), probe, true); }, "hidden"},
        {"GetComponentInParent climbs over active objects only", [&] { return inParent(GetScriptingWrapper(b1), probe); }, "root"},
        {"GetComponentInParent starts at the object", [&] { return inParent(GetScriptingWrapper(a1), probe); }, "a1"},
    };
    for (const Single& row : singles)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nameOf(row.call()), row.expected);
    }
    struct Many
    {
        const char* name;
        GameObject* start;
        bool recursive, includeInactive, towardsParents;
        std::vector<std::string> expected;
    };
    const Many many[] = {
        {"object alone", b, false, true, false, {"b"}},
        {"children, active only", root, true, false, false, {"root", "a", "a1"}},
        {"children with inactive ones", root, true, true, false, {"root", "a", "a1", "b", "b1"}},
        {"parents with inactive ones", b1, true, true, true, {"b1", "b", "root"}},
    };
    for (const Many& row : many)
    {
        SCOPED_TRACE(row.name);
        const Ptr array = all(GetScriptingWrapper(row.start), probe, true, row.recursive, row.includeInactive,
                              row.towardsParents, nullptr);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(ScriptingObjectGetClass(array), ScriptingArrayClassGet(EngineClass("TestProbe"), 1));
        EXPECT_EQ(namesOf(array), row.expected);
    }
}
