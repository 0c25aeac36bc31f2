// Sliders: clamping and rounding, steps and navigation moves, the fill and handle anchors, presses
// and drags, the filled fill image and turning the layout with the direction.
#include <gtest/gtest.h>

#include <vector>

#include "EventTestKit.h"
#include "api/objects/GameObject.h"
#include "ui/controls/Slider.h"
#include "ui/core/Image.h"

namespace UITests
{
namespace
{
// The animation step reachable from the tests.
class AnimatedSlider : public Slider
{
    CIL_CLASS(AnimatedSlider, Slider)
public:
    AnimatedSlider() {}
    CIL_METHOD(public, void, AnimationApplied, ()) { OnDidApplyAnimationProperties(); }
};

const EngineTests::TestScripts gSliderScripts([](cilnat::ImageBuilder& image) {
    image.Class<AnimatedSlider>("UITests", "AnimatedSlider");
});

class SliderTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        m_System = NewSystem();
        m_Canvas = NewOverlayCanvas("Canvas");
        m_Values.clear();
    }

    // A 200 x 20 slider: a fill area and a handle area of its size, the fill stretched inside its
    // area and a handle 20 wide inside its own.
    template<class S = Slider>
    Ref<S> NewSlider(SliderDirection direction = SliderDirection::LeftToRight)
    {
        Ref<RectTransform> root = NewRect("Slider", m_Canvas->get_transform());
        SetRectSize(root, 200.0f, 20.0f);
        Ref<RectTransform> fillArea = NewRect("Fill Area", root);
        SetRectSize(fillArea, 200.0f, 20.0f);
        m_Fill = NewRect("Fill", fillArea);
        m_Fill->set_sizeDelta(Vector2(0.0f, 0.0f));
        m_HandleArea = NewRect("Handle Area", root);
        SetRectSize(m_HandleArea, 200.0f, 20.0f);
        m_Handle = NewRect("Handle", m_HandleArea);
        m_Handle->set_sizeDelta(Vector2(20.0f, 0.0f));
        Ref<S> slider = Add<S>(Ref<Component>(root));
        slider->set_direction(direction);
        slider->set_fillRect(m_Fill);
        slider->set_handleRect(m_Handle);
        std::vector<float>* values = &m_Values;
        slider->get_onValueChanged()->AddListener(
            Events::EventCallback1<float>::New([values](float value) { values->push_back(value); }));
        return slider;
    }
    // The screen point over a point of the handle area's rectangle (an overlay canvas has no
    // camera: screen and world agree).
    Vector2 ScreenAt(float x, float y)
    {
        const Vector3 world = m_HandleArea->TransformPoint(Vector3(x, y, 0.0f));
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

    Ref<EventSystem> m_System;
    Ref<Canvas> m_Canvas;
    Ref<RectTransform> m_Fill;
    Ref<RectTransform> m_HandleArea;
    Ref<RectTransform> m_Handle;
    std::vector<float> m_Values;
};

TEST_F(SliderTest, WholeNumbersRoundHalvesToEvenAndClamp)
{
    Ref<Slider> slider = NewSlider();
    slider->set_maxValue(10.0f);
    slider->set_wholeNumbers(true);
    EXPECT_FLOAT_EQ(slider->get_stepSize(), 1.0f);
    const struct
    {
        float input;
        float stored;
    } cases[] = {{2.5f, 2.0f}, {3.5f, 4.0f}, {11.0f, 10.0f}, {-1.0f, 0.0f}, {6.4f, 6.0f}, {6.6f, 7.0f}, {0.5f, 0.0f}};
    for (const auto& c : cases)
    {
        slider->set_value(c.input);
        EXPECT_FLOAT_EQ(slider->get_value(), c.stored) << c.input;
    }

    // Continuous: a tenth of the range.
    Ref<Slider> plain = NewSlider();
    EXPECT_FLOAT_EQ(plain->get_stepSize(), 0.1f);
    plain->set_minValue(2.0f);
    plain->set_maxValue(4.0f);
    EXPECT_FLOAT_EQ(plain->get_stepSize(), 0.2f);
}

TEST_F(SliderTest, EventsOnlyForChangesAndRangeChangesClamp)
{
    Ref<Slider> slider = NewSlider();
    slider->set_value(0.5f);
    EXPECT_EQ(m_Values, std::vector<float>{0.5f});
    slider->set_value(0.5f);
    EXPECT_EQ(m_Values.size(), 1u);
    // Silent setting: stored and laid out, nobody told.
    slider->SetValue(0.25f, false);
    EXPECT_EQ(m_Values.size(), 1u);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 0.25f);
    // A minimum above the value clamps it and says so.
    slider->set_minValue(0.75f);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.75f);
    EXPECT_EQ(m_Values, (std::vector<float>{0.5f, 0.75f}));
    EXPECT_FLOAT_EQ(slider->get_normalizedValue(), 0.0f);
}

TEST_F(SliderTest, FillAndHandleAnchorsFollowTheDirection)
{
    const struct
    {
        SliderDirection direction;
        float value;
        Vector2 fillMin, fillMax, handleMin, handleMax;
    } cases[] = {
        {SliderDirection::LeftToRight, 0.25f, {0, 0}, {0.25f, 1}, {0.25f, 0}, {0.25f, 1}},
        {SliderDirection::RightToLeft, 0.25f, {0.75f, 0}, {1, 1}, {0.75f, 0}, {0.75f, 1}},
        {SliderDirection::BottomToTop, 0.25f, {0, 0}, {1, 0.25f}, {0, 0.25f}, {1, 0.25f}},
        // At the maximum a top-to-bottom handle sits at y 0.
        {SliderDirection::TopToBottom, 1.0f, {0, 0}, {1, 1}, {0, 0}, {1, 0}},
    };
    for (const auto& c : cases)
    {
        Ref<Slider> slider = NewSlider(c.direction);
        slider->set_value(c.value);
        SCOPED_TRACE(int(c.direction));
        EXPECT_EQ(m_Fill->get_anchorMin(), c.fillMin);
        EXPECT_EQ(m_Fill->get_anchorMax(), c.fillMax);
        EXPECT_EQ(m_Handle->get_anchorMin(), c.handleMin);
        EXPECT_EQ(m_Handle->get_anchorMax(), c.handleMax);
    }

    // Min equal to max: normalized 0, the handle at the start end.
    Ref<Slider> flat = NewSlider();
    flat->set_minValue(1.0f);
    flat->set_maxValue(1.0f);
    EXPECT_FLOAT_EQ(flat->get_normalizedValue(), 0.0f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 0.0f);
    Ref<Slider> flatBack = NewSlider(SliderDirection::RightToLeft);
    flatBack->set_minValue(1.0f);
    flatBack->set_maxValue(1.0f);
    EXPECT_FLOAT_EQ(m_Handle->get_anchorMin().x, 1.0f);

    // A filled fill image carries the value in its fill amount; the anchors stay full.
    Ref<Slider> filled = NewSlider();
    Ref<Image> image = Add<Image>(Ref<Component>(m_Fill));
    image->set_type(ImageType::Filled);
    filled->set_fillRect(nullptr);
    filled->set_fillRect(m_Fill);
    filled->set_value(0.4f);
    EXPECT_FLOAT_EQ(image->get_fillAmount(), 0.4f);
    EXPECT_EQ(m_Fill->get_anchorMin(), Vector2(0, 0));
    EXPECT_EQ(m_Fill->get_anchorMax(), Vector2(1, 1));

    // A fill that is the slider itself is dropped.
    Ref<Slider> selfFilled = NewSlider();
    selfFilled->set_fillRect(cilnat::As<RectTransform>(selfFilled->get_transform()));
    EXPECT_EQ(selfFilled->get_fillRect().Get(), nullptr);
}

TEST_F(SliderTest, PressesJumpOnTheTrackAndDragsKeepTheGrabPoint)
{
    Ref<Slider> slider = NewSlider();
    // On the track at a quarter: the value jumps there.
    slider->HandlePointerDown(Press(ScreenAt(50.0f, 10.0f)));
    EXPECT_NEAR(slider->get_value(), 0.25f, 1e-5f);

    // On the handle, 5 right of its centre: the value stays; dragging 40 further keeps the grab
    // point, so the value follows the movement only.
    m_Values.clear();
    Ref<PointerEventInfo> press = Press(ScreenAt(55.0f, 10.0f));
    slider->HandlePointerDown(press);
    EXPECT_NEAR(slider->get_value(), 0.25f, 1e-5f);
    EXPECT_TRUE(m_Values.empty());
    press->set_position(ScreenAt(95.0f, 10.0f));
    slider->HandleDrag(press);
    EXPECT_NEAR(slider->get_value(), 0.45f, 1e-5f);

    // A right button neither presses nor drags; the initialize-drag step drops the threshold.
    Ref<PointerEventInfo> right = Press(ScreenAt(150.0f, 10.0f), PointerButton::Right);
    slider->HandlePointerDown(right);
    slider->HandleDrag(right);
    EXPECT_NEAR(slider->get_value(), 0.45f, 1e-5f);
    slider->HandleInitializeDrag(right);
    EXPECT_FALSE(right->applyDragThreshold);

    // Not interactable: presses do nothing.
    slider->set_interactable(false);
    slider->HandlePointerDown(Press(ScreenAt(180.0f, 10.0f)));
    EXPECT_NEAR(slider->get_value(), 0.45f, 1e-5f);

    // A track of no length takes no presses.
    slider->set_interactable(true);
    m_HandleArea->set_sizeDelta(Vector2(0.0f, 20.0f));
    slider->HandlePointerDown(Press(ScreenAt(0.0f, 10.0f)));
    EXPECT_NEAR(slider->get_value(), 0.45f, 1e-5f);
}

TEST_F(SliderTest, NavigationMovesStepAlongTheAxisAndLeaveAcrossIt)
{
    Ref<Slider> slider = NewSlider();
    slider->set_value(0.5f);
    slider->HandleMove(Move(NavigationDirection::Right));
    EXPECT_NEAR(slider->get_value(), 0.6f, 1e-5f);
    slider->HandleMove(Move(NavigationDirection::Left));
    EXPECT_NEAR(slider->get_value(), 0.5f, 1e-5f);
    slider->set_direction(SliderDirection::RightToLeft);
    slider->HandleMove(Move(NavigationDirection::Right));
    EXPECT_NEAR(slider->get_value(), 0.4f, 1e-5f);

    // Across the axis the selectable's search finds the control above.
    Ref<RectTransform> aboveRect = NewRect("Above", m_Canvas->get_transform());
    SetRectSize(aboveRect, 200.0f, 20.0f);
    aboveRect->set_localPosition(Vector3(0.0f, 100.0f, 0.0f));
    Ref<Selectable> above = Add<Selectable>(Ref<Component>(aboveRect));
    slider->HandleMove(Move(NavigationDirection::Up));
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), above->get_gameObject()));
    EXPECT_NEAR(slider->get_value(), 0.4f, 1e-5f);

    // Explicit navigation with a left neighbour: left goes there, the value stays.
    m_System->SetSelectedGameObject(nullptr);
    Navigation nav = Navigation::get_defaults();
    nav.set_mode(NavigationMode::Explicit);
    nav.set_selectOnLeft(above);
    slider->set_navigation(nav);
    slider->HandleMove(Move(NavigationDirection::Left));
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), above->get_gameObject()));
    EXPECT_NEAR(slider->get_value(), 0.4f, 1e-5f);
    // No right neighbour: right changes the value (right-to-left: down).
    slider->HandleMove(Move(NavigationDirection::Right));
    EXPECT_NEAR(slider->get_value(), 0.3f, 1e-5f);
    // A destroyed left neighbour is none: left then steps the value (right-to-left: up).
    TolvaEngine::Object::DestroyImmediate(above->get_gameObject());
    slider->HandleMove(Move(NavigationDirection::Left));
    EXPECT_NEAR(slider->get_value(), 0.4f, 1e-5f);
}

TEST_F(SliderTest, SetDirectionWithLayoutsSwapsAndMirrors)
{
    Ref<Slider> slider = NewSlider();
    Ref<RectTransform> root = cilnat::As<RectTransform>(slider->get_transform());
    // Without layouts only the direction changes.
    slider->SetDirection(SliderDirection::BottomToTop, false);
    EXPECT_EQ(root->get_sizeDelta(), Vector2(200.0f, 20.0f));
    slider->SetDirection(SliderDirection::LeftToRight, false);

    // Onto the other axis: sizes are transposed, the slider's and its children's.
    slider->SetDirection(SliderDirection::BottomToTop, true);
    EXPECT_EQ(slider->get_direction(), SliderDirection::BottomToTop);
    EXPECT_EQ(root->get_sizeDelta(), Vector2(20.0f, 200.0f));
    EXPECT_EQ(m_HandleArea->get_sizeDelta(), Vector2(20.0f, 200.0f));
    // Reversed on the same axis: the pivot is mirrored along y.
    slider->SetDirection(SliderDirection::TopToBottom, true);
    EXPECT_EQ(root->get_pivot(), Vector2(0.0f, 1.0f));
    EXPECT_EQ(root->get_sizeDelta(), Vector2(20.0f, 200.0f));
}
TEST_F(SliderTest, AnimationCheckRestoresTheLayoutAndTellsTheListeners)
{
    Ref<AnimatedSlider> slider = NewSlider<AnimatedSlider>();
    slider->set_value(0.5f);
    m_Values.clear();
    // An animation moved the fill: the value's layout comes back and the listeners hear the value.
    m_Fill->set_anchorMax(Vector2(0.8f, 1.0f));
    slider->AnimationApplied();
    EXPECT_FLOAT_EQ(m_Fill->get_anchorMax().x, 0.5f);
    EXPECT_EQ(m_Values, std::vector<float>{0.5f});
    // Nothing moved: nothing raised.
    slider->AnimationApplied();
    EXPECT_EQ(m_Values.size(), 1u);
}
} // namespace
} // namespace UITests
