// Transforms and rect transforms over real engine transforms: the Space rules of Translate
// and Rotate, re-parenting, the child enumerator, the rect transform's setters and corners,
// and RectOffset's owned and borrowed records.
#include "EngineTestWorld.h"

#include <cmath>
#include <functional>

#include "api/transforms/RectOffset.h"
#include "api/transforms/RectTransform.h"
#include "objects/managers/GameManager.h"
#include "objects/recttransform/RectTransform.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::RectOffset;
using TolvaEngine::RectTransform;
using TolvaEngine::Space;
using TolvaEngine::Transform;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

// What the rotation and direction natives were given.
struct RotateCall
{
    Vector3 axis;
    // In radians, as the native receives it.
    float angle;
};
// Filled by RecordingRotate and emptied in SetUp, so a test counts just its own rotations.
std::vector<RotateCall> gRotations;
// Holds the latest result alone; a test has to read it before the next direction is converted.
Vector3 gLastDirectionResult;

using RotateFunction = void (*)(System::Object*, Vector3*, float);
using ConvertFunction = void (*)(System::Object*, Vector3*, Vector3*);
// The real natives, saved before the recorders take their names. The recorders forward to them, so
// transforms still turn and records are still freed.
RotateFunction gRealRotate = nullptr;
ConvertFunction gRealDirection = nullptr;
void RecordingRotate(System::Object* self, Vector3* axis, float angle)
{
    // Copies the axis before forwarding, so the record shows what the caller passed even if the
    // native wrote to it.
    gRotations.push_back({*axis, angle});
    gRealRotate(self, axis, angle);
}
void RecordingDirection(System::Object* self, Vector3* direction, Vector3* result)
{
    // Forwards first: the result does not exist until the real native has written it.
    gRealDirection(self, direction, result);
    gLastDirectionResult = *result;
}

// The offset record the binding owns, when the test asks for a borrowed one instead.
int32_t gCleanups = 0;
void (*gRealCleanup)(System::Object*) = nullptr;
// Stands in for the native that frees an offset's record and counts its calls, so a test can tell
// an owner from a borrower.
void CountingCleanup(System::Object* self)
{
    ++gCleanups;
    gRealCleanup(self);
}
} // namespace

// Looks up the three real natives before registering the recorders under the same names. The other
// way round, a recorder would find itself and call itself without end.
const TestNatives gTransformNatives([] {
    gRealRotate = reinterpret_cast<RotateFunction>(RuntimeResolveInternalCall("TolvaEngine.Transform::INTERNAL_CALL_RotateAroundInternal"));
    gRealDirection = reinterpret_cast<ConvertFunction>(RuntimeResolveInternalCall("TolvaEngine.Transform::INTERNAL_CALL_TransformDirection"));
    gRealCleanup = reinterpret_cast<void (*)(System::Object*)>(RuntimeResolveInternalCall("TolvaEngine.RectOffset::Cleanup"));
    // A failed check leaves the lambda before anything is registered, so no recorder can forward
    // to a null pointer.
    ASSERT_NE(gRealRotate, nullptr);
    ASSERT_NE(gRealDirection, nullptr);
    ASSERT_NE(gRealCleanup, nullptr);
    ScriptingRegisterInternalCall("TolvaEngine.Transform::INTERNAL_CALL_RotateAroundInternal", reinterpret_cast<void*>(&RecordingRotate));
    ScriptingRegisterInternalCall("TolvaEngine.Transform::INTERNAL_CALL_TransformDirection", reinterpret_cast<void*>(&RecordingDirection));
    ScriptingRegisterInternalCall("TolvaEngine.RectOffset::Cleanup", reinterpret_cast<void*>(&CountingCleanup));
});

namespace
{
// Compares within 1e-5 because rotated vectors carry rounding errors; a zero may come out as a
// tiny number.
void ExpectNear(Vector3 actual, Vector3 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}
void ExpectEq(Vector2 actual, Vector2 expected, const char* what)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
}

class TransformTest : public EngineTest
{
protected:
    void SetUp() override
    {
        // The base sets up its world first. The vector is global and would otherwise still hold
        // the rotations of an earlier test.
        EngineTest::SetUp();
        gRotations.clear();
    }
    Ref<Transform> NewTransform(const char* name) { return NewGameObject(name)->get_transform(); }
    // The warnings scripts logged.
    static size_t Warnings()
    {
        size_t count = 0;
        // Adds one for each entry of type 2. The total runs from the last time the log was
        // cleared, so tests clear it first and then compare running totals.
        for (const Recorded::LogCall& call : Record().logs)
            count += call.type == 2;
        return count;
    }
};

TEST_F(TransformTest, ComponentsAndGameObjectsReachTheirTransform)
{
    Ref<TolvaEngine::GameObject> go = NewGameObject("Holder");
    Ref<Transform> transform = go->get_transform();
    ASSERT_TRUE(bool(transform));
    EXPECT_EQ(transform->get_gameObject().Object(), go.Object());
    // A transform is its own transform: the same object comes back, not a second wrapper.
    EXPECT_EQ(transform->get_transform().Object(), transform.Object());
    // Asking for the base class finds the transform, the one component this object is expected to
    // offer first.
    EXPECT_EQ(go->GetComponent<TolvaEngine::Component>().Object(), transform.Object());
}

TEST_F(TransformTest, RotateTurnsDegreesIntoRadiansAboutTheSpaceAxis)
{
    Ref<Transform> transform = NewTransform("Turner");
    // A quarter turn about y takes the x axis to (0, 0, -1), so an axis in own space and one in
    // world space cannot be confused.
    transform->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    const Vector3 axis(1.0f, 0.0f, 0.0f);

    transform->Rotate(axis, 90.0f);   // Self
    ASSERT_EQ(gRotations.size(), 1u);
    EXPECT_EQ(gRotations[0].angle, 90.0f * 0.0174532924f);
    // Compared exactly, component by component: the axis given to the rotation is the very result
    // of the direction native, not a second calculation.
    EXPECT_EQ(gRotations[0].axis.x, gLastDirectionResult.x);
    EXPECT_EQ(gRotations[0].axis.y, gLastDirectionResult.y);
    EXPECT_EQ(gRotations[0].axis.z, gLastDirectionResult.z);
    ExpectNear(gRotations[0].axis, Vector3(0.0f, 0.0f, -1.0f), "the transform's own x axis in world space");

    // In world space the axis goes to the rotation as it is, though the transform is turned by
    // now.
    transform->Rotate(axis, 90.0f, Space::World);
    ASSERT_EQ(gRotations.size(), 2u);
    ExpectNear(gRotations[1].axis, axis, "the world axis unchanged");
    EXPECT_EQ(gRotations[1].angle, 90.0f * 0.0174532924f);
}

TEST_F(TransformTest, TranslateInSelfSpaceFollowsTheRotationNotTheScale)
{
    Ref<Transform> transform = NewTransform("Mover");
    transform->set_rotation(TolvaEngine::Quaternion::Euler(0.0f, 90.0f, 0.0f));
    transform->set_localScale(Vector3(3.0f, 3.0f, 3.0f));
    transform->set_position(Vector3(1.0f, 2.0f, 3.0f));
    transform->Translate(Vector3(1.0f, 0.0f, 0.0f));
    // The step along x becomes (0, 0, -1), so z goes from 3 to 2. Had the scale of 3 counted, z
    // would be 0.
    ExpectNear(transform->get_position(), Vector3(1.0f, 2.0f, 2.0f), "Self");
    transform->Translate(Vector3(1.0f, 0.0f, 0.0f), Space::World);
    // The world step is added as it stands: x goes from 1 to 2.
    ExpectNear(transform->get_position(), Vector3(2.0f, 2.0f, 2.0f), "World");
    ExpectNear(transform->get_right(), Vector3(0.0f, 0.0f, -1.0f), "right");
    ExpectNear(transform->get_forward(), Vector3(1.0f, 0.0f, 0.0f), "forward");
}

TEST_F(TransformTest, ReparentingARectTransformThroughThePropertyWarnsEachTime)
{
    Ref<RectTransform> rect = NewRectTransform("Panel");
    Ref<Transform> first = NewTransform("First");
    Ref<Transform> second = NewTransform("Second");
    // Drops whatever was logged while the objects were made, so the counts below start from zero.
    Record().logs.clear();
    rect->set_parent(first);
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_EQ(rect->get_parent().Object(), first.Object());
    rect->set_parent(second);
    EXPECT_EQ(Warnings(), 2u);
    ASSERT_FALSE(Record().logs.empty());
    // The warning names the rect transform being moved as its context, not the new parent.
    EXPECT_EQ(Record().logs.back().context, rect.Object());
    rect->SetParent(first);
    rect->SetParent(second, false);
    // Two more changes of parent leave the total at 2.
    EXPECT_EQ(Warnings(), 2u) << "SetParent never warns";
    EXPECT_EQ(rect->get_parent().Object(), second.Object());

    // A plain transform re-parents without a word.
    Ref<Transform> plain = NewTransform("Plain");
    plain->set_parent(first);
    EXPECT_EQ(Warnings(), 2u);
    EXPECT_TRUE(plain->IsChildOf(first));
}

TEST_F(TransformTest, EnumeratingChildren)
{
    Ref<Transform> parent = NewTransform("Parent");
    Ref<Transform::Enumerator> none = cilnat::Cast<Transform::Enumerator>(parent->GetEnumerator());
    EXPECT_FALSE(none->MoveNext());
    // The index starts at -1 and moves on even when there is no child to visit, so it ends at 0.
    // Reset takes it back to -1.
    EXPECT_EQ(none->CurrentIndex(), 0);

    Ref<Transform> a = NewTransform("A");
    a->SetParent(parent);
    Ref<Transform::Enumerator> children = cilnat::Cast<Transform::Enumerator>(parent->GetEnumerator());
    ASSERT_TRUE(children->MoveNext());
    EXPECT_EQ(children->get_Current().Object(), a.Object());
    Ref<Transform> b = NewTransform("B");
    b->SetParent(parent);
    // The enumerator was made when there was one child. It has to ask for the child count at each
    // step, not keep the first one.
    ASSERT_TRUE(children->MoveNext()) << "a child added meanwhile is visited";
    EXPECT_EQ(children->get_Current().Object(), b.Object());
    EXPECT_FALSE(children->MoveNext());
    children->Reset();
    EXPECT_EQ(children->CurrentIndex(), -1);

    b->SetAsFirstSibling();
    EXPECT_EQ(b->GetSiblingIndex(), 0);
    b->SetAsLastSibling();
    EXPECT_EQ(b->GetSiblingIndex(), 1);
    EXPECT_EQ(parent->get_childCount(), 2);
    // With two children the valid indices are 0 and 1, so 2 is the first one refused.
    EXPECT_EQ(Catch([&] { parent->GetChild(2); }).message, "Transform child out of bounds");
}

TEST_F(TransformTest, OffsetsEdgesAndSizes)
{
    Ref<RectTransform> rect = NewRectTransform("Offsets");
    rect->set_anchorMin(Vector2(0.0f, 0.0f));
    rect->set_anchorMax(Vector2(1.0f, 1.0f));
    rect->set_pivot(Vector2(0.5f, 0.5f));
    rect->set_sizeDelta(Vector2(0.0f, 0.0f));
    rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
    // Moves the lower-left corner and leaves the upper-right one in place. In x the size shrinks
    // by 10, and the position moves by 10 × (1 - 0.5) = 5.
    rect->set_lowerLeftOffset(Vector2(10.0f, 20.0f));
    ExpectEq(rect->get_sizeDelta(), Vector2(-10.0f, -20.0f), "lower-left sizeDelta");
    ExpectEq(rect->get_anchoredPosition(), Vector2(5.0f, 10.0f), "lower-left anchoredPosition");
    // The upper-right corner is at 5 + (-10) × 0.5 = 0 in x and has to go to -10. The size shrinks
    // by another 10 to -20, and the position moves by -10 × 0.5 back to 0.
    rect->set_upperRightOffset(Vector2(-10.0f, -20.0f));
    ExpectEq(rect->get_sizeDelta(), Vector2(-20.0f, -40.0f), "upper-right sizeDelta");
    ExpectEq(rect->get_anchoredPosition(), Vector2(0.0f, 0.0f), "upper-right anchoredPosition");

    rect->PlaceAtParentEdge(RectTransform::ParentEdge::Right, 10.0f, 100.0f);
    EXPECT_EQ(rect->get_anchorMin().x, 1.0f);
    EXPECT_EQ(rect->get_anchorMax().x, 1.0f);
    EXPECT_EQ(rect->get_sizeDelta().x, 100.0f);
    // The inset is measured from the right edge, and the pivot lies half the width further in:
    // -(10 + 100 × 0.5) = -60.
    EXPECT_EQ(rect->get_anchoredPosition().x, -60.0f);
    rect->PlaceAtParentEdge(RectTransform::ParentEdge::Bottom, 5.0f, 40.0f);
    EXPECT_EQ(rect->get_anchorMin().y, 0.0f);
    EXPECT_EQ(rect->get_sizeDelta().y, 40.0f);
    // From the bottom edge the sum is positive: 5 + 40 × 0.5 = 25.
    EXPECT_EQ(rect->get_anchoredPosition().y, 25.0f);
    // An empty class name means that nothing was raised.
    EXPECT_EQ(Catch([&] { rect->PlaceAtParentEdge(RectTransform::ParentEdge::Left, 0.0f, 1.0f); }).className, "");

    // Sizes with the current anchors: under a rect parent 200 wide, under a plain transform.
    Ref<RectTransform> parent = NewRectTransform("Parent");
    parent->set_sizeDelta(Vector2(200.0f, 100.0f));
    Ref<RectTransform> child = NewRectTransform("Child");
    child->SetParent(parent, false);
    child->set_anchorMin(Vector2(0.25f, 0.0f));
    child->set_anchorMax(Vector2(0.75f, 1.0f));
    child->SetSizeWithCurrentAnchors(RectTransform::RectAxis::Horizontal, 50.0f);
    // The anchors span (0.75 - 0.25) × 200 = 100 units of the parent, so a width of 50 needs a
    // size delta of 50 - 100 = -50.
    EXPECT_EQ(child->get_sizeDelta().x, -50.0f);
    child->SetParent(NewTransform("Plain"), false);
    child->SetSizeWithCurrentAnchors(RectTransform::RectAxis::Horizontal, 50.0f);
    // A plain transform has no rectangle and counts as size zero: the anchors span nothing and the
    // delta is the whole width.
    EXPECT_EQ(child->get_sizeDelta().x, 50.0f);
    // A size has two components, so there is none for axis 2.
    EXPECT_EQ(Catch([&] { child->SetSizeWithCurrentAnchors(RectTransform::RectAxis(2), 1.0f); }).className,
              "System.IndexOutOfRangeException");
}

TEST_F(TransformTest, CornersGoIntoArraysOfFourOrMore)
{
    Ref<RectTransform> rect = NewRectTransform("Corners");
    // With the pivot in the lower-left corner, the position is that corner and the others follow
    // by adding the size.
    rect->set_pivot(Vector2(0.0f, 0.0f));
    rect->set_sizeDelta(Vector2(4.0f, 2.0f));
    rect->set_position(Vector3(10.0f, 20.0f, 30.0f));
    // A value none of the corners has, to show which elements were written.
    const Vector3 marker(7.0f, 7.0f, 7.0f);

    Ref<cilnat::Array<Vector3>> three = cilnat::Array<Vector3>::New(3);
    for (Vector3& v : *three)
        v = marker;
    Record().logs.clear();
    rect->GetCornersInWorldSpace(three);
    // An array that is too short is reported in the log and not by an exception, and none of its
    // three elements is written.
    ASSERT_EQ(Record().logs.size(), 1u);
    EXPECT_EQ(Record().logs[0].type, 0);
    for (Vector3& v : *three)
        ExpectNear(v, marker, "untouched");
    rect->GetCornersInLocalSpace(nullptr);
    // The log was not cleared in between, so the null array adds the second entry.
    EXPECT_EQ(Record().logs.size(), 2u);

    Ref<cilnat::Array<Vector3>> five = cilnat::Array<Vector3>::New(5);
    (*five)[4] = marker;
    rect->GetCornersInWorldSpace(five);
    // The corners go round from the lower left: up by the height, 20 + 2 = 22, across by the
    // width, 10 + 4 = 14, and down again.
    ExpectNear((*five)[0], Vector3(10.0f, 20.0f, 30.0f), "lower-left");
    ExpectNear((*five)[1], Vector3(10.0f, 22.0f, 30.0f), "upper-left");
    ExpectNear((*five)[2], Vector3(14.0f, 22.0f, 30.0f), "upper-right");
    ExpectNear((*five)[3], Vector3(14.0f, 20.0f, 30.0f), "lower-right");
    ExpectNear((*five)[4], marker, "past the fourth");
    rect->GetCornersInLocalSpace(five);
    // Local corners leave out the position, so the size alone is left.
    ExpectNear((*five)[2], Vector3(4.0f, 2.0f, 0.0f), "local upper-right");
}

TEST_F(TransformTest, ReapplyDrivenPropertiesEvent)
{
    Ref<RectTransform> rect = NewRectTransform("Driven");
    RectTransform::SendReapplyDrivenProperties(rect);   // no handler: nothing happens
    std::vector<System::Object*> seen;
    auto first = RectTransform::ReapplyDrivenProperties::New([&](Ref<RectTransform> driven) { seen.push_back(driven.Object()); });
    // Pushes null instead of the transform, so the list shows which handler ran and in what order.
    auto second = RectTransform::ReapplyDrivenProperties::New([&](Ref<RectTransform>) { seen.push_back(nullptr); });
    RectTransform::add_reapplyDrivenProperties(first);
    RectTransform::add_reapplyDrivenProperties(second);
    RectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_EQ(seen, (std::vector<System::Object*>{rect.Object(), nullptr}));
    // Both handlers write into the local vector while the event is static, so they have to go
    // before the vector does.
    RectTransform::remove_reapplyDrivenProperties(first);
    RectTransform::remove_reapplyDrivenProperties(second);
    seen.clear();
    RectTransform::SendReapplyDrivenProperties(rect);
    EXPECT_TRUE(seen.empty());
}

// The engine's rect transforms raise the managed driven-properties event through the core
// module's "SendReapplyDrivenProperties", with their own wrapper, while the script manager
// is loaded; a deactivation asks as well.
TEST_F(TransformTest, EngineRectTransformsRaiseTheDrivenPropertiesEvent)
{
    Ref<RectTransform> rect = NewRectTransform("Driven");
    auto* native = static_cast<::RectTransform*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(rect.Get())));
    ASSERT_NE(native, nullptr);
    std::vector<System::Object*> seen;
    auto handler = RectTransform::ReapplyDrivenProperties::New([&](Ref<RectTransform> driven) { seen.push_back(driven.Object()); });
    RectTransform::add_reapplyDrivenProperties(handler);
    struct Case
    {
        const char* name;
        bool scriptManagerLoaded;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*ask)(::RectTransform&);
        size_t calls;
    };
    const Case cases[] = {
        {"asked by the engine", true, [](::RectTransform& r) { r.SendReapplyDrivenProperties(); }, 1},
        {"deactivated", true, [](::RectTransform& r) { r.Deactivate(0); }, 1},
        {"no script manager", false, [](::RectTransform& r) { r.SendReapplyDrivenProperties(); }, 0},
    };
    // Kept so that the case without a script manager can put it back.
    GameManager* scriptManager = GetGameManagerByIndex(kScriptManagerIndex);
    for (const Case& c : cases)
    {
        seen.clear();
        if (!c.scriptManagerLoaded)
            SetGameManagerByIndex(kScriptManagerIndex, nullptr);
        c.ask(*native);
        // Restored before the assertions: a failed ASSERT leaves the test at once, and later tests
        // would then run without a script manager.
        SetGameManagerByIndex(kScriptManagerIndex, scriptManager);
        ASSERT_EQ(seen.size(), c.calls) << c.name;
        // The handler has to receive the wrapper the script already holds, not a new one for the
        // same native object.
        for (System::Object* driven : seen)
            EXPECT_EQ(driven, rect.Object()) << c.name;
    }
    RectTransform::remove_reapplyDrivenProperties(handler);
}

TEST_F(TransformTest, RectOffsetsOwnOrBorrowTheirRecord)
{
    Ref<RectOffset> owned = cilnat::NewObject<RectOffset>();
    owned->set_left(1);
    owned->set_right(2);
    owned->set_top(3);
    owned->set_bottom(4);
    // Horizontal is left plus right, 1 + 2; vertical is top plus bottom, 3 + 4.
    EXPECT_EQ(owned->get_horizontal(), 3);
    EXPECT_EQ(owned->get_vertical(), 7);
    EXPECT_EQ(Text(owned->ToString()), "RectOffset (l:1 r:2 t:3 b:4)");

    // Borrowed from a style: the style's record, never freed by the offset.
    Ref<RectOffset> lender = cilnat::NewObject<RectOffset>();
    lender->set_top(9);
    // Shares the lender's record by its pointer, so the lender has to keep it as long as the
    // borrower reads it.
    Ref<RectOffset> borrowed = cilnat::NewObject<RectOffset>(Ref<System::Object>(Str("style")), lender->m_Ptr);
    EXPECT_EQ(borrowed->get_top(), 9);
    // Starts the count here, as offsets finalized earlier may have raised it.
    gCleanups = 0;
    borrowed->Finalize();
    EXPECT_EQ(gCleanups, 0);
    // Still readable, so finalizing the borrower left the shared record alone.
    EXPECT_EQ(lender->get_top(), 9);

    owned->Finalize();
    EXPECT_EQ(gCleanups, 1);
    // The pointer is cleared along with the record, so a later read raises instead of using freed
    // memory.
    EXPECT_EQ(owned->m_Ptr, nullptr);
    EXPECT_EQ(Catch([&] { owned->get_left(); }).message, "GetRef");

    // The lender still owns the record the borrower used.
    lender->Finalize();
    // The count has gone from 1 to 2: one cleanup for each of the two owners and none for the
    // borrower.
    EXPECT_EQ(gCleanups, 2);
}
} // namespace
} // namespace EngineTests
