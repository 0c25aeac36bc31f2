#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "objects/recttransform/RectTransformLayout.h"

namespace
{
std::vector<std::string> gMessages;

class TestRect : public RectLayoutNode
{
public:
    explicit TestRect(std::string n, RectLayoutNode* parent = nullptr) : name(std::move(n))
    {
        if (parent != nullptr)
            SetParent(parent);
    }
    std::string name;
    int queued = 0;
    int moved = 0;
    int reapplied = 0;

protected:
    void SendDimensionsChanged() override { gMessages.push_back(name); }
    void OnLayoutMovedLocalPosition() override { ++moved; }
    void QueueHierarchyChange() override { ++queued; }
    void SendReapplyDrivenProperties() override { ++reapplied; }
};

float UlpsAway(float f, int ulps)
{
    int32_t i;
    std::memcpy(&i, &f, 4);
    i += ulps;
    std::memcpy(&f, &i, 4);
    return f;
}

void ExpectRect(const Rectf& r, float x, float y, float w, float h)
{
    EXPECT_FLOAT_EQ(r.x, x);
    EXPECT_FLOAT_EQ(r.y, y);
    EXPECT_FLOAT_EQ(r.width, w);
    EXPECT_FLOAT_EQ(r.height, h);
}

class RectLayoutTest : public testing::Test
{
protected:
    void SetUp() override { gMessages.clear(); }
};
} // namespace

TEST_F(RectLayoutTest, NewRectUnderANonUIParentIsTheDefaultHundredSquare)
{
    TestRect t("t");
    t.SetLocalPosition(Vector3f(3, 4, 7)); // another system moved it before the first read
    EXPECT_TRUE(t.IsRectDirty());
    EXPECT_EQ(t.GetAnchorMin(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(t.GetAnchorMax(), Vector2f(0.5f, 0.5f));
    EXPECT_EQ(t.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(t.GetPivot(), Vector2f(0.5f, 0.5f));
    // The move folded into the anchored position; reset it to see the default rect.
    t.SetAnchoredPosition(Vector2f(0, 0));
    ExpectRect(t.GetRect(), -50, -50, 100, 100);
    EXPECT_FALSE(t.IsRectDirty());
    EXPECT_EQ(t.GetLocalPosition().x, 0.0f);
    EXPECT_EQ(t.GetLocalPosition().y, 0.0f);
    EXPECT_EQ(t.GetLocalPosition().z, 7.0f);

    // The setter updated with messages: the rect grew from the empty one.
    EXPECT_EQ(gMessages, (std::vector<std::string>{"t"}));
    gMessages.clear();
    TestRect fresh("fresh");
    ExpectRect(fresh.GetRect(), -50, -50, 100, 100);
    EXPECT_TRUE(gMessages.empty()); // reads update without messages
}

TEST_F(RectLayoutTest, AnchoredExamplesUnderAHundredSquareParent)
{
    TestRect parent("parent");
    TestRect stretch("stretch", &parent);
    stretch.SetFieldsRaw(Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(0, 0), Vector2f(0.5f, 0.5f));
    ExpectRect(stretch.GetRect(), -50, -50, 100, 100);
    EXPECT_EQ(stretch.GetLocalPosition().x, 0.0f);
    EXPECT_EQ(stretch.GetLocalPosition().y, 0.0f);

    TestRect corner("corner", &parent);
    corner.SetLocalPosition(Vector3f(0, 0, 2.5f));
    corner.SetFieldsRaw(Vector2f(0, 0), Vector2f(0, 0), Vector2f(10, 20), Vector2f(30, 40), Vector2f(0, 0));
    ExpectRect(corner.ComputeRectInParentSpace(), -40, -30, 30, 40);
    const Vector3f lp = corner.ComputeLocalPosition();
    EXPECT_FLOAT_EQ(lp.x, -40);
    EXPECT_FLOAT_EQ(lp.y, -30);
    corner.UpdateRect(false);
    ExpectRect(corner.GetRectRaw(), 0, 0, 30, 40);
    EXPECT_FLOAT_EQ(corner.GetLocalPosition().x, -40);
    EXPECT_FLOAT_EQ(corner.GetLocalPosition().y, -30);
    EXPECT_EQ(corner.GetLocalPosition().z, 2.5f);
}

TEST_F(RectLayoutTest, CompareVector2ByULPsTable)
{
    const struct
    {
        Vector2f a, b;
        int ulps;
        bool equal;
    } cases[] = {
        {{1, 1}, {1, 1}, 0, true},
        {{0.0f, 1}, {-0.0f, 1}, 0, true},
        {{1, 1}, {UlpsAway(1, 10), 1}, 10, true},
        {{1, 1}, {UlpsAway(1, 11), 1}, 10, false},
        {{1, 1}, {1, UlpsAway(1, -10)}, 10, true},
        {{-5, 2}, {UlpsAway(-5.0f, 10), 2}, 10, true},
        {{-5, 2}, {UlpsAway(-5.0f, 11), 2}, 10, false},
        {{1e-45f, 0}, {-1e-45f, 0}, 10, false}, // signs differ and values differ
        {{100, 100}, {100.00001f, 100}, 10, true},
        {{100, 100}, {100.001f, 100}, 10, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVector2ByULPs(c.a, c.b, c.ulps), c.equal) << c.a.x << " " << c.b.x;
}

TEST_F(RectLayoutTest, SetterWithinTenULPsDoesNothing)
{
    TestRect parent("parent");
    TestRect t("t", &parent);
    t.GetRect();
    const Rectf before = t.GetRect();
    t.SetSizeDelta(Vector2f(UlpsAway(100, 5), UlpsAway(100, -5)));
    EXPECT_EQ(t.GetSizeDelta(), Vector2f(100, 100));
    EXPECT_TRUE(gMessages.empty());
    EXPECT_TRUE(t.GetRect() == before);

    t.SetSizeDelta(Vector2f(UlpsAway(100, 11), 100));
    EXPECT_EQ(gMessages, (std::vector<std::string>{"t"}));
}

TEST_F(RectLayoutTest, LocalPositionFeedsTheAnchoredPosition)
{
    TestRect parent("parent");
    TestRect t("t", &parent);
    t.SetAnchoredPosition(Vector2f(10, 20));
    const Vector3f at = t.GetLocalPosition();
    EXPECT_FLOAT_EQ(at.x, 10);
    EXPECT_FLOAT_EQ(at.y, 20);
    const int movedBefore = t.moved;

    t.SetLocalPosition(Vector3f(at.x + 5, at.y - 3, 9));
    EXPECT_TRUE(t.HasPendingPositionChange());
    const Vector2f anchored = t.GetAnchoredPosition();
    EXPECT_FLOAT_EQ(anchored.x, 15);
    EXPECT_FLOAT_EQ(anchored.y, 17);
    EXPECT_FALSE(t.HasPendingPositionChange());
    EXPECT_EQ(RectLayoutNode::GetPendingChangeCount(), 0u);
    // The layout agrees with the moved position: it does not write it back.
    EXPECT_FLOAT_EQ(t.GetLocalPosition().x, 15);
    EXPECT_EQ(t.GetLocalPosition().z, 9.0f);
    EXPECT_EQ(t.moved, movedBefore);
}

TEST_F(RectLayoutTest, PendingChangesOfSeveralNodesFoldAncestorsFirst)
{
    TestRect root("root");
    TestRect child("child", &root);
    child.SetFieldsRaw(Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(0, 0), Vector2f(0.5f, 0.5f));
    child.GetRect();
    root.GetRect();
    // Both moved by other code, the child first.
    child.SetLocalPosition(Vector3f(1, 1, 0));
    root.SetLocalPosition(Vector3f(7, 0, 0));
    EXPECT_EQ(RectLayoutNode::GetPendingChangeCount(), 2u);
    // A read of the child folds both.
    EXPECT_FLOAT_EQ(child.GetAnchoredPosition().x, 1);
    EXPECT_EQ(RectLayoutNode::GetPendingChangeCount(), 0u);
    EXPECT_FLOAT_EQ(root.GetAnchoredPosition().x, 7);
    // A node without a pending change of its own does not fold others.
    child.SetLocalPosition(Vector3f(2, 2, 0));
    root.GetAnchoredPosition();
    EXPECT_EQ(RectLayoutNode::GetPendingChangeCount(), 1u);
    child.GetRect();
    EXPECT_EQ(RectLayoutNode::GetPendingChangeCount(), 0u);
}

TEST_F(RectLayoutTest, DimensionMessagesGoDeepestFirstAndStopWhereTheSizeHolds)
{
    TestRect root("root");
    TestRect a("a", &root);
    TestRect a1("a1", &a);
    TestRect b("b", &root);
    TestRect fixed("fixed", &root); // fixed size: anchors together
    for (TestRect* s : {&a, &a1, &b})
        s->SetFieldsRaw(Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(0, 0), Vector2f(0.5f, 0.5f));
    root.GetRect();
    a1.GetRect();
    b.GetRect();
    fixed.GetRect();
    gMessages.clear();

    root.SetSizeDelta(Vector2f(200, 50));
    EXPECT_EQ(gMessages, (std::vector<std::string>{"a1", "a", "b", "root"}));
    ExpectRect(a1.GetRect(), -100, -25, 200, 50);
    ExpectRect(fixed.GetRect(), -50, -50, 100, 100);
}

TEST_F(RectLayoutTest, ResetsAndTheReplacementHook)
{
    TestRect t("t");
    t.SetFieldsRaw(Vector2f(0, 0), Vector2f(1, 1), Vector2f(5, 6), Vector2f(1, 2), Vector2f(0, 1));
    t.GetRect();
    t.ResetLayoutKeepingPosition();
    EXPECT_TRUE(t.IsRectDirty());
    EXPECT_EQ(t.GetAnchoredPosition(), Vector2f(5, 6));
    EXPECT_EQ(t.GetSizeDelta(), Vector2f(100, 100));
    t.ResetLayout();
    EXPECT_EQ(t.GetAnchoredPosition(), Vector2f(0, 0));
    EXPECT_EQ(t.GetAnchorMax(), Vector2f(0.5f, 0.5f));
    t.SetAnchoredPositionRaw(Vector2f(3, 3));
    EXPECT_EQ(t.GetAnchoredPosition(), Vector2f(3, 3));
}

TEST_F(RectLayoutTest, AwakeAfterLoadStepsByMode)
{
    const struct
    {
        int mode;
        bool update, messages, reapply;
    } cases[] = {{0, false, true, true}, {3, false, false, false}, {4, false, false, false},
                 {8, true, false, true}, {8 | 4, true, false, false}, {16, false, true, true}};
    for (const auto& c : cases)
    {
        const RectAwakeSteps s = GetRectAwakeSteps(c.mode);
        EXPECT_EQ(s.updateIfTransformChanged, c.update) << c.mode;
        EXPECT_EQ(s.sendMessages, c.messages) << c.mode;
        EXPECT_EQ(s.sendReapplyDrivenProperties, c.reapply) << c.mode;
        EXPECT_TRUE(s.updateRect);
    }
    TestRect t("t");
    t.AwakeAfterLoadLayout(16);
    EXPECT_EQ(gMessages, (std::vector<std::string>{"t"}));
    EXPECT_EQ(t.reapplied, 1);
    t.SetRectDirty();
    t.AwakeAfterLoadLayout(3);
    EXPECT_EQ(t.reapplied, 1);
    EXPECT_FALSE(t.IsRectDirty());
}

TEST_F(RectLayoutTest, HierarchyChangeUpdatesOnlyTheTops)
{
    TestRect root("root");
    TestRect a("a", &root);
    TestRect a1("a1", &a);
    TestRect other("other");
    TestRect o1("o1", &other);
    for (TestRect* s : {&a, &a1, &o1})
        s->SetFieldsRaw(Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(0, 0), Vector2f(0.5f, 0.5f));
    root.GetRect();
    other.GetRect();
    EXPECT_FALSE(a1.IsRectDirty()); // the parents' updates reached the children
    gMessages.clear();
    // Moved under smaller parents, as it were: the sizes change.
    a.SetFieldsRaw(Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(-10, -10), Vector2f(0.5f, 0.5f));
    o1.SetFieldsRaw(Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(-4, -4), Vector2f(0.5f, 0.5f));
    // Entries grouped by hierarchy, depth first: a, a1 (skipped under a), o1 (new top).
    RectLayoutNode* entries[] = {&a, &a1, &o1};
    RectLayoutNode::OnHierarchyChanged(entries, 3);
    // a1 follows through a (children first); a1 was not updated on its own as well.
    EXPECT_EQ(gMessages, (std::vector<std::string>{"a1", "a", "o1"}));
    ExpectRect(a1.GetRectRaw(), -45, -45, 90, 90);
}

TEST_F(RectLayoutTest, KeepSizeAfterReparent)
{
    TestRect small("small");
    small.SetSizeDelta(Vector2f(20, 20));
    TestRect big("big");
    big.SetSizeDelta(Vector2f(300, 200));
    TestRect t("t", &small);
    t.SetFieldsRaw(Vector2f(0, 0), Vector2f(1, 1), Vector2f(0, 0), Vector2f(0, 0), Vector2f(0.5f, 0.5f));
    const Rectf before = t.GetRect();
    EXPECT_FLOAT_EQ(before.width, 20);
    t.SetParent(&big);
    t.KeepSizeAfterReparent(Vector2f(before.width, before.height));
    EXPECT_EQ(t.GetSizeDelta(), Vector2f(-280, -180));
    ExpectRect(t.GetRectRaw(), -10, -10, 20, 20);
}
