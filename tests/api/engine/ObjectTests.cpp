// Engine object handles over real engine objects: the null rule after destruction, identity,
// hashing, instance IDs read in place, cloning and the generic cast.
#include "EngineTestWorld.h"

#include "api/assets/ScriptableObject.h"
#include "api/components/Component.h"
#include "api/imgui/GUISkin.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Component;
using TolvaEngine::GameObject;
using EngineObject = TolvaEngine::Object;

// Adds nothing to the base fixture. In these tests Catch hands back what a call raised, and an
// empty className means that nothing was raised.
class ObjectTest : public EngineTest
{
};

TEST_F(ObjectTest, DestroyedHandleFollowsTheNullRule)
{
    Ref<GameObject> go = NewGameObject("Doomed");
    Ref<EngineObject> x(go);
    // Taken while the object is alive, because the instance ID reads 0 once it is destroyed. The
    // hash must not follow that change, or a handle stored in a hashed container could no longer
    // be found.
    const int32_t hashBefore = x->GetHashCode();
    ASSERT_NE(x->GetInstanceID(), 0);
    ASSERT_TRUE(EngineObject::op_Implicit(x));

    EngineObject::DestroyImmediate(x);

    // Either operand can be the destroyed one, so null is tried on both sides.
    EXPECT_TRUE(EngineObject::op_Equality(x, nullptr));
    EXPECT_TRUE(EngineObject::op_Equality(nullptr, x));
    EXPECT_FALSE(EngineObject::op_Inequality(x, nullptr));
    EXPECT_FALSE(EngineObject::op_Implicit(x));
    EXPECT_TRUE(x->Equals(nullptr));
    // The ID was asserted to be nonzero above, so this 0 comes from the destruction.
    EXPECT_EQ(x->GetInstanceID(), 0);
    EXPECT_TRUE(EngineObject::op_Equality(x, x));
    // Only the engine object is gone. The managed object still exists, which is why the calls
    // through x work although x compares equal to null.
    EXPECT_NE(x.Object(), nullptr);
    EXPECT_EQ(x->GetHashCode(), hashBefore);
    // C++ code sees the same rule through Ref<T>.
    EXPECT_TRUE(x == nullptr);
    EXPECT_FALSE(bool(x));
    EXPECT_TRUE(x == x);
    // Destroyed handles stay usable where the engine accepts them.
    EXPECT_EQ(Text(x->ToString()), "null");
    EXPECT_EQ(Catch([&] { EngineObject::DestroyImmediate(x); }).className, "");
    EXPECT_EQ(Catch([&] { EngineObject::Destroy(x); }).className, "");
    EXPECT_EQ(Catch([&] { EngineObject::DontDestroyOnLoad(x); }).className, "");
}

TEST_F(ObjectTest, IdentityOfHandles)
{
    Ref<EngineObject> a(NewGameObject("A"));
    Ref<EngineObject> b(NewGameObject("B"));
    EXPECT_FALSE(EngineObject::op_Equality(a, b));
    EXPECT_TRUE(EngineObject::op_Equality(a, a));
    EXPECT_TRUE(a->Equals(Ref<System::Object>(a)));
    EXPECT_FALSE(a->Equals(Ref<System::Object>(b)));
    // The string spells the name of a, so a comparison by name would wrongly succeed here.
    EXPECT_FALSE(a->Equals(Ref<System::Object>(Str("A"))));
    EXPECT_FALSE(a->Equals(nullptr));

    EngineObject::DestroyImmediate(a);
    EngineObject::DestroyImmediate(b);
    // Equality is not transitive here: each destroyed handle equals null, yet the two do not equal
    // each other.
    EXPECT_FALSE(EngineObject::op_Equality(a, b)) << "two destroyed handles differ";
    EXPECT_FALSE(a->Equals(Ref<System::Object>(Str("A")))) << "a destroyed handle never equals a string";
    EXPECT_TRUE(EngineObject::op_Equality(nullptr, nullptr));
}

TEST_F(ObjectTest, InstanceIDIsReadInPlaceAfterOneOffsetQuery)
{
    Ref<GameObject> go = NewGameObject("Counted");
    // The expected ID comes from the engine's own function on the raw object, independent of the
    // managed getter under test.
    const int32_t expected = ScriptingObjectGetInstanceID(reinterpret_cast<ScriptingObjectPtr>(go.Object()));
    EXPECT_EQ(go->GetInstanceID(), expected);
    EXPECT_EQ(go->GetInstanceID(), expected);
    Ref<GameObject> other = NewGameObject("Counted too");
    EXPECT_EQ(other->GetInstanceID(), ScriptingObjectGetInstanceID(reinterpret_cast<ScriptingObjectPtr>(other.Object())));
    // At most one query in the life of the process (it may have happened in an earlier test).
    EXPECT_LE(Record().instanceIDOffsetCalls, 1);
    // The reads above have already made the offset known, so three more must leave the count as it
    // stands.
    const int32_t before = Record().instanceIDOffsetCalls;
    for (int i = 0; i < 3; ++i)
        go->GetInstanceID();
    EXPECT_EQ(Record().instanceIDOffsetCalls, before);
}

TEST_F(ObjectTest, CloneChecksOnlyForANullReference)
{
    // This clone check looks at the reference itself, not at the null rule. The overload with a
    // position and rotation has the same check.
    const Raised nullSource = Catch([] { EngineObject::Instantiate(Ref<EngineObject>()); });
    EXPECT_EQ(nullSource.className, "System.ArgumentException");
    EXPECT_EQ(nullSource.message, "The Object you want to instantiate is null.");
    EXPECT_EQ(Catch([] { EngineObject::Instantiate(Ref<EngineObject>(), TolvaEngine::Vector3{}, TolvaEngine::Quaternion{0, 0, 0, 1}); })
                  .className,
              "System.ArgumentException");

    Ref<EngineObject> gone(NewGameObject("Gone"));
    EngineObject::DestroyImmediate(gone);
    EXPECT_EQ(Catch([&] { EngineObject::Instantiate(gone); }).className, "System.NullReferenceException")
        << "a destroyed source passes the managed check and reaches the binding";

    Ref<GameObject> source = NewGameObject("Original");
    Ref<GameObject> copy = EngineObject::Instantiate<GameObject>(source);
    ASSERT_TRUE(bool(copy));
    // The copy does not come from NewGameObject, so its ID is recorded by hand, and while it is
    // alive, since a destroyed handle would give 0.
    m_Made.push_back(copy->GetInstanceID());
    EXPECT_NE(copy->GetInstanceID(), source->GetInstanceID());

    // A script asset has no place in a scene: the positioned clone refuses it before the engine
    // is asked, and the plain clone still copies it.
    Ref<TolvaEngine::GUISkin> asset = TolvaEngine::ScriptableObject::CreateInstance<TolvaEngine::GUISkin>();
    ASSERT_TRUE(bool(asset));
    m_Made.push_back(asset->GetInstanceID());
    const Raised placed = Catch([&] {
        EngineObject::Instantiate(Ref<EngineObject>(asset), TolvaEngine::Vector3{1, 2, 3}, TolvaEngine::Quaternion{0, 0, 0, 1});
    });
    EXPECT_EQ(placed.className, "System.ArgumentException");
    // A null source raises the same exception class, so only the message shows which check refused
    // the call.
    EXPECT_EQ(placed.message, "Cannot instantiate a script asset with a position and rotation");
    Ref<EngineObject> assetCopy = EngineObject::Instantiate(Ref<EngineObject>(asset));
    ASSERT_TRUE(bool(assetCopy));
    m_Made.push_back(assetCopy->GetInstanceID());
    // Both objects are assets, and both calls pass a second argument that the scene objects above
    // do without.
    EngineObject::DestroyImmediate(assetCopy, true);
    EngineObject::DestroyImmediate(Ref<EngineObject>(asset), true);
}

TEST_F(ObjectTest, FailedGenericCastNamesBothClasses)
{
    Ref<GameObject> go = NewGameObject("Cast");
    // A GameObject is not a Component, so the cast must fail. The message gives full names with
    // their namespace, the object's class first and the requested one second.
    const Raised raised = Catch([&] { EngineObject::CastTo<Component>(go.Object()); });
    EXPECT_EQ(raised.className, "System.InvalidCastException");
    EXPECT_EQ(raised.message, "Unable to cast object of type 'TolvaEngine.GameObject' to type 'TolvaEngine.Component'.");
    // Null casts to null without raising; an exception needs a real object of the wrong class.
    EXPECT_EQ(EngineObject::CastTo<Component>(nullptr).Object(), nullptr);
}

TEST_F(ObjectTest, NamesAndFinds)
{
    Ref<GameObject> go = NewGameObject("Named");
    EXPECT_EQ(Text(go->get_name()), "Named");
    go->set_name(Str("Renamed"));
    EXPECT_EQ(Text(go->get_name()), "Renamed");
    Ref<EngineObject> found = EngineObject::FindObjectOfType(System::TypeOps::Of<GameObject>());
    EXPECT_TRUE(bool(found));
    EXPECT_TRUE(bool(EngineObject::FindObjectOfType<GameObject>()));
    EngineObject::DestroyImmediate(go);
    // The raw pointer is compared because a destroyed handle would also test false as a bool. A
    // game object left loaded by another test would make this fail.
    EXPECT_EQ(EngineObject::FindObjectOfType<GameObject>().Object(), nullptr) << "no game object is loaded";
}
} // namespace
} // namespace EngineTests
