// Scroll rects: the view and content geometry, the normalized position, the scrollbars in their
// three visibility modes and the view that expands over a hidden one, and the motion: drags with
// the elastic spring or the clamp, scroll input, inertia and the value-changed notice.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EventTestKit.h"
#include "ScriptedTouches.h"
#include "api/objects/GameObject.h"
#include "api/runtime/Application.h"
#include "text/canvas/CanvasRendering.h"
#include "ui/controls/ScrollRect.h"
#include "ui/events/GraphicRaycaster.h"

namespace UITests
{
// A scroll rect whose per-frame step the tests call.
class OpenScrollRect : public ScrollRect
{
    CIL_CLASS(OpenScrollRect, ScrollRect)
public:
    OpenScrollRect() {}
    using ScrollRect::LateUpdate;
};

namespace
{
// A namespace-scope object, constructed before gtest runs the tests of this program. It registers
// the test class with the script image, under the names given here.
const EngineTests::TestScripts gScrollScripts([](cilnat::ImageBuilder& image) { image.Class<OpenScrollRect>("UITests", "OpenScrollRect"); });

// The helpers share m_View and m_Content: NewScroll replaces both, while ScreenAt and ContentAt
// read whatever they hold now. A test that builds its own hierarchy has to assign both before it
// uses those helpers, and a second NewScroll in one test turns them to the newer scroll rect.
class ScrollRectTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_System = NewSystem();
        m_Canvas = NewOverlayCanvas("Canvas");
        m_Notices.clear();
    }

    // A rectangle anchored at its parent's lower left, at (x, y) from there with the pivot given.
    Ref<TolvaEngine::RectTransform> Place(const char* name, Ref<TolvaEngine::Transform> parent, float x, float y, float width, float height,
                             Vector2 pivot = Vector2(0.0f, 0.0f))
    {
        Ref<TolvaEngine::RectTransform> rect = NewRect(name, parent);
        // With both anchors on one point the size delta is the whole size, and the anchored
        // position is the pivot's offset from the parent's corner. With the default pivot (0, 0)
        // that is where the lower left of the rectangle lies.
        rect->set_anchorMin(Vector2(0.0f, 0.0f));
        rect->set_anchorMax(Vector2(0.0f, 0.0f));
        rect->set_pivot(pivot);
        rect->set_sizeDelta(Vector2(width, height));
        rect->set_anchoredPosition(Vector2(x, y));
        return rect;
    }

    // A view of the given size (the scroll rect's own rectangle) with a content of the given
    // size whose lower left is at (x, y) in the view.
    Ref<OpenScrollRect> NewScroll(float viewWidth, float viewHeight, float x, float y, float width, float height)
    {
        m_View = Place("Scroll View", m_Canvas->get_transform(), 0.0f, 0.0f, viewWidth, viewHeight);
        m_Content = Place("Content", m_View, x, y, width, height);
        Ref<OpenScrollRect> scroll = Add<OpenScrollRect>(Ref<Component>(m_View));
        // No viewport is set, so the scroll rect falls back to its own rectangle as the view.
        scroll->set_content(m_Content);
        // The listener holds a plain pointer to the fixture's list, so it must not be called once
        // the fixture is gone. Several scroll rects made in one test all append to this same list.
        std::vector<Vector2>* notices = &m_Notices;
        scroll->get_onValueChanged()->AddListener(
            Events::EventCallback1<Vector2>::New([notices](Vector2 v) { notices->push_back(v); }));
        RunRebuild();
        return scroll;
    }

    Ref<Scrollbar> NewBar(const char* name, Ref<TolvaEngine::Transform> parent, float width, float height, ScrollbarDirection direction)
    {
        // The bar is a root, a sliding area and a handle inside that area. The area gets the full
        // size of the bar, so the handle has no margin at its ends.
        Ref<TolvaEngine::RectTransform> root = Place(name, parent, 0.0f, 0.0f, width, height);
        Ref<TolvaEngine::RectTransform> area = NewRect("Sliding Area", root);
        SetRectSize(area, width, height);
        Ref<TolvaEngine::RectTransform> handle = NewRect("Handle", area);
        handle->set_sizeDelta(Vector2(0.0f, 0.0f));
        Ref<Scrollbar> bar = Add<Scrollbar>(Ref<Component>(root));
        bar->set_direction(direction);
        bar->set_handleRect(handle);
        return bar;
    }

    // The screen point over (x, y) of the view (an overlay canvas: screen and world agree).
    Vector2 ScreenAt(float x, float y)
    {
        // The point is taken in the view's local space, whose origin is the view's pivot. For a
        // view made by Place with the default pivot, (x, y) therefore counts from its lower left.
        const Vector3 world = m_View->TransformPoint(Vector3(x, y, 0.0f));
        return Vector2(world.x, world.y);
    }
    Ref<PointerEventInfo> Pointer(Vector2 screen, PointerButton button = PointerButton::Left)
    {
        // A fresh record for each event: nothing such as an earlier position or press carries over
        // from one call to the next, so a test states all that the handler gets.
        Ref<PointerEventInfo> record = PointerEventInfo::New(m_System);
        record->pointerButton = button;
        record->set_position(screen);
        return record;
    }
    // Begins a drag at (x, y) of the view and drags by (dx, dy).
    void Drag(Ref<ScrollRect> scroll, float x, float y, float dx, float dy, PointerButton button = PointerButton::Left)
    {
        // The order matters: initializing stops motion left from before, and beginning sets the
        // point that later drag positions are measured from. The drag is left open, so a test that
        // needs the release sends HandleEndDrag itself.
        scroll->HandleInitializeDrag(Pointer(ScreenAt(x, y), button));
        scroll->HandleBeginDrag(Pointer(ScreenAt(x, y), button));
        scroll->HandleDrag(Pointer(ScreenAt(x + dx, y + dy), button));
    }
    // For content made by Place with the default pivot this is its lower left in the view: y =
    // -200 means that 200 units lie below the view's lower edge.
    Vector2 ContentAt() { return m_Content->get_anchoredPosition(); }

    Ref<EventSystem> m_System;
    Ref<Canvas> m_Canvas;
    Ref<TolvaEngine::RectTransform> m_View;
    Ref<TolvaEngine::RectTransform> m_Content;
    std::vector<Vector2> m_Notices;
};

TEST_F(ScrollRectTest, NormalizedPositionsComeFromTheContentBoxInTheView)
{
    // 300 high in a 100 view, its lower edge 50 below the view's.
    Ref<OpenScrollRect> scroll = NewScroll(100.0f, 100.0f, 0.0f, -50.0f, 100.0f, 300.0f);
    EXPECT_TRUE(TolvaEngine::Application::get_isPlaying());
    // 300 - 100 = 200 units are hidden and 50 of them lie below the view, so the position is 50 /
    // 200 = 0.25. The width equals the view's, so nothing is hidden horizontally.
    EXPECT_FLOAT_EQ(scroll->get_verticalNormalized(), 0.25f);
    EXPECT_TRUE(scroll->get_verticalNeeded());
    EXPECT_FALSE(scroll->get_horizontalNeeded());

    // Smaller than the view with a top pivot: the box grows downwards to the view's size, so
    // the position is 0 or 1 and scrolling is not needed.
    m_Content->set_pivot(Vector2(0.0f, 1.0f));
    m_Content->set_sizeDelta(Vector2(100.0f, 40.0f));
    // The 40 high box grows down from its top to 100 high. A top at 100 gives a lower edge at 0
    // and a top at 110 gives 10, neither below the view's edge, hence 0. A top at 90 gives -10,
    // which is below it, hence 1.
    const float tops[] = {100.0f, 110.0f, 90.0f};
    const float expected[] = {0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        // With a pivot y of 1 the anchored position is the height of the content's top edge, which
        // is why the pivot is changed before this loop.
        m_Content->set_anchoredPosition(Vector2(0.0f, tops[i]));
        EXPECT_FLOAT_EQ(scroll->get_verticalNormalized(), expected[i]) << "top at " << tops[i];
        EXPECT_FALSE(scroll->get_verticalNeeded());
    }
}

TEST_F(ScrollRectTest, ScrollingIsNeededOnlyPastAHundredthOfAUnit)
{
    Ref<OpenScrollRect> scroll = NewScroll(100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 100.0f);
    // The middle two rows bracket the limit: content that is 0.01 higher than the 100 high view
    // still counts as fitting, and 0.02 higher does not.
    const struct
    {
        float height;
        bool needed;
    } cases[] = {{100.0f, false}, {100.01f, false}, {100.02f, true}, {300.0f, true}};
    for (const auto& c : cases)
    {
        m_Content->set_sizeDelta(Vector2(100.0f, c.height));
        // The returned position is not used. Reading it first lets the scroll rect take in the new
        // height before it is asked whether scrolling is needed.
        scroll->get_verticalNormalized();
        EXPECT_EQ(scroll->get_verticalNeeded(), c.needed) << c.height;
    }
}

TEST_F(ScrollRectTest, SetNormalizedSplitsTheHiddenPartWithoutClamping)
{
    Ref<OpenScrollRect> scroll = NewScroll(100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 300.0f);
    scroll->set_velocity(Vector2(4.0f, 6.0f));
    // Axis 1 is the vertical one. Half of the 200 hidden units go below the view, so the content's
    // lower edge moves from 0 to -100.
    scroll->SetNormalized(0.5f, 1);
    // 200 hidden: 100 below the view and 100 above.
    EXPECT_NEAR(m_Content->get_localPosition().y - m_View->get_rect().get_y(), -100.0f, 1e-3f);
    EXPECT_NEAR(ContentAt().y, -100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(scroll->get_velocity().y, 0.0f);
    EXPECT_FLOAT_EQ(scroll->get_velocity().x, 4.0f) << "only the changed axis stops";

    // Once there, the same value changes nothing (the velocity stays too).
    scroll->set_velocity(Vector2(4.0f, 6.0f));
    // The velocity is cleared along with an actual move. Here the content is already in place, so
    // 6 survives, unlike in the first call.
    scroll->SetNormalized(0.5f, 1);
    EXPECT_NEAR(ContentAt().y, -100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(scroll->get_velocity().y, 6.0f);

    // The hidden 200 units scale freely: 1.5 * 200 puts the lower edge at -300, and -0.5 * 200
    // below puts it at +100. Both lie outside the range in which the content covers the view, and
    // the first reads back as 1.5.
    scroll->set_verticalNormalized(1.5f);
    EXPECT_NEAR(ContentAt().y, -300.0f, 1e-3f);
    EXPECT_NEAR(scroll->get_verticalNormalized(), 1.5f, 1e-5f);
    scroll->set_normalized(Vector2(0.0f, -0.5f));
    EXPECT_NEAR(ContentAt().y, 100.0f, 1e-3f);
}

TEST_F(ScrollRectTest, HideAndExpandGivesTheViewTheRoomOfAnUnneededBar)
{
    // A 200 x 200 scroll rect whose view and bars are its children; the content needs only
    // vertical scrolling.
    Ref<TolvaEngine::RectTransform> root = Place("Scroll View", m_Canvas->get_transform(), 0.0f, 0.0f, 200.0f, 200.0f);
    // The 150 x 150 given here is just a starting size: the expanding mode sets the view's size
    // from the scroll rect and the room that its bars take.
    m_View = Place("Viewport", root, 0.0f, 0.0f, 150.0f, 150.0f);
    m_Content = Place("Content", m_View, 0.0f, -200.0f, 150.0f, 400.0f);
    Ref<Scrollbar> horizontal = NewBar("Horizontal", root, 200.0f, 20.0f, ScrollbarDirection::LeftToRight);
    Ref<Scrollbar> vertical = NewBar("Vertical", root, 16.0f, 200.0f, ScrollbarDirection::BottomToTop);
    Ref<OpenScrollRect> scroll = Add<OpenScrollRect>(Ref<Component>(root));
    scroll->set_content(m_Content);
    scroll->set_viewport(m_View);
    scroll->set_horizontalScrollbar(horizontal);
    scroll->set_verticalScrollbar(vertical);
    scroll->set_verticalScrollbarSpacing(2.0f);
    scroll->set_horizontalScrollbarVisibility(ScrollbarVisibility::HideAndExpandView);
    scroll->set_verticalScrollbarVisibility(ScrollbarVisibility::HideAndExpandView);
    RunRebuild();
    scroll->LateUpdate();

    // The view is now stretched over the 200 wide root, so its size delta is what it lacks: 16 for
    // the vertical bar and 2 for the spacing, leaving 200 - 18 = 182. The hidden horizontal bar
    // takes no height, hence 0 for y.
    EXPECT_FLOAT_EQ(m_View->get_sizeDelta().x, -18.0f);
    EXPECT_FLOAT_EQ(m_View->get_sizeDelta().y, 0.0f);
    EXPECT_FLOAT_EQ(m_View->get_rect().get_width(), 182.0f);
    // The content is 400 high in a 200 high view, so the vertical bar is needed. It is 150 wide in
    // a 182 wide view, so the horizontal one is not.
    EXPECT_TRUE(vertical->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(horizontal->get_gameObject()->get_activeSelf());
    // Were it shown, the horizontal bar would span the width less the vertical bar's room.
    Ref<TolvaEngine::RectTransform> hRect = cilnat::Cast<RectTransform>(horizontal->get_transform());
    EXPECT_FLOAT_EQ(hRect->get_anchorMin().x, 0.0f);
    EXPECT_FLOAT_EQ(hRect->get_anchorMax().x, 1.0f);
    EXPECT_FLOAT_EQ(hRect->get_sizeDelta().x, -18.0f);
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(ScrollRectTest, AViewOutsideTheScrollRectIsNeverResizedButBarsStillHide)
{
    Ref<TolvaEngine::RectTransform> root = Place("Scroll View", m_Canvas->get_transform(), 0.0f, 0.0f, 200.0f, 200.0f);
    // The view is a child of the canvas, not of the scroll rect. That is the difference from the
    // test before that keeps the expansion from applying.
    m_View = Place("Viewport", m_Canvas->get_transform(), 0.0f, 0.0f, 150.0f, 150.0f);
    m_Content = Place("Content", m_View, 0.0f, -200.0f, 150.0f, 400.0f);
    Ref<Scrollbar> horizontal = NewBar("Horizontal", root, 200.0f, 20.0f, ScrollbarDirection::LeftToRight);
    Ref<Scrollbar> vertical = NewBar("Vertical", root, 16.0f, 200.0f, ScrollbarDirection::BottomToTop);
    Ref<OpenScrollRect> scroll = Add<OpenScrollRect>(Ref<Component>(root));
    scroll->set_content(m_Content);
    scroll->set_viewport(m_View);
    scroll->set_horizontalScrollbar(horizontal);
    scroll->set_verticalScrollbar(vertical);
    scroll->set_horizontalScrollbarVisibility(ScrollbarVisibility::HideAndExpandView);
    scroll->set_verticalScrollbarVisibility(ScrollbarVisibility::HideAndExpandView);
    RunRebuild();
    scroll->LateUpdate();
    // The size delta is still the one from Place. The bars are judged against this unchanged view:
    // 400 high content overflows its 150, while 150 wide content just fits.
    EXPECT_FLOAT_EQ(m_View->get_sizeDelta().x, 150.0f);
    EXPECT_FLOAT_EQ(m_View->get_sizeDelta().y, 150.0f);
    EXPECT_FALSE(horizontal->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(vertical->get_gameObject()->get_activeSelf());
}

TEST_F(ScrollRectTest, AnAlwaysShownBarFollowsItsAxisFlag)
{
    // No visibility mode is set on this scroll rect, so the bar keeps the default one, in which
    // the axis flag decides and not the content's size.
    Ref<OpenScrollRect> scroll = NewScroll(100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 300.0f);
    Ref<Scrollbar> horizontal = NewBar("Horizontal", m_Canvas->get_transform(), 100.0f, 20.0f, ScrollbarDirection::LeftToRight);
    scroll->set_horizontalScrollbar(horizontal);
    scroll->set_horizontal(false);
    // The flag reaches the bar in the frame step, so the checks come after LateUpdate and not
    // right after the setter.
    scroll->LateUpdate();
    EXPECT_FALSE(horizontal->get_gameObject()->get_activeSelf());
    scroll->set_horizontal(true);
    scroll->LateUpdate();
    EXPECT_TRUE(horizontal->get_gameObject()->get_activeSelf()) << "shown although nothing scrolls horizontally";
}

TEST_F(ScrollRectTest, DisablingStopsTheMotionAndUnhooksTheBars)
{
    Ref<OpenScrollRect> scroll = NewScroll(100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 300.0f);
    Ref<Scrollbar> vertical = NewBar("Vertical", m_Canvas->get_transform(), 20.0f, 100.0f, ScrollbarDirection::BottomToTop);
    scroll->set_verticalScrollbar(vertical);
    RunRebuild();
    // Hooked: the bar's value moves the content.
    vertical->set_value(0.5f);
    // 200 units are hidden, so a bar value of 0.5 puts 100 of them below the view.
    EXPECT_NEAR(ContentAt().y, -100.0f, 1e-3f);

    scroll->set_velocity(Vector2(0.0f, 50.0f));
    scroll->set_enabled(false);
    EXPECT_FLOAT_EQ(scroll->get_velocity().y, 0.0f);
    // Were the bar still hooked, a value of 1 would move the content to -200.
    vertical->set_value(1.0f);
    EXPECT_NEAR(ContentAt().y, -100.0f, 1e-3f) << "the bar no longer reaches the content";
    scroll->set_enabled(true);
    // Hooked again, the bar moves the content: 0 of the 200 hidden units below the view puts it
    // back at 0. Without the new hook it would stay at -100.
    vertical->set_value(0.0f);
    EXPECT_NEAR(ContentAt().y, 0.0f, 1e-3f);
}

TEST_F(ScrollRectTest, TheFirstResolvedViewStays)
{
    Ref<OpenScrollRect> scroll = NewScroll(100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 300.0f);
    // This read settles the view on the scroll rect's own rectangle, as no viewport was given. The
    // viewport set afterwards does not replace it.
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(scroll->get_viewRect(), m_View));
    Ref<TolvaEngine::RectTransform> other = Place("Other", m_Canvas->get_transform(), 0.0f, 0.0f, 10.0f, 10.0f);
    scroll->set_viewport(other);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(scroll->get_viewRect(), m_View));
    EXPECT_FLOAT_EQ(scroll->get_verticalNormalized(), 0.0f) << "measured against the first view";
}

TEST(ScrollRectElastic, TheDisplacementIsDampedAndKeepsTheSign)
{
    // The values fit (1 - 1 / (|overshoot| * 0.55 / view + 1)) * view with the overshoot's sign.
    // For 100 and 200: 100 * 0.55 / 200 = 0.275, then 1 - 1 / 1.275 = 0.215686, times 200 =
    // 43.137. The last row shows that even a huge overshoot stays short of the view's size.
    const struct
    {
        float overshoot, view, expected;
    } cases[] = {{100.0f, 200.0f, 43.137257f}, {-100.0f, 200.0f, -43.137257f}, {0.0f, 200.0f, 0.0f}, {1e6f, 200.0f, 199.92729f}};
    for (const auto& c : cases)
        EXPECT_NEAR(ScrollRect::ElasticDisplacement(c.overshoot, c.view), c.expected, 1e-3f) << c.overshoot;
}

TEST_F(ScrollRectTest, ADragPastTheTopIsDampedAndTheSpringBringsItBack)
{
    // A 400 high content whose top is at the view's top (its lower edge at -200).
    Ref<OpenScrollRect> scroll = NewScroll(200.0f, 200.0f, 0.0f, -200.0f, 200.0f, 400.0f);
    scroll->set_horizontal(false);
    // Following the pointer would take the content's top 100 below the view's top. That overshoot
    // is damped to 43.137, so the lower edge stands at -243.137 and not at -300.
    Drag(scroll, 100.0f, 100.0f, 0.0f, -100.0f);
    EXPECT_NEAR(ContentAt().y, -200.0f - 43.137257f, 1e-3f);
    scroll->HandleEndDrag(Pointer(ScreenAt(100.0f, 0.0f)));

    float previous = ContentAt().y;
    // Guards the loop's other checks: content that jumped back with a speed of 0 throughout would
    // satisfy them, but would not be a spring.
    bool sawSpeed = false;
    for (int frame = 0; frame < 40; ++frame)
    {
        scroll->LateUpdate();
        EXPECT_GE(ContentAt().y, previous - 1e-4f) << "the spring only pulls up, frame " << frame;
        previous = ContentAt().y;
        const float speed = std::fabs(scroll->get_velocity().y);
        sawSpeed = sawSpeed || speed > 1.0f;
        EXPECT_TRUE(speed == 0.0f || speed >= 1.0f) << "a speed below 1 snaps to 0, frame " << frame;
    }
    EXPECT_TRUE(sawSpeed);
    // The spring stops once its speed falls below 1, which can be slightly short of the limit, so
    // this tolerance is wider than elsewhere.
    EXPECT_NEAR(ContentAt().y, -200.0f, 0.05f);
    EXPECT_FLOAT_EQ(scroll->get_velocity().y, 0.0f);
}

TEST_F(ScrollRectTest, ClampedContentStopsAtTheLimitAndUnrestrictedFollows)
{
    // The drag asks for -200 - 100 = -300. Clamped content is held at its limit of -200,
    // unrestricted content goes all the way, and elastic content goes 43.137 past the limit.
    const struct
    {
        MovementType type;
        float expected;
    } cases[] = {{MovementType::Clamped, -200.0f}, {MovementType::Unrestricted, -300.0f}, {MovementType::Elastic, -243.137257f}};
    for (const auto& c : cases)
    {
        Ref<OpenScrollRect> scroll = NewScroll(200.0f, 200.0f, 0.0f, -200.0f, 200.0f, 400.0f);
        scroll->set_movementType(c.type);
        Drag(scroll, 100.0f, 100.0f, 30.0f, -100.0f);
        EXPECT_NEAR(ContentAt().y, c.expected, 1e-3f) << int(c.type);
        // The content is as wide as the view: clamped and elastic content hold x on (or near)
        // the limit, unrestricted content follows the pointer there too.
        const float x = c.type == MovementType::Unrestricted ? 30.0f
                        : c.type == MovementType::Clamped    ? 0.0f
                                                             : -ScrollRect::ElasticDisplacement(-30.0f, 200.0f);
        // In the elastic case an overshoot of 30 in a 200 wide view is damped to 200 * (1 - 1 /
        // 1.0825), about 15.24, to the right like the pointer.
        EXPECT_NEAR(ContentAt().x, x, 1e-3f) << int(c.type);
        scroll->HandleEndDrag(Pointer(ScreenAt(0.0f, 0.0f)));
    }
}

TEST_F(ScrollRectTest, TheRightButtonNeitherDragsNorStopsInertia)
{
    Ref<OpenScrollRect> scroll = NewScroll(200.0f, 200.0f, 0.0f, -400.0f, 200.0f, 1000.0f);
    scroll->set_velocity(Vector2(0.0f, 50.0f));
    // The content has 400 units hidden on either side, so a drag of 60 that was followed would
    // show as -340 without meeting a limit.
    Drag(scroll, 100.0f, 100.0f, 0.0f, 60.0f, PointerButton::Right);
    EXPECT_FLOAT_EQ(ContentAt().y, -400.0f);
    EXPECT_FLOAT_EQ(scroll->get_velocity().y, 50.0f);
    scroll->HandleInitializeDrag(Pointer(ScreenAt(100.0f, 100.0f)));
    EXPECT_FLOAT_EQ(scroll->get_velocity().y, 0.0f) << "a left press stops it";
}

TEST_F(ScrollRectTest, ScrollInputMovesAtOnceAlongTheAllowedAxis)
{
    // The vertical amount is negated, so (0, 1) moves the content down by 1. With one axis
    // allowed, the larger amount drives it: (3, 1) becomes (3, -1), and 3 outweighs 1, so y moves
    // by +3. Likewise (1, 3) becomes (1, -3) and moves x by -3. With both axes allowed each keeps
    // its own amount.
    const struct
    {
        bool horizontal, vertical;
        Vector2 scroll;
        Vector2 moved;
    } cases[] = {
        {false, true, Vector2(0.0f, 1.0f), Vector2(0.0f, -1.0f)},
        {false, true, Vector2(3.0f, 1.0f), Vector2(0.0f, 3.0f)},
        {true, false, Vector2(1.0f, 3.0f), Vector2(-3.0f, 0.0f)},
        {true, false, Vector2(2.0f, 1.0f), Vector2(2.0f, 0.0f)},
        {true, true, Vector2(2.0f, 1.0f), Vector2(2.0f, -1.0f)},
    };
    for (const auto& c : cases)
    {
        // 1000 units in a 200 view at -400 leave 400 hidden on all four sides, so no limit alters
        // these small moves.
        Ref<OpenScrollRect> scroll = NewScroll(200.0f, 200.0f, -400.0f, -400.0f, 1000.0f, 1000.0f);
        scroll->set_horizontal(c.horizontal);
        scroll->set_vertical(c.vertical);
        Ref<PointerEventInfo> wheel = Pointer(ScreenAt(10.0f, 10.0f));
        wheel->scrollAmount = c.scroll;
        scroll->HandleScroll(wheel);
        EXPECT_FLOAT_EQ(ContentAt().x, -400.0f + c.moved.x) << c.scroll.x << ", " << c.scroll.y;
        EXPECT_FLOAT_EQ(ContentAt().y, -400.0f + c.moved.y) << c.scroll.x << ", " << c.scroll.y;
        // No frame step runs between the input and these checks: the move is immediate and leaves
        // no speed behind to carry on.
        EXPECT_FLOAT_EQ(scroll->get_velocity().y, 0.0f);
    }
}

TEST_F(ScrollRectTest, InertiaCarriesTheDragOnUnlessItIsOff)
{
    for (bool inertia : {true, false})
    {
        Ref<OpenScrollRect> scroll = NewScroll(200.0f, 200.0f, 0.0f, -400.0f, 200.0f, 1000.0f);
        scroll->set_inertia(inertia);
        scroll->LateUpdate();
        scroll->HandleInitializeDrag(Pointer(ScreenAt(100.0f, 100.0f)));
        scroll->HandleBeginDrag(Pointer(ScreenAt(100.0f, 100.0f)));
        for (int step = 1; step <= 5; ++step)
        {
            // Positions are absolute, 10 to 50 units from the start, so the content ends at -400 +
            // 50 = -350. A frame step after each one lets the scroll rect take its speed from the
            // content's motion between frames.
            scroll->HandleDrag(Pointer(ScreenAt(100.0f, 100.0f + 10.0f * float(step))));
            scroll->LateUpdate();
        }
        scroll->HandleEndDrag(Pointer(ScreenAt(100.0f, 150.0f)));
        const float released = ContentAt().y;
        EXPECT_FLOAT_EQ(released, -350.0f);
        // The first frame after the release tells the cases apart: with inertia the speed gained
        // in the drag moves the content on, without it the speed is dropped and the content stays.
        scroll->LateUpdate();
        if (inertia)
        {
            EXPECT_GT(scroll->get_velocity().y, 1.0f);
            EXPECT_GT(ContentAt().y, released);
        }
        else
        {
            EXPECT_FLOAT_EQ(scroll->get_velocity().y, 0.0f);
            EXPECT_FLOAT_EQ(ContentAt().y, released);
        }
    }
}

TEST_F(ScrollRectTest, InertiaKeepsThirteenAndAHalfPercentPerSecond)
{
    Ref<OpenScrollRect> scroll = NewScroll(200.0f, 200.0f, 0.0f, -400.0f, 200.0f, 1000.0f);
    scroll->set_velocity(Vector2(0.0f, 100.0f));
    // A frame of exactly one second makes the decay factor 0.135 itself: 100 becomes 13.5. The
    // content moves by the reduced speed, 13.5 * 1, not by the 100 it started with.
    TestTime::UnscaledDelta() = 1.0f;
    scroll->LateUpdate();
    EXPECT_NEAR(scroll->get_velocity().y, 13.5f, 1e-4f);
    EXPECT_NEAR(ContentAt().y, -400.0f + 13.5f, 1e-3f);
    // Below 1 unit a second it stops.
    scroll->set_velocity(Vector2(0.0f, 5.0f));
    // The frame is still one second long: 5 * 0.135 = 0.675, which is below 1 and so becomes 0.
    scroll->LateUpdate();
    EXPECT_FLOAT_EQ(scroll->get_velocity().y, 0.0f);
}

TEST_F(ScrollRectTest, AFrameOfNoTimeWhileDraggingLeavesTheVelocity)
{
    Ref<OpenScrollRect> scroll = NewScroll(200.0f, 200.0f, 0.0f, -400.0f, 200.0f, 1000.0f);
    scroll->HandleBeginDrag(Pointer(ScreenAt(100.0f, 100.0f)));
    scroll->set_velocity(Vector2(0.0f, 7.0f));
    // The content moves 30 units, but no time passes in the next step. A speed of 30 / 0 would
    // have no usable value, so the old velocity has to stay.
    scroll->HandleDrag(Pointer(ScreenAt(100.0f, 130.0f)));
    TestTime::UnscaledDelta() = 0.0f;
    scroll->LateUpdate();
    EXPECT_FLOAT_EQ(scroll->get_velocity().y, 7.0f);
    EXPECT_FLOAT_EQ(scroll->get_velocity().x, 0.0f);
}

TEST_F(ScrollRectTest, NoticesComeOnlyWithChangesButVisibilityIsKeptEveryFrame)
{
    Ref<OpenScrollRect> scroll = NewScroll(100.0f, 100.0f, 0.0f, 0.0f, 100.0f, 300.0f);
    Ref<Scrollbar> horizontal = NewBar("Horizontal", m_Canvas->get_transform(), 100.0f, 20.0f, ScrollbarDirection::LeftToRight);
    scroll->set_horizontalScrollbar(horizontal);
    RunRebuild();
    scroll->LateUpdate();
    // Setting up may raise notices of its own, so the later checks count from here instead of from
    // 0.
    const size_t settled = m_Notices.size();
    scroll->LateUpdate();
    scroll->LateUpdate();
    EXPECT_EQ(m_Notices.size(), settled);

    // Hidden behind the scroll rect's back: the next step must show the bar again although nothing
    // moved, and without a notice.
    horizontal->get_gameObject()->SetActive(false);
    scroll->LateUpdate();
    EXPECT_TRUE(horizontal->get_gameObject()->get_activeSelf());
    EXPECT_EQ(m_Notices.size(), settled);

    // Moved directly, not through the scroll rect, so the step has to notice the change by itself.
    // 100 of the 200 hidden units lie below the view, hence 0.5 in the single notice.
    m_Content->set_anchoredPosition(Vector2(0.0f, -100.0f));
    scroll->LateUpdate();
    ASSERT_EQ(m_Notices.size(), settled + 1);
    EXPECT_NEAR(m_Notices.back().y, 0.5f, 1e-5f);
}
// A drag through the player's touch input: the real standalone module and graphic raycaster
// hand the drag to the scroll rect above the touched graphic, the content follows and the
// scrollbar follows the content in the frame's late update.
TEST_F(ScrollRectTest, ATouchDragMovesTheContentAndTheScrollbarFollows)
{
    InstallScriptedTouches();
    Ref<TolvaEngine::GameObject> go = NewPlain("Touch Events");
    Ref<EventSystem> touches = Add<EventSystem>(go->get_transform());
    Add<InputSource>(go->get_transform());
    Add<StandaloneInputModule>(go->get_transform())->set_forceModuleActive(true);
    Add<GraphicRaycaster>(m_Canvas->get_transform());
    // The fixture has already made an event system, so the one that carries the touch input must
    // be made the current one.
    EventSystem::set_current(touches);

    // A 200 x 200 view with a background graphic, a 600 high content whose top is at the view's
    // top, and a vertical scrollbar beside it.
    Ref<TestGraphic> background = NewGraphic("Scroll View", m_Canvas->get_transform(), 200.0f, 200.0f);
    // The view is the graphic's own rectangle: the raycaster needs a graphic to hit, and the
    // content has none.
    m_View = background->get_rectTransform();
    m_Content = Place("Content", m_View, 0.0f, -400.0f, 200.0f, 600.0f);
    Ref<Scrollbar> bar = NewBar("Scrollbar", m_Canvas->get_transform(), 20.0f, 200.0f, ScrollbarDirection::BottomToTop);
    Ref<OpenScrollRect> scroll = Add<OpenScrollRect>(Ref<Component>(m_View));
    scroll->set_content(m_Content);
    scroll->set_horizontal(false);
    scroll->set_verticalScrollbar(bar);
    RunRebuild();
    scroll->LateUpdate();
    // The content's top is at the view's top, so all 400 hidden units lie below the view: 400 /
    // 400 = 1.
    EXPECT_FLOAT_EQ(bar->get_value(), 1.0f);
    ::UI::UpdateAllCanvasBatches();
    Frame(touches);

    // Pressed, moved past the drag threshold (the drag begins there), then 100 further up.
    const Vector2 start = ScreenAt(100.0f, 100.0f);
    // The drag starts at the 20 offset, and what was moved before that does not count. The content
    // therefore rises by 120 - 20 = 100, from -400 to -300.
    const float ys[] = {0.0f, 20.0f, 120.0f};
    for (int i = 0; i < 3; ++i)
    {
        SetScriptedTouch(start.x, start.y + ys[i], i == 0 ? 0 : 1);
        Frame(touches);
        // Called after the frame's events, so that the bar is updated from the position the drag
        // has just given the content.
        scroll->LateUpdate();
    }
    EXPECT_FLOAT_EQ(ContentAt().y, -300.0f);
    // 300 of the 400 hidden now lie below the view.
    EXPECT_NEAR(bar->get_value(), 0.75f, 1e-5f);
    // The handle's size is the visible share of the content.
    EXPECT_NEAR(bar->get_size(), 200.0f / 600.0f, 1e-5f);
    // The touch is sent once more at its last position and then cleared, with a frame for each, so
    // the press can finish before the scripted source is taken out.
    SetScriptedTouch(start.x, start.y + 120.0f, 3);
    Frame(touches);
    ClearScriptedTouch();
    Frame(touches);
    // The checks above do not end the test when they fail, so this line is still reached and the
    // scripted touches do not stay installed for later tests.
    UninstallScriptedTouches();
    EXPECT_TRUE(ErrorLogs().empty());
}
} // namespace
} // namespace UITests
