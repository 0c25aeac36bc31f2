/*
 * Checks how components are added, found, removed and destroyed, and that each refusal gives its
 * exact text and leaves the game object as it was. Additions mostly go through
 * AddComponentWithRequirements, which can bring in required components or fill an error string;
 * removals go through CanRemoveComponent and DestroyObjectChecked, which returns 1 when it
 * destroys and 0 when it refuses. Script cases install a fake service object globally for as long
 * as it lives, and it maps components to fake script classes. Further tests cover batches, delayed
 * destruction, hierarchy paths, searches and broadcasts.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "objects/recttransform/RectTransform.h"
#include "objects/ObjectTestClasses.h"
#include "objects/behaviour/LifecycleTestClasses.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "support/LogCapture.h"

namespace
{
// Members are destroyed in reverse order, so the factory goes first while the scene and lifecycle
// services still exist.
class LifecycleTest : public testing::Test
{
protected:
    // The downcast relies on the call returning the requested component and not one of the
    // requirements it added along the way. A refusal comes back as null.
    template<class T>
    T* Add(GameObject& go, std::string* error = nullptr)
    {
        return static_cast<T*>(AddComponentWithRequirements(go, TypeOf<T>(), nullptr, error));
    }

    ScopedLifecycleTestServices services;
    TestSceneServices scene;
    GameObjectFactory factory;
};

// Names come in container order, so comparisons against this list also check the position of each
// component.
std::vector<std::string> ClassNames(const GameObject& go)
{
    std::vector<std::string> names;
    for (const ComponentPair& p : go.GetComponentContainer())
        names.push_back(p.component->GetType()->className);
    return names;
}

TEST_F(LifecycleTest, AddingAddsRequiredComponentsFirstAndReturnsTheRequestedOne)
{
    GameObject& go = factory.Make("Host");
    TestNeedsLinkComponent* added = Add<TestNeedsLinkComponent>(go);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetGameObjectPtr(), &go);
    // The requirement sits before the component that needs it, and the call still returned the
    // latter.
    EXPECT_EQ(ClassNames(go), (std::vector<std::string>{"Transform", "TestLinkComponent", "TestNeedsLinkComponent"}));
    // A requirement already present is not added again.
    ASSERT_NE(Add<TestNeedsLinkComponent>(go), nullptr);
    // Transform, one link and two dependents make 4; a second link would have made it 5.
    EXPECT_EQ(go.GetComponentCount(), 4);
}

TEST_F(LifecycleTest, AddRefusalsGiveTheirTexts)
{
    struct Case
    {
        const RuntimeTypeInfo* type;
        // Component put on the host before the attempt, or null when the bare host is enough.
        const RuntimeTypeInfo* present;
        const char* text;
    } cases[] = {
        {TypeOf<TestObjectA>(), nullptr, "Can't add component because 'TestObjectA' is not derived from Component."},
        {TypeOf<TestConflictComponent>(), TypeOf<TestNeedsLinkComponent>(),
         "Can't add component 'TestConflictComponent' to Host because it conflicts with the existing 'TestNeedsLinkComponent' "
         "derived component!"},
        {TypeOf<TestConflictComponent>(), TypeOf<TestConflictComponent>(),
         "Can't add component 'TestConflictComponent' to Host because such a component is already added to the game object!"},
        {TypeOf<TestAbstractComponent>(), nullptr,
         "Cannot add component of type 'TestAbstractComponent' because it is abstract. Add component of type that is derived "
         "from 'TestAbstractComponent' instead."},
        {TypeOf<TestNeedsAbstract>(), nullptr,
         "Adding component failed. Add required component of type 'TestConcreteA' or 'TestConcreteB' to the game object "
         "'Host' first."},
        {TypeOf<Transform>(), nullptr, "Can't add a Transform component because one is already added."},
    };
    for (const Case& c : cases)
    {
        // Each row gets its own factory and host, so components from one row cannot cause a
        // conflict in the next.
        GameObjectFactory local;
        GameObject& go = local.Make("Host");
        if (c.present != nullptr)
        {
            ASSERT_NE(AddComponentWithRequirements(go, c.present, nullptr, nullptr), nullptr);
        }
        // Read after the preparation, because adding TestNeedsLinkComponent also brings in a
        // TestLinkComponent.
        const int before = go.GetComponentCount();
        std::string error;
        EXPECT_EQ(AddComponentWithRequirements(go, c.type, nullptr, &error), nullptr) << c.text;
        EXPECT_EQ(error, c.text);
        // A refusal must not leave anything behind, including requirements added before the
        // request failed.
        EXPECT_EQ(go.GetComponentCount(), before) << c.text;
    }
}

// The refusals that depend on the game object's state or on the script services rather than on
// the class: a generated prefab (persistent, hide flag 8) takes no component, and without the
// script services no script behaviour can be added.
TEST_F(LifecycleTest, GeneratedPrefabsAndMissingScriptServicesRefuseWithTheirTexts)
{
    struct Case
    {
        const char* name;
        bool generatedPrefab;
        const void* scriptClass;
        const char* text;
    };
    // Only the address is used, as a script class that is not null.
    static const int kSomeScriptClass = 0;
    const Case cases[] = {
        {"generated prefab", true, nullptr,
         "Can't add component 'TestOtherComponent' to Host because the game object is a generated prefab and can only be "
         "modified through an AssetPostprocessor."},
        {"no script services", false, &kSomeScriptClass, "Can't add script behaviour because the script couldn't be found."},
        {"an ordinary game object", false, nullptr, ""},
    };
    // The script row depends on this: with services installed, the lookup would not be refused for
    // their absence.
    ASSERT_EQ(GetScriptComponentServices(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObjectFactory local;
        GameObject& go = local.Make("Host");
        if (c.generatedPrefab)
        {
            // The refusal needs both marks, so both are set here and both are undone below.
            go.SetIsPersistent(true);
            go.SetHideFlags(go.GetHideFlags() | 8u);
        }
        const int before = go.GetComponentCount();
        std::string error;
        Tolva::Component* added = AddComponentWithRequirements(go, TypeOf<TestOtherComponent>(), c.scriptClass, &error);
        // An empty text marks the row that must succeed, so the pointer, the error and the count
        // are all checked from one field.
        EXPECT_EQ(added != nullptr, c.text[0] == 0);
        EXPECT_EQ(error, c.text);
        EXPECT_EQ(go.GetComponentCount(), before + (added != nullptr ? 1 : 0));
        if (c.generatedPrefab)
        {
            // Undone before the local factory goes out of scope, so that it cleans up an ordinary
            // game object.
            go.SetHideFlags(go.GetHideFlags() & ~8u);
            go.SetIsPersistent(false);
        }
    }
}

TEST_F(LifecycleTest, AddingToAGameObjectBeingDestroyedIsRefused)
{
    GameObject& go = factory.Make("Host");
    TestLinkComponent* link = Add<TestLinkComponent>(go);
    std::string error;
    // Runs from inside the destroy call below, while the game object still exists but is already
    // being torn down. The error string lives outside the callback so it can be checked
    // afterwards.
    link->onWillDestroy = [&](TestLinkComponent&) {
        EXPECT_EQ(AddComponentWithRequirements(go, TypeOf<TestOtherComponent>(), nullptr, &error), nullptr);
    };
    EXPECT_EQ(DestroyObjectChecked(&go), 1);
    EXPECT_EQ(error, "Can't add component to object that is being destroyed.");
}

TEST_F(LifecycleTest, RectTransformReplacesTheTransform)
{
    GameObject& go = factory.Make("Host");
    GameObject& child = factory.Make("Child", go.QueryTransform());
    Transform* old = go.QueryTransform();
    // Kept as an ID because the old pointer must not be used once the component has been replaced.
    const int32_t oldID = old->GetInstanceID();
    Add<TestLinkComponent>(go);
    Transform* rect = Add<RectTransform>(go);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(go.QueryTransform(), rect);
    // The replacement takes over index 0, the place of the old Transform, instead of being
    // appended behind the link.
    EXPECT_EQ(&go.GetComponentAtIndex(0), rect);
    // The RectTransform and the link; a count of 3 would mean that the old Transform had stayed.
    EXPECT_EQ(go.GetComponentCount(), 2);
    EXPECT_EQ(PPtrToObject(oldID), nullptr);
    // The child was attached to the old Transform, so the replacement has to carry the children
    // over.
    EXPECT_EQ(child.QueryTransform()->GetParent(), rect);
}

TEST_F(LifecycleTest, RemovalIsRefusedWhileAnotherComponentDependsOnIt)
{
    GameObject& go = factory.Make("Host");
    // Adds the link as a requirement, which is the component the next lines try to remove.
    TestNeedsLinkComponent* needs = Add<TestNeedsLinkComponent>(go);
    TestLinkComponent* link = go.QueryComponent<TestLinkComponent>();
    std::string error;
    EXPECT_FALSE(CanRemoveComponent(*link, &error));
    EXPECT_EQ(error, "Can't remove TestLinkComponent because TestNeedsLinkComponent depends on it");
    {
        LogCapture log;
        // The destroy call applies the same rule as the query, but logs the text and returns 0.
        EXPECT_EQ(DestroyObjectChecked(link), 0);
        EXPECT_TRUE(log.Contains("Can't remove TestLinkComponent because TestNeedsLinkComponent depends on it"));
    }
    // Still in its slot behind the Transform, so the refused destroy changed nothing.
    EXPECT_EQ(go.GetComponentIndex(link), 1);
    // A second component of the class satisfies the requirement.
    AddComponentUnchecked(go, TypeOf<TestLinkComponent>());
    EXPECT_TRUE(CanRemoveComponent(*link, &error));
    // On success the error is emptied, so the text of the earlier refusal does not linger.
    EXPECT_EQ(error, "");
    EXPECT_EQ(DestroyObjectChecked(link), 1);
    // Transform, the dependent and the second link remain of the four.
    EXPECT_EQ(go.GetComponentCount(), 3);
    // The dependent itself goes freely.
    EXPECT_EQ(DestroyObjectChecked(needs), 1);
    EXPECT_EQ(ClassNames(go), (std::vector<std::string>{"Transform", "TestLinkComponent"}));

    // The Transform is refused for its own reason, even though no component here depends on it.
    EXPECT_FALSE(CanRemoveComponent(*go.QueryTransform(), &error));
    EXPECT_EQ(error, "Can't destroy Transform component of 'Host'. If you want to destroy the game object, please call "
                     "'Destroy' on the game object instead. Destroying the transform component is not allowed.");
}

// Script behaviours for the removal texts: every script component is a TestOtherComponent
// that runs one of these classes; a class may require other script classes or native ones.
struct FakeScriptClass
{
    const char* name;
    // Null ends the chain; otherwise it points to the class this one derives from.
    const FakeScriptClass* base;
    // Each pair names a native type and a script class; a null script class means that the native
    // type alone is required.
    std::vector<ComponentClassPair> required;
};

// Stands in for the script runtime. A script class is identified by the address of its
// FakeScriptClass, passed through the interface as an untyped pointer. The constructor installs
// the object in a global and the destructor resets that to null, so only one instance should be
// alive at a time.
class FakeScriptServices final : public ScriptComponentServices
{
public:
    FakeScriptServices() { SetScriptComponentServices(this); }
    ~FakeScriptServices() override { SetScriptComponentServices(nullptr); }

    // Adds a component without the usual checks and notes which class it runs. The map keeps a
    // pointer, so the FakeScriptClass must outlive this object.
    Tolva::Component* AddScript(GameObject& go, const FakeScriptClass& klass)
    {
        Tolva::Component* component = AddComponentUnchecked(go, TypeOf<TestOtherComponent>());
        scripts[component] = &klass;
        return component;
    }

    bool FindScriptClassByName(const char*, ComponentClassPair&) override { return false; }
    bool CheckScriptOfClass(const void*, std::string&) override { return true; }
    std::string GetScriptClassName(const void* scriptClass) override { return Class(scriptClass)->name; }
    const void* GetDisallowMultipleClass(const void*) override { return nullptr; }
    // The class counts as derived from itself. For FastMover against Mover the first step differs
    // and the second, its base, matches; for Mover against FastMover the chain ends and the answer
    // is false.
    bool IsScriptClassDerivedFrom(const void* scriptClass, const void* base) override
    {
        for (const FakeScriptClass* k = Class(scriptClass); k != nullptr; k = k->base)
            if (k == base)
                return true;
        return false;
    }
    // Null for a component that did not come from AddScript, such as the Transform or a
    // TestLinkComponent.
    const void* GetScriptClassOfComponent(const Tolva::Component& component) override
    {
        auto it = scripts.find(&component);
        return it != scripts.end() ? it->second : nullptr;
    }
    // Appends to the list and leaves what the caller already collected in it.
    void GetRequiredClassesOfScript(const void* scriptClass, ComponentClassList& out) override
    {
        out.insert(out.end(), Class(scriptClass)->required.begin(), Class(scriptClass)->required.end());
    }
    // Nothing to do, since AddScript has already recorded the class itself.
    void SetScriptOfAddedComponent(Tolva::Component&, const void*) override {}
    bool IsScriptComponentBeingDestroyed(const Tolva::Component& component) override
    {
        return destroying.count(&component) != 0;
    }

    // Open to the tests: erasing an entry turns a component into one that runs no script.
    std::map<const Tolva::Component*, const FakeScriptClass*> scripts;
    // Filled by hand by a test that wants a component to look as if its destruction had begun.
    std::set<const Tolva::Component*> destroying;

private:
    static const FakeScriptClass* Class(const void* p) { return static_cast<const FakeScriptClass*>(p); }
};

// A script behaviour is named by its script class with " (Script)", and only components running
// the same script satisfy what depends on it; scripts that require a class count as dependents.
TEST_F(LifecycleTest, RemovingScriptBehavioursNamesTheScriptAndCountsByScriptClass)
{
    // The classes are declared ahead of the services and the components, so the pointers kept to
    // them stay valid throughout.
    const FakeScriptClass mover{"Mover", nullptr, {}};
    const FakeScriptClass fastMover{"FastMover", &mover, {}};
    const FakeScriptClass other{"Other", nullptr, {}};
    // Needs a TestOtherComponent that runs Mover. A TestOtherComponent running some other script
    // does not satisfy this, although its native type matches.
    const FakeScriptClass follower{"Follower", nullptr, {ComponentClassPair{TypeOf<TestOtherComponent>(), &mover}}};
    const FakeScriptClass linked{"Linked", nullptr, {ComponentClassPair{TypeOf<TestLinkComponent>(), nullptr}}};
    struct Case
    {
        const char* name;
        std::vector<const FakeScriptClass*> scripts; // the first is the one removed
        bool addLink;                                // also a TestLinkComponent, removed instead
        const char* text;                            // empty: removable
    };
    const Case cases[] = {
        {"a required script", {&mover, &follower}, false, "Can't remove Mover (Script) because Follower depends on it"},
        {"a derived script satisfies too", {&fastMover, &follower}, false,
         "Can't remove FastMover (Script) because Follower depends on it"},
        {"a second one of the script", {&mover, &follower, &mover}, false, ""},
        {"another script is no second one", {&mover, &follower, &other}, false,
         "Can't remove Mover (Script) because Follower depends on it"},
        {"nothing depends on it", {&other, &follower, &mover}, false, ""},
        {"a native class a script requires", {&linked}, true, "Can't remove TestLinkComponent because Linked depends on it"},
    };
    // In the second row FastMover derives from Mover and is the only one to satisfy Follower, so
    // it cannot go. In the third, a second Mover remains after the first is removed, so the
    // removal is allowed.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the factory and so destroyed after it, which keeps the services
        // installed while the components are cleaned up.
        FakeScriptServices scripts;
        GameObjectFactory local;
        GameObject& go = local.Make("Host");
        Tolva::Component* removed = nullptr;
        for (const FakeScriptClass* k : c.scripts)
        {
            Tolva::Component* added = scripts.AddScript(go, *k);
            // Keeps the first script as the one to remove; the rest are there as dependents or as
            // replacements.
            if (removed == nullptr)
                removed = added;
        }
        // Replaces the chosen script, so the row asks whether the native link can go.
        if (c.addLink)
            removed = AddComponentUnchecked(go, TypeOf<TestLinkComponent>());
        // The filler text shows that the error is written on success too, where it has to end up
        // empty.
        std::string error = "unset";
        EXPECT_EQ(CanRemoveComponent(*removed, &error), c.text[0] == 0);
        EXPECT_EQ(error, c.text);
    }
}

TEST_F(LifecycleTest, DisplayNamesOfScriptBehavioursNameTheirScriptClass)
{
    const FakeScriptClass mover{"Mover", nullptr, {}};
    FakeScriptServices scripts;
    GameObject& go = factory.Make("Host");
    Tolva::Component* script = scripts.AddScript(go, mover);
    // A script is shown by its class alone, while the native Transform below gets the engine
    // prefix.
    EXPECT_EQ(GetScriptObjectDisplayName(script), "Host (Mover)");
    EXPECT_EQ(GetScriptObjectDisplayName(go.QueryTransform()), "Host (TolvaEngine.Transform)");
}

// With a script class the query finds the first behaviour running that class or one derived
// from it; without one it is the plain query by type.
TEST_F(LifecycleTest, TheQueryByTypeOrScriptClassMatchesDerivedScriptsTable)
{
    const FakeScriptClass mover{"Mover", nullptr, {}};
    const FakeScriptClass fastMover{"FastMover", &mover, {}};
    const FakeScriptClass other{"Other", nullptr, {}};
    FakeScriptServices scripts;
    GameObject& go = factory.Make("Host");
    TestLinkComponent* link = Add<TestLinkComponent>(go);
    // The order of these three decides the results: a query for Mover passes over Other, meets
    // FastMover first and so does not return the plain Mover.
    Tolva::Component* otherScript = scripts.AddScript(go, other);
    Tolva::Component* fast = scripts.AddScript(go, fastMover);
    Tolva::Component* plain = scripts.AddScript(go, mover);
    const struct
    {
        const char* name;
        const RuntimeTypeInfo* type;
        const FakeScriptClass* scriptClass;
        // Component the query must return, or null when nothing matches.
        Tolva::Component* found;
    } rows[] = {
        {"the base finds the derived script first", TypeOf<TestOtherComponent>(), &mover, fast},
        {"the derived class only itself", TypeOf<TestOtherComponent>(), &fastMover, fast},
        {"an unrelated script", TypeOf<TestOtherComponent>(), &other, otherScript},
        {"a script outside the type's range", TypeOf<TestLinkComponent>(), &mover, nullptr},
        {"no script class: the plain query", TypeOf<TestOtherComponent>(), nullptr, otherScript},
        {"no script class, a native type", TypeOf<TestLinkComponent>(), nullptr, link},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Both conditions have to hold: asking for a TestLinkComponent that runs Mover gives null,
        // as the only link runs no script.
        EXPECT_EQ(go.QueryComponentByTypeOrScriptClass(row.type, row.scriptClass), row.found);
    }
    // Without its entry the FastMover component runs no script, so the same query now moves on to
    // the plain Mover.
    scripts.scripts.erase(fast);
    EXPECT_EQ(go.QueryComponentByTypeOrScriptClass(TypeOf<TestOtherComponent>(), &mover), plain);
    // On no component at all, so a matching native type is not enough to be returned.
    const FakeScriptClass absent{"Absent", nullptr, {}};
    EXPECT_EQ(go.QueryComponentByTypeOrScriptClass(TypeOf<TestOtherComponent>(), &absent), nullptr);
}

TEST_F(LifecycleTest, ImmediateDestructionRestrictedByBitZero)
{
    GameObject& go = factory.Make("Host");
    TestLinkComponent* link = Add<TestLinkComponent>(go);
    LogCapture log;
    // Returns the earlier restrictions, which are put back below. Left in place, they would also
    // refuse destroys that come after this test.
    const uint32_t previous = SetExecutionRestrictions(kDisableImmediateDestruction);
    EXPECT_EQ(DestroyObjectChecked(link), 0);
    EXPECT_EQ(DestroyObjectChecked(&go), 0);
    SetExecutionRestrictions(previous);
    EXPECT_TRUE(log.Contains("Destroying components immediately is not permitted during physics trigger/contact, animation "
                             "event callbacks or OnValidate. You must use Destroy instead."));
    EXPECT_TRUE(log.Contains("Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
                             "event callbacks or OnValidate. You must use Destroy instead."));
    // Both attempts were refused, so the link is still behind the Transform.
    EXPECT_EQ(go.GetComponentIndex(link), 1);
}

TEST_F(LifecycleTest, DestroyingTwiceFromOnDestroyLogsTheMultipleText)
{
    GameObject& go = factory.Make("Host");
    GameObject& child = factory.Make("Child", go.QueryTransform());
    TestLinkComponent* link = Add<TestLinkComponent>(child);
    // IDs are kept because both game objects are gone by the final checks.
    const int32_t goID = go.GetInstanceID();
    const int32_t childID = child.GetInstanceID();
    int results = 0;
    // Runs while the root's destruction has reached the child. Both targets are then already being
    // destroyed, so each call must return 0 and log the text once, which gives the count of 2
    // below.
    link->onWillDestroy = [&](TestLinkComponent&) {
        results += DestroyObjectChecked(PPtrToObject(goID));
        results += DestroyObjectChecked(PPtrToObject(childID));
    };
    LogCapture log;
    // The outer call still succeeds; the refused inner calls do not disturb it.
    EXPECT_EQ(DestroyObjectChecked(&go), 1);
    EXPECT_EQ(results, 0);
    EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
                        "OnDestroy."),
              2u);
    EXPECT_EQ(PPtrToObject(goID), nullptr);
    EXPECT_EQ(PPtrToObject(childID), nullptr);
}

// A script behaviour whose destruction has begun (DestroyImmediate from its own OnDestroy)
// is refused with the multiple-destruction text and stays on its game object.
TEST_F(LifecycleTest, ScriptBehaviourBeingDestroyedIsNotDestroyedAgain)
{
    const FakeScriptClass mover{"Mover", nullptr, {}};
    // The second row is the control: the same component without the mark is destroyed normally and
    // logs nothing.
    const struct
    {
        bool beingDestroyed;
        int result;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.beingDestroyed);
        // New for each pass, so a mark set in the first row is gone in the second, and gone before
        // the fixture's factory cleans up.
        FakeScriptServices scripts;
        GameObject& go = factory.Make("Host");
        Tolva::Component* script = scripts.AddScript(go, mover);
        const int32_t id = script->GetInstanceID();
        if (c.beingDestroyed)
            scripts.destroying.insert(script);
        LogCapture log;
        EXPECT_EQ(DestroyObjectChecked(script), c.result);
        EXPECT_EQ(log.Count("Destroying object multiple times. Don't use DestroyImmediate on the same object in OnDisable or "
                            "OnDestroy."),
                  c.beingDestroyed ? 1u : 0u);
        // The ID still resolves only in the refused row.
        EXPECT_EQ(PPtrToObject(id) != nullptr, c.beingDestroyed);
        if (c.beingDestroyed)
        {
            EXPECT_EQ(go.GetComponentIndex(script), 1);
        }
    }
}

TEST_F(LifecycleTest, DestroyingASiblingWhileTheParentDeactivatesIsRefused)
{
    GameObject& parent = factory.Make("Parent");
    GameObject& a = factory.Make("A", parent.QueryTransform());
    GameObject& b = factory.Make("B", parent.QueryTransform());
    TestRecorderComponent& recorder = factory.AddRecorder(a);
    // Starts at a value the call does not return here, so a callback that did not run cannot pass
    // for a refusal.
    int result = -1;
    // The target is the sibling and not the object being deactivated; what counts is that their
    // common parent is in the middle of the change.
    recorder.onDeactivate = [&](TestRecorderComponent&) { result = DestroyObjectChecked(&b); };
    LogCapture log;
    parent.SetActive(false);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(log.Contains("Cannot destroy GameObject while it's parent is being activated or deactivated."));
    // The sibling outlived the attempt.
    EXPECT_NE(PPtrToObject(b.GetInstanceID()), nullptr);
}

TEST_F(LifecycleTest, LargeHierarchiesAreDeletedInBatchesOfAtMost256)
{
    std::vector<int32_t> ids;
    GameObject& root = factory.MakeWideHierarchy(149, ids);
    // 300 objects: one full batch and one of 44.
    const size_t before = GetCommittedBatchDeleteCount();
    EXPECT_EQ(DestroyObjectChecked(&root), 1);
    EXPECT_EQ(GetCommittedBatchDeleteCount() - before, 2u);
    for (int32_t id : ids)
        EXPECT_EQ(PPtrToObject(id), nullptr);
    EXPECT_TRUE(scene.roots.empty());
}

TEST_F(LifecycleTest, BatchRefusesPastItsCapacity)
{
    BatchDelete batch;
    // A request for 1000 slots is cut to 256, so a caller has to look at reservedCount and not
    // assume it got what it asked for.
    BeginBatchDelete(batch, 1000);
    EXPECT_EQ(batch.reservedCount, 256u);
    std::vector<int32_t> ids;
    for (size_t i = 0; i < kMaxBatchDeleteObjects; ++i)
    {
        Object* o = ProduceTestObject<TestObjectA>();
        ids.push_back(o->GetInstanceID());
        ASSERT_TRUE(AddToBatchDelete(batch, o));
    }
    // The 257th object, one more than the batch can hold.
    Object* extra = ProduceTestObject<TestObjectA>();
    EXPECT_FALSE(AddToBatchDelete(batch, extra));
    CommitBatchDelete(batch);
    for (int32_t id : ids)
        EXPECT_EQ(PPtrToObject(id), nullptr);
    // A refused object does not become part of the batch: it survives the commit and its caller
    // still has to destroy it.
    EXPECT_NE(PPtrToObject(extra->GetInstanceID()), nullptr);
    DestroySingleObject(extra);
}

TEST_F(LifecycleTest, DelayedDestroyRunsThroughTheDelayedCallsWithMode67)
{
    TestClock clock;
    // Produced by hand and installed as the delayed call manager, so the delayed destroys below
    // are queued in an object the test can update itself.
    DelayedCallManager* manager = static_cast<DelayedCallManager*>(
        Object::Produce(TypeOf<DelayedCallManager>(), TypeOf<DelayedCallManager>(), 0, kMemTest, kCreateObjectDefault));
    SetGameManagerByIndex(kDelayedCallManagerIndex, manager);
    GameObject& a = factory.Make("A");
    GameObject& b = factory.Make("B");
    const int32_t aID = a.GetInstanceID();
    const int32_t bID = b.GetInstanceID();
    DestroyObjectDelayed(&a, 1.0f);
    DestroyObjectDelayed(&b, 50.0f);
    // The call is queued under the ID of the object and the destroy callback.
    EXPECT_TRUE(manager->HasDelayedCall(aID, &DelayedDestroyCallback, nullptr, nullptr));
    manager->Update(4); // early pass: not its mode
    // The first call is due now, yet mode 4 must still not run it: 67 is 64 + 2 + 1, which shares
    // no bit with 4.
    clock.now = 1.5;
    manager->Update(4);
    EXPECT_NE(PPtrToObject(aID), nullptr);
    // Mode 1 is part of 67, so this pass runs the call that is due.
    manager->Update(1);
    EXPECT_EQ(PPtrToObject(aID), nullptr);
    // Its time of 50 is far off, so the same pass leaves it alone.
    EXPECT_NE(PPtrToObject(bID), nullptr);
    // Shutdown runs it too (bit 6).
    DestroySingleObject(manager);
    // Destroying the manager ran the waiting call even though the clock is still at 1.5.
    EXPECT_EQ(PPtrToObject(bID), nullptr);
}

TEST_F(LifecycleTest, DestructionNotAllowedWhileFlagBit19IsSet)
{
    GameObject& go = factory.Make("Guarded");
    EXPECT_TRUE(CheckDestructionAllowed(&go));
    // SetHideFlags takes the value before it is shifted into the flag word, so the shift is
    // subtracted to make the bit land on 19.
    go.SetHideFlags(1u << (19 - kObjectHideFlagsShift));
    LogCapture log;
    EXPECT_FALSE(CheckDestructionAllowed(&go));
    EXPECT_TRUE(log.Contains("Destroying object \"Guarded\" is not allowed at this time."));
    // Cleared again so that the factory can destroy the object.
    go.SetHideFlags(0);
}

TEST_F(LifecycleTest, HierarchyPaths)
{
    GameObject& root = factory.Make("Root");
    GameObject& mid = factory.Make("Mid", root.QueryTransform());
    GameObject& leaf = factory.Make("Leaf", mid.QueryTransform());
    TestLinkComponent* link = Add<TestLinkComponent>(leaf);
    EXPECT_EQ(GetHierarchyPath(&root), "Root");
    EXPECT_EQ(GetHierarchyPath(&leaf), "Root/Mid/Leaf");
    // A component has the path of its game object and adds no part of its own.
    EXPECT_EQ(GetHierarchyPath(link), "Root/Mid/Leaf");
    EXPECT_EQ(FormatSceneHierarchyPath(link), "Scene hierarchy path \"Root/Mid/Leaf\"");
    GameObject& unnamed = factory.Make("", leaf.QueryTransform());
    // An empty name still gets its separator, so the path ends in a slash.
    EXPECT_EQ(GetHierarchyPath(&unnamed), "Root/Mid/Leaf/");
    Object* asset = ProduceTestObject<TestNamedAsset>();
    // An asset belongs to no game object and so has no path; the formatted text is then empty as
    // well, without the surrounding words.
    EXPECT_EQ(GetHierarchyPath(asset), "");
    EXPECT_EQ(FormatSceneHierarchyPath(asset), "");
    DestroySingleObject(asset);
    // Null is accepted here and gives a fixed word.
    EXPECT_EQ(GetScriptObjectDisplayName(nullptr), "null");
    EXPECT_EQ(GetScriptObjectDisplayName(&mid), "Mid (TolvaEngine.GameObject)");
}

TEST_F(LifecycleTest, ComponentSearchesFollowTheHierarchy)
{
    GameObject& root = factory.Make("Root");
    // Created inactive, which also takes the leaf below it out of searches that skip inactive
    // objects.
    GameObject& mid = factory.Make("Mid", root.QueryTransform(), false);
    GameObject& leaf = factory.Make("Leaf", mid.QueryTransform());
    TestLinkComponent* top = Add<TestLinkComponent>(root);
    TestLinkComponent* low = Add<TestLinkComponent>(leaf);
    Add<TestLinkComponent>(mid);
    // The search begins at the leaf itself, so its own link wins over those of Mid and Root.
    EXPECT_EQ(FindComponentInParents(leaf, TypeOf<TestLinkComponent>()), low);
    EXPECT_EQ(FindComponentInParents(leaf, TypeOf<TestOtherComponent>()), nullptr);
    dynamic_array<Tolva::Component*> found(kMemTest);
    GetComponentsOfTypeInChildren(root, false, TypeOf<TestLinkComponent>(), found);
    // Mid is inactive and so is Leaf below it.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], top);
    // Emptied so that the next count covers one search only.
    found.clear();
    GetComponentsOfTypeInChildren(root, true, TypeOf<TestLinkComponent>(), found);
    // With inactive objects included, the links of Root, Mid and Leaf are all found.
    EXPECT_EQ(found.size(), 3u);
    // The class is found by its name with the engine prefix, and the error pointer may be null.
    EXPECT_EQ(AddComponentByClassName(root, "TolvaEngine.TestOtherComponent", nullptr)->GetType(), TypeOf<TestOtherComponent>());
    std::string error;
    EXPECT_EQ(AddComponentByClassName(root, "NoSuchThing", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchThing' doesn't exist!");
}

TEST_F(LifecycleTest, BroadcastReachesOnlyActiveGameObjects)
{
    GameObject& on = factory.Make("On");
    GameObject& off = factory.Make("Off", nullptr, false);
    factory.AddRecorder(on);
    factory.AddRecorder(off);
    // Creating the objects and recorders may already have logged events, so the list is emptied
    // right before the broadcast.
    ClearTestEvents();
    MessageData data;
    SendMessageToEveryActiveGameObject(kLayersChanged, data);
    // Each entry ends in the name of the receiving game object, so a single entry for On shows
    // that Off got nothing.
    EXPECT_EQ(TestEventsWithPrefix("msg:OnLayersChanged"), (std::vector<std::string>{"msg:OnLayersChanged:On"}));
    // The event list is shared between tests and is left empty for the next one.
    ClearTestEvents();
}
}
