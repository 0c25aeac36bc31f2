// The native button, toggle and label: presses, releases, the space key, disabled GUI, and
// the hover they show under windows.
#include <gtest/gtest.h>

#include "graphics/textures/Texture2D.h"
#include "imgui/GUIDrawTestSupport.h"
#include "imgui/GUIStyle.h"
#include "imgui/GUITestSupport.h"
#include "imgui/controls/GUIControls.h"
#include "imgui/windows/GUIWindows.h"

namespace
{
// Covers x 10 to 90 and y 10 to 30. The tests use (20, 15) as a point inside, and (200, 15) and
// (0, 0) as points outside.
const Rectf kButtonRect(10, 10, 80, 20);

class GUIControlTest : public GUIModuleFixture
{
protected:
    void TearDown() override
    {
        // The textures go first, while what the base fixture set up is still there.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        GUIModuleFixture::TearDown();
    }
    // One pass of the control's GUI call for an event with the mouse at (x, y).
    template<class Control>
    auto Pass(int32_t type, float x, float y, Control control, uint16_t character = 0)
    {
        // Fills the state's own event, opens the top-level clip and ties m_List to the call before
        // running the control. The control's return value is passed on, and the event can be read
        // afterwards to see whether it was used.
        GUIState& state = State();
        InputEvent& event = *state.currentEvent;
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        event.character = character;
        GUIClipBeginTopLevel(state.clipState, event);
        ScopedGUICall call(state, m_List, type);
        return control(state);
    }
    bool Button(int32_t type, float x, float y, uint16_t character = 0)
    {
        // The content is empty, so a repaint draws the style's background and nothing else.
        return Pass(type, x, y, [&](GUIState& state) { return DoButton(state, kButtonRect, GUIContent(), m_Style); }, character);
    }
    int32_t Texture()
    {
        Texture2D* texture = MakeTestTexture(8, 8);
        // The fixture owns the texture from here on. Styles refer to it by instance ID, which is
        // why the ID is returned and not the pointer.
        m_Objects.push_back(texture);
        return texture->GetInstanceID();
    }

    // Kept over the passes of one test, which lets a press and a later release find the same
    // control ID.
    ControlIDList m_List;
    GUIStyle m_Style;
    std::vector<Object*> m_Objects;
};

TEST_F(GUIControlTest, AButtonClicksOnlyWhenPressedAndReleasedInside)
{
    GUIState& state = State();
    // Press inside, release outside: both used, no click, the mouse given back.
    EXPECT_FALSE(Button(kEventMouseDown, 20, 15));
    EXPECT_EQ(kEventUsed, state.currentEvent->type);
    // Read now because the release clears it. The second press below has to get the same ID again.
    const int32_t id = GetHotControl();
    EXPECT_NE(0, id);
    // The drag is used although the mouse is far outside: while the button is hot, it takes the
    // mouse wherever it goes.
    EXPECT_FALSE(Button(kEventMouseDrag, 200, 15));
    EXPECT_EQ(kEventUsed, state.currentEvent->type);
    EXPECT_FALSE(Button(kEventMouseUp, 200, 15));
    EXPECT_EQ(kEventUsed, state.currentEvent->type);
    EXPECT_EQ(0, GetHotControl());
    EXPECT_EQ(0, state.changed);
    // One press and one release so far, so the mouse was taken once and given back once.
    EXPECT_EQ((std::vector<std::string>{"take", "remove"}), GUILog());

    // Press and release inside: a click, and the GUI changed.
    EXPECT_FALSE(Button(kEventMouseDown, 20, 15));
    EXPECT_EQ(id, GetHotControl());
    EXPECT_TRUE(Button(kEventMouseUp, 30, 20));
    EXPECT_EQ(1, state.changed);
    EXPECT_EQ(0, GetHotControl());

    // A press outside is not the button's.
    EXPECT_FALSE(Button(kEventMouseDown, 200, 15));
    // The event keeps its type, so controls after this one can still react to the press.
    EXPECT_EQ(kEventMouseDown, state.currentEvent->type);
    EXPECT_EQ(0, GetHotControl());
}

TEST_F(GUIControlTest, SpaceClicksOnlyWithKeyboardControl)
{
    GUIState& state = State();
    EXPECT_FALSE(Button(kEventKeyDown, 0, 0, u' '));
    // Without keyboard control the space is not used and stays available to others.
    EXPECT_EQ(kEventKeyDown, state.currentEvent->type);
    // Never keyboard-focusable itself: keyboard control has to be given some other way.
    Button(kEventLayout, 0, 0);
    // The layout pass has registered the button, and exactly one entry is needed before reading
    // the first.
    ASSERT_EQ(1u, m_List.entries.size());
    EXPECT_FALSE(m_List.entries[0].focusable);
    state.keyboardControl = m_List.entries[0].id;
    // With keyboard control held, the character still decides: an x does nothing, while a space
    // clicks at once, with no release needed.
    EXPECT_FALSE(Button(kEventKeyDown, 0, 0, u'x'));
    EXPECT_TRUE(Button(kEventKeyDown, 0, 0, u' '));
    EXPECT_EQ(kEventUsed, state.currentEvent->type);
    EXPECT_EQ(1, state.changed);
}

TEST_F(GUIControlTest, ATogglePressedWhileDisabledChangesNothing)
{
    GUIState& state = State();
    const auto toggle = [&](int32_t type, bool value, bool enabled) {
        return Pass(type, 20, 15, [&](GUIState& s) {
            // Set inside the call, after Pass has opened it and just before the toggle reads it.
            s.enabled = enabled ? 1 : 0;
            // The toggle is given its ID by the caller, so the hot control can be compared with 77
            // directly.
            return DoToggle(s, kButtonRect, 77, value, GUIContent(), m_Style);
        });
    };
    // A disabled toggle hands back the value it was given, false here and true for the release,
    // and leaves the event and the hot control alone.
    EXPECT_FALSE(toggle(kEventMouseDown, false, false));
    EXPECT_EQ(kEventMouseDown, state.currentEvent->type);
    EXPECT_EQ(0, GetHotControl());
    EXPECT_TRUE(toggle(kEventMouseUp, true, false));
    EXPECT_EQ(0, state.changed);

    // Enabled: press and release flip the value.
    EXPECT_TRUE(toggle(kEventMouseDown, true, true));
    EXPECT_EQ(77, GetHotControl());
    // The release returns the opposite of the value passed in. The press before it still returned
    // true, so only the release flips.
    EXPECT_FALSE(toggle(kEventMouseUp, true, true));
    EXPECT_EQ(1, state.changed);
}

TEST_F(GUIControlTest, RepaintDrawsTheStateOfTheFlags)
{
    // Collects the quads of the whole test in order. Each repaint adds one, so the index given to
    // drawn is the number of repaints before it.
    RecordingGUITextureDrawing quads;
    m_Style.states[GUIStyle::kNormal].background = Texture();
    m_Style.states[GUIStyle::kHover].background = Texture();
    m_Style.states[GUIStyle::kActive].background = Texture();
    m_Style.states[GUIStyle::kOnNormal].background = Texture();
    const auto drawn = [&](size_t i) { return quads.quads.at(i).arguments.texture->GetInstanceID(); };

    Button(kEventRepaint, 20, 15);
    EXPECT_EQ(m_Style.states[GUIStyle::kHover].background, drawn(0));
    // Drawing with the mouse over the button marks the mouse as used for the state.
    EXPECT_EQ(1, State().mouseUsed);
    Button(kEventRepaint, 200, 15);
    EXPECT_EQ(m_Style.states[GUIStyle::kNormal].background, drawn(1));
    // Held down: active.
    Button(kEventMouseDown, 20, 15);
    // The mouse is inside and the button is hot, and then the active background wins over hover.
    Button(kEventRepaint, 20, 15);
    EXPECT_EQ(m_Style.states[GUIStyle::kActive].background, drawn(2));
    // Gives the mouse back, so the toggle below is drawn with no hot control left over.
    Button(kEventMouseUp, 20, 15);
    // A toggle that is on, and a label that never hovers.
    Pass(kEventRepaint, 200, 15, [&](GUIState& s) { return DoToggle(s, kButtonRect, 5, true, GUIContent(), m_Style); });
    EXPECT_EQ(m_Style.states[GUIStyle::kOnNormal].background, drawn(3));
    Pass(kEventRepaint, 20, 15, [&](GUIState& s) {
        DoLabel(s, kButtonRect, GUIContent(), m_Style);
        return 0;
    });
    // The mouse is over the label, yet it draws the normal background where a button would show
    // hover.
    EXPECT_EQ(m_Style.states[GUIStyle::kNormal].background, drawn(4));
    // Labels draw nothing outside repaint.
    Pass(kEventLayout, 20, 15, [&](GUIState& s) {
        DoLabel(s, kButtonRect, GUIContent(), m_Style);
        return 0;
    });
    // Five repaints gave five quads: the press, the release and the layout pass added none.
    EXPECT_EQ(5u, quads.quads.size());
}

TEST_F(GUIControlTest, AButtonUnderAWindowShowsNoHoverAtRepaint)
{
    RecordingGUITextureDrawing quads;
    SetGUIWindowService(nullptr);
    m_Style.states[GUIStyle::kNormal].background = Texture();
    m_Style.states[GUIStyle::kHover].background = Texture();
    GUIState& state = State();
    // The window covers 0 to 100 in both directions, so it lies over the whole button and the
    // mouse at (20, 15).
    DoWindow(state, 1, 0, Rectf(0, 0, 100, 100), nullptr, GUIContent(), nullptr, nullptr, nullptr, false);
    // The windows' turn at repaint lowers hover outside them while the mouse is over one.
    Pass(kEventRepaint, 20, 15, [&](GUIState& s) {
        // Has to run before the button in the same pass, because the button reads the hover flag
        // while it draws.
        GetGUIWindowService().BeginWindows(s, true);
        return DoButton(s, kButtonRect, GUIContent(), m_Style);
    });
    ASSERT_EQ(1u, quads.quads.size());
    EXPECT_EQ(m_Style.states[GUIStyle::kNormal].background, quads.quads[0].arguments.texture->GetInstanceID());
    // Moved off the window: hover again.
    Pass(kEventRepaint, 20, 15, [&](GUIState& s) {
        // The window now covers 300 to 310, which is clear of the mouse. DoWindow is called again
        // with the same rect so that the window is still declared in this pass.
        MoveWindow(s, 1, Rectf(300, 300, 10, 10));
        DoWindow(s, 1, 0, Rectf(300, 300, 10, 10), nullptr, GUIContent(), nullptr, nullptr, nullptr, false);
        GetGUIWindowService().BeginWindows(s, true);
        return DoButton(s, kButtonRect, GUIContent(), m_Style);
    });
    ASSERT_EQ(2u, quads.quads.size());
    EXPECT_EQ(m_Style.states[GUIStyle::kHover].background, quads.quads[1].arguments.texture->GetInstanceID());
    // The list is destroyed by hand, and the pointer is then cleared so the state does not keep
    // one to freed windows.
    GetGUIWindows().DestroyWindowList(state.windowList);
    state.windowList = nullptr;
}
} // namespace
