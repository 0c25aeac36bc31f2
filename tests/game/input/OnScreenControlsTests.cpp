// The on-screen and tilt controls: the stick's clamped whole-pixel drag, the pad's three ways
// of measuring the finger, the tilt angle's scale, the axis button's steps, the relays that
// need the touch back end, and the root that switches its children off.
#include "GameTestWorld.h"
#include "InputTestNatives.h"

#include <cmath>
#include <functional>

#include "api/transforms/RectTransform.h"
#include "api/transforms/Transform.h"
#include "game/input/ControlRelays.h"
#include "game/input/OnScreenControls.h"
#include "game/input/TiltAxisInput.h"
#include "game/input/VirtualControlRegistry.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using Game::ControlAxes;
using Game::ControlBackendKind;
using Game::PadStyle;
using Game::VirtualControlRegistry;
using TolvaEngine::TouchPhase;
using TolvaEngine::UI::PointerEventInfo;

// Suits axis values, which lie between -1 and 1; the tilt table compares pixel values too and uses
// a wider one.
constexpr float kTolerance = 1e-5f;

// The default id 0 matches the single touch the pad test places at index 0.
Ref<PointerEventInfo> Pointer(float x, float y, int32_t pointerId = 0)
{
    Ref<PointerEventInfo> info = cilnat::NewObject<PointerEventInfo>();
    info->set_position(Vector2(x, y));
    info->set_pointerId(pointerId);
    return info;
}

// An absent axis gives NaN, which fails both the near and the equal checks, so it cannot be
// mistaken for an axis resting at 0.
float AxisValue(const char* name)
{
    Ref<Game::ControlAxis> axis = VirtualControlRegistry::FindAxis(Str(name));
    return axis == nullptr ? NAN : axis->Value();
}

// The control registry is static, so whatever a test registers outlives its objects. Setup starts
// each test on the device back end, and a test that needs the touch one selects it itself.
class ControlsTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        TestInput::Reset();
        VirtualControlRegistry::SelectBackend(ControlBackendKind::Device);
    }
    void TearDown() override
    {
        // The cleanup runs under both back ends because a test may have registered names in
        // either. A test that uses a name outside this list has to remove it itself.
        for (ControlBackendKind kind : {ControlBackendKind::Touch, ControlBackendKind::Device})
        {
            VirtualControlRegistry::SelectBackend(kind);
            for (const char* name : {Game::Text::kHorizontalAxis, Game::Text::kVerticalAxis, "Steer", "Fire"})
            {
                VirtualControlRegistry::RemoveAxis(Str(name));
                VirtualControlRegistry::RemoveButton(Str(name));
            }
        }
        // The touch back end's pointer, as a new process has it.
        VirtualControlRegistry::SelectBackend(ControlBackendKind::Touch);
        VirtualControlRegistry::SetPointerX(0.0f);
        VirtualControlRegistry::SetPointerY(0.0f);
        VirtualControlRegistry::SetPointerZ(0.0f);
        VirtualControlRegistry::SelectBackend(ControlBackendKind::Device);
        TestInput::Reset();
        GameTest::TearDown();
    }
    // The object is built inactive so that setUp can fill in the fields before activation runs the
    // control's enable step. That step already reads them: a stick, for example, picks the axes it
    // registers from axesToUse.
    template<class T>
    Ref<T> NewControl(const char* name, Vector3 position, const std::function<void(T&)>& setUp = {})
    {
        Ref<TolvaEngine::GameObject> go = NewInactive(name, 0, position);
        Ref<T> control = go->AddComponent<T>();
        if (setUp)
            setUp(*control);
        go->SetActive(true);
        return control;
    }
    // A pad on a UI image at the position.
    Ref<Game::TouchPadArea> NewPad(Vector3 position, PadStyle style)
    {
        Ref<TolvaEngine::GameObject> go = NewRectTransform("Pad")->get_gameObject();
        // Switched off before the component is added, so the pad is not enabled until its
        // position, image and style are in place.
        go->SetActive(false);
        go->get_transform()->set_position(position);
        // The pad needs the image when it is enabled; without one its OnEnable raises a null
        // reference, as the last test shows.
        go->AddComponent<TolvaEngine::UI::Image>();
        Ref<Game::TouchPadArea> pad = go->AddComponent<Game::TouchPadArea>();
        pad->padStyle = style;
        go->SetActive(true);
        return pad;
    }
};
} // namespace

TEST_F(ControlsTest, StickAndPadTable)
{
    const Vector3 rest(100.0f, 100.0f, 0.0f);
    struct StickRow
    {
        const char* name;
        ControlAxes axes;
        Vector2 drag;  // from the rest position
        Vector2 offset;  // where the stick sits, from rest
        bool hasVertical;
    };
    // The drag (300, 400) is 500 long and is scaled down to the range of 100, giving (60, 80).
    // Clamping each axis by itself would give (100, 100). In the second row, rounding instead of
    // truncating would move the stick by 1 pixel.
    const StickRow sticks[] = {
        {"range 100 dragged to (300, 400)", ControlAxes::Both, {300.0f, 400.0f}, {60.0f, 80.0f}, true},
        {"0.9 pixels truncate to rest", ControlAxes::Both, {0.9f, 0.9f}, {0.0f, 0.0f}, true},
        {"horizontal only ignores the vertical drag", ControlAxes::HorizontalOnly, {30.0f, 50.0f}, {30.0f, 0.0f}, false},
    };
    TraceEachCase(sticks, [&](const StickRow& row) {
        Ref<Game::OnScreenStick> stick = NewControl<Game::OnScreenStick>("Stick", rest, [&](Game::OnScreenStick& s) { s.axesToUse = row.axes; });
        // The event carries an absolute screen position, so the drag is added to the rest
        // position.
        stick->HandleDrag(Pointer(rest.x + row.drag.x, rest.y + row.drag.y));
        const Vector3 at = stick->get_transform()->get_position();
        EXPECT_NEAR(at.x - rest.x, row.offset.x, kTolerance);
        EXPECT_NEAR(at.y - rest.y, row.offset.y, kTolerance);
        // The axis value is the offset divided by the range of 100: 60 pixels give 0.6.
        EXPECT_NEAR(AxisValue(Game::Text::kHorizontalAxis), row.offset.x / 100.0f, kTolerance);
        EXPECT_EQ(VirtualControlRegistry::HasAxis(Str(Game::Text::kVerticalAxis)), row.hasVertical);
        if (row.hasVertical)
        {
            EXPECT_NEAR(AxisValue(Game::Text::kVerticalAxis), row.offset.y / 100.0f, kTolerance);
        }
        // Letting go returns it to rest and writes 0; disabling removes its axes.
        stick->HandlePointerUp(Pointer(0.0f, 0.0f));
        // The release event sits at (0, 0), so a stick that followed the pointer on release would
        // miss the rest position. The comparison is exact because the stored rest position is put
        // back, not computed again.
        EXPECT_EQ(stick->get_transform()->get_position().x, rest.x);
        EXPECT_EQ(AxisValue(Game::Text::kHorizontalAxis), 0.0f);
        // The next row registers the same names again, so the axes have to be gone by then;
        // otherwise a duplicate error would be logged and the check at the end of the test would
        // fail.
        stick->get_gameObject()->SetActive(false);
        EXPECT_FALSE(VirtualControlRegistry::HasAxis(Str(Game::Text::kHorizontalAxis)));
    });

    struct PadRow
    {
        const char* name;
        PadStyle style;
        std::vector<Vector2> frames;  // the touch in each frame after the press at (500, 500)
        int32_t pointerId;
        Vector2 written;  // after the last frame
    };
    // The touch (100, 200) is (0, 100) from the image at (100, 100), which normalises to (0, 1).
    // From the press at (500, 500) it is (-400, -300), 500 long, which gives (-0.8, -0.6). A
    // swipe's first frame takes (300, 400) as it stands, giving (0.6, 0.8). Its second frame moves
    // by (0, 100) and gives (0, 1).
    const PadRow pads[] = {
        {"centre-anchored measures from the image", PadStyle::CentreAnchored, {{100.0f, 200.0f}}, 0, {0.0f, 1.0f}},
        {"press-anchored measures from the press", PadStyle::PressAnchored, {{100.0f, 200.0f}}, 0, {-0.8f, -0.6f}},
        {"swipe measures from zero on its first frame", PadStyle::Swipe, {{300.0f, 400.0f}}, 0, {0.6f, 0.8f}},
        {"swipe measures from the last frame", PadStyle::Swipe, {{300.0f, 400.0f}, {300.0f, 500.0f}}, 0, {0.0f, 1.0f}},
        {"a pointer id not below the touch count writes nothing", PadStyle::PressAnchored, {{100.0f, 200.0f}}, 1, {0.5f, 0.5f}},
    };
    TraceEachCase(pads, [&](const PadRow& row) {
        Ref<Game::TouchPadArea> pad = NewPad(rest, row.style);
        // Starting both axes at 0.5 separates a pad that writes nothing from one that writes 0:
        // the last row expects the 0.5 to survive.
        VirtualControlRegistry::FindAxis(Str(Game::Text::kHorizontalAxis))->Set(0.5f);
        VirtualControlRegistry::FindAxis(Str(Game::Text::kVerticalAxis))->Set(0.5f);
        pad->HandlePointerDown(Pointer(500.0f, 500.0f, row.pointerId));
        for (const Vector2& touch : row.frames)
        {
            // One touch per frame makes the touch count 1, so pointer id 0 is valid and id 1 is
            // not.
            TestInput::touches = {TestInput::MakeTouch(0, touch.x, touch.y, TouchPhase::Moved)};
            EXPECT_EQ(CallMessage(pad.Get(), "Update"), "");
        }
        EXPECT_NEAR(AxisValue(Game::Text::kHorizontalAxis), row.written.x, kTolerance);
        EXPECT_NEAR(AxisValue(Game::Text::kVerticalAxis), row.written.y, kTolerance);
        pad->HandlePointerUp(Pointer(0.0f, 0.0f));
        EXPECT_EQ(AxisValue(Game::Text::kHorizontalAxis), 0.0f);
        pad->get_gameObject()->SetActive(false);
        EXPECT_FALSE(VirtualControlRegistry::HasAxis(Str(Game::Text::kVerticalAxis)));
    });
    // The message after the check is evaluated just when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(Logged(0).empty()) << Logged(0).front();
}

TEST_F(ControlsTest, TiltAndAxisButtonTable)
{
    constexpr float kDegrees = float(M_PI) / 180.0f;
    struct TiltRow
    {
        const char* name;
        Vector3 acceleration;
        float offset;
        Game::TiltTargetKind kind;
        float written;  // the axis value, or the pointer component
        Game::TiltMeasure measure = Game::TiltMeasure::Roll;
    };
    // With gravity at (sin, -cos) of an angle, the roll reads back as that angle. Here it is 12.5
    // degrees, half of the full tilt of 25, so the axis gets 0.5.
    const float roll = 12.5f * kDegrees;
    // Pointer rows multiply the axis value by the screen width of 800: 0.5 becomes 400, for y and
    // z as well. An offset of -12.5 on a level device gives -12.5 / 25 = -0.5. The pitch row sets
    // x to 0.3 to show that x plays no part. In the last row the offset of 10 would give 0.4 if it
    // were applied, but an unknown measure must write 0.
    const TiltRow tilts[] = {
        {"roll 12.5 of 25 writes 0.5", {std::sin(roll), -std::cos(roll), 0.0f}, 0.0f, Game::TiltTargetKind::NamedAxis, 0.5f},
        {"roll 25 writes 1", {std::sin(25.0f * kDegrees), -std::cos(25.0f * kDegrees), 0.0f}, 0.0f, Game::TiltTargetKind::NamedAxis, 1.0f},
        {"roll 40 writes 1", {std::sin(40.0f * kDegrees), -std::cos(40.0f * kDegrees), 0.0f}, 0.0f, Game::TiltTargetKind::NamedAxis, 1.0f},
        {"zero acceleration writes 0 whatever the offset", {0.0f, 0.0f, 0.0f}, 10.0f, Game::TiltTargetKind::NamedAxis, 0.0f},
        {"pointer x is scaled by the width", {std::sin(roll), -std::cos(roll), 0.0f}, 0.0f, Game::TiltTargetKind::PointerX, 400.0f},
        {"pointer y is scaled by the width", {std::sin(roll), -std::cos(roll), 0.0f}, 0.0f, Game::TiltTargetKind::PointerY, 400.0f},
        {"pointer z is scaled by the width", {std::sin(roll), -std::cos(roll), 0.0f}, 0.0f, Game::TiltTargetKind::PointerZ, 400.0f},
        {"pitch measures z against y", {0.3f, -std::cos(roll), std::sin(roll)}, 0.0f, Game::TiltTargetKind::NamedAxis, 0.5f,
         Game::TiltMeasure::Pitch},
        {"the offset shifts the centre", {0.0f, -1.0f, 0.0f}, -12.5f, Game::TiltTargetKind::NamedAxis, -0.5f},
        {"another measure reads no angle", {std::sin(roll), -std::cos(roll), 0.0f}, 10.0f, Game::TiltTargetKind::NamedAxis, 0.0f,
         static_cast<Game::TiltMeasure>(2)},
    };
    // Some rows write the pointer, which belongs to the touch back end.
    VirtualControlRegistry::SelectBackend(ControlBackendKind::Touch);
    TraceEachCase(tilts, [&](const TiltRow& row) {
        Ref<Game::TiltAxisInput> tilt = NewControl<Game::TiltAxisInput>("Tilt", Vector3(), [&](Game::TiltAxisInput& t) {
            // The target has to exist before activation, because enabling the component without
            // one raises a null reference.
            t.target = cilnat::NewObject<Game::TiltAxisTarget>();
            t.target->kind = row.kind;
            t.target->axisName = Str("Steer");
            t.centreAngleOffset = row.offset;
            t.tiltMeasure = row.measure;
        });
        TestInput::acceleration = row.acceleration;
        EXPECT_EQ(CallMessage(tilt.Get(), "Update"), "");
        // Only the component the row's kind names is compared; the other two may still hold values
        // from earlier rows.
        const Vector3 pointer = VirtualControlRegistry::PointerPosition();
        const float written = row.kind == Game::TiltTargetKind::NamedAxis ? AxisValue("Steer")
                              : row.kind == Game::TiltTargetKind::PointerX ? pointer.x
                              : row.kind == Game::TiltTargetKind::PointerY ? pointer.y
                                                                           : pointer.z;
        // Near 400 neighbouring floats are about 3e-5 apart, so the tighter tolerance used
        // elsewhere would demand an exact match.
        EXPECT_NEAR(written, row.written, 1e-4f);
        // This frees the name for the next row. The rows that write the pointer must leave no such
        // axis behind either.
        tilt->get_gameObject()->SetActive(false);
        EXPECT_FALSE(VirtualControlRegistry::HasAxis(Str("Steer")));
    });
    VirtualControlRegistry::SelectBackend(ControlBackendKind::Device);

    // 60 frames per second at speed 3: 0.05 per event, toward the value or back to 0.
    TestTime::Delta() = 1.0f / 60.0f;
    Ref<Game::AxisPressButton> button = NewControl<Game::AxisPressButton>("Right", Vector3());
    button->HandlePointerDown(Pointer(0.0f, 0.0f));
    EXPECT_NEAR(AxisValue(Game::Text::kHorizontalAxis), 0.05f, kTolerance);
    button->HandlePointerDown(Pointer(0.0f, 0.0f));
    EXPECT_NEAR(AxisValue(Game::Text::kHorizontalAxis), 0.1f, kTolerance);
    // Letting go moves the axis one step back toward 0, from 0.1 to 0.05, and does not reset it at
    // once.
    button->HandlePointerUp(Pointer(0.0f, 0.0f));
    EXPECT_NEAR(AxisValue(Game::Text::kHorizontalAxis), 0.05f, kTolerance);
    // A second button on the same axis shares it.
    Ref<Game::AxisPressButton> left = NewControl<Game::AxisPressButton>("Left", Vector3(), [](Game::AxisPressButton& b) { b.axisValue = -1.0f; });
    // Both buttons must hold the same axis object, not two of the same name. Unlike a second
    // stick, the second button logs no duplicate error.
    EXPECT_EQ(left->Axis().Get(), button->Axis().Get());
    EXPECT_TRUE(Logged(0).empty());
}

TEST_F(ControlsTest, RelaysNeedTheTouchBackEndAndTheRootHidesItsChildren)
{
    Ref<Game::ControlButtonRelay> relay = NewControl<Game::ControlButtonRelay>("Relay", Vector3(), [](Game::ControlButtonRelay& r) { r.controlName = Str("Fire"); });
    Ref<Game::SliderAxisInput> slider = NewControl<Game::SliderAxisInput>("Slider", Vector3(), [](Game::SliderAxisInput& s) { s.axisName = Str("Steer"); });
    // The calls are wrapped in lambdas so that one loop can run each of them under the device back
    // end and catch what it raises.
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"SignalPress", [&] { relay->SignalPress(); }},       {"SignalRelease", [&] { relay->SignalRelease(); }},
        {"SignalPositive", [&] { relay->SignalPositive(); }}, {"SignalNeutral", [&] { relay->SignalNeutral(); }},
        {"SignalNegative", [&] { relay->SignalNegative(); }}, {"HandleValue", [&] { slider->HandleValue(0.75f); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(EngineTests::Catch(call).message, Game::Text::kDeviceBackendUnsupported) << name;

    // The same relay and slider objects are used again after the switch, so they must look up the
    // back end at each call and not keep the one they were enabled under.
    VirtualControlRegistry::SelectBackend(ControlBackendKind::Touch);
    relay->SignalPress();
    EXPECT_TRUE(VirtualControlRegistry::IsHeld(Str("Fire")));
    relay->SignalRelease();
    EXPECT_FALSE(VirtualControlRegistry::IsHeld(Str("Fire")));
    // The name already used as a button now serves as an axis: the two kinds are separate, which
    // is why the teardown removes both for each name.
    relay->SignalNegative();
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Fire")), -1.0f);
    relay->SignalPositive();
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Fire")), 1.0f);
    relay->SignalNeutral();
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Fire")), 0.0f);
    slider->HandleValue(0.75f);
    // The slider's range of 0 to 1 is stretched to -1 to 1: 0.75 * 2 - 1 = 0.5.
    EXPECT_EQ(VirtualControlRegistry::ReadAxis(Str("Steer")), 0.5f);

    // The root stays inactive until the children are attached and the component is added, so its
    // enable step finds the whole hierarchy in place.
    Ref<TolvaEngine::GameObject> root = NewInactive("Controls", 0, Vector3());
    Ref<TolvaEngine::GameObject> child = NewGameObject("Stick");
    Ref<TolvaEngine::GameObject> grandchild = NewGameObject("Knob");
    child->get_transform()->SetParent(root->get_transform());
    grandchild->get_transform()->SetParent(child->get_transform());
    root->AddComponent<Game::TouchControlsRoot>();
    root->SetActive(true);
    EXPECT_FALSE(child->get_activeSelf());
    // Just the direct children are switched off. The grandchild keeps its own flag, although it is
    // hidden through its parent.
    EXPECT_TRUE(grandchild->get_activeSelf());
}

// A second stick on names already registered is refused them with the duplicate errors and
// writes only its own unregistered axes; a pad without an image and a tilt reader without a
// target fail at the step that needs them.
TEST_F(ControlsTest, RefusedNamesAndMissingPartsFailWhereTheyAreUsed)
{
    const Vector3 rest(100.0f, 100.0f, 0.0f);
    NewControl<Game::OnScreenStick>("Stick", rest);
    // Kept so that the check further down can prove, by object identity, that the first stick's
    // axis is still the registered one.
    Ref<Game::ControlAxis> registered = VirtualControlRegistry::FindAxis(Str(Game::Text::kHorizontalAxis));
    Ref<Game::OnScreenStick> second = NewControl<Game::OnScreenStick>("Second", rest);
    const std::vector<std::string> errors = Logged(0);
    // A fatal check, because the next lines index both entries.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], std::string(Game::Text::kDuplicateAxisPrefix) + Game::Text::kHorizontalAxis + Game::Text::kDuplicateRegistrationSuffix);
    EXPECT_EQ(errors[1], std::string(Game::Text::kDuplicateAxisPrefix) + Game::Text::kVerticalAxis + Game::Text::kDuplicateRegistrationSuffix);
    // The refused stick still moves by 50 pixels, but the registered axis has to stay at 0: the
    // value went to the stick's own axis object.
    second->HandleDrag(Pointer(rest.x + 50.0f, rest.y));
    EXPECT_EQ(second->get_transform()->get_position().x, rest.x + 50.0f);
    EXPECT_EQ(VirtualControlRegistry::FindAxis(Str(Game::Text::kHorizontalAxis)).Get(), registered.Get());
    EXPECT_EQ(AxisValue(Game::Text::kHorizontalAxis), 0.0f);

    Ref<TolvaEngine::GameObject> bare = NewInactive("Bare pad", 0, rest);
    Ref<Game::TouchPadArea> pad = bare->AddComponent<Game::TouchPadArea>();
    // The sticks still hold the default names, so the pad gets its own; otherwise duplicate errors
    // would mix with the failure under test.
    pad->horizontalAxisName = Str("PadX");
    pad->verticalAxisName = Str("PadY");
    // The object stays inactive, so OnEnable runs just through this call, which hands back the
    // exception's class name for comparison.
    EXPECT_EQ(CallMessage(pad.Get(), "OnEnable"), "System.NullReferenceException");
    // The failed enable may already have registered these axes, and the teardown's list does not
    // include them.
    VirtualControlRegistry::RemoveAxis(Str("PadX"));
    VirtualControlRegistry::RemoveAxis(Str("PadY"));

    Ref<TolvaEngine::GameObject> untargeted = NewInactive("Tilt", 0, rest);
    Ref<Game::TiltAxisInput> tilt = untargeted->AddComponent<Game::TiltAxisInput>();
    EXPECT_EQ(CallMessage(tilt.Get(), "OnEnable"), "System.NullReferenceException");
    // Each message checks the target for itself: Update fails as well, even though OnEnable has
    // already failed before it.
    EXPECT_EQ(CallMessage(tilt.Get(), "Update"), "System.NullReferenceException");
}
} // namespace GameTests
