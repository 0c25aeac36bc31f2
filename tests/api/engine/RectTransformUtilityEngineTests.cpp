// The rect transform utility over real engine rect transforms: screen points land on a
// turned rectangle through the engine's own inverse transform, and layout flips go through
// the engine's rect properties and child list.
#include "EngineTestWorld.h"

#include "api/ui/RectTransformUtility.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Quaternion;
using TolvaEngine::RectTransform;
using TolvaEngine::Transform;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;
using Utility = TolvaEngine::RectTransformUtility;

// The tolerance is needed because rotations and mirroring such as 1 - 0.2 are computed in floats
// and need not match the literals exactly. The label tells which step of a test failed.
void ExpectNear(Vector2 actual, Vector2 expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// The tests fill this with plain brace lists, so the order of the fields is part of its use:
// changing it would silently give the values other meanings.
struct Layout
{
    Vector2 pivot, position, anchorMin, anchorMax, size;
};
// Anchors and pivot go in first, size and position last, so the size and position are the values
// that stand, whatever the earlier setters do to them.
void Apply(Ref<RectTransform> rect, const Layout& layout)
{
    rect->set_anchorMin(layout.anchorMin);
    rect->set_anchorMax(layout.anchorMax);
    rect->set_pivot(layout.pivot);
    rect->set_sizeDelta(layout.size);
    rect->set_anchoredPosition(layout.position);
}
void ExpectLayout(Ref<RectTransform> rect, const Layout& expected, const char* what)
{
    ExpectNear(rect->get_pivot(), expected.pivot, what);
    ExpectNear(rect->get_anchoredPosition(), expected.position, what);
    ExpectNear(rect->get_anchorMin(), expected.anchorMin, what);
    ExpectNear(rect->get_anchorMax(), expected.anchorMax, what);
    ExpectNear(rect->get_sizeDelta(), expected.size, what);
}

using RectTransformUtilityTest = EngineTest;
} // namespace

TEST_F(RectTransformUtilityTest, ScreenPointsLandOnATurnedRectangleInItsOwnSpace)
{
    Ref<RectTransform> rect = NewRectTransform("Panel");
    rect->set_position(Vector3(10.0f, 5.0f, 0.0f));
    rect->set_rotation(Quaternion::Euler(0.0f, 0.0f, 90.0f));
    Vector3 world;
    // With null as the third argument the screen point is used as world x and y. It meets the
    // panel's plane z = 0 at (30, 40, 0), and the panel's rotation plays no part.
    ASSERT_TRUE(Utility::ScreenPointToWorldPointInRectangle(rect, Vector2(30.0f, 40.0f), nullptr, world));
    EXPECT_NEAR(world.x, 30.0f, 1e-4f);
    EXPECT_NEAR(world.y, 40.0f, 1e-4f);
    EXPECT_NEAR(world.z, 0.0f, 1e-4f);
    Vector2 local;
    ASSERT_TRUE(Utility::ScreenPointToLocalPointInRectangle(rect, Vector2(30.0f, 40.0f), nullptr, local));
    // The offset from the panel is (30 - 10, 40 - 5) = (20, 35). Turning it back by 90 degrees
    // maps (x, y) to (y, -x), which gives (35, -20).
    ExpectNear(local, Vector2(35.0f, -20.0f), "a quarter turn back about z");

    rect->set_position(Vector3(0.0f, 0.0f, -200.0f));
    rect->set_rotation(Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    // The output starts with a value that is not zero, so the check below proves that a failing
    // call resets it.
    local = Vector2(9.0f, 9.0f);
    EXPECT_FALSE(Utility::ScreenPointToLocalPointInRectangle(rect, Vector2(30.0f, 40.0f), nullptr, local));
    ExpectNear(local, Vector2(0.0f, 0.0f), "behind the ray's origin");
}

TEST_F(RectTransformUtilityTest, LayoutFlipsReachRectChildrenOnly)
{
    const Layout original{{0.2f, 0.7f}, {15.0f, -4.0f}, {0.1f, 0.3f}, {0.4f, 0.9f}, {100.0f, 20.0f}};
    // On x the pivot becomes 1 - 0.2 = 0.8 and the position changes sign. The anchors also trade
    // places: the new minimum is 1 - 0.4 = 0.6 and the new maximum is 1 - 0.1 = 0.9. The size and
    // all y values stay.
    const Layout mirroredOnX{{0.8f, 0.7f}, {-15.0f, -4.0f}, {0.6f, 0.3f}, {0.9f, 0.9f}, {100.0f, 20.0f}};
    Ref<RectTransform> rect = NewRectTransform("Panel");
    Ref<RectTransform> child = NewRectTransform("Label");
    Ref<Transform> plain = NewGameObject("Marker")->get_transform();
    child->SetParent(rect, false);
    plain->SetParent(rect, false);
    Apply(rect, original);
    Apply(child, original);
    plain->set_localPosition(Vector3(1.0f, 2.0f, 3.0f));

    Utility::MirrorLayoutOnAxis(rect, 0, true, true);
    // The first flag keeps the positioning of the rect itself, so only its pivot changes. The
    // second flag carries the flip to the children, which are mirrored in full.
    ExpectLayout(rect, {mirroredOnX.pivot, original.position, original.anchorMin, original.anchorMax, original.size}, "keep");
    ExpectLayout(child, mirroredOnX, "child mirrored with its positioning");
    // Mirroring twice gives back the start values, since 1 - (1 - 0.2) = 0.2, so the swap below
    // starts from the original layout again.
    Utility::MirrorLayoutOnAxis(rect, 0, true, true);
    ExpectLayout(rect, original, "rect restored");
    ExpectLayout(child, original, "child restored");
    const Vector3 marker = plain->get_localPosition();
    EXPECT_EQ(marker.x, 1.0f);
    EXPECT_EQ(marker.y, 2.0f);

    // This time the positioning is not kept, so the parent's position and anchors swap x and y
    // together with its pivot and size, just as the child's do.
    Utility::SwapLayoutAxes(rect, false, true);
    const Layout swapped{{0.7f, 0.2f}, {-4.0f, 15.0f}, {0.3f, 0.1f}, {0.9f, 0.4f}, {20.0f, 100.0f}};
    ExpectLayout(rect, swapped, "rect swapped");
    ExpectLayout(child, swapped, "child swapped");
}
} // namespace EngineTests
