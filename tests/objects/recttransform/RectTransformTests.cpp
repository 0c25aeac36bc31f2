/*
 * Exercises the rect transform's layout against a live transform hierarchy: anchors, size delta
 * and pivot produce a rect and a local position, and outside moves of the local position are
 * folded back into the anchored position. The plain getters bring the layout up to date first,
 * while the Raw ones return the stored values, so the order of reads matters in many checks.
 * Global test events record the dimension messages, and a global hook counts re-applied driven
 * properties. Tests clear both after their setup so that only the step under test is counted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/recttransform/RectTransformTestSupport.h"
#include "objects/type/TypeManager.h"

namespace
{
// EXPECT_FLOAT_EQ accepts a difference of up to four representable steps per component.
void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

class RectTransformTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearTestEvents();
        gReapplyCount = 0;
        SetRectTransformReapplyDrivenPropertiesHook(&CountReapply);
    }
    void TearDown() override
    {
        SetRectTransformReapplyDrivenPropertiesHook(nullptr);
        // Checks the hierarchies after each test while the factory is still alive, since fixture
        // members are destroyed only after TearDown.
        EXPECT_EQ(factory.CheckAllHierarchies(), "");
    }
    // Without a recorder the object's messages do not reach the events that Dimensions() filters,
    // so tests that check messages keep the default.
    RectTransform& MakeRect(const char* name, Transform* parent = nullptr, bool recorder = true)
    {
        GameObject& go = factory.Make(name, parent, true, TypeOf<RectTransform>());
        if (recorder)
            factory.AddRecorder(go);
        return static_cast<RectTransform&>(go.GetTransform());
    }
    // Keeps the order in which the messages arrived, which the deepest-first test depends on.
    std::vector<std::string> Dimensions() { return TestEventsWithPrefix("msg:OnRectTransformDimensionsChange"); }

    GameObjectFactory factory;
    TestSceneServices scene;
};

TEST_F(RectTransformTest, ClassIsRegisteredAsATransformWithItsSystems)
{
    // Looked up by number, which pins the class ID as well as the type.
    const RuntimeTypeInfo* type = FindTypeByClassID(224);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, TypeOf<RectTransform>());
    EXPECT_STREQ(type->className, "RectTransform");
    EXPECT_STREQ(type->classNamespace, "UI");
    EXPECT_EQ(type->base, TypeOf<Transform>());
    EXPECT_GE(gRectTransformChangeSystem, 0);
    EXPECT_GE(gRectTransformHierarchySystem, 0);

    RectTransform& rect = MakeRect("R");
    GameObject& plain = factory.Make("Plain");
    EXPECT_TRUE(rect.IsRectTransform());
    EXPECT_FALSE(plain.GetTransform().IsRectTransform());
    const TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // The interest has to be in place from creation, because moves of the local position reach the
    // layout through this change system. A plain transform must not carry it.
    EXPECT_TRUE(dispatch.IsSystemInterested(rect.GetHierarchy(), rect.GetHierarchyIndex(), gRectTransformChangeSystem));
    EXPECT_FALSE(dispatch.IsSystemInterested(plain.GetTransform().GetHierarchy(), plain.GetTransform().GetHierarchyIndex(),
                                             gRectTransformChangeSystem));
    EXPECT_NE(rect.GetHierarchy()->hierarchyInterest[rect.GetHierarchyIndex()] & (1u << gRectTransformHierarchySystem), 0u);
}

TEST_F(RectTransformTest, DefaultRectUnderANonUIParent)
{
    GameObject& plainParent = factory.Make("Plain");
    RectTransform& rect = MakeRect("R", &plainParent.GetTransform());
    rect.SetLocalPosition(Vector3f(0, 0, 7));
    // A parent that is not a UI transform contributes no size, so the default size delta of 100 is
    // the whole width, and the centred pivot puts the left edge at -0.5 * 100 = -50.
    ExpectRect(rect.GetRect(), -50, -50, 100, 100);
    // The layout writes x and y only; the z set before it survives.
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(0, 0, 7));
    EXPECT_FALSE(rect.IsRectDirty());
    EXPECT_EQ(CheckTransformHierarchyInvariants(rect.GetHierarchy()), "");
}

TEST_F(RectTransformTest, AnchoredExamplesUnderAUIParent)
{
    RectTransform& parent = MakeRect("P");
    RectTransform& child = MakeRect("C", &parent);
    ExpectRect(parent.GetRect(), -50, -50, 100, 100);

    // Stretched over the parent.
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    child.SetSizeDelta(Vector2f(0, 0));
    // The anchors span the parent's full 100 units and the size delta adds nothing, so the child
    // gets the parent's rect.
    ExpectRect(child.GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(0, 0, 0));

    // Anchored to the parent's lower-left corner.
    child.SetAnchorMax(Vector2f(0, 0));
    child.SetAnchoredPosition(Vector2f(10, 20));
    child.SetSizeDelta(Vector2f(30, 40));
    child.SetPivot(Vector2f(0, 0));
    // The rect is relative to the pivot, so a pivot at the lower-left corner makes it start at 0,
    // 0. The local position is the parent's corner plus the anchored position: -50 + 10 = -40 and
    // -50 + 20 = -30.
    ExpectRect(child.GetRect(), 0, 0, 30, 40);
    EXPECT_EQ(child.GetLocalPosition(), Vector3f(-40, -30, 0));
    EXPECT_EQ(CheckTransformHierarchyInvariants(child.GetHierarchy()), "");
}

TEST_F(RectTransformTest, ChangesWithinTenUlpsAreIgnored)
{
    RectTransform& rect = MakeRect("R");
    // Performs the first layout now, so that any message it sends is cleared before the setters
    // are tested.
    rect.GetRect();
    ClearTestEvents();
    // Both components are five steps off, inside the tolerance of ten, so the setter drops the
    // write and the stored value stays exactly 100.
    rect.SetSizeDelta(Vector2f(UlpsAway(100, 5), UlpsAway(100, -5)));
    EXPECT_EQ(rect.GetSizeDeltaRaw(), Vector2f(100, 100));
    EXPECT_TRUE(Dimensions().empty());

    // One component past the tolerance is enough to accept the whole vector.
    rect.SetSizeDelta(Vector2f(UlpsAway(100, 11), 100));
    EXPECT_EQ(rect.GetSizeDeltaRaw().x, UlpsAway(100, 11));
    EXPECT_EQ(Dimensions(), std::vector<std::string>{"msg:OnRectTransformDimensionsChange:R"});

    // +0 and -0 are equal; values of different signs otherwise are not.
    EXPECT_TRUE(CompareVector2ByULPs(Vector2f(0.0f, -0.0f), Vector2f(-0.0f, 0.0f), 10));
    EXPECT_FALSE(CompareVector2ByULPs(Vector2f(1e-45f, 0), Vector2f(-1e-45f, 0), 10));
}

TEST_F(RectTransformTest, LocalPositionFeedsTheAnchoredPosition)
{
    RectTransform& parent = MakeRect("P");
    RectTransform& child = MakeRect("C", &parent);
    child.SetAnchoredPosition(Vector2f(5, 6));
    const Vector3f before = child.GetLocalPosition();

    child.SetLocalPosition(before + Vector3f(3, -4, 2));
    // Not folded yet: the change waits in the layout's change system.
    EXPECT_EQ(child.GetAnchoredPositionRaw(), Vector2f(5, 6));
    // This getter folds the pending move in: 5 + 3 = 8 and 6 - 4 = 2. The z step has no anchored
    // counterpart and stays in the local position.
    const Vector2f anchored = child.GetAnchoredPosition();
    EXPECT_FLOAT_EQ(anchored.x, 8);
    EXPECT_FLOAT_EQ(anchored.y, 2);
    EXPECT_EQ(child.GetLocalPosition(), before + Vector3f(3, -4, 2));

    // A world move through the plain setter folds in the same way.
    child.SetPosition(child.GetPosition() + Vector3f(1, 1, 0));
    const Vector2f again = child.GetAnchoredPosition();
    EXPECT_FLOAT_EQ(again.x, 9);
    EXPECT_FLOAT_EQ(again.y, 3);
    EXPECT_EQ(CheckTransformHierarchyInvariants(child.GetHierarchy()), "");
}

TEST_F(RectTransformTest, LayoutWritesMarkOtherPositionSystemsButNotTheLayoutsOwn)
{
    RectTransform& rect = MakeRect("R");
    rect.GetRect();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t watcher = dispatch.RegisterSystem(1u << kInterestPosition);
    ASSERT_GE(watcher, 0);
    dispatch.SetSystemInterested(rect.GetHierarchy(), rect.GetHierarchyIndex(), watcher, true);
    dynamic_array<TransformAccess> changed;
    // Drains what creation and the first layout left for both systems; otherwise the checks below
    // could see old changes.
    dispatch.GetAndClearChangedTransforms(watcher, changed);
    dispatch.GetAndClearChangedTransforms(gRectTransformChangeSystem, changed);

    rect.SetAnchoredPosition(Vector2f(12, 0));
    EXPECT_EQ(rect.GetLocalPosition(), Vector3f(12, 0, 0));
    // If the layout marked its own system, its write would look like an outside move waiting to be
    // folded into the anchored position.
    EXPECT_EQ(rect.GetHierarchy()->changeMasks[rect.GetHierarchyIndex()] & (uint64_t(1) << gRectTransformChangeSystem), 0u);
    changed.clear();
    EXPECT_EQ(dispatch.GetAndClearChangedTransforms(watcher, changed), 1u);
    // The dispatch outlives this test, so the system has to be given back.
    dispatch.UnregisterSystem(watcher);
}

TEST_F(RectTransformTest, DimensionMessagesGoDeepestFirst)
{
    RectTransform& a = MakeRect("A");
    RectTransform& b = MakeRect("B", &a);
    RectTransform& c = MakeRect("C", &b);
    RectTransform& other = MakeRect("Other", &a);
    // B and C are stretched over their parents, so a new size for A passes down to both.
    for (RectTransform* t : {&b, &c})
    {
        t->SetAnchorMin(Vector2f(0, 0));
        t->SetAnchorMax(Vector2f(1, 1));
        t->SetSizeDelta(Vector2f(0, 0));
    }
    a.GetRect();
    other.GetRect();
    ClearTestEvents();
    // The messages are sent before the setter returns: no getter runs between this call and the
    // check.
    a.SetSizeDelta(Vector2f(300, 200));
    // Other keeps its size (fixed anchors): no message for it.
    EXPECT_EQ(Dimensions(), (std::vector<std::string>{"msg:OnRectTransformDimensionsChange:C", "msg:OnRectTransformDimensionsChange:B",
                                                      "msg:OnRectTransformDimensionsChange:A"}));
    // Both stretched levels take A's full size, and the centred pivot gives -300 / 2 and -200 / 2.
    ExpectRect(c.GetRect(), -150, -100, 300, 200);
}

TEST_F(RectTransformTest, ReparentingKeepsWorldRectAndInvariants)
{
    RectTransform& big = MakeRect("Big");
    big.SetSizeDelta(Vector2f(200, 200));
    RectTransform& small = MakeRect("Small");
    small.SetSizeDelta(Vector2f(50, 50));
    small.SetPosition(Vector3f(1000, 0, 0));
    // Folds the world move into the anchored position, so the new parent is settled at x 1000
    // before the child joins it.
    small.GetRect();
    RectTransform& child = MakeRect("Child", &big);
    child.SetAnchorMin(Vector2f(0, 0));
    child.SetAnchorMax(Vector2f(1, 1));
    child.SetSizeDelta(Vector2f(-20, -20));
    child.SetAnchoredPosition(Vector2f(5, 5));
    const Rectf before = child.GetRect();
    const Vector3f worldBefore = child.GetPosition();
    // The width is 200 - 20 = 180, and half of it lies left of the centred pivot.
    ExpectRect(before, -90, -90, 180, 180);

    ASSERT_TRUE(child.SetParent(&small, kWorldPositionStays));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    const Rectf after = child.GetRect();
    EXPECT_FLOAT_EQ(after.width, 180);
    EXPECT_FLOAT_EQ(after.height, 180);
    // Stretched over a 50-wide parent: the size delta makes up the difference.
    EXPECT_FLOAT_EQ(child.GetSizeDeltaRaw().x, 130);
    const Vector3f worldAfter = child.GetPosition();
    EXPECT_NEAR(worldAfter.x, worldBefore.x, 1e-3f);
    EXPECT_NEAR(worldAfter.y, worldBefore.y, 1e-3f);
    // The child's world x stays 5 while its parent now sits at 1000, so the anchored x becomes
    // -995.
    EXPECT_FLOAT_EQ(child.GetAnchoredPositionRaw().x, 5 - 1000);

    // Keeping local values: the layout is redone under the new parent.
    ClearTestEvents();
    ASSERT_TRUE(child.SetParent(&big, kLocalPositionStays));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    // The size delta of 130 is kept and now adds to a 200-wide parent: 200 + 130 = 330, with the
    // left edge at -165.
    ExpectRect(child.GetRect(), -165, -165, 330, 330);
    EXPECT_EQ(Dimensions(), std::vector<std::string>{"msg:OnRectTransformDimensionsChange:Child"});

    // To the root and back into one hierarchy.
    ASSERT_TRUE(child.SetParent(nullptr, kWorldPositionStays));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    ASSERT_TRUE(child.SetParent(&big, kWorldPositionStays));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    // At the root there is no parent rect to stretch over, so the size delta has to carry all 330
    // units, and it shrinks again under the parent. The width must survive both conversions.
    EXPECT_FLOAT_EQ(child.GetRect().width, 330);
}

TEST_F(RectTransformTest, ReplacesATransformAndTakesItsPosition)
{
    GameObject& parent = factory.Make("P");
    GameObject& go = factory.Make("Swap", &parent.GetTransform());
    // Gives the replaced transform a child, so the hierarchy check also covers handing children
    // over to the new transform.
    factory.Make("Child", &go.GetTransform());
    go.GetTransform().SetLocalPosition(Vector3f(3, 4, 5));
    RectTransform* rect = ProduceComponent<RectTransform>();
    // The old transform is no longer the object's, so a reference fetched before this call must
    // not be used after it.
    go.ReplaceTransform(*rect);
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    EXPECT_EQ(&go.GetTransform(), rect);
    EXPECT_EQ(rect->GetAnchoredPositionRaw(), Vector2f(3, 4));
    EXPECT_TRUE(GetTransformChangeDispatch().IsSystemInterested(rect->GetHierarchy(), rect->GetHierarchyIndex(),
                                                                gRectTransformChangeSystem));
    // The layout hook keeps the anchored position; the layout then yields the same local x, y.
    rect->LayoutResetHook();
    EXPECT_TRUE(rect->IsRectDirty());
    EXPECT_EQ(rect->GetSizeDeltaRaw(), Vector2f(100, 100));
    ExpectRect(rect->GetRect(), -50, -50, 100, 100);
    // x and y come back from the anchored position, while z is the 5 set on the replaced
    // transform.
    EXPECT_EQ(rect->GetLocalPosition(), Vector3f(3, 4, 5));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
}

TEST_F(RectTransformTest, ResetRestoresTheLayoutButKeepsTheRect)
{
    RectTransform& rect = MakeRect("R");
    rect.SetSizeDelta(Vector2f(10, 20));
    rect.SetAnchoredPosition(Vector2f(1, 2));
    rect.SetPivot(Vector2f(0, 1));
    rect.Reset();
    EXPECT_EQ(rect.GetAnchorMinRaw(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetAnchorMaxRaw(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetPivotRaw(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(rect.GetSizeDeltaRaw(), Vector2f(100, 100));
    EXPECT_EQ(rect.GetAnchoredPositionRaw(), Vector2f(0, 0));
    EXPECT_TRUE(rect.IsRectDirty());
    // Has to be read before GetRect(), which lays out again. The stored rect still has the size 10
    // by 20, and the pivot at the top left gives y = -1 * 20. No getter ran after the setters, so
    // they updated it themselves.
    ExpectRect(rect.GetRectRaw(), 0, -20, 10, 20);
    ExpectRect(rect.GetRect(), -50, -50, 100, 100);
}

namespace
{
// The sprite renderer facts the fake query gives (none: the object has no sprite renderer).
const RectSpriteFacts* gSpriteFacts = nullptr;
bool FakeSpriteQuery(GameObject&, RectSpriteFacts& facts)
{
    // Returning false means there is no renderer. A renderer without a sprite is a different case:
    // the query returns true with hasSprite unset.
    if (gSpriteFacts == nullptr)
        return false;
    facts = *gSpriteFacts;
    return true;
}
} // namespace

TEST_F(RectTransformTest, FitToSpriteSizesAndPivotsAfterTheSprite)
{
    RectSpriteFacts noSprite;
    RectSpriteFacts sprite;
    sprite.hasSprite = true;
    sprite.size = Vector2f(2, 1);
    // The centre lies 0.1 right of the sprite's origin and the half width is 1, so the origin is
    // 0.9 from the left edge of a width of 2: pivot x is 0.45.
    sprite.center = Vector3f(0.1f, 0, 0);
    sprite.extent = Vector3f(1, 0.5f, 0.05f);
    RectSpriteFacts flat = sprite;
    // One zero component is enough to leave the whole pivot alone, x included, although the width
    // is still 2.
    flat.size = Vector2f(2, 0);
    struct Row
    {
        const RectSpriteFacts* facts;
        Vector2f sizeDelta;
        Vector2f pivot;
    };
    const Row rows[] = {
        {nullptr, Vector2f(10, 20), Vector2f(0, 1)},       // no sprite renderer: untouched
        {&noSprite, Vector2f(1, 1), Vector2f(0, 1)},       // no sprite: one unit square
        {&sprite, Vector2f(2, 1), Vector2f(0.45f, 0.5f)},  // the sprite's size and pivot
        {&flat, Vector2f(2, 0), Vector2f(0, 1)},           // a zero size leaves the pivot
    };
    SetRectTransformSpriteQueryHook(&FakeSpriteQuery);
    for (const Row& row : rows)
    {
        RectTransform& rect = MakeRect("R", nullptr, false);
        rect.SetSizeDelta(Vector2f(10, 20));
        rect.SetPivot(Vector2f(0, 1));
        gSpriteFacts = row.facts;
        // Unlike Reset(), this leaves the size delta at 10 by 20 when the query finds no renderer.
        rect.ResetWithDefaults();
        EXPECT_EQ(rect.GetSizeDeltaRaw(), row.sizeDelta);
        EXPECT_NEAR(rect.GetPivotRaw().x, row.pivot.x, 1e-6f);
        EXPECT_NEAR(rect.GetPivotRaw().y, row.pivot.y, 1e-6f);
    }
    // The facts are locals of this test, so the global pointer must not outlive them.
    gSpriteFacts = nullptr;
    SetRectTransformSpriteQueryHook(nullptr);
}

TEST_F(RectTransformTest, AwakeAfterLoadModes)
{
    struct Case
    {
        int mode;
        bool messages;
        bool reapply;
    };
    // Mode 8 shows that the two effects are separate: it re-applies without sending messages,
    // while the other rows do both or neither.
    const Case cases[] = {{0, true, true}, {16, true, true}, {3, false, false}, {4, false, false}, {8, false, true}, {9, false, false}};
    for (const Case& c : cases)
    {
        RectTransform& rect = MakeRect("R");
        rect.GetRect();
        // Makes the laid-out size differ from the 100 by 100 that Reset() restores, so the awake
        // has a real size change to report.
        rect.SetSizeDelta(Vector2f(10, 10));
        // Dirty the layout behind its back, as a read does.
        rect.Reset();
        ClearTestEvents();
        gReapplyCount = 0;
        rect.AwakeAfterLoad(AwakeFromLoadMode(c.mode));
        // The layout is brought up to date in each of these modes, including those that send
        // nothing.
        EXPECT_FALSE(rect.IsRectDirty()) << c.mode;
        EXPECT_EQ(Dimensions().size(), c.messages ? 1u : 0u) << c.mode;
        EXPECT_EQ(gReapplyCount, c.reapply ? 1 : 0) << c.mode;
    }
    RectTransform& rect = MakeRect("D");
    // Zeroed after creation, so only the deactivation is counted.
    gReapplyCount = 0;
    rect.Deactivate(0);
    EXPECT_EQ(gReapplyCount, 1);
}
} // namespace
