#include <gtest/gtest.h>

#include "objects/recttransform/RectTransformLayout.h"
#include "objects/recttransform/RectTransformTestSupport.h"

TEST(RectTransformLayout, CompareVector2ByULPsTable)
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

TEST(RectTransformLayout, RectInParentSpaceTable)
{
    const Rectf hundred(-50, -50, 100, 100);
    const Rectf empty(0, 0, 0, 0);
    const struct
    {
        Rectf parent;
        Vector2f anchorMin, anchorMax, anchored, sizeDelta, pivot;
        Rectf expected;
    } cases[] = {
        // Centred default under a parent that is not a UI transform.
        {empty, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0.5f, 0.5f}, {-50, -50, 100, 100}},
        // Stretched over the whole parent.
        {hundred, {0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f}, {-50, -50, 100, 100}},
        // Anchored at the lower-left corner with the pivot there too.
        {hundred, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {0, 0}, {-40, -30, 30, 40}},
        // Stretched horizontally, shrunk by the size delta, pivot at the top.
        {hundred, {0, 0.5f}, {1, 0.5f}, {0, 5}, {-20, 10}, {0.5f, 1}, {-40, -5, 80, 10}},
    };
    for (const auto& c : cases)
    {
        const Rectf r = ComputeRectInParentSpace(c.parent, c.anchorMin, c.anchorMax, c.anchored, c.sizeDelta, c.pivot);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
    }
}
