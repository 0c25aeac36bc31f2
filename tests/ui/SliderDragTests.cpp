// A slider dragged through the player's touch input: the real standalone module and graphic
// raycaster deliver the press, the drag start without a threshold and the drag to the slider,
// which jumps to the touch and follows it.
#include <gtest/gtest.h>

#include <vector>

#include "EventTestKit.h"
#include "ScriptedTouches.h"
#include "text/canvas/CanvasRendering.h"
#include "ui/controls/Slider.h"
#include "ui/events/GraphicRaycaster.h"

namespace UITests
{
namespace
{
class SliderDragTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        InstallScriptedTouches();
        Ref<TolvaEngine::GameObject> go = NewPlain("EventSystem");
        m_System = Add<EventSystem>(go->get_transform());
        Add<InputSource>(go->get_transform());
        Add<StandaloneInputModule>(go->get_transform())->set_forceModuleActive(true);
        m_Canvas = NewOverlayCanvas("Canvas");
        Add<GraphicRaycaster>(m_Canvas->get_transform());
        // The track is the slider's own graphic; the handle (20 wide) sits in a handle area of
        // the track's size.
        Ref<TestGraphic> track = NewGraphic("Slider", m_Canvas->get_transform(), 200.0f, 20.0f);
        m_Area = NewRect("Handle Area", track->get_transform());
        SetRectSize(m_Area, 200.0f, 20.0f);
        // Over the track: its rect starts at the track's own origin.
        m_Area->set_anchoredPosition(Vector2(-100.0f, -10.0f));
        Ref<TestGraphic> handle = NewGraphic("Handle", m_Area, 20.0f, 0.0f);
        handle->get_rectTransform()->set_pivot(Vector2(0.5f, 0.5f));
        m_Slider = Add<Slider>(Ref<Component>(track));
        m_Slider->set_handleRect(handle->get_rectTransform());
        std::vector<float>* values = &m_Values;
        m_Slider->get_onValueChanged()->AddListener(Events::EventCallback1<float>::New([values](float v) { values->push_back(v); }));
        ::UI::UpdateAllCanvasBatches();
        // The module activates in the system's first update and processes from the next.
        Frame(m_System);
    }
    void TearDown() override
    {
        UninstallScriptedTouches();
        EventTest::TearDown();
    }
    // The screen point over (x, y) of the handle area (an overlay canvas: screen and world agree).
    Vector2 At(float x, float y)
    {
        const Vector3 world = m_Area->TransformPoint(Vector3(x, y, 0.0f));
        return Vector2(world.x, world.y);
    }
    void Touch(Vector2 at, int32_t phase)
    {
        SetScriptedTouch(at.x, at.y, phase);
        Frame(m_System);
        ::UI::UpdateAllCanvasBatches();
    }

    Ref<EventSystem> m_System;
    Ref<Canvas> m_Canvas;
    Ref<RectTransform> m_Area;
    Ref<Slider> m_Slider;
    std::vector<float> m_Values;
};

TEST_F(SliderDragTest, ATouchOnTheTrackJumpsAndTheDragFollows)
{
    // Began at a quarter of the track: the value jumps there in the press, which selects it.
    Touch(At(50.0f, 10.0f), 0);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), m_Slider->get_gameObject()));
    EXPECT_NEAR(m_Slider->get_value(), 0.25f, 1e-4f);
    // Moved by 2 pixels, below any drag threshold: the drag starts at once and follows.
    Touch(At(52.0f, 10.0f), 1);
    EXPECT_NEAR(m_Slider->get_value(), 0.26f, 1e-4f);
    Touch(At(150.0f, 10.0f), 1);
    EXPECT_NEAR(m_Slider->get_value(), 0.75f, 1e-4f);
    // Beyond the end: clamped.
    Touch(At(260.0f, 10.0f), 1);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 1.0f);
    Touch(At(260.0f, 10.0f), 3);
    ClearScriptedTouch();
    Frame(m_System);
    ASSERT_FALSE(m_Values.empty());
    EXPECT_FLOAT_EQ(m_Values.back(), 1.0f);

    // On the handle (centred at 200), 5 left of its centre: the value stays, and the drag keeps
    // the grab point under the touch.
    Touch(At(195.0f, 10.0f), 0);
    EXPECT_FLOAT_EQ(m_Slider->get_value(), 1.0f);
    Touch(At(95.0f, 10.0f), 1);
    EXPECT_NEAR(m_Slider->get_value(), 0.5f, 1e-4f);
    Touch(At(95.0f, 10.0f), 3);
    EXPECT_TRUE(ErrorLogs().empty());
}
} // namespace
} // namespace UITests
