/*
 * Draws the simple immediate-mode controls and keeps the global GUI state they read. A control is
 * called again for each event; it checks the GUI depth, then either hands its work to a native
 * call or reacts to the current event itself. Controls that need an ID take it before they look at
 * the event, so the sequence of IDs does not depend on the event type. A scrollbar is composed
 * from the others: one slider between two hold buttons. What has to last from one event to the
 * next, such as the hot control, the active scrollbar and the repeat deadline, lives outside the
 * call, since a call keeps nothing.
 */
#include "api/imgui/GUI.h"

#include "api/bindings/InternalCall.h"
#include "api/imgui/Event.h"
#include "api/imgui/GUIUtility.h"
#include "api/imgui/SliderHandler.h"
#include "api/math/Mathf.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// Null means the local wall clock; GUIRepeatClockNow tests this on every call, so a clock can be
// installed or removed at any time.
System::DateTime (*gRepeatClock)() = nullptr;

Ref<System::String> ControlNameText(const char* utf8) { return System::String::New(utf8); }
// Hashing the name gives each control kind its own hint without a hand-kept table of numbers. The
// hint is only one input to GetControlID, so many controls of a kind can share it.
int32_t HintOf(const char* controlName) { return ControlNameText(controlName)->GetHashCode(); }
bool PointerInside(Ref<Event> current, Rect position) { return position.Contains(current->get_mousePosition()); }
} // namespace

System::DateTime GUIRepeatClockNow() { return gRepeatClock != nullptr ? gRepeatClock() : System::DateTime::Now(); }
void SetGUIRepeatClock(System::DateTime (*now)()) { gRepeatClock = now; }
System::DateTime AddMilliseconds(System::DateTime t, int32_t milliseconds)
{
    // The product is formed in 64 bits: 250 ms is 2,500,000 ticks, and a plain 32-bit product
    // would overflow beyond about 214,748 ms. A negative count moves the time back.
    return t.AddTicks(int64_t(milliseconds) * System::TimeSpan::TicksPerMillisecond);
}

// The hints must be set before a control asks for an ID, and the stack must exist before
// BeginScrollArea pushes onto it.
void GUI::ClassConstructor()
{
    s_ArrowStep = 10.0f;
    // 0 stands for no scrollbar being held, so the first press on an arrow always differs from it
    // and counts as new.
    s_ActiveScrollbarID = 0;
    s_BoxHint = HintOf(kBoxControlName);
    s_HoldButtonHint = HintOf(kHoldButtonControlName);
    s_ToggleHint = HintOf(kToggleControlName);
    s_SliderHint = HintOf(kSliderControlName);
    s_GroupHint = HintOf(kGroupControlName);
    s_ScrollAreaHint = HintOf(kScrollAreaControlName);
    s_TroughSide = 0;
    s_NextRepeatTime = GUIRepeatClockNow();
    s_ScrollAreaStack = System::Collections::Generic::Stack<Ref<System::Object>>::New();
}

// ---- Global state ----------------------------------------------------------------------------
Color GUI::get_color()
{
    // The text names the native entry together with its parameter types, so it has to agree with
    // the signature in the template argument. The colour comes back through a pointer to a local,
    // not as a return value.
    static constinit api::InternalCall<void(Color*)> get("TolvaEngine.GUI::INTERNAL_get_color(TolvaEngine.Color&)");
    return api::ResultThroughLocal<Color>(get);
}

void GUI::set_color(Color value)
{
    static constinit api::InternalCall<void(Color*)> set("TolvaEngine.GUI::INTERNAL_set_color(TolvaEngine.Color&)");
    set(&value);
}

void GUI::set_changed(bool value)
{
    static constinit api::InternalCall<void(bool)> set("TolvaEngine.GUI::set_changed(System.Boolean)");
    set(value);
}

bool GUI::get_enabled()
{
    static constinit api::InternalCall<bool()> get("TolvaEngine.GUI::get_enabled()");
    return get();
}

void GUI::set_enabled(bool value)
{
    static constinit api::InternalCall<void(bool)> set("TolvaEngine.GUI::set_enabled(System.Boolean)");
    set(value);
}

Ref<GUISkin> GUI::get_skin()
{
    // The depth is checked before the static is read, so a call outside a GUI pass raises instead
    // of returning a skin left from an earlier pass.
    GUIUtility::RequireGUIDepth();
    return s_CurrentSkin;
}

void GUI::set_skin(Ref<GUISkin> value)
{
    GUIUtility::RequireGUIDepth();
    ApplySkin(value);
}

// Does the work of set_skin without the depth check, for callers inside the engine that may run
// outside a GUI pass.
void GUI::ApplySkin(Ref<GUISkin> skin)
{
    if (skin == nullptr)
        skin = GUIUtility::get_defaultSkin();
    // Stored even if the built-in skin is null as well; the raw pointer test below then skips
    // MakeCurrent.
    s_CurrentSkin = skin;
    if (skin.Get() != nullptr)
        skin->MakeCurrent();
}

// The matrix is kept by GUIClip, not here, so this property and the clip regions work on the same
// state.
Matrix4x4 GUI::get_matrix() { return GUIClip::GetMatrix(); }
void GUI::set_matrix(Matrix4x4 value) { GUIClip::SetMatrix(value); }

bool GUI::get_usePageScrollbars()
{
    static constinit api::InternalCall<bool()> get("TolvaEngine.GUI::get_usePageScrollbars()");
    return get();
}

void GUI::InternalRepaintEditorWindow()
{
    static constinit api::InternalCall<void()> repaint("TolvaEngine.GUI::InternalRepaintEditorWindow()");
    repaint();
}

// ---- Natives of the label, button and toggle -------------------------------------------------
void GUI::DoLabel(Rect position, Ref<GUIContent> content, void* style)
{
    static constinit api::InternalCall<void(Rect*, System::Object*, void*)> label(
        "TolvaEngine.GUI::INTERNAL_CALL_DoLabel(TolvaEngine.Rect&,TolvaEngine.GUIContent,System.IntPtr)");
    // The native side gets the address of this call's own copy of the rect, so the caller's rect
    // stays as it was.
    label(&position, content.Get(), style);
}

bool GUI::DoButton(Rect position, Ref<GUIContent> content, void* style)
{
    static constinit api::InternalCall<bool(Rect*, System::Object*, void*)> button(
        "TolvaEngine.GUI::INTERNAL_CALL_DoButton(TolvaEngine.Rect&,TolvaEngine.GUIContent,System.IntPtr)");
    return button(&position, content.Get(), style);
}

bool GUI::DoToggle(Rect position, int32_t id, bool value, Ref<GUIContent> content, void* style)
{
    static constinit api::InternalCall<bool(Rect*, int32_t, bool, System::Object*, void*)> toggle(
        "TolvaEngine.GUI::INTERNAL_CALL_DoToggle(TolvaEngine.Rect&,System.Int32,System.Boolean,TolvaEngine.GUIContent,"
        "System.IntPtr)");
    return toggle(&position, id, value, content.Get(), style);
}

// ---- Controls --------------------------------------------------------------------------------
void GUI::Label(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIDepth();
    DoLabel(position, content, style->m_NativeStyle);
}

void GUI::Box(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIDepth();
    // The ID is taken on every event although only a repaint draws; taking it at repaint alone
    // would shift the IDs of the controls that follow.
    const int32_t id = GUIUtility::GetControlID(s_BoxHint, FocusType::Passive);
    if (Event::get_current()->get_type() == EventType::Repaint)
        style->Draw(position, content, id, false);
}

bool GUI::Button(Rect position, Ref<System::String> text)
{
    GUIUtility::RequireGUIDepth();
    return Button(position, GUIContent::TempText(text), s_CurrentSkin->get_button());
}

bool GUI::Button(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIDepth();
    return DoButton(position, content, style->m_NativeStyle);
}

// Works through the hot control: a press inside takes it, a release gives it back, and repaints in
// between report whether the button is still held. The press itself returns false, so a caller
// sees the first true at the next repaint, or at the release if no repaint came between.
bool GUI::HoldButton(Rect position, Ref<GUIContent> content, Ref<GUIStyle> style, FocusType focus)
{
    GUIUtility::RequireGUIDepth();
    const int32_t id = GUIUtility::GetControlID(s_HoldButtonHint, focus, position);
    Ref<Event> current = Event::get_current();
    switch (current->GetTypeForControl(id))
    {
    case EventType::Repaint:
        style->Draw(position, content, id, false);
        // Both tests are needed: a pointer that leaves the rect while held gives false, and gives
        // true again when it returns, because the button stays hot.
        return GUIUtility::get_hotControl() == id && PointerInside(current, position);
    case EventType::MouseDown:
        if (PointerInside(current, position))
        {
            // Being hot lets this button answer the release even when the pointer has moved
            // outside by then.
            GUIUtility::set_hotControl(id);
            current->Use();
        }
        return false;
    case EventType::MouseUp:
        // A release that belongs to another control is left unused, so that control can still
        // handle it.
        if (GUIUtility::get_hotControl() != id)
            return false;
        // Given back and used even when the pointer is outside; only the return value depends on
        // the position.
        GUIUtility::set_hotControl(0);
        current->Use();
        return PointerInside(current, position);
    default:
        return false;
    }
}

bool GUI::Toggle(Rect position, bool value, Ref<GUIContent> content, Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIDepth();
    const int32_t id = GUIUtility::GetControlID(s_ToggleHint, FocusType::Passive, position);
    return DoToggle(position, id, value, content, style->m_NativeStyle);
}

float GUI::Slider(Rect position, float value, float size, float start, float end, Ref<GUIStyle> slider,
                  Ref<GUIStyle> thumb, bool horiz, int32_t id)
{
    GUIUtility::RequireGUIDepth();
    // An ID of 0 asks for a new one. ScrollbarCore passes its own ID, so a scrollbar does not take
    // a second slider ID here.
    if (id == 0)
        id = GUIUtility::GetControlID(s_SliderHint, FocusType::Passive, position);
    SliderHandler handler(position, value, size, start, end, slider, thumb, horiz, id);
    return handler.Handle();
}

float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                               Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIDepth();
    // The part styles are found by name: the style's name plus a suffix, looked up in the current
    // skin. A custom scrollbar style therefore needs its thumb and two button styles in that same
    // skin.
    Ref<System::String> name = style->get_name();
    return ScrollbarCore(position, value, size, leftValue, rightValue, style,
                         s_CurrentSkin->GetStyle(System::Concat(name, ControlNameText(GUISkin::kThumbSuffix))),
                         s_CurrentSkin->GetStyle(System::Concat(name, ControlNameText(GUISkin::kLeftButtonSuffix))),
                         s_CurrentSkin->GetStyle(System::Concat(name, ControlNameText(GUISkin::kRightButtonSuffix))), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                             Ref<GUIStyle> style)
{
    GUIUtility::RequireGUIDepth();
    Ref<System::String> name = style->get_name();
    return ScrollbarCore(position, value, size, topValue, bottomValue, style,
                         s_CurrentSkin->GetStyle(System::Concat(name, ControlNameText(GUISkin::kThumbSuffix))),
                         s_CurrentSkin->GetStyle(System::Concat(name, ControlNameText(GUISkin::kUpButtonSuffix))),
                         s_CurrentSkin->GetStyle(System::Concat(name, ControlNameText(GUISkin::kDownButtonSuffix))), false);
}

// Splits the rect into arrow, track, arrow, lets the slider handle the event first, then adds the
// arrow steps and clamps the sum. It takes three IDs in a fixed order, one slider and two hold
// buttons, which ReserveScrollbarIDs repeats; a change to one needs the same change in the other.
float GUI::ScrollbarCore(Rect position, float value, float size, float low, float high, Ref<GUIStyle> style,
                         Ref<GUIStyle> thumb, Ref<GUIStyle> decrease, Ref<GUIStyle> increase, bool horiz)
{
    GUIUtility::RequireGUIDepth();
    const int32_t id = GUIUtility::GetControlID(s_SliderHint, FocusType::Passive, position);
    Rect track, decreaseRect, increaseRect;
    if (horiz)
    {
        const float dec = decrease->get_fixedWidth();
        const float inc = increase->get_fixedWidth();
        // With x 10, width 200 and arrows 15 wide, the track runs from 25 to 195 and the increase
        // arrow from 195 to 210.
        track = Rect(position.get_x() + dec, position.get_y(), position.get_width() - dec - inc, position.get_height());
        decreaseRect = Rect(position.get_x(), position.get_y(), dec, position.get_height());
        increaseRect = Rect(position.get_xMax() - inc, position.get_y(), inc, position.get_height());
    }
    else
    {
        const float dec = decrease->get_fixedHeight();
        const float inc = increase->get_fixedHeight();
        track = Rect(position.get_x(), position.get_y() + dec, position.get_width(), position.get_height() - dec - inc);
        decreaseRect = Rect(position.get_x(), position.get_y(), position.get_width(), dec);
        increaseRect = Rect(position.get_x(), position.get_yMax() - inc, position.get_width(), inc);
    }
    value = Slider(track, value, size, low, high, style, thumb, horiz, id);
    // Remembered so that a release used by the slider can be told from one used by an arrow below.
    const EventType typeAfterSlider = Event::get_current()->get_type();
    // The decrease arrow moves toward low whichever end is larger: with low 100 and high 0 it adds
    // 10.
    const float sign = low < high ? 1.0f : -1.0f;
    if (ScrollbarArrowPressed(id, decrease, decreaseRect))
        value -= sign * s_ArrowStep;
    if (ScrollbarArrowPressed(id, increase, increaseRect))
        value += sign * s_ArrowStep;
    // The release was still unused after the slider, so an arrow used it. The event type is
    // compared because a release outside the arrow returns false yet must also end the hold.
    // Without this reset the next press would be taken for a continued hold and could wait for the
    // old deadline.
    if (typeAfterSlider == EventType::MouseUp && Event::get_current()->get_type() == EventType::Used)
        s_ActiveScrollbarID = 0;
    // The value is the near edge of the visible part, so its upper limit is short by size: for 0
    // to 100 with size 20 it stays within 0 to 80, in either direction.
    return low < high ? Mathf::Clamp(value, low, high - size) : Mathf::Clamp(value, high, low - size);
}

// Turns a held arrow into timed steps: one at once, the next after 250 ms, then at most one every
// 30 ms.
bool GUI::ScrollbarArrowPressed(int32_t scrollerID, Ref<GUIStyle> style, Rect position)
{
    if (!HoldButton(position, GUIContent::none, style, FocusType::Passive))
        return false;
    // Read before it is overwritten, since the old value tells a new press from a continued hold.
    const int32_t previous = s_ActiveScrollbarID;
    s_ActiveScrollbarID = scrollerID;
    const System::DateTime now = GUIRepeatClockNow();
    bool result;
    if (previous != scrollerID)
    {
        s_NextRepeatTime = AddMilliseconds(now, 250);
        result = true;
    }
    else if (!(now < s_NextRepeatTime))
    {
        // Counted from now, not from the old deadline, so a late frame gives one step and no
        // burst. A press at 0 ms sets the deadline to 250; a repaint at 100 does nothing, one at
        // 260 steps and sets it to 290.
        s_NextRepeatTime = AddMilliseconds(now, 30);
        result = true;
    }
    else
    {
        result = false;
    }
    // The deadline is looked at only when an event arrives, so a held arrow asks for another
    // repaint to keep the steps coming while the pointer rests.
    if (Event::get_current()->get_type() == EventType::Repaint)
        InternalRepaintEditorWindow();
    return result;
}
} // namespace TolvaEngine
