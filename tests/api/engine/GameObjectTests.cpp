// Game objects and components over real engine objects: the fast lookup, the values each
// query member passes, adding components, construction and message options.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include "EngineTestWorld.h"

#include <functional>

#include "api/components/Component.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using System::TypeOps;
using TolvaEngine::Behaviour;
using TolvaEngine::Component;
using TolvaEngine::GameObject;
using ComponentList = System::Collections::Generic::List<Ref<Component>>;
using Query = Recorded::Query;

// Adds nothing to EngineTest, but gives these tests their own suite name. Objects a test makes are
// left for the base TearDown to destroy.
class GameObjectTest : public EngineTest
{
};

// The include-inactive value of every lookup of one component in the children, then the
// engine's own lookup.
std::vector<bool> gChildLookups;
using ChildLookup = ScriptingObjectPtr (*)(ScriptingObjectPtr, ScriptingObjectPtr, bool);
// Set once by the registration below, before any test runs. The recorder calls through it without
// a null check.
ChildLookup gRealChildLookup = nullptr;
// Notes the flag and passes the call on unchanged, so a test sees both the value that was passed
// and the engine's real answer.
ScriptingObjectPtr RecordingChildLookup(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive)
{
    gChildLookups.push_back(includeInactive);
    return gRealChildLookup(self, type, includeInactive);
}

// The engine's function has to be resolved before the recorder is registered under the same name.
// In the other order the lookup could return the recorder, which would then call itself without
// end.
const TestNatives gChildLookupNatives([] {
    gRealChildLookup = reinterpret_cast<ChildLookup>(RuntimeResolveInternalCall("TolvaEngine.GameObject::GetComponentInChildren"));
    // A failed ASSERT returns from the lambda at once, so the recorder is not registered while it
    // has a null function to forward to.
    ASSERT_NE(gRealChildLookup, nullptr);
    ScriptingRegisterInternalCall("TolvaEngine.GameObject::GetComponentInChildren", reinterpret_cast<void*>(&RecordingChildLookup));
});

// Runs the lookup twice. The first call lets one-time setup happen, and the second is the one
// measured for binding calls and collected memory.
TEST_F(GameObjectTest, FastLookupMakesOneBindingCallAndAllocatesNothing)
{
    Ref<GameObject> go = NewGameObject("Fast");
    ASSERT_TRUE(bool(go->GetComponent<Component>()));  // the type object exists from here on
    Record().fastPathCalls = 0;
    // The collector's running total of allocated bytes does not drop when memory is collected, so
    // two equal readings mean that nothing was allocated in between.
    const size_t before = GC_get_total_bytes();
    Ref<Component> found = go->GetComponent<Component>();
    // Read straight after the call, because the checks below make more managed calls that could
    // add to the total.
    const size_t after = GC_get_total_bytes();
    EXPECT_EQ(Record().fastPathCalls, 1);
    EXPECT_EQ(after, before);
    ASSERT_TRUE(bool(found));
    EXPECT_EQ(found->get_gameObject().Object(), go.Object());
    // The component's own fast lookup finds the same component; a type it lacks gives null.
    EXPECT_EQ(found->GetComponent<Component>().Object(), found.Object());
    // A new game object holds just its transform, which is a Component but not a Behaviour. That
    // makes Behaviour the absent type throughout these tests.
    EXPECT_EQ(go->GetComponent<Behaviour>().Object(), nullptr);
    EXPECT_EQ(found->GetComponent<Behaviour>().Object(), nullptr);
}

// Checks how each public overload maps onto the one query binding. The result lists are ignored
// here; what counts is the set of flags that arrives.
TEST_F(GameObjectTest, QueryMembersPassTheirFlags)
{
    Ref<GameObject> go = NewGameObject("Queried");
    Ref<ComponentList> list = ComponentList::New();
    Ref<System::Type> type = TypeOps::Of<Component>();
    struct Case
    {
        const char* member;
        std::function<void()> call;
        // The values follow the order of Query's fields: typed, recursive, includeInactive,
        // upwards, withList. So {true, true, false, true, true} is a typed search up through the
        // parents that skips inactive objects and fills a list.
        Query expected;
    };
    // Two rows are easy to get wrong. The non-recursive members pass includeInactive as true
    // although they take no such argument, and GetComponents<T>(List) passes typed as false while
    // GetComponents<T>() passes true.
    const Case cases[] = {
        {"GetComponents(Type)", [&] { go->GetComponents(type); }, {false, false, true, false, false}},
        {"GetComponents(Type,List)", [&] { go->GetComponents(type, list); }, {false, false, true, false, true}},
        {"GetComponentsInChildren(Type,true)", [&] { go->GetComponentsInChildren(type, true); }, {false, true, true, false, false}},
        {"GetComponents<T>", [&] { go->GetComponents<Component>(); }, {true, false, true, false, false}},
        {"GetComponents<T>(List)", [&] { go->GetComponents<Component>(list); }, {false, false, true, false, true}},
        {"GetComponentsInChildren<T>(false)", [&] { go->GetComponentsInChildren<Component>(false); }, {true, true, false, false, false}},
        {"GetComponentsInChildren<T>(true,List)", [&] { go->GetComponentsInChildren<Component>(true, list); }, {true, true, true, false, true}},
        {"GetComponentsInParent<T>(true,List)", [&] { go->GetComponentsInParent<Component>(true, list); }, {true, true, true, true, true}},
        {"GetComponentsInParent<T>(false,List)", [&] { go->GetComponentsInParent<Component>(false, list); }, {true, true, false, true, true}},
    };
    for (const Case& c : cases)
    {
        Record().queries.clear();
        c.call();
        // Exactly one query per call is part of the rule, and the ASSERT also protects the index
        // on the next line.
        ASSERT_EQ(Record().queries.size(), 1u) << c.member;
        EXPECT_TRUE(Record().queries[0] == c.expected) << c.member;
    }
    // Through a component: its game object's members with the same values.
    Ref<Component> transform = go->GetComponent<Component>();
    // Drops whatever was recorded before, so that the one entry checked below comes from the call
    // made through the component.
    Record().queries.clear();
    transform->GetComponentsInParent<Component>(true, list);
    ASSERT_EQ(Record().queries.size(), 1u);
    EXPECT_TRUE(Record().queries[0] == (Query{true, true, true, true, true}));
}

// The single-result lookups in the children leave inactive game objects out unless asked.
TEST_F(GameObjectTest, ChildLookupsPassTheirIncludeInactiveValue)
{
    Ref<GameObject> go = NewGameObject("Parent");
    Ref<Component> transform = go->GetComponent<Component>();
    Ref<System::Type> type = TypeOps::Of<Component>();
    struct Case
    {
        const char* member;
        std::function<Ref<Component>()> call;
        bool includeInactive;
    };
    // The overloads without an argument must arrive as false. The pairs with and without true
    // would expose a default that had been changed on just one of the two classes.
    const Case cases[] = {
        {"GameObject::GetComponentInChildren<T>()", [&] { return go->GetComponentInChildren<Component>(); }, false},
        {"GameObject::GetComponentInChildren<T>(true)", [&] { return go->GetComponentInChildren<Component>(true); }, true},
        {"Component::GetComponentInChildren<T>()", [&] { return transform->GetComponentInChildren<Component>(); }, false},
        {"Component::GetComponentInChildren<T>(true)", [&] { return transform->GetComponentInChildren<Component>(true); }, true},
        {"Component::GetComponentInChildren(Type,false)", [&] { return transform->GetComponentInChildren(type, false); }, false},
    };
    for (const Case& c : cases)
    {
        gChildLookups.clear();
        // The object has one component and no children, so the result is the same for either flag.
        // The flag itself shows up in gChildLookups alone.
        EXPECT_EQ(c.call().Object(), transform.Object()) << c.member << ": the object's own component comes first";
        // Comparing the whole vector also proves that the member made a single lookup.
        EXPECT_EQ(gChildLookups, std::vector<bool>{c.includeInactive}) << c.member;
    }
}

// Absent types give null from the single lookups, an empty array from the array lookups and an
// empty list from the list lookups. Callers may therefore read Length() without a null check.
TEST_F(GameObjectTest, QueriesReturnWhatTheEngineHolds)
{
    Ref<GameObject> go = NewGameObject("Holder");
    Ref<cilnat::Array<Ref<Component>>> all = go->GetComponents<Component>();
    ASSERT_EQ(all->Length(), 1);
    EXPECT_EQ((*all.Get())[0].Object(), go->GetComponent<Component>().Object());
    EXPECT_EQ(go->GetComponents<Behaviour>()->Length(), 0);
    Ref<ComponentList> list = ComponentList::New();
    go->GetComponents(TypeOps::Of<Behaviour>(), list);
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(go->GetComponentInChildren<Behaviour>().Object(), nullptr);
    EXPECT_EQ(go->GetComponentsInChildren<Behaviour>()->Length(), 0);

    // The same absent type looked up from one of the object's components.
    Ref<Component> own = go->GetComponent<Component>();
    ASSERT_TRUE(bool(own));
    EXPECT_EQ(own->GetComponent<Behaviour>().Object(), nullptr);
    EXPECT_EQ(own->GetComponent(TypeOps::Of<Behaviour>()).Object(), nullptr);
    EXPECT_EQ(own->GetComponentInChildren<Behaviour>().Object(), nullptr);
    EXPECT_EQ(own->GetComponentInParent<Behaviour>().Object(), nullptr);
    EXPECT_EQ(own->GetComponents<Behaviour>()->Length(), 0);
    EXPECT_EQ(own->GetComponentsInChildren<Behaviour>()->Length(), 0);
    using BehaviourList = System::Collections::Generic::List<Ref<Behaviour>>;
    // The same list goes through all three lookups below, so an entry added by any of them would
    // show in the counts that follow.
    Ref<BehaviourList> behaviours = BehaviourList::New();
    own->GetComponents<Behaviour>(behaviours);
    EXPECT_EQ(behaviours->Count(), 0);
    own->GetComponentsInChildren<Behaviour>(behaviours);
    EXPECT_EQ(behaviours->Count(), 0);
    own->GetComponentsInParent<Behaviour>(true, behaviours);
    EXPECT_EQ(behaviours->Count(), 0);
    // A type it has fills the caller's list through the component's own list lookup.
    Ref<ComponentList> components = ComponentList::New();
    own->GetComponents(TypeOps::Of<Component>(), components);
    EXPECT_EQ(components->Count(), 1);
}

// Recorded::addsComponents stays false, so neither request adds a component. Both still reach the
// binding in call order, and they differ in what comes back: null for Behaviour, an object for
// Component.
TEST_F(GameObjectTest, AddComponentOfAnotherTypeGivesNull)
{
    Ref<GameObject> go = NewGameObject("Adder");
    // An empty class name from Catch means that nothing was raised, so the null result is a plain
    // return value.
    EXPECT_EQ(Catch([&] { EXPECT_EQ(go->AddComponent<Behaviour>().Object(), nullptr); }).className, "");
    EXPECT_TRUE(bool(go->AddComponent<Component>()));
    EXPECT_EQ(Record().addedTypes, (std::vector<std::string>{"TolvaEngine.Behaviour", "TolvaEngine.Component"}));
}

TEST_F(GameObjectTest, ConstructionWithANullTypeArrayRaisesAfterCreating)
{
    // Makes sure that no object of this name exists yet. Otherwise the Find after the raise could
    // return an older one and prove nothing.
    EXPECT_FALSE(bool(GameObject::Find(Str("Half made"))));
    const Raised raised = Catch([] { cilnat::NewObject<GameObject>(Str("Half made"), Ref<cilnat::Array<Ref<System::Type>>>()); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    Ref<GameObject> made = GameObject::Find(Str("Half made"));
    ASSERT_TRUE(bool(made)) << "the game object stays in the scene";
    // The constructor raised and returned no reference, so the object found by name supplies the
    // ID that is listed for destruction.
    m_Made.push_back(made->GetInstanceID());

    // The constructor asks for the components in array order, Behaviour and then Component, which
    // is the order checked in addedTypes.
    auto types = cilnat::Array<Ref<System::Type>>::New(2);
    (*types.Get())[0] = TypeOps::Of<Behaviour>();
    (*types.Get())[1] = TypeOps::Of<Component>();
    Ref<GameObject> full = cilnat::NewObject<GameObject>(Str("Full"), types);
    m_Made.push_back(full->GetInstanceID());
    EXPECT_EQ(Record().addedTypes, (std::vector<std::string>{"TolvaEngine.Behaviour", "TolvaEngine.Component"}));
}

// DontRequireReceiver arrives as 1, and an overload without options arrives as 0. The records keep
// the method name and options, so the value sent with B is not checked.
TEST_F(GameObjectTest, MessageOverloadsWithoutOptionsPassZero)
{
    Ref<GameObject> go = NewGameObject("Messenger");
    go->SendMessage(Str("A"));
    go->SendMessage(Str("B"), Ref<System::Object>(Str("value")));
    go->SendMessage(Str("C"), TolvaEngine::SendMessageOptions::DontRequireReceiver);
    go->BroadcastMessage(Str("D"));
    const std::vector<std::pair<std::string, int32_t>> expected = {{"A", 0}, {"B", 0}, {"C", 1}, {"D", 0}};
    EXPECT_EQ(Record().messages, expected);
}

TEST_F(GameObjectTest, ComponentOfADestroyedGameObjectRaises)
{
    Ref<GameObject> go = NewGameObject("Short lived");
    Ref<Component> transform = go->GetComponent<Component>();
    // Destroys the engine's object while the managed transform is still referenced. Later calls
    // through that reference must raise a managed exception instead of reaching freed memory.
    TolvaEngine::Object::DestroyImmediate(Ref<TolvaEngine::Object>(go));
    EXPECT_EQ(Catch([&] { transform->GetComponent(TypeOps::Of<Component>()); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { transform->get_tag(); }).className, "System.NullReferenceException");
}
} // namespace
} // namespace EngineTests
