// GameObject.AddComponent by managed type: script classes through their script asset with
// the rules only scripts have (a usable class, one per game object, required classes first),
// engine classes by name, and the refusals, each logged once with the game object as context.
#include <set>
#include <string>
#include <vector>

#include "core/logging/Log.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "scripting/ServiceTestWorld.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/tables/ModuleClassTables.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Adds components through the managed binding in a running scripting service, then checks the
// returned wrapper, the component list and the captured log. Add turns a class into its
// System.Type and hands it to the binding with the game object's wrapper, the way a script call
// would. Two things outlive a test unless removed: the attribute answers in TestClassAttributes
// and the script assets listed by the MonoManager. The fixture notes the assets before a test, and
// its TearDown removes both.
ScriptingClassPtr EngineClass(const char* name) { return FindClassInAssembly("TolvaEngine.CoreModule.dll", "TolvaEngine", name); }

// Searches the manager's current script list and creates nothing, so a null answer means the class
// has no script asset yet. Tests use that to tell whether an add made one.
MonoScript* ScriptOf(ScriptingClassPtr klass) { return FindMonoScriptOfClass(LoadedMonoManager()->GetScripts(), klass); }

class AddComponentBindings : public RunningServiceTest
{
protected:
    void SetUp() override
    {
        RunningServiceTest::SetUp();
        // Built now, so its lookups do not log inside a test's log capture.
        GetCoreModuleClassTable();
        for (const auto& entry : LoadedMonoManager()->GetScripts())
            m_ScriptsBefore.insert(entry.m_InstanceID);
    }
    void TearDown() override
    {
        // Answers are keyed by class, so a rule left here, such as Single being allowed once,
        // would also hold for the next test that adds that class.
        TestClassAttributes().clear();
        RunningServiceTest::TearDown();
        // The script assets the adds made live as long as the process otherwise.
        std::vector<int32_t> made;
        // The IDs are gathered before anything is destroyed, so the manager's list is not walked
        // while scripts are going away. The manager is still read after the base TearDown, so it
        // has to outlive that call.
        for (const auto& entry : LoadedMonoManager()->GetScripts())
            if (m_ScriptsBefore.count(entry.m_InstanceID) == 0)
                made.push_back(entry.m_InstanceID);
        for (int32_t id : made)
            if (MonoScript* script = dynamic_instanceID_cast<MonoScript>(id))
                DestroySingleObject(script);
    }
    std::set<int32_t> m_ScriptsBefore;
    Ptr Add(GameObject& go, ScriptingClassPtr klass)
    {
        auto add = Binding<Ptr(Ptr, Ptr)>("TolvaEngine.GameObject::Internal_AddComponentWithType(System.Type)");
        return add(GetScriptingWrapper(&go), ScriptingClassGetSystemType(klass));
    }
    // The class of each component's wrapper, in component order.
    static std::vector<std::string> WrapperClasses(GameObject& go)
    {
        std::vector<std::string> names;
        for (int i = 0; i < go.GetComponentCount(); ++i)
            names.push_back(ScriptingClassGetName(ScriptingObjectGetClass(GetScriptingWrapper(&go.GetComponentAtIndex(i)))));
        return names;
    }
};
} // namespace

TEST_F(AddComponentBindings, ScriptClassesJoinThroughTheirScriptAssetMadeOnFirstUse)
{
    ScriptingClassPtr added = ScriptClass("Added");
    // Left by an earlier run of this test in the same process.
    if (MonoScript* earlier = ScriptOf(added))
        DestroySingleObject(earlier);
    // Without this starting point the asset found after the add could be an old one, and the test
    // would not show that the add made it.
    ASSERT_EQ(ScriptOf(added), nullptr);
    GameObject* go = NewGameObject();
    LogEntryCapture capture;
    const Ptr first = Add(*go, added);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(first), added);
    auto* behaviour = static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(first));
    // The Transform sits at index 0, so the new behaviour must be at index 1, and it must be the
    // same native object the returned wrapper points to.
    ASSERT_EQ(go->GetComponentCount(), 2);
    EXPECT_EQ(&go->GetComponentAtIndex(1), behaviour);
    MonoScript* script = ScriptOf(added);
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(behaviour->GetScript(), script);
    EXPECT_TRUE(behaviour->DidAwake());

    // A second one shares the script asset.
    const Ptr second = Add(*go, added);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(static_cast<MonoBehaviour*>(ScriptingObjectGetCachedPtr(second))->GetScript(), script);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"Added.Awake", "Added.Awake"}));
    EXPECT_TRUE(capture.Entries().empty());
}

TEST_F(AddComponentBindings, EngineClassesAreAddedByName)
{
    GameObject* go = NewGameObject();
    const Ptr probe = Add(*go, EngineClass("TestProbe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(probe), EngineClass("TestProbe"));
    EXPECT_EQ(WrapperClasses(*go), (std::vector<std::string>{"Transform", "TestProbe"}));
}

TEST_F(AddComponentBindings, RefusedTypesGiveNullAndLogTheReasonOnce)
{
    const ModuleClassTable* core = GetCoreModuleClassTable();
    struct Case
    {
        ScriptingClassPtr klass;
        const char* message;
        int32_t mode;
        bool gameObjectContext;
    };
    // The Transform row relies on new game objects already having one, which makes the added one a
    // duplicate. Messages are compared whole, punctuation included.
    const Case cases[] = {
        {nullptr, "AddComponent asking for invalid type", kLogWarning, true},
        {core->GetClass(CoreModuleClass::kMonoBehaviour),
         "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.",
         kLogError, true},
        {ScriptClass("NotAnEngineObject"), "AddComponent asking for \"NotAnEngineObject\" which is not a Tolva engine type.",
         kLogWarning, false},
        {EngineClass("Transform"), "Can't add a Transform component because one is already added.", kLogMessage, true},
        {ScriptClass("AbstractAdded"), "Can't add script behaviour AbstractAdded. The script class can't be abstract!", kLogMessage,
         true},
        {ScriptClass("GenericScript`1"), "Can't add script behaviour GenericScript`1. Generic MonoBehaviours are not supported!",
         kLogMessage, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        GameObject* go = NewGameObject();
        LogEntryCapture capture;
        EXPECT_EQ(Add(*go, c.klass), nullptr);
        EXPECT_EQ(go->GetComponentCount(), 1);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, c.message);
        EXPECT_EQ(capture.Entries()[0].mode, c.mode);
        EXPECT_EQ(capture.Entries()[0].instanceID, c.gameObjectContext ? go->GetInstanceID() : 0);
    }
}

TEST_F(AddComponentBindings, AClassAllowedOncePerGameObjectRefusesASecondOfItsLine)
{
    ScriptingClassPtr single = ScriptClass("Single");
    ScriptingClassPtr derived = ScriptClass("SingleDerived");
    // Both classes name Single as the class that carries the rule, which is how a derived class
    // shares its base's limit. That lets a SingleDerived already on the object block a Single.
    TestClassAttributes()[single].disallowMultiple = single;
    TestClassAttributes()[derived].disallowMultiple = single;
    const struct
    {
        ScriptingClassPtr present;
        const char* name;
        const char* message;
    } cases[] = {
        {single, "First", "Can't add 'Single' to First because a 'Single' is already added to the game object!"},
        {derived, "Second",
         "Can't add 'Single' to Second because a 'SingleDerived' is already added to the game object!\nA GameObject can only "
         "contain one 'Single' component."},
    };
    // An add of Single is tried in both rounds. With a Single present the short message is
    // expected; with a SingleDerived present the message names both classes and adds the sentence
    // about one Single component.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = NewGameObject(c.name);
        ASSERT_NE(Add(*go, c.present), nullptr);
        LogEntryCapture capture;
        EXPECT_EQ(Add(*go, single), nullptr);
        EXPECT_EQ(go->GetComponentCount(), 2);
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, c.message);
        EXPECT_EQ(capture.Entries()[0].instanceID, go->GetInstanceID());
    }
    // Other script classes are not limited by it.
    GameObject* go = NewGameObject("Mixed");
    ASSERT_NE(Add(*go, single), nullptr);
    EXPECT_NE(Add(*go, ScriptClass("Plain")), nullptr);
}

TEST_F(AddComponentBindings, RequiredClassesAreAddedFirstOnceAndWithoutAScriptAssetPassedOver)
{
    ScriptingClassPtr needy = ScriptClass("Needy");
    ScriptingClassPtr plain = ScriptClass("Plain");
    // A required script class is added only if it already has a script asset, so Plain is given
    // one here while Unlisted is left without.
    if (ScriptOf(plain) == nullptr)
        CreateMonoScriptForClass(plain);
    TestClassAttributeAnswers& answers = TestClassAttributes()[needy];
    answers.hasRequired = true;
    answers.required = {EngineClass("TestProbe"), plain, ScriptClass("Unlisted")};

    GameObject* go = NewGameObject();
    const Ptr added = Add(*go, needy);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(added), needy);
    // Requirements join in list order before the class itself: TestProbe, Plain, then Needy.
    // Unlisted has no asset and is skipped without stopping the add or, as the next check shows,
    // having an asset made for it.
    EXPECT_EQ(WrapperClasses(*go), (std::vector<std::string>{"Transform", "TestProbe", "Plain", "Needy"}));
    EXPECT_EQ(ScriptOf(ScriptClass("Unlisted")), nullptr);

    // Present requirements (a derived script class counts) are not added again.
    GameObject* other = NewGameObject("Other");
    ASSERT_NE(Add(*other, ScriptClass("DerivedPlain")), nullptr);
    // DerivedPlain already satisfies the need for Plain, so the first Needy brings in TestProbe
    // alone. By the second Needy both requirements are met and it joins by itself, giving five
    // components.
    ASSERT_NE(Add(*other, needy), nullptr);
    ASSERT_NE(Add(*other, needy), nullptr);
    EXPECT_EQ(WrapperClasses(*other), (std::vector<std::string>{"Transform", "DerivedPlain", "TestProbe", "Needy", "Needy"}));
}

TEST_F(AddComponentBindings, AScriptThatDestroysItselfWhileJoiningGivesNull)
{
    GameObject* go = NewGameObject();
    EXPECT_EQ(Add(*go, ScriptClass("AwakeDestroyer")), nullptr);
    EXPECT_EQ(go->GetComponentCount(), 1);
    // The Awake entry shows that the script did join and run, so the null comes from its own
    // destruction and not from a refusal.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"AwakeDestroyer.Awake"}));
}

TEST_F(AddComponentBindings, ADestroyedGameObjectRaisesBeforeAnythingIsAdded)
{
    GameObject* go = NewGameObject();
    // The wrapper has to be fetched while the object lives; it stays behind as a managed object
    // whose native side is gone.
    const Ptr wrapper = GetScriptingWrapper(go);
    DestroyObjectChecked(go);
    auto add = Binding<Ptr(Ptr, Ptr)>("TolvaEngine.GameObject::Internal_AddComponentWithType(System.Type)");
    const Raised raised = Catch([&] { add(wrapper, ScriptingClassGetSystemType(ScriptClass("Added"))); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "");
}
