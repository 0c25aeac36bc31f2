// Scrollbars: stepped values, the handle's anchors, drags, the held press that pages the handle
// once per frame, and navigation moves.
#include <gtest/gtest.h>

#include <vector>

#include "EventTestKit.h"
#include "support/LogCapture.h"
#include "api/objects/GameObject.h"
#include "objects/delayedcall/DelayedCallManager.h"
#include "ui/controls/Scrollbar.h"

namespace UITests
{
namespace
{
class ScrollbarTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_System = NewSystem();
        m_Canvas = NewOverlayCanvas("Canvas");
        m_Values.clear();
    }

    // A 200 x 20 track with the handle inside it; the handle's own size delta is 0, so it is
    // exactly size times the track long.
    Ref<Scrollbar> NewScrollbar(ScrollbarDirection direction = ScrollbarDirection::LeftToRight)
    {
        Ref<RectTransform> root = NewRect("Scrollbar", m_Canvas->get_transform());
        SetRectSize(root, 200.0f, 20.0f);
        m_Track = NewRect("Sliding Area", root);
        SetRectSize(m_Track, 200.0f, 20.0f);
        m_Handle = NewRect("Handle", m_Track);
        m_Handle->set_sizeDelta(Vector2(0.0f, 0.0f));
        Ref<Scrollbar> bar = Add<Scrollbar>(Ref<Component>(root));
        bar->set_direction(direction);
        bar->set_handleRect(m_Handle);
        std::vector<float>* values = &m_Values;
        bar->get_onValueChanged()->AddListener(Events::EventCallback1<float>::New([values](float v) { values->push_back(v); }));
        return bar;
    }
    Vector2 ScreenAt(float x, float y)
    {
        const Vector3 world = m_Track->TransformPoint(Vector3(x, y, 0.0f));
        return Vector2(world.x, world.y);
    }
    Ref<PointerEventInfo> Press(Vector2 screen, PointerButton button = PointerButton::Left)
    {
        Ref<PointerEventInfo> record = PointerEventInfo::New(m_System);
        record->pointerButton = button;
        record->set_position(screen);
        return record;
    }
    Ref<AxisEventInfo> Move(NavigationDirection direction)
    {
        Ref<AxisEventInfo> record = AxisEventInfo::New(m_System);
        record->moveDirection = direction;
        return record;
    }
    // One frame up to its end, where the click repeat takes its steps.
    void FrameToEnd()
    {
        StepFrame();
        GetDelayedCallManager().Update(kEndOfFrame);
    }

    Ref<EventSystem> m_System;
    Ref<Canvas> m_Canvas;
    Ref<RectTransform> m_Track;
    Ref<RectTransform> m_Handle;
    std::vector<float> m_Values;
};

TEST_F(ScrollbarTest, StepsRoundTheValueAndGiveTheStepSize)
{
    Ref<Scrollbar> bar = NewScrollbar();
    EXPECT_FLOAT_EQ(bar->get_stepSize(), 0.1f);
    bar->set_numberOfSteps(1);
    EXPECT_FLOAT_EQ(bar->get_stepSize(), 0.1f);
    bar->set_numberOfSteps(5);
    EXPECT_FLOAT_EQ(bar->get_stepSize(), 0.25f);
    const float cases[][2] = {{0.1f, 0.0f}, {0.3f, 0.25f}, {0.6f, 0.5f}, {0.9f, 1.0f}, {1.7f, 1.0f}, {-2.0f, 0.0f}};
    for (const auto& c : cases)
    {
        bar->set_value(c[0]);
        EXPECT_FLOAT_EQ(bar->get_value(), c[1]) << c[0];
    }

    // Three steps, 0.5 stored: 0.6 is stored but the stepped 0.5 equals the old 0.5, so nothing
    // is raised; 0.4 afterwards raises the stepped 0.5.
    bar->set_numberOfSteps(3);
    bar->set_value(0.5f);
    m_Values.clear();
    bar->set_value(0.6f);
    EXPECT_TRUE(m_Values.empty());
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    bar->set_value(0.4f);
    EXPECT_EQ(m_Values, std::vector<float>{0.5f});

    // The stored value is the unstepped one.
    Ref<Scrollbar> other = NewScrollbar();
    other->set_numberOfSteps(3);
    other->set_value(0.5f);
    other->set_value(0.6f);
    other->set_numberOfSteps(0);
    EXPECT_FLOAT_EQ(other->get_value(), 0.6f);
}

TEST_F(ScrollbarTest, HandleAnchorsFollowValueSizeAndDirection)
{
    const struct
    {
        ScrollbarDirection direction;
        float value;
        float from, to;
    } cases[] = {
        {ScrollbarDirection::LeftToRight, 0.5f, 0.4f, 0.6f},
        {ScrollbarDirection::RightToLeft, 0.5f, 0.4f, 0.6f},
        {ScrollbarDirection::RightToLeft, 0.0f, 0.8f, 1.0f},
        {ScrollbarDirection::BottomToTop, 1.0f, 0.8f, 1.0f},
        {ScrollbarDirection::TopToBottom, 1.0f, 0.0f, 0.2f},
    };
    for (const auto& c : cases)
    {
        Ref<Scrollbar> bar = NewScrollbar(c.direction);
        bar->set_value(c.value);
        const int axis = int(c.direction) < 2 ? 0 : 1;
        SCOPED_TRACE(int(c.direction));
        EXPECT_NEAR(m_Handle->get_anchorMin().get_Item(axis), c.from, 1e-6f);
        EXPECT_NEAR(m_Handle->get_anchorMax().get_Item(axis), c.to, 1e-6f);
        // Across the axis the handle spans the track.
        EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().get_Item(1 - axis), 0.0f);
        EXPECT_FLOAT_EQ(m_Handle->get_anchorMax().get_Item(1 - axis), 1.0f);
    }

    // Size is clamped; a full handle leaves nothing to drag.
    Ref<Scrollbar> full = NewScrollbar();
    m_Values.clear();
    full->set_size(1.5f);
    EXPECT_FLOAT_EQ(full->get_size(), 1.0f);
    Ref<PointerEventInfo> drag = Press(ScreenAt(100.0f, 10.0f));
    full->HandleBeginDrag(drag);
    drag->set_position(ScreenAt(180.0f, 10.0f));
    full->HandleDrag(drag);
    EXPECT_FLOAT_EQ(full->get_value(), 0.0f);
    EXPECT_TRUE(m_Values.empty());
}

TEST_F(ScrollbarTest, DragsKeepTheGrabPoint)
{
    Ref<Scrollbar> bar = NewScrollbar();
    // The handle covers 0..40 of the 200 track; grabbed at 30 (10 right of its centre).
    Ref<PointerEventInfo> drag = Press(ScreenAt(30.0f, 10.0f));
    bar->HandleInitializeDrag(drag);
    EXPECT_FALSE(drag->applyDragThreshold);
    bar->HandleBeginDrag(drag);
    drag->set_position(ScreenAt(70.0f, 10.0f));
    bar->HandleDrag(drag);
    // 40 of the 160 the handle can travel.
    EXPECT_NEAR(bar->get_value(), 0.25f, 1e-5f);
    EXPECT_NEAR(m_Handle->get_anchorMin().x, 0.2f, 1e-5f);
    // A right-button drag does nothing.
    Ref<PointerEventInfo> right = Press(ScreenAt(150.0f, 10.0f), PointerButton::Right);
    bar->HandleBeginDrag(right);
    bar->HandleDrag(right);
    EXPECT_NEAR(bar->get_value(), 0.25f, 1e-5f);
}

TEST_F(ScrollbarTest, HeldPressPagesOncePerFrameUntilTheHandleCoversIt)
{
    Ref<Scrollbar> bar = NewScrollbar();
    bar->set_size(0.25f);
    // The handle covers 0..50; the press at 150 is to its right. The first page is in the press.
    Ref<PointerEventInfo> press = Press(ScreenAt(150.0f, 10.0f));
    bar->HandlePointerDown(press);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);
    FrameToEnd();
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    FrameToEnd();
    // 0.75: the handle covers 112.5..162.5, over the pointer; no more pages.
    EXPECT_FLOAT_EQ(bar->get_value(), 0.75f);
    FrameToEnd();
    FrameToEnd();
    EXPECT_FLOAT_EQ(bar->get_value(), 0.75f);
    EXPECT_EQ(m_Values, (std::vector<float>{0.25f, 0.5f, 0.75f}));
    bar->HandlePointerUp(press);

    // Pressed to the left, paging down; a drag that begins stops the repeat.
    m_Values.clear();
    Ref<PointerEventInfo> left = Press(ScreenAt(5.0f, 10.0f));
    bar->HandlePointerDown(left);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    bar->HandleBeginDrag(Press(ScreenAt(300.0f, 300.0f), PointerButton::Right));
    FrameToEnd();
    FrameToEnd();
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
    // A release stops it too.
    Ref<PointerEventInfo> again = Press(ScreenAt(5.0f, 10.0f));
    bar->HandlePointerDown(again);
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);
    bar->HandlePointerUp(again);
    FrameToEnd();
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(ScrollbarTest, NavigationStepsAlongTheAxisAndLeavesAcrossIt)
{
    Ref<Scrollbar> bar = NewScrollbar(ScrollbarDirection::BottomToTop);
    bar->set_numberOfSteps(5);
    bar->HandleMove(Move(NavigationDirection::Up));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);
    bar->HandleMove(Move(NavigationDirection::Up));
    bar->HandleMove(Move(NavigationDirection::Down));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);

    Ref<RectTransform> besideRect = NewRect("Beside", m_Canvas->get_transform());
    SetRectSize(besideRect, 20.0f, 20.0f);
    besideRect->set_localPosition(Vector3(300.0f, 0.0f, 0.0f));
    Ref<Selectable> beside = Add<Selectable>(Ref<Component>(besideRect));
    bar->HandleMove(Move(NavigationDirection::Right));
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), beside->get_gameObject()));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);

    // Not interactable: moves only navigate.
    bar->set_interactable(false);
    bar->HandleMove(Move(NavigationDirection::Up));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.25f);
}
// Enabling finds the handle's current parent again, clamps silently and lays the handle out;
// without a handle nothing is laid out and drags do nothing.
TEST_F(ScrollbarTest, EnablingRefreshesTheTrackAndNoHandleDoesNothing)
{
    Ref<Scrollbar> bar = NewScrollbar();
    bar->set_value(0.5f);
    bar->set_enabled(false);
    // While disabled the handle moves to a 100-long track.
    Ref<RectTransform> shortTrack = NewRect("Short Track", bar->get_transform());
    SetRectSize(shortTrack, 100.0f, 20.0f);
    m_Handle->SetParent(shortTrack, false);
    m_Handle->set_anchorMin(Vector2(0.0f, 0.0f));
    m_Handle->set_anchorMax(Vector2(0.0f, 0.0f));
    m_Values.clear();
    bar->set_enabled(true);
    EXPECT_TRUE(m_Values.empty());
    EXPECT_NEAR(m_Handle->get_anchorMin().x, 0.4f, 1e-6f);
    EXPECT_NEAR(m_Handle->get_anchorMax().x, 0.6f, 1e-6f);
    // Grabbed at its centre (50 on the short track) and moved by 20 of the 80 it can travel.
    const Vector3 from = shortTrack->TransformPoint(Vector3(50.0f, 10.0f, 0.0f));
    const Vector3 to = shortTrack->TransformPoint(Vector3(70.0f, 10.0f, 0.0f));
    Ref<PointerEventInfo> drag = Press(Vector2(from.x, from.y));
    bar->HandleBeginDrag(drag);
    drag->set_position(Vector2(to.x, to.y));
    bar->HandleDrag(drag);
    EXPECT_NEAR(bar->get_value(), 0.75f, 1e-5f);

    Ref<Scrollbar> bare = NewScrollbar();
    bare->set_handleRect(nullptr);
    m_Values.clear();
    bare->set_value(0.3f);
    EXPECT_FLOAT_EQ(bare->get_value(), 0.3f);
    LogCapture console;
    Ref<PointerEventInfo> none = Press(ScreenAt(30.0f, 10.0f));
    bare->HandleBeginDrag(none);
    none->set_position(ScreenAt(150.0f, 10.0f));
    bare->HandleDrag(none);
    bare->HandlePointerDown(none);
    FrameToEnd();
    bare->HandlePointerUp(none);
    EXPECT_FLOAT_EQ(bare->get_value(), 0.3f);
    EXPECT_EQ(m_Values, std::vector<float>{0.3f});
    EXPECT_TRUE(ErrorLogs().empty());
    EXPECT_FALSE(console.Contains("Exception")) << console.Text();
}

TEST_F(ScrollbarTest, SetDirectionCarriesTheLayout)
{
    Ref<Scrollbar> bar = NewScrollbar();
    bar->set_value(0.5f);
    Ref<RectTransform> root = cilnat::As<RectTransform>(bar->get_transform());
    bar->SetDirection(ScrollbarDirection::BottomToTop, true);
    EXPECT_EQ(root->get_sizeDelta(), Vector2(20.0f, 200.0f));
    EXPECT_EQ(m_Track->get_sizeDelta(), Vector2(20.0f, 200.0f));
    EXPECT_EQ(bar->get_direction(), ScrollbarDirection::BottomToTop);
    bar->SetDirection(ScrollbarDirection::TopToBottom, true);
    EXPECT_EQ(root->get_pivot(), Vector2(0.0f, 1.0f));
}
} // namespace
} // namespace UITests
