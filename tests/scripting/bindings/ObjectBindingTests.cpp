// The object, game object, component and behaviour bindings, called as the script API's
// wrappers call them, and the calling conventions every binding follows.
#include <functional>
#include <string>
#include <utility>

#include "core/math/Vector3f.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/transform/Transform.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"
#include "scripting/bindings/BindingTestSupport.h"
#include "scripting/bindings/TagNames.h"

using namespace BindingTests;
using Ptr = ScriptingObjectPtr;

namespace
{
// Must fit in a uint16_t, since tests cast it for GameObject::SetTag. The next two values are used
// as well: 20001 stays without a name and 20002 gets a very long one.
constexpr int32_t kEnemyTag = 20000;

// Gives each test its own tag manager in the global slot and a list of the game objects to destroy
// afterwards. Objects that a binding creates have to be added to m_Objects by the test itself.
class ObjectBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // Built now, so its lookups do not log inside a test's log capture.
        GetCoreModuleClassTable();
        m_Tags = MakeNative<TagManager>();
        m_Tags->Reset();
        // Only "Enemy" is added here, yet the tests also rely on "Untagged" being known with the
        // value 0.
        m_Tags->RegisterTag(kEnemyTag, "Enemy");
        // Tag lookups by name go through this global slot, so the bindings see the same manager
        // that the tests register tags with.
        SetGameManagerByIndex(kTagManagerIndex, m_Tags);
    }
    void TearDown() override
    {
        // IDs are kept instead of pointers because some tests destroy their objects early. Such an
        // ID no longer resolves and is skipped, where a stored pointer would dangle.
        for (int32_t id : m_Objects)
            if (Object* o = InstanceIDToLoadedObject(id))
                DestroyObjectChecked(o);
        // The slot is emptied before the manager is destroyed so that it never points at freed
        // memory. The game objects go first, while the manager is still installed.
        SetGameManagerByIndex(kTagManagerIndex, nullptr);
        DestroySingleObject(m_Tags);
    }
    GameObject* Make(const char* name)
    {
        GameObject* go = CreateGameObjectWithComponents(name, true, {"Transform"});
        // Recorded at once, so the object is cleaned up even when a later assertion ends the test
        // early.
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    // A wrapper whose native object has been destroyed.
    Ptr DestroyedWrapper(const char* name)
    {
        GameObject* go = Make(name);
        // The wrapper has to be fetched while the native object is alive, as it can't be asked for
        // afterwards.
        Ptr wrapper = GetScriptingWrapper(go);
        DestroyObjectChecked(go);
        return wrapper;
    }

    TagManager* m_Tags = nullptr;
    std::vector<int32_t> m_Objects;
};
} // namespace

TEST_F(ObjectBindings, ADestroyedThisRaisesAnEmptyNullReferenceBeforeAnyChange)
{
    GameObject* go = Make("Kept");
    Ptr wrapper = GetScriptingWrapper(go);
    ASSERT_NE(wrapper, nullptr);
    Ptr dead = DestroyedWrapper("Gone");
    // Confirms the setup: the wrapper is a real managed object with no native one behind it. The
    // loop below therefore covers two distinct cases, this one and a null reference.
    ASSERT_EQ(ScriptingObjectGetCachedPtr(dead), nullptr);
    auto setName = Binding<void(Ptr, Ptr)>("TolvaEngine.Object::set_name(System.String)");
    auto setActive = Binding<void(Ptr, bool)>("TolvaEngine.GameObject::SetActive(System.Boolean)");
    auto getLayer = Binding<int32_t(Ptr)>("TolvaEngine.GameObject::get_layer()");
    for (Ptr self : {dead, Ptr(nullptr)})
    {
        // Three bindings for each of two bad receivers give six raises, and each of them has to
        // carry an empty message.
        for (const Raised& raised : {Catch([&] { setName(self, NewString("x")); }), Catch([&] { setActive(self, false); }),
                                     Catch([&] { getLayer(self); })})
        {
            EXPECT_EQ(raised.className, "System.NullReferenceException");
            EXPECT_EQ(raised.message, "");
        }
    }
    // The live object must come through all the failed calls with its name and active state as
    // they were.
    EXPECT_STREQ(go->GetName(), "Kept");
    EXPECT_TRUE(go->IsSelfActive());
}

// The 3D physics component bindings check their component (or, for the static
// "INTERNAL_CALL_" forms, their first argument) before they read any argument.
TEST_F(ObjectBindings, PhysicsComponentBindingsRaiseForAMissingComponent)
{
    Ptr dead = DestroyedWrapper("Gone");
    Vector3f value(1.0f, 2.0f, 3.0f);
    // Each entry pairs a label for failure output with a call that takes only the receiver. The
    // other arguments are valid or harmless, so the receiver is the one thing that can cause the
    // raise.
    const std::pair<const char*, std::function<void(Ptr)>> calls[] = {
        {"Collider::set_enabled", [](Ptr self) { Binding<void(Ptr, bool)>("TolvaEngine.Collider::set_enabled(System.Boolean)")(self, true); }},
        {"Collider::get_isTrigger", [](Ptr self) { Binding<bool(Ptr)>("TolvaEngine.Collider::get_isTrigger()")(self); }},
        {"BoxCollider::INTERNAL_set_size", [&](Ptr self) {
             // A managed by-reference parameter, written with & in the signature, arrives as a
             // pointer to the caller's value.
             Binding<void(Ptr, Vector3f*)>("TolvaEngine.BoxCollider::INTERNAL_set_size(TolvaEngine.Vector3&)")(self, &value);
         }},
        {"SphereCollider::get_radius", [](Ptr self) { Binding<float(Ptr)>("TolvaEngine.SphereCollider::get_radius()")(self); }},
        {"CapsuleCollider::set_height", [](Ptr self) {
             Binding<void(Ptr, float)>("TolvaEngine.CapsuleCollider::set_height(System.Single)")(self, 2.0f);
         }},
        {"MeshCollider::set_sharedMesh", [](Ptr self) {
             Binding<void(Ptr, Ptr)>("TolvaEngine.MeshCollider::set_sharedMesh(TolvaEngine.Mesh)")(self, nullptr);
         }},
        {"CharacterController::INTERNAL_CALL_Move", [&](Ptr self) {
             // In a static form the component is listed in the signature text as the first
             // parameter. The C++ type looks the same as for an instance method, where this is
             // left out of the text.
             Binding<int32_t(Ptr, Vector3f*)>(
                 "TolvaEngine.CharacterController::INTERNAL_CALL_Move(TolvaEngine.CharacterController,TolvaEngine.Vector3&)")(self, &value);
         }},
        {"Rigidbody::INTERNAL_set_velocity", [&](Ptr self) {
             Binding<void(Ptr, Vector3f*)>("TolvaEngine.Rigidbody::INTERNAL_set_velocity(TolvaEngine.Vector3&)")(self, &value);
         }},
        {"Rigidbody::INTERNAL_CALL_AddForce", [&](Ptr self) {
             Binding<void(Ptr, Vector3f*, int32_t)>(
                 "TolvaEngine.Rigidbody::INTERNAL_CALL_AddForce(TolvaEngine.Rigidbody,TolvaEngine.Vector3&,TolvaEngine.ForceMode)")(self, &value, 0);
         }},
    };
    // Nine calls with two receivers each, 18 raises in all. The name is streamed into each check
    // because the class and message are the same everywhere and would not tell which binding
    // failed.
    for (const auto& [name, call] : calls)
    {
        for (Ptr self : {dead, Ptr(nullptr)})
        {
            const Raised raised = Catch([&] { call(self); });
            EXPECT_EQ(raised.className, "System.NullReferenceException") << name;
            EXPECT_EQ(raised.message, "") << name;
        }
    }
}

TEST_F(ObjectBindings, NamesAndDisplayText)
{
    GameObject* go = Make("Hero");
    Ptr wrapper = GetScriptingWrapper(go);
    Ptr transform = GetScriptingWrapper(go->QueryTransform());
    auto toString = Binding<Ptr(Ptr)>("TolvaEngine.Object::ToString()");
    auto getName = Binding<Ptr(Ptr)>("TolvaEngine.Object::get_name()");
    auto setName = Binding<void(Ptr, Ptr)>("TolvaEngine.Object::set_name(System.String)");
    // A component shows the name of its game object, followed by its own class in brackets.
    EXPECT_EQ(Text(toString(transform)), "Hero (TolvaEngine.Transform)");
    // ToString is the exception to the null rule: a null or destroyed this gives the text "null"
    // instead of a raise.
    EXPECT_EQ(Text(toString(nullptr)), "null");
    EXPECT_EQ(Text(toString(DestroyedWrapper("Gone"))), "null");
    // The é lies outside ASCII, so this round trip checks the string conversion in both
    // directions.
    setName(wrapper, NewString("Héros"));
    EXPECT_EQ(Text(getName(wrapper)), "Héros");
    // A null string argument is the empty text.
    setName(wrapper, nullptr);
    EXPECT_STREQ(go->GetName(), "");
}

TEST_F(ObjectBindings, CreateGameObjectNamesItAndBindsTheGivenManagedObject)
{
    // Taking the class from an existing wrapper gives the loop below the managed class that game
    // objects are really wrapped in.
    ScriptingClassPtr klass = ScriptingObjectGetClass(GetScriptingWrapper(Make("Template")));
    auto create = Binding<void(Ptr, Ptr)>("TolvaEngine.GameObject::Internal_CreateGameObject(TolvaEngine.GameObject,System.String)");
    struct Case
    {
        Ptr name;
        const char* expected;
    };
    // Null and empty differ here: null picks the default name, while an empty string is kept as it
    // is. With set_name, by contrast, null turns into empty text.
    for (const Case& c : {Case{nullptr, "New Game Object"}, Case{NewString("Named"), "Named"}, Case{NewString(""), ""}})
    {
        // The managed object comes first and starts without a native one. The binding creates the
        // game object and ties it to the object passed in.
        Ptr managed = ScriptingObjectNew(klass);
        create(managed, c.name);
        GameObject* go = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(managed));
        ASSERT_NE(go, nullptr);
        m_Objects.push_back(go->GetInstanceID());
        EXPECT_STREQ(go->GetName(), c.expected);
        EXPECT_NE(go->QueryTransform(), nullptr);
        // The link has to work both ways: the managed object led to the native one above, and the
        // native one must now lead back to the same wrapper.
        EXPECT_EQ(GetScriptingWrapper(go), managed);
    }
}

TEST_F(ObjectBindings, CloneAndFindByName)
{
    GameObject* go = Make("Original");
    auto clone = Binding<Ptr(Ptr)>("TolvaEngine.Object::Internal_CloneSingle(TolvaEngine.Object)");
    Ptr copy = clone(GetScriptingWrapper(go));
    GameObject* copied = static_cast<GameObject*>(ScriptingObjectGetCachedPtr(copy));
    ASSERT_NE(copied, nullptr);
    m_Objects.push_back(copied->GetInstanceID());
    EXPECT_STREQ(copied->GetName(), "Original(Clone)");
    EXPECT_EQ(Catch([&] { clone(nullptr); }).className, "System.NullReferenceException");

    auto find = Binding<Ptr(Ptr)>("TolvaEngine.GameObject::Find(System.String)");
    // "Original(Clone)" exists at this point too, so the search must match the whole name and not
    // just its beginning.
    EXPECT_EQ(find(NewString("Original")), GetScriptingWrapper(go));
    EXPECT_EQ(find(NewString("Nobody")), nullptr);
    // Find has no this, and a null name simply finds nothing, the same as an unknown one.
    EXPECT_EQ(find(nullptr), nullptr);
}

TEST_F(ObjectBindings, SetTagLooksTheNameUpBeforeCheckingThis)
{
    GameObject* go = Make("Tagged");
    Ptr wrapper = GetScriptingWrapper(go);
    const int32_t liveID = go->GetInstanceID();
    auto setTag = Binding<void(Ptr, Ptr)>("TolvaEngine.GameObject::set_tag(System.String)");
    auto getTag = Binding<Ptr(Ptr)>("TolvaEngine.GameObject::get_tag()");
    Ptr dead = DestroyedWrapper("Gone");

    struct Case
    {
        Ptr self;
        Ptr tag;
        const char* logged;
        int32_t context;
    };
    // With a name that can't be resolved the binding logs and returns before it looks at this, so
    // even a dead or null receiver raises nothing. The log entry carries the ID of a live receiver
    // and 0 for the others.
    for (const Case& c : {Case{dead, NewString("Nope"), "Tag: Nope is not defined.", 0},
                          Case{wrapper, NewString("Nope"), "Tag: Nope is not defined.", liveID},
                          Case{wrapper, nullptr, "Tag: tag name is null or empty.", liveID},
                          Case{nullptr, NewString(""), "Tag: tag name is null or empty.", 0}})
    {
        LogEntryCapture log;
        // An empty class name means that nothing was raised.
        EXPECT_EQ(Catch([&] { setTag(c.self, c.tag); }).className, "");
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_EQ(log.Entries()[0].message, c.logged);
        EXPECT_EQ(log.Entries()[0].instanceID, c.context);
    }
    // Now the tag exists, so the lookup succeeds and the check of this is reached. The same dead
    // wrapper that was only logged about above now raises.
    const Raised raised = Catch([&] { setTag(dead, NewString("Enemy")); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
    EXPECT_EQ(raised.message, "");

    setTag(wrapper, NewString("Enemy"));
    EXPECT_EQ(go->GetTag(), kEnemyTag);
    EXPECT_EQ(Text(getTag(wrapper)), "Enemy");
    // Setting the number directly skips the name lookup and leaves the object with tag 20001,
    // which has no name. The getter raises for it instead of giving back an empty string.
    go->SetTag(uint16_t(kEnemyTag + 1));
    const Raised undefined = Catch([&] { getTag(wrapper); });
    EXPECT_EQ(undefined.className, "TolvaEngine.TolvaException");
    EXPECT_EQ(undefined.message, "GameObject has undefined tag!");
}

TEST_F(ObjectBindings, TagNamesRaiseOrLogTheSameChecks)
{
    struct Case
    {
        Ptr name;
        int32_t value;
        const char* error;
    };
    const Case cases[] = {
        {NewString("Enemy"), kEnemyTag, ""},
        {NewString("Untagged"), 0, ""},
        {NewString("Nope"), -1, "Tag: Nope is not defined."},
        {NewString(""), -1, "Tag: tag name is null or empty."},
        {nullptr, -1, "Tag: tag name is null or empty."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        LogEntryCapture log;
        // Starts at -2, which is neither an expected tag value nor the -1 for failure. If it is
        // still -2 afterwards, the function raised before returning anything.
        int32_t raisedValue = -2;
        const Raised raised = Catch([&] { raisedValue = GetTagValueFromName(c.name); });
        // The raising form must not log as well. This also leaves the capture empty for the
        // logging form checked below.
        EXPECT_TRUE(log.Entries().empty());
        if (c.value != -1)
        {
            EXPECT_EQ(raised.className, "");
            EXPECT_EQ(raisedValue, c.value);
        }
        else
        {
            EXPECT_EQ(raised.className, "TolvaEngine.TolvaException");
            EXPECT_EQ(raised.message, c.error);
            EXPECT_EQ(raisedValue, -2);
        }

        // The logging form returns -1 where the other raises. The 77 is just a recognisable
        // context ID that has to turn up in the log entry.
        EXPECT_EQ(GetTagValueFromNameLogged(c.name, 77), c.value);
        ASSERT_EQ(log.Entries().size(), c.value != -1 ? 0u : 1u);
        if (c.value == -1)
        {
            EXPECT_EQ(log.Entries()[0].message, c.error);
            EXPECT_EQ(log.Entries()[0].instanceID, 77);
        }
    }
}

TEST_F(ObjectBindings, FindByTag)
{
    GameObject* first = Make("First");
    GameObject* second = Make("Second");
    // Left without the tag, so a search that returned every object would give three results and
    // fail.
    Make("Other");
    first->SetTag(uint16_t(kEnemyTag));
    second->SetTag(uint16_t(kEnemyTag));
    auto findOne = Binding<Ptr(Ptr)>("TolvaEngine.GameObject::FindGameObjectWithTag(System.String)");
    auto findAll = Binding<Ptr(Ptr)>("TolvaEngine.GameObject::FindGameObjectsWithTag(System.String)");

    Ptr all = findAll(NewString("Enemy"));
    ASSERT_EQ(ScriptingArrayLength(all), 2u);
    // Collected in a set because the order of the results is not part of what is promised, only
    // that both objects are there.
    std::set<Object*> found;
    for (uint32_t i = 0; i < 2; ++i)
        found.insert(static_cast<Object*>(ScriptingObjectGetCachedPtr(*ScriptingArrayRefElementPtr(all, i))));
    EXPECT_EQ(found, (std::set<Object*>{first, second}));
    // Both walk the same tagged-objects list: the single find gives the list's first match.
    EXPECT_EQ(findOne(NewString("Enemy")), *ScriptingArrayRefElementPtr(all, 0));

    LogEntryCapture log;
    Ptr none = findAll(NewString("Ghost"));
    // An undefined tag gives an empty array, not null, so scripts can loop over the result
    // unchecked. The single find below gives null for the same tag.
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(ScriptingArrayLength(none), 0u);
    EXPECT_EQ(findOne(NewString("Ghost")), nullptr);
    // One entry from each of the two searches.
    ASSERT_EQ(log.Entries().size(), 2u);
    EXPECT_EQ(log.Entries()[0].message, "Tag: Ghost is not defined.");
}

TEST_F(ObjectBindings, ActivationLayersAndTransform)
{
    GameObject* parent = Make("Parent");
    GameObject* child = Make("Child");
    child->QueryTransform()->SetParent(parent->QueryTransform());
    Ptr parentWrapper = GetScriptingWrapper(parent);
    Ptr childWrapper = GetScriptingWrapper(child);
    auto setActive = Binding<void(Ptr, bool)>("TolvaEngine.GameObject::SetActive(System.Boolean)");
    auto activeSelf = Binding<bool(Ptr)>("TolvaEngine.GameObject::get_activeSelf()");
    auto activeInHierarchy = Binding<bool(Ptr)>("TolvaEngine.GameObject::get_activeInHierarchy()");
    setActive(parentWrapper, false);
    // Deactivating the parent leaves the child's own flag alone and only changes its state in the
    // hierarchy, so the child comes back by itself when the parent does.
    EXPECT_TRUE(activeSelf(childWrapper));
    EXPECT_FALSE(activeInHierarchy(childWrapper));
    setActive(parentWrapper, true);
    EXPECT_TRUE(activeInHierarchy(childWrapper));

    auto setLayer = Binding<void(Ptr, int32_t)>("TolvaEngine.GameObject::set_layer(System.Int32)");
    auto getLayer = Binding<int32_t(Ptr)>("TolvaEngine.GameObject::get_layer()");
    setLayer(childWrapper, 9);
    EXPECT_EQ(getLayer(childWrapper), 9);
    LogEntryCapture log;
    // 32 is the first value past the valid range of 0 to 31. It is logged and ignored, and the
    // layer stays at 9.
    setLayer(childWrapper, 32);
    EXPECT_EQ(getLayer(childWrapper), 9);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "A game object can only be in one layer. The layer needs to be in the range [0...31]");

    auto goTransform = Binding<Ptr(Ptr)>("TolvaEngine.GameObject::get_transform()");
    auto componentTransform = Binding<Ptr(Ptr)>("TolvaEngine.Component::get_transform()");
    auto componentGameObject = Binding<Ptr(Ptr)>("TolvaEngine.Component::get_gameObject()");
    Ptr transform = goTransform(childWrapper);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(transform), child->QueryTransform());
    // A transform is a component too, so asking it for its transform must give back the very same
    // wrapper.
    EXPECT_EQ(componentTransform(transform), transform);
    EXPECT_EQ(componentGameObject(transform), childWrapper);
}

TEST_F(ObjectBindings, AComponentWithoutAGameObjectHasNoTransform)
{
    // Made without Make, so it has no game object and is not in m_Objects. That is why the test
    // destroys it by hand at the end.
    Transform* loose = MakeNative<Transform>();
    Ptr wrapper = GetScriptingWrapper(loose);
    const Raised raised = Catch([&] { Binding<Ptr(Ptr)>("TolvaEngine.Component::get_transform()")(wrapper); });
    EXPECT_EQ(raised.className, "TolvaEngine.TolvaException");
    EXPECT_EQ(raised.message, "The component is not attached to any game object!");
    // The two getters differ for a loose component: get_transform raises, while get_gameObject
    // quietly returns null.
    EXPECT_EQ(Binding<Ptr(Ptr)>("TolvaEngine.Component::get_gameObject()")(wrapper), nullptr);
    DestroySingleObject(loose);
}

TEST_F(ObjectBindings, LayerNamesAndSortingLayers)
{
    m_Tags->RegisterLayer(9, "Ground");
    auto nameToLayer = Binding<int32_t(Ptr)>("TolvaEngine.LayerMask::NameToLayer(System.String)");
    EXPECT_EQ(nameToLayer(NewString("Ground")), 9);
    // Unknown and null names both give -1, with no raise.
    EXPECT_EQ(nameToLayer(NewString("Sky")), -1);
    EXPECT_EQ(nameToLayer(nullptr), -1);
    auto sortingValue = Binding<int32_t(int32_t)>("TolvaEngine.SortingLayer::GetLayerValueFromID(System.Int32)");
    EXPECT_EQ(sortingValue(0), 0);
    // An unknown sorting layer ID also gives 0, so the result alone can't tell it from the layer
    // with ID 0 checked above.
    EXPECT_EQ(sortingValue(123456), 0);
}

TEST_F(ObjectBindings, AnExceptionLeavesNoTemporaryBehind)
{
    // Longer than the stack conversion buffer, so the conversion allocates.
    const std::string longTag(600, 't');
    // The tag has to be registered. Otherwise the binding would log and return early, and never
    // raise while it holds the converted text.
    m_Tags->RegisterTag(kEnemyTag + 2, longTag);
    Ptr dead = DestroyedWrapper("Gone");
    Ptr name = NewString(longTag.c_str());
    auto setTag = Binding<void(Ptr, Ptr)>("TolvaEngine.GameObject::set_tag(System.String)");
    BaseAllocator* strings = GetMemoryManager().GetAllocatorForLabel(kMemString);
    BaseAllocator* temp = GetMemoryManager().GetAllocatorForLabel(kMemTempAlloc);
    // Counted only after the tag, the managed string and the binding are set up, so any difference
    // at the end comes from the calls in the loop.
    const int stringsBefore = strings->GetNumberOfAllocations();
    const int tempBefore = temp->GetNumberOfAllocations();
    // Each call converts the name and then raises on the dead this, so the converted text has to
    // be released on the exception path. A leak would leave the counts higher after the loop.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Catch([&] { setTag(dead, name); }).className, "System.NullReferenceException");
    EXPECT_EQ(strings->GetNumberOfAllocations(), stringsBefore);
    EXPECT_EQ(temp->GetNumberOfAllocations(), tempBefore);
}

TEST_F(ObjectBindings, BehaviourEnabledState)
{
    GameObject* go = Make("Holder");
    BindingTestBehaviour* behaviour = static_cast<BindingTestBehaviour*>(AddComponentUnchecked(*go, TypeOf<BindingTestBehaviour>()));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_TRUE(behaviour->IsAddedToManager());
    // The wrapper is created as a plain Behaviour and bound by hand to the native test component,
    // which lets the Behaviour bindings be called on it.
    Ptr wrapper = ScriptingObjectNew(ManagedClassOf("TolvaEngine", "Behaviour"));
    BindScriptingWrapper(wrapper, behaviour);
    auto getEnabled = Binding<bool(Ptr)>("TolvaEngine.Behaviour::get_enabled()");
    auto setEnabled = Binding<void(Ptr, bool)>("TolvaEngine.Behaviour::set_enabled(System.Boolean)");
    auto activeAndEnabled = Binding<bool(Ptr)>("TolvaEngine.Behaviour::get_isActiveAndEnabled()");
    EXPECT_TRUE(getEnabled(wrapper));
    EXPECT_TRUE(activeAndEnabled(wrapper));
    setEnabled(wrapper, false);
    EXPECT_FALSE(getEnabled(wrapper));
    EXPECT_FALSE(behaviour->GetEnabled());
    // The holder is still active, so this turns false because of the enabled flag alone.
    EXPECT_FALSE(activeAndEnabled(wrapper));
}
