// The GUI module over its real bindings: events, contents and clipping, styles and skins, and
// the utility that opens and closes GUI passes, on the native GUI states of the engine.
#include "EngineTestWorld.h"
#include "IMGUITestSupport.h"

#include <cmath>

#include "api/bindings/InternalCall.h"
#include "api/components/MonoBehaviour.h"
#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIOwnerLayout.h"
#include "api/imgui/GUIUtility.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Reflection.h"
#include "imgui/GUIStyle.h"
#include "imgui/dispatch/GUIEventDispatcher.h"
#include "imgui/dispatch/IMGUIModule.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/services/ScriptComponents.h"
#include "imgui/state/GUIState.h"
#include "player/input/GUIEventManager.h"
#include "scriptdata/style/GUIStyleSerialization.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scriptdata/transfer/ScriptInstanceTransfer.h"
#include "serialize/transfer/TransferUtility.h"
#include "support/LogCapture.h"

namespace EngineTests
{
// Named, so that its using-directive stays inside this file in a jumbo batch.
namespace IMGUIEngine
{
using namespace TolvaEngine;

// Every binding of the GUI module by its signature text.
const char* const kGUIBindings[] = {
    "TolvaEngine.Event::Init(System.Int32)",
    "TolvaEngine.Event::Cleanup()",
    "TolvaEngine.Event::get_rawType()",
    "TolvaEngine.Event::get_type()",
    "TolvaEngine.Event::GetTypeForControl(System.Int32)",
    "TolvaEngine.Event::Internal_GetMousePosition(TolvaEngine.Vector2&)",
    "TolvaEngine.Event::Internal_GetMouseDelta(TolvaEngine.Vector2&)",
    "TolvaEngine.Event::get_modifiers()",
    "TolvaEngine.Event::get_character()",
    "TolvaEngine.Event::get_commandName()",
    "TolvaEngine.Event::get_keyCode()",
    "TolvaEngine.Event::Internal_SetNativeEvent(System.IntPtr)",
    "TolvaEngine.Event::set_displayIndex(System.Int32)",
    "TolvaEngine.Event::Internal_Use()",
    "TolvaEngine.Event::PopEvent(TolvaEngine.Event)",
    "TolvaEngine.GUI::INTERNAL_get_color(TolvaEngine.Color&)",
    "TolvaEngine.GUI::INTERNAL_set_color(TolvaEngine.Color&)",
    "TolvaEngine.GUI::set_changed(System.Boolean)",
    "TolvaEngine.GUI::get_enabled()",
    "TolvaEngine.GUI::set_enabled(System.Boolean)",
    "TolvaEngine.GUI::INTERNAL_CALL_DoLabel(TolvaEngine.Rect&,TolvaEngine.GUIContent,System.IntPtr)",
    "TolvaEngine.GUI::get_blendMaterial()",
    "TolvaEngine.GUI::get_blitMaterial()",
    "TolvaEngine.GUI::get_roundedRectMaterial()",
    "TolvaEngine.GUI::INTERNAL_CALL_DoButton(TolvaEngine.Rect&,TolvaEngine.GUIContent,System.IntPtr)",
    "TolvaEngine.GUI::INTERNAL_CALL_DoToggle(TolvaEngine.Rect&,System.Int32,System.Boolean,TolvaEngine.GUIContent,System.IntPtr)",
    "TolvaEngine.GUI::get_usePageScrollbars()",
    "TolvaEngine.GUI::InternalRepaintEditorWindow()",
    "TolvaEngine.GUI::INTERNAL_CALL_Internal_DoWindow(System.Int32,System.Int32,TolvaEngine.Rect&,TolvaEngine.GUI/"
    "WindowFunction,TolvaEngine.GUIContent,TolvaEngine.GUIStyle,TolvaEngine.GUISkin,System.Boolean,TolvaEngine.Rect&)",
    "TolvaEngine.GUI::FocusWindow(System.Int32)",
    "TolvaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect(System.Int32,TolvaEngine.Rect&)",
    "TolvaEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow(System.Int32,TolvaEngine.Rect&)",
    "TolvaEngine.GUIStyleState::Init()",
    "TolvaEngine.GUIStyleState::Cleanup()",
    "TolvaEngine.GUIStyleState::GetBackgroundInternal()",
    "TolvaEngine.GUIStyleState::INTERNAL_set_textColor(TolvaEngine.Color&)",
    "TolvaEngine.GUIStyle::Init()",
    "TolvaEngine.GUIStyle::InitCopy(TolvaEngine.GUIStyle)",
    "TolvaEngine.GUIStyle::Cleanup()",
    "TolvaEngine.GUIStyle::get_name()",
    "TolvaEngine.GUIStyle::set_name(System.String)",
    "TolvaEngine.GUIStyle::INTERNAL_CALL_GetStyleStatePtr(TolvaEngine.GUIStyle,System.Int32,System.IntPtr&)",
    "TolvaEngine.GUIStyle::INTERNAL_CALL_GetRectOffsetPtr(TolvaEngine.GUIStyle,System.Int32,System.IntPtr&)",
    "TolvaEngine.GUIStyle::get_imagePosition()",
    "TolvaEngine.GUIStyle::set_alignment(TolvaEngine.TextAnchor)",
    "TolvaEngine.GUIStyle::get_wordWrap()",
    "TolvaEngine.GUIStyle::set_wordWrap(System.Boolean)",
    "TolvaEngine.GUIStyle::get_fixedWidth()",
    "TolvaEngine.GUIStyle::get_fixedHeight()",
    "TolvaEngine.GUIStyle::get_stretchWidth()",
    "TolvaEngine.GUIStyle::set_stretchWidth(System.Boolean)",
    "TolvaEngine.GUIStyle::get_stretchHeight()",
    "TolvaEngine.GUIStyle::set_stretchHeight(System.Boolean)",
    "TolvaEngine.GUIStyle::Internal_Draw(TolvaEngine.GUIContent,TolvaEngine.Internal_DrawArguments&)",
    "TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2(System.IntPtr,TolvaEngine.Rect&,TolvaEngine.GUIContent,System.Int32,"
    "System.Boolean)",
    "TolvaEngine.GUIStyle::SetDefaultFont(TolvaEngine.Font)",
    "TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,TolvaEngine.GUIContent,"
    "TolvaEngine.Vector2&,TolvaEngine.Vector2&)",
    "TolvaEngine.GUIStyle::Internal_CalcHeight(System.IntPtr,TolvaEngine.GUIContent,System.Single)",
    "TolvaEngine.GUIStyle::Internal_CalcMinMaxWidth(System.IntPtr,TolvaEngine.GUIContent,System.Single&,System.Single&)",
    "TolvaEngine.GUIUtility::Internal_GetPixelsPerPoint()",
    "TolvaEngine.GUIUtility::GetControlID(System.Int32,TolvaEngine.FocusType)",
    "TolvaEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,TolvaEngine.FocusType,TolvaEngine.Rect&)",
    "TolvaEngine.GUIUtility::Internal_GetHotControl()",
    "TolvaEngine.GUIUtility::Internal_SetHotControl(System.Int32)",
    "TolvaEngine.GUIUtility::get_systemCopyBuffer()",
    "TolvaEngine.GUIUtility::set_systemCopyBuffer(System.String)",
    "TolvaEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)",
    "TolvaEngine.GUIUtility::Internal_ExitGUI()",
    "TolvaEngine.GUIUtility::Internal_GetGUIDepth()",
    "TolvaEngine.GUIUtility::set_mouseUsed(System.Boolean)",
    "TolvaEngine.GUIClip::INTERNAL_CALL_Internal_Push(TolvaEngine.Rect&,TolvaEngine.Vector2&,TolvaEngine.Vector2&,System.Boolean)",
    "TolvaEngine.GUIClip::Internal_Pop()",
    "TolvaEngine.GUIClip::INTERNAL_CALL_Unclip_Vector2(TolvaEngine.Vector2&)",
    "TolvaEngine.GUIClip::INTERNAL_CALL_GetMatrix(TolvaEngine.Matrix4x4&)",
    "TolvaEngine.GUIClip::INTERNAL_CALL_SetMatrix(TolvaEngine.Matrix4x4&)",
};
// The count is pinned so that an accidental loss shows at compile time. Three of the signatures
// are split over two adjacent literals, which the compiler joins into one element; a comma
// forgotten between two entries would join them the same way and bring the count down to 74.
static_assert(std::size(kGUIBindings) == 75);

// Looks a native up by its signature text and returns it as a plain function pointer. The cast is
// unchecked, so the caller has to give an Fn that matches the native's real parameters, and an
// unresolved signature comes back as a null pointer rather than as an exception.
template<class Fn>
Fn* NativeCall(const char* signature)
{
    return reinterpret_cast<Fn*>(RuntimeResolveInternalCall(signature));
}

// A script whose GUI method draws on displays 0 and 2; its other method carries no attribute.
class TargetedGUI : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TargetedGUI, TolvaEngine::MonoBehaviour)
public:
    TargetedGUI() {}
    // The attribute value is a bit mask of displays: 5 is 1 + 4, so bits 0 and 2 are set.
    CIL_METHOD(private, void, DrawTargeted, (), cilnat::Attr<GUITargetAttribute, 5>) {}
    CIL_METHOD(private, void, DrawPlain, ()) {}
};
// Per-control state kinds.
class StateA : public System::Object
{
    // StateA and StateB are empty on purpose: the control state test tells them apart by class and
    // by object identity alone.
    CIL_CLASS(StateA, System::Object)
public:
    StateA() {}
};
class StateB : public System::Object
{
    CIL_CLASS(StateB, System::Object)
public:
    StateB() {}
};
// Draws one button through the real natives; records the event types it saw and whether the
// button was clicked, and can leave its pass early.
struct ButtonGUIRecord
{
    // One entry per OnGUI call, so a dispatched event that runs a layout pass first leaves two
    // entries here.
    std::vector<int32_t> types;
    int32_t clicks = 0;
    bool exitAfterButton = false;
};
// Kept global because the component is added by its type and the tests hold no typed reference to
// the script. The round trip fixture resets it in SetUp, so nothing carries over between tests.
ButtonGUIRecord gButtonGUI;

class ButtonGUI : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ButtonGUI, TolvaEngine::MonoBehaviour)
public:
    ButtonGUI() {}
    CIL_METHOD(private, void, OnGUI, ())
    {
        // The object is constant-initialised, so no lookup can happen when it is constructed; the
        // native is found by its text when the call is made.
        static constinit api::InternalCall<bool(Rect*, System::Object*, void*)> button(
            "TolvaEngine.GUI::INTERNAL_CALL_DoButton(TolvaEngine.Rect&,TolvaEngine.GUIContent,System.IntPtr)");
        // The type is read before the button runs, because a button that takes the press turns the
        // event into a used one and the record would then show that instead.
        gButtonGUI.types.push_back(int32_t(Event::get_current()->get_type()));
        // A fresh style avoids any need for a current skin. The local reference also keeps the
        // wrapper, and with it the native record passed below as a raw pointer, alive during the
        // call.
        Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
        Rect rect(0.0f, 0.0f, 100.0f, 20.0f);
        // The native returns true on the release that completes a click, not on the press, so a
        // press and a release together add one.
        if (button(&rect, GUIContent::TempText(Str("Go")).Get(), style->m_NativeStyle))
            ++gButtonGUI.clicks;
        // Raised after the button has done its work, so the hot control and the click count are
        // already up to date when the pass is cut short.
        if (gButtonGUI.exitAfterButton)
            cilnat::RaiseNew<GUIExitException>();
    }
};

// Opens one window each GUI call; the engine runs the window's function afterwards.
std::vector<int32_t> gWindowRuns;

class WindowGUI : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(WindowGUI, TolvaEngine::MonoBehaviour)
public:
    // A field and not a local of OnGUI, since the window is still drawn after OnGUI has returned
    // and the style has to live that long.
    CIL_FIELD(private, Ref<TolvaEngine::GUIStyle>, m_Style);
    WindowGUI() {}
    CIL_METHOD(private, void, OnGUI, ())
    {
        if (m_Style == nullptr)
            m_Style = cilnat::NewObject<TolvaEngine::GUIStyle>();
        // The id 3 given here is what comes back as the argument of DrawWindow. The rectangle
        // covers x from 10 to 110 and y from 10 to 60.
        GUI::Window(3, Rect(10.0f, 10.0f, 100.0f, 50.0f), GUI::WindowFunction::New(this, &WindowGUI::DrawWindow),
                    GUIContent::none, m_Style);
    }
    // Appends two numbers per run, the window id and then the event type, so the expected list in
    // the test reads in pairs.
    CIL_METHOD(private, void, DrawWindow, (int32_t id))
    {
        gWindowRuns.push_back(id);
        gWindowRuns.push_back(int32_t(Event::get_current()->get_type()));
    }
};

// Registers the five script types of these tests under their plain names. A script class added for
// a new test belongs in this list as well.
const TestScripts gScripts([](cilnat::ImageBuilder& image) {
    image.Class<ButtonGUI>("", "ButtonGUI");
    image.Class<WindowGUI>("", "WindowGUI");
    image.Class<TargetedGUI>("", "TargetedGUI");
    image.Class<StateA>("", "StateA");
    image.Class<StateB>("", "StateB");
});

// Sets up the GUI states, the event queue and a recording layout by hand, without creating the
// whole GUI module. Tests here call the bindings and the script classes directly; those that need
// events dispatched to a component use the round trip fixture further down.
class IMGUIEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The states have to exist before GetGUIState(0) is asked for just below.
        CreateGUIStates();
        // The mouse counts as inside the visible area, so pointer events read as they are.
        GetGUIState(0)->clipState.mouseInsideVisibleArea = -1;
        InitializeGUIEventManager();
        SetGUIOwnerLayout(&m_Layout);
    }
    void TearDown() override
    {
        // The registered layout is a member of this fixture, so the global pointer is cleared
        // before the fixture goes away. The remaining steps undo SetUp in reverse order.
        SetGUIOwnerLayout(nullptr);
        CleanupGUIEventManager();
        DestroyGUIStates();
        EngineTest::TearDown();
        // Comes after the base teardown, so the module's shared objects are let go only once the
        // test world has finished with them.
        ReleaseGUIModuleObjects();
    }
    // Reaches the native record behind a script event, so tests can set and read fields without
    // going through the bindings. The event must still have its record; after Cleanup the pointer
    // is null and this must not be called.
    static InputEvent& Native(Ref<Event> event) { return *static_cast<InputEvent*>(event->m_NativeEvent); }
    // Builds an event by writing straight into its new native record. The key code is narrowed to
    // the record's 16 bits, so larger values would be cut.
    static Ref<Event> NewEvent(int32_t type, int32_t modifiers = 0, int32_t keyCode = 0)
    {
        Ref<Event> event = cilnat::NewObject<Event>();
        Native(event).type = type;
        Native(event).modifiers = modifiers;
        Native(event).keyCode = uint16_t(keyCode);
        return event;
    }
    // Writes down the layout calls as text, such as "Begin 43", which lets tests compare both the
    // calls and their order in one check.
    RecordingOwnerLayout m_Layout;
};

// ---- Bindings --------------------------------------------------------------------------------
TEST_F(IMGUIEngineTest, EveryBindingResolvesByItsSignatureText)
{
    for (const char* signature : kGUIBindings)
        EXPECT_NE(RuntimeResolveInternalCall(signature), nullptr) << signature;

    // Declaring a binding with an unknown signature is harmless by itself; the exception comes
    // from calling it, and its message carries the full signature so the missing entry can be
    // found.
    static constinit api::InternalCall<void()> missing("TolvaEngine.GUIClip::Internal_Missing()");
    const Raised raised = Catch([] { missing(); });
    EXPECT_EQ(raised.className, "System.MissingMethodException");
    EXPECT_NE(raised.message.find("TolvaEngine.GUIClip::Internal_Missing()"), std::string::npos) << raised.message;
}

// Covers the two ways a native can lack its object: a null reference passed as the argument, and a
// live wrapper whose record pointer is null. Both must end in the same exception with the message
// "GetRef" instead of a read through a null pointer.
TEST_F(IMGUIEngineTest, RefBindingsOnANullEventOrStyleRaiseGetRef)
{
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    // The record is put aside so it can be handed back at the end of the test.
    void* record = style->m_NativeStyle;
    style->m_NativeStyle = nullptr;
    struct Case
    {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"event type of null", [] { NativeCall<int32_t(System::Object*)>("TolvaEngine.Event::get_type()")(nullptr); }},
        {"pop into null", [] { NativeCall<bool(System::Object*)>("TolvaEngine.Event::PopEvent(TolvaEngine.Event)")(nullptr); }},
        {"style without record", [&] { style->get_wordWrap(); }},
        {"copy of a style without record", [&] { cilnat::NewObject<TolvaEngine::GUIStyle>(style); }},
    };
    for (const Case& c : cases)
    {
        const Raised raised = Catch(c.call);
        EXPECT_EQ(raised.className, "System.NullReferenceException") << c.name;
        EXPECT_EQ(raised.message, "GetRef") << c.name;
    }
    // Gives the record back to its wrapper; otherwise nothing would own it any more and it would
    // never be freed.
    style->m_NativeStyle = record;
}

// ---- Event -----------------------------------------------------------------------------------
TEST_F(IMGUIEngineTest, PopEventOnAnEmptyQueueLeavesTheRecord)
{
    // The target starts with recognisable values, a key press with code 97, so a failed pop that
    // cleared or overwrote the record would be noticed.
    Ref<Event> target = NewEvent(kEventKeyDown, 0, 97);
    EXPECT_FALSE(Event::PopEvent(target));
    EXPECT_EQ(Native(target).type, kEventKeyDown);
    EXPECT_EQ(Native(target).keyCode, 97);

    InputEvent queued;
    queued.type = kEventMouseDown;
    queued.mousePosition[0] = 12.0f;
    // With one event queued the same target is reused: the pop overwrites the key press with the
    // mouse event, position included.
    PushGUIEvent(queued);
    EXPECT_TRUE(Event::PopEvent(target));
    EXPECT_EQ(target->get_rawType(), EventType::MouseDown);
    EXPECT_EQ(target->get_mousePosition().x, 12.0f);
}

// Equality has three rules here: key events compare type, key code and modifiers, mouse events
// compare their position, and repaint events are equal only to themselves.
TEST_F(IMGUIEngineTest, EqualityAndHashFollowTheEventKind)
{
    Ref<Event> repaintA = NewEvent(kEventRepaint);
    Ref<Event> repaintB = NewEvent(kEventRepaint);
    EXPECT_FALSE(repaintA->Equals(repaintB.Object()));
    EXPECT_TRUE(repaintA->Equals(repaintA.Object()));
    EXPECT_FALSE(repaintA->Equals(nullptr));

    // The second event's modifiers are 1 | 32 = 33. Bit 32 is left out of the comparison, so both
    // still count as the same key press.
    Ref<Event> keyA = NewEvent(kEventKeyDown, 1, 97);
    Ref<Event> keyB = NewEvent(kEventKeyDown, 1 | 32, 97);
    EXPECT_TRUE(keyA->Equals(keyB.Object()));
    EXPECT_EQ(keyA->GetHashCode() & ~32, keyB->GetHashCode() & ~32);
    // The next three checks change one thing at a time, first the modifiers, then the key code,
    // then the event type, so a failure points at the part that was ignored.
    EXPECT_FALSE(keyA->Equals(NewEvent(kEventKeyDown, 2, 97).Object()));
    EXPECT_FALSE(keyA->Equals(NewEvent(kEventKeyDown, 1, 98).Object()));
    EXPECT_FALSE(keyA->Equals(NewEvent(kEventKeyUp, 1, 97).Object()));

    // Two separate mouse events are equal while both sit at (5, 0); moving one to (5, 1) is enough
    // to part them.
    Ref<Event> pointerA = NewEvent(kEventMouseDown);
    Ref<Event> pointerB = NewEvent(kEventMouseDown);
    Native(pointerA).mousePosition[0] = Native(pointerB).mousePosition[0] = 5.0f;
    EXPECT_TRUE(pointerA->Equals(pointerB.Object()));
    Native(pointerB).mousePosition[1] = 1.0f;
    EXPECT_FALSE(pointerA->Equals(pointerB.Object()));
}

// Using a layout event is reported but not refused: the type changes to used either way. Callers
// therefore cannot rely on the warning to keep the event intact.
TEST_F(IMGUIEngineTest, UseDuringLayoutWarnsAndStillUsesTheEvent)
{
    Ref<Event> event = NewEvent(kEventLayout);
    event->Use();
    EXPECT_EQ(Native(event).type, kEventUsed);
    ASSERT_EQ(Record().logs.size(), 1u);
    EXPECT_EQ(Record().logs[0].type, 2);
    EXPECT_NE(Record().logs[0].text.find("Layout"), std::string::npos) << Record().logs[0].text;

    Ref<Event> press = NewEvent(kEventMouseDown);
    press->Use();
    EXPECT_EQ(Native(press).type, kEventUsed);
    // Still the single line from the layout event, so using a mouse press adds no warning.
    EXPECT_EQ(Record().logs.size(), 1u);
}

// There is one master event for the displays. Making it current for another display keeps the
// script object and its native record and only rewrites the display index.
TEST_F(IMGUIEngineTest, TheMasterEventIsMadeOnceAndFollowsTheDisplay)
{
    Event::Internal_MakeMasterEventCurrent(0);
    Ref<Event> first = Event::get_current();
    ASSERT_NE(first.Get(), nullptr);
    // The state points at the very record the script event owns, not at a copy, so changes made on
    // one side are seen on the other.
    EXPECT_EQ(GetGUIState(0)->currentEvent, first->m_NativeEvent);
    Event::Internal_MakeMasterEventCurrent(1);
    EXPECT_EQ(Event::get_current().Get(), first.Get());
    EXPECT_EQ(Native(first).displayIndex, 1);
    // Display 1 now points at the same record display 0 was given, which is why the index has to
    // be rewritten on a switch.
    EXPECT_EQ(GetGUIState(1)->currentEvent, first->m_NativeEvent);
}

// Pins the exact text, spaces included, for the four forms: key events, mouse events, commands,
// and other kinds that print just their type name.
TEST_F(IMGUIEngineTest, ToStringOrdersItsValuesByEventKind)
{
    Ref<Event> key = NewEvent(kEventKeyDown, 1, 97);
    // The character is printed as its number, 97 for 'a', while the key code 97 is printed by its
    // name A. A character of 0 drops the whole Character part, as the second check shows.
    Native(key).character = u'a';
    EXPECT_EQ(Text(key->ToString()), "Event:KeyDown   Character: 97   Modifiers: Shift   KeyCode: A");
    Native(key).character = 0;
    EXPECT_EQ(Text(key->ToString()), "Event:KeyDown   Modifiers: Shift   KeyCode: A");

    // Modifier value 2 prints as Control, and the position is printed with one decimal, so 3 and 4
    // become (3.0, 4.0).
    Ref<Event> pointer = NewEvent(kEventMouseDown, 2);
    Native(pointer).mousePosition[0] = 3.0f;
    Native(pointer).mousePosition[1] = 4.0f;
    EXPECT_EQ(Text(pointer->ToString()), "Event: MouseDown   Position: (3.0, 4.0) Modifiers: Control");

    // Type 13 prints as ValidateCommand, and command events add their name in quotes.
    Ref<Event> command = NewEvent(13);
    Native(command).SetCommandName("Copy");
    EXPECT_EQ(Text(command->ToString()), "Event: ValidateCommand  \"Copy\"");
    EXPECT_EQ(Text(NewEvent(kEventRepaint)->ToString()), "Repaint");
}

// Cleanup may run while a display still uses the event's record, and may run twice. The record
// must leave the display before it is freed, and the pointer in the wrapper must become null so
// that the second call finds nothing to free.
TEST_F(IMGUIEngineTest, CleanupFreesTheRecordOnceAndTakesItOffItsDisplay)
{
    Ref<Event> event = NewEvent(kEventKeyDown);
    // Makes display 0 use this event's record, which is the case where freeing it without further
    // care would leave the display with a dangling pointer.
    SetGUIStateNativeEvent(&Native(event));
    ASSERT_EQ(GetGUIState(0)->currentEvent, event->m_NativeEvent);
    auto cleanup = NativeCall<void(System::Object*)>("TolvaEngine.Event::Cleanup()");
    cleanup(event.Get());
    EXPECT_EQ(event->m_NativeEvent, nullptr);
    // The display goes back to an ignore-type record of its own.
    ASSERT_NE(GetGUIState(0)->currentEvent, nullptr);
    // The replacement record belongs to the state itself, and this flag is what marks it as the
    // state's to free.
    EXPECT_TRUE(GetGUIState(0)->ownsCurrentEvent);
    EXPECT_EQ(GetGUIState(0)->currentEvent->type, kEventIgnore);
    EXPECT_EQ(GetGUIState(0)->currentEvent->displayIndex, 0);
    // The second cleanup is a no-op on a null record, but a getter on the same event raises, since
    // it needs the record.
    cleanup(event.Get());
    EXPECT_EQ(Catch([&] { event->get_type(); }).message, "GetRef");

    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    auto styleCleanup = NativeCall<void(System::Object*)>("TolvaEngine.GUIStyle::Cleanup()");
    styleCleanup(style.Get());
    // The same rule for styles: a repeated cleanup finds a null pointer and does nothing.
    styleCleanup(style.Get());
    EXPECT_EQ(style->m_NativeStyle, nullptr);
    Ref<TolvaEngine::GUIStyleState> state = cilnat::NewObject<TolvaEngine::GUIStyleState>();
    ASSERT_NE(state->m_NativeState, nullptr);
    NativeCall<void(System::Object*)>("TolvaEngine.GUIStyleState::Cleanup()")(state.Get());
    EXPECT_EQ(state->m_NativeState, nullptr);
}

// ---- GUIContent and GUIClip ------------------------------------------------------------------
TEST_F(IMGUIEngineTest, TemporaryContentsAreSharedAndClearedAtPassEnd)
{
    // TempText hands out one shared object and overwrites its text, so the first reference reads
    // "two" after the second call. A caller has to use the content before asking for the next one
    // and must not store it.
    Ref<GUIContent> first = GUIContent::TempText(Str("one"));
    Ref<GUIContent> second = GUIContent::TempText(Str("two"));
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(Text(first->m_Caption), "two");
    // Clearing sets the caption to null but the tooltip to an empty string; the two fields are not
    // treated alike.
    GUIContent::ClearTempContents();
    EXPECT_EQ(first->m_Caption.Get(), nullptr);
    EXPECT_EQ(Text(first->m_TooltipText), "");
    // GUIContent.none is a separate object, so clearing the temporary content leaves its caption
    // as an empty string and not null.
    Ref<GUIContent> none = GUIContent::none;
    ASSERT_NE(none->m_Caption.Get(), nullptr);
    EXPECT_EQ(Text(none->m_Caption), "");

    GUIContent::Record record{};
    // The image is a reference-type field, which cannot be marshalled to the native record, so the
    // conversion raises for the class as a whole, even for a content without an image.
    const Raised raised = Catch([&] { GUIContent::Marshal::ToNative(*none.Get(), record); });
    EXPECT_EQ(raised.className, "System.Runtime.InteropServices.MarshalDirectiveException");
    EXPECT_EQ(raised.message, "Cannot marshal field 'm_Image' of type 'GUIContent': Reference type field marshaling is not supported.");
}

// No constructor leaves a text field null: the parameterless one fills both with empty strings.
// The copy constructor takes the field values, so later changes to the copy do not reach its
// source.
TEST_F(IMGUIEngineTest, ConstructorsAndSettersFillTheThreeFields)
{
    Ref<GUIContent> empty = cilnat::NewObject<GUIContent>();
    EXPECT_EQ(Text(empty->m_Caption), "");
    EXPECT_EQ(Text(empty->m_TooltipText), "");
    EXPECT_EQ(empty->m_Image.Get(), nullptr);
    Ref<GUIContent> tipped = cilnat::NewObject<GUIContent>(Str("Go"), Str("starts"));
    Ref<GUIContent> copy = cilnat::NewObject<GUIContent>(tipped);
    EXPECT_EQ(Text(copy->m_Caption), "Go");
    EXPECT_EQ(Text(copy->m_TooltipText), "starts");
    copy->set_caption(Str("Stop"));
    copy->set_tooltipText(Str("ends"));
    EXPECT_EQ(Text(copy->m_Caption), "Stop");
    EXPECT_EQ(Text(copy->m_TooltipText), "ends");
    EXPECT_EQ(Text(tipped->m_Caption), "Go") << "the copy owns its fields";
    // The copy constructor reads from its argument without a fallback, so a null source raises
    // instead of giving an empty content.
    const Raised raised = Catch([&] { cilnat::NewObject<GUIContent>(Ref<GUIContent>()); });
    EXPECT_EQ(raised.className, "System.NullReferenceException");
}

TEST_F(IMGUIEngineTest, UnclipWithoutARegionAppliesTheGUIMatrixOnly)
{
    // Scales by 2 and then moves by (10, 20), so the point (1, 1) becomes (1 * 2 + 10, 1 * 2 + 20)
    // = (12, 22). With no region pushed, no clip offset is added to that.
    Matrix4x4 scale = Matrix4x4::TRS(Vector3(10.0f, 20.0f, 0.0f), Quaternion::get_identity(), Vector3(2.0f, 2.0f, 1.0f));
    GUIClip::SetMatrix(scale);
    const Vector2 p = GUIClip::Unclip(Vector2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 22.0f);
    GUIClip::SetMatrix(Matrix4x4::get_identity());
}

// ---- Styles and skins ------------------------------------------------------------------------
TEST_F(IMGUIEngineTest, StyleWrappersAreCachedAndCopiesOwnTheirRecords)
{
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    // The getters return the same wrapper object on repeated calls, so a script can hold on to one
    // and compare it by reference.
    EXPECT_EQ(style->get_normal().Get(), style->get_normal().Get());
    EXPECT_EQ(style->get_margin().Get(), style->get_margin().Get());
    EXPECT_EQ(style->get_padding().Get(), style->get_padding().Get());
    // The padding wrapper writes into the style's own native record, which is why the 7 is visible
    // there without any step to apply it.
    style->get_padding()->set_left(7);
    EXPECT_EQ(static_cast<::GUIStyle*>(style->m_NativeStyle)->padding.left, 7);
    style->set_name(Str("first"));

    // Copying makes a second native record with the same values. The checks below change the
    // copy's name and word wrap and then read the source style, which must be untouched.
    Ref<TolvaEngine::GUIStyle> copy = cilnat::NewObject<TolvaEngine::GUIStyle>(style);
    EXPECT_NE(copy->m_NativeStyle, style->m_NativeStyle);
    EXPECT_EQ(Text(copy->get_name()), "first");
    EXPECT_EQ(copy->get_padding()->get_left(), 7);
    copy->set_name(Str("second"));
    copy->set_wordWrap(true);
    EXPECT_EQ(Text(style->get_name()), "first");
    EXPECT_FALSE(style->get_wordWrap());
}

TEST_F(IMGUIEngineTest, ANullContentReachingTheNativesWarnsAndMeasuresAsEmpty)
{
    // Bound directly to the native so that a null content really gets there, without any script
    // method in between.
    static constinit api::InternalCall<void(void*, System::Object*, Vector2*, Vector2*)> calcSize(
        "TolvaEngine.GUIStyle::INTERNAL_CALL_Internal_CalcSizeWithConstraints(System.IntPtr,TolvaEngine.GUIContent,"
        "TolvaEngine.Vector2&,TolvaEngine.Vector2&)");
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    Vector2 constraints(0.0f, 0.0f);
    Vector2 empty, none;
    LogCapture capture;
    calcSize(style->m_NativeStyle, nullptr, &constraints, &empty);
    EXPECT_EQ(capture.Count("GUIContent is null. Use GUIContent.none."), 1u);
    // GUIContent.none must measure the same as null but without a second warning, so the count
    // stays at 1.
    calcSize(style->m_NativeStyle, GUIContent::none.Get().Get(), &constraints, &none);
    EXPECT_EQ(capture.Count("GUIContent is null. Use GUIContent.none."), 1u) << "GUIContent.none does not warn";
    EXPECT_FLOAT_EQ(empty.x, none.x);
    EXPECT_FLOAT_EQ(empty.y, none.y);
}

// The answer is true only when three things hold together: word wrap is on, no fixed height is
// set, and the image position still lets the text decide. The test breaks the last two one after
// the other.
TEST_F(IMGUIEngineTest, HeightDependsOnWidthOnlyForFreeWrappedText)
{
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    style->set_wordWrap(true);
    EXPECT_TRUE(style->HeightDependsOnWidth());
    // Written through the native record, because the binding table offers getters but no setters
    // for the fixed height and the image position.
    static_cast<::GUIStyle*>(style->m_NativeStyle)->fixedHeight = 20.0f;
    EXPECT_FALSE(style->HeightDependsOnWidth());
    // The fixed height goes back to 0 first, so that the next check depends on the image position
    // alone.
    static_cast<::GUIStyle*>(style->m_NativeStyle)->fixedHeight = 0.0f;
    static_cast<::GUIStyle*>(style->m_NativeStyle)->imagePosition = 2;
    EXPECT_FALSE(style->HeightDependsOnWidth());
}

// A handler that reads GUISkin.current during the notification must already see the new skin. It
// therefore notes what is current at the time it runs, and the test compares that with the skin
// being set.
TEST_F(IMGUIEngineTest, MakeCurrentSetsTheSkinBeforeItNotifies)
{
    Ref<GUISkin> previous = GUISkin::current;
    Ref<GUISkin> skin = ScriptableObject::CreateInstance<GUISkin>();
    std::vector<GUISkin*> seen;
    // The handler captures a local vector by reference, so it has to be detached before the test
    // returns.
    GUISkin::skinChanged = GUISkinChangedHandler::New([&seen] { seen.push_back(Ref<GUISkin>(GUISkin::current).Get()); });
    skin->MakeCurrent();
    GUISkin::skinChanged = nullptr;
    EXPECT_EQ(seen, (std::vector<GUISkin*>{skin.Get()}));
    EXPECT_EQ(Ref<GUISkin>(GUISkin::current).Get(), skin.Get());
    // Without a subscriber the change is silent.
    EXPECT_EQ(Catch([&] { skin->MakeCurrent(); }).className, "");
    EXPECT_EQ(seen.size(), 1u);
    // The current skin is static and outlives the test, so the earlier one is put back.
    GUISkin::current = previous;
}

TEST_F(IMGUIEngineTest, DrawWithNullContentLogsAndDrawsNothing)
{
    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    const Raised raised = Catch([&] { style->Draw(Rect(0, 0, 10, 10), Ref<GUIContent>(), 3, false); });
    // An empty class name means that nothing was raised; the null content is reported by one log
    // entry instead.
    EXPECT_EQ(raised.className, "");
    ASSERT_EQ(Record().logs.size(), 1u);
    EXPECT_EQ(Record().logs[0].type, 0);
}

// Lookups by name search the custom styles before the built-in ones and ignore case, while
// properties such as the button getter keep returning the built-in style. A name that is not found
// gives the shared error style from GetStyle, together with a warning.
TEST_F(IMGUIEngineTest, SkinLookupsIgnoreCaseAndCustomStylesWinInLookupsOnly)
{
    Ref<GUISkin> skin = ScriptableObject::CreateInstance<GUISkin>();
    Ref<TolvaEngine::GUIStyle> custom = cilnat::NewObject<TolvaEngine::GUIStyle>();
    custom->set_name(Str("Button"));
    Ref<TolvaEngine::GUIStyle> extra = cilnat::NewObject<TolvaEngine::GUIStyle>();
    extra->set_name(Str("health"));
    // Three slots with only the first and last filled: the null in the middle checks that building
    // the lookup skips empty entries.
    Ref<cilnat::Array<Ref<TolvaEngine::GUIStyle>>> customs = cilnat::Array<Ref<TolvaEngine::GUIStyle>>::New(3);
    (*customs)[0] = custom;
    (*customs)[2] = extra;
    skin->set_customStyles(customs);

    Ref<TolvaEngine::GUIStyle> label = skin->GetStyle(Str("LABEL"));
    EXPECT_EQ(label.Get(), skin->get_label().Get());
    EXPECT_EQ(Text(label->get_name()), "label");
    // The custom style named "Button" hides the built-in one in a lookup, yet the next check shows
    // that the button property is not redirected to it.
    EXPECT_EQ(skin->GetStyle(Str("button")).Get(), custom.Get());
    EXPECT_NE(skin->get_button().Get(), custom.Get());
    EXPECT_EQ(skin->FindStyle(Str("HEALTH")).Get(), extra.Get());
    EXPECT_EQ(skin->GetStyle(Str("horizontalscrollbarthumb")).Get(), skin->FindStyle(Str("HorizontalScrollbarThumb")).Get());
    // Nothing may have been logged by the successful lookups, so the single entry expected further
    // down can only come from the missing name.
    EXPECT_TRUE(Record().logs.empty());

    Ref<TolvaEngine::GUIStyle> missing = skin->GetStyle(Str("nothing"));
    EXPECT_EQ(missing.Get(), GUISkin::get_errorStyle().Get());
    ASSERT_EQ(Record().logs.size(), 1u);
    EXPECT_EQ(Record().logs[0].type, 2);
    EXPECT_NE(Record().logs[0].text.find("'nothing'"), std::string::npos) << Record().logs[0].text;
    EXPECT_TRUE(missing->get_stretchHeight());
    // The error style is made to stand out: its normal text colour is pure red, (1, 0, 0).
    const ::GUIStyle& error = *static_cast<::GUIStyle*>(missing->m_NativeStyle);
    EXPECT_EQ(error.states[0].textColor.r, 1.0f);
    EXPECT_EQ(error.states[0].textColor.g, 0.0f);
    EXPECT_EQ(error.states[0].textColor.b, 0.0f);

    Record().Clear();
    // The native side is destroyed while the script object is still referenced. A lookup on it
    // then logs and returns null instead of searching the styles it still holds.
    TolvaEngine::Object::DestroyImmediate(skin, false);
    EXPECT_EQ(skin->FindStyle(Str("label")).Get(), nullptr);
    ASSERT_EQ(Record().logs.size(), 1u);
    EXPECT_EQ(Record().logs[0].type, 0);
}

// Converting a string to a style goes through the current skin. Without a usable skin the result
// is the error style and one log entry, never a null style.
TEST_F(IMGUIEngineTest, AStyleNamedByTextComesFromTheCurrentSkinOrIsTheErrorStyle)
{
    Ref<GUISkin> skin = ScriptableObject::CreateInstance<GUISkin>();
    Ref<GUISkin> destroyed = ScriptableObject::CreateInstance<GUISkin>();
    // Leaves a reference that is not null but whose engine object is gone; it must be handled like
    // having no skin.
    TolvaEngine::Object::DestroyImmediate(destroyed, false);
    struct Case
    {
        const char* name;
        Ref<GUISkin> current;
        bool found;
        int32_t logType; // -1: nothing logged
    };
    const Case cases[] = {
        {"no current skin", nullptr, false, 0},
        {"a destroyed current skin", destroyed, false, 0},
        {"a live current skin", skin, true, -1},
    };
    for (const Case& c : cases)
    {
        // Cleared per case, so the count of one below belongs to this case alone.
        Record().Clear();
        GUISkin::current = c.current;
        Ref<TolvaEngine::GUIStyle> style = TolvaEngine::GUIStyle::op_Implicit(Str("Button"));
        if (c.found)
        {
            EXPECT_EQ(style.Get(), skin->get_button().Get()) << c.name;
        }
        else
        {
            EXPECT_EQ(style.Get(), GUISkin::get_errorStyle().Get()) << c.name;
        }
        if (c.logType < 0)
        {
            EXPECT_TRUE(Record().logs.empty()) << c.name;
        }
        else
        {
            ASSERT_EQ(Record().logs.size(), 1u) << c.name;
            EXPECT_EQ(Record().logs[0].type, c.logType) << c.name;
        }
    }
    // Resets the static current skin so that no later test finds the one created here.
    GUISkin::current = nullptr;
}

// Two kinds of wrapper share one class: a standalone state allocates and frees its record, while a
// state taken from a style points into the style's record. Freeing the second kind would release
// memory in the middle of another record.
TEST_F(IMGUIEngineTest, AStandaloneStyleStateOwnsItsRecordAndAStylesStateDoesNot)
{
    Ref<TolvaEngine::GUIStyleState> standalone = cilnat::NewObject<TolvaEngine::GUIStyleState>();
    ASSERT_NE(standalone->m_NativeState, nullptr);
    // This reference points into the wrapper's native record, so it must not be read after the
    // standalone state is finalised at the end of the test.
    const ::GUIStyleState& record = *static_cast<::GUIStyleState*>(standalone->m_NativeState);
    EXPECT_EQ(record.background, 0);
    EXPECT_EQ(record.textColor.r, 0.0f);
    EXPECT_EQ(record.textColor.a, 1.0f);
    standalone->set_textColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(record.textColor.g, 0.5f);

    Ref<TolvaEngine::GUIStyle> style = cilnat::NewObject<TolvaEngine::GUIStyle>();
    Ref<TolvaEngine::GUIStyleState> normal = style->get_normal();
    EXPECT_EQ(normal.Get(), style->get_normal().Get());
    // The address is that of the first state inside the style's record, which shows that no
    // separate record was made for it.
    EXPECT_EQ(normal->m_NativeState, &static_cast<::GUIStyle*>(style->m_NativeStyle)->states[0]);
    // A state of a style leaves the style's record alone when it is finalised; a standalone
    // one frees its own.
    normal->Finalize();
    EXPECT_EQ(normal->m_NativeState, &static_cast<::GUIStyle*>(style->m_NativeStyle)->states[0]);
    standalone->Finalize();
    EXPECT_EQ(standalone->m_NativeState, nullptr);
}

// ---- GUI utility -----------------------------------------------------------------------------
TEST_F(IMGUIEngineTest, PassEntryPointsOpenAndCloseTheOwnerLayout)
{
    // Mode 0 with owner 42: the id is stored, but no "Begin 42" is recorded.
    GUIUtility::BeginGUI(0, 42, 0);
    EXPECT_EQ(GUIUtility::ownerInstanceID.Get(), 42);
    Ref<GUIContent> temp = GUIContent::TempText(Str("kept"));
    Event::Internal_MakeMasterEventCurrent(0);
    Native(Event::get_current()).type = kEventLayout;
    GUIUtility::EndGUI(0);
    EXPECT_EQ(m_Layout.calls, (std::vector<std::string>{"Select 42"}));
    // Without a layout the pass end still lets go of the shared content's text.
    EXPECT_EQ(temp->m_Caption.Get(), nullptr);
    EXPECT_EQ(Text(temp->m_TooltipText), "");

    m_Layout.calls.clear();
    // On a repaint event the layout step is left out, so only the begin and the final select
    // appear.
    Native(Event::get_current()).type = kEventRepaint;
    GUIUtility::BeginGUI(0, 43, 1);
    GUIUtility::EndGUI(1);
    EXPECT_EQ(m_Layout.calls, (std::vector<std::string>{"Begin 43", "Select 43"}));

    m_Layout.calls.clear();
    // On a layout event mode 1 runs "Screen" and mode 2 runs "FullArea", each between the begin
    // and the select.
    Native(Event::get_current()).type = kEventLayout;
    GUIUtility::BeginGUI(0, 44, 1);
    GUIUtility::EndGUI(1);
    GUIUtility::BeginGUI(0, 44, 1);
    GUIUtility::EndGUI(2);
    EXPECT_EQ(m_Layout.calls, (std::vector<std::string>{"Begin 44", "Screen", "Select 44", "Begin 44", "FullArea", "Select 44"}));
}

// A layout pass that raises ends the pass end there: the owner's record is not selected again
// and the exception reaches the engine, which then reports it.
TEST_F(IMGUIEngineTest, AnExceptionInTheLayoutPassLeavesThePassEnd)
{
    struct RaisingLayout : RecordingOwnerLayout
    {
        void LayoutScreen() override
        {
            // The call is recorded before the raise, so the list proves that the layout step was
            // reached.
            RecordingOwnerLayout::LayoutScreen();
            cilnat::RaiseNew<System::InvalidOperationException>();
        }
    } layout;
    SetGUIOwnerLayout(&layout);
    Event::Internal_MakeMasterEventCurrent(0);
    Native(Event::get_current()).type = kEventLayout;
    GUIUtility::BeginGUI(0, 45, 1);
    EXPECT_EQ(Catch([] { GUIUtility::EndGUI(1); }).className, "System.InvalidOperationException");
    // There is no "Select 45" at the end, because the exception leaves EndGUI before that step.
    EXPECT_EQ(layout.calls, (std::vector<std::string>{"Begin 45", "Screen"}));
    // The raising layout is a local object, so the global pointer must go back to the fixture's
    // layout before this scope ends.
    SetGUIOwnerLayout(&m_Layout);
}

// A script method called by reflection has its exceptions wrapped, so the check has to follow the
// inner exceptions down to the innermost one. It must also stop cleanly at a null, both for a
// wrapper without an inner exception and for no exception at all.
TEST_F(IMGUIEngineTest, ExitExceptionsAreRecognisedThroughInvocationWrappers)
{
    using System::Reflection::TargetInvocationException;
    Ref<System::Exception> exit = cilnat::NewObject<GUIExitException>();
    // Builds one wrapper layer by setting the inner exception field directly; nesting the calls
    // gives deeper chains.
    auto wrap = [](Ref<System::Exception> inner) {
        Ref<System::Exception> wrapper = cilnat::NewObject<TargetInvocationException>();
        wrapper->_innerException = inner;
        return wrapper;
    };
    EXPECT_TRUE(GUIUtility::IsExitException(exit));
    EXPECT_TRUE(GUIUtility::IsExitException(wrap(wrap(exit))));
    EXPECT_FALSE(GUIUtility::IsExitException(wrap(nullptr)));
    EXPECT_FALSE(GUIUtility::IsExitException(cilnat::NewObject<System::InvalidOperationException>()));
    EXPECT_FALSE(GUIUtility::IsExitException(nullptr));
    EXPECT_TRUE(GUIUtility::EndGUIFromException(wrap(exit)));
}

TEST_F(IMGUIEngineTest, GUITargetAttributeValueOrMinusOne)
{
    Ref<System::Type> type = System::TypeOps::Of<TargetedGUI>();
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(type, Str("DrawTargeted")), 5);
    // A method without the attribute and a method that does not exist both give -1, so a caller
    // cannot tell the two apart from the result.
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(type, Str("DrawPlain")), -1);
    EXPECT_EQ(GUITargetAttribute::GetGUITargetAttrValue(type, Str("Missing")), -1);
}

TEST_F(IMGUIEngineTest, RotateAroundPointTurnsLaterDrawingAboutThePoint)
{
    GUIClip::SetMatrix(Matrix4x4::get_identity());
    GUIUtility::RotateAroundPoint(90.0f, Vector2(100.0f, 100.0f));
    const Matrix4x4 m = GUIClip::GetMatrix();
    // The point lies (100, 0) away from the pivot (100, 100). A turn by 90 degrees makes that
    // offset (0, 100), so the result is (100, 200).
    const Vector3 p = m.MultiplyPoint3x4(Vector3(200.0f, 100.0f, 0.0f));
    // A tolerance is needed because the sine and cosine of 90 degrees are not exact in single
    // precision.
    EXPECT_NEAR(p.x, 100.0f, 1e-3f);
    EXPECT_NEAR(p.y, 200.0f, 1e-3f);
    GUIClip::SetMatrix(Matrix4x4::get_identity());
}

// One control id holds one state object at a time. Asking with the same type returns the stored
// object; asking with another type replaces it, so the earlier state is lost and a later request
// for the first type starts afresh.
TEST_F(IMGUIEngineTest, ControlStateObjectsFollowTheAskedType)
{
    Ref<System::Type> a = System::TypeOps::Of<StateA>();
    Ref<System::Type> b = System::TypeOps::Of<StateB>();
    Ref<System::Object> firstA = GUIUtility::ControlStateObject(a, 900);
    EXPECT_EQ(GUIUtility::ControlStateObject(a, 900).Get(), firstA.Get());
    Ref<System::Object> firstB = GUIUtility::ControlStateObject(b, 900);
    EXPECT_EQ(firstB->GetClass(), cilnat::ClassOf<StateB>());
    Ref<System::Object> secondA = GUIUtility::ControlStateObject(a, 900);
    // firstA still holds the first object, so its address cannot have been reused and comparing
    // pointers is a valid test for a new one.
    EXPECT_NE(secondA.Get(), firstA.Get());
    EXPECT_EQ(secondA->GetClass(), cilnat::ClassOf<StateA>());
}

// The check rests on the GUI depth of the current state: 0 means outside a pass and raises, and a
// depth of 1 is enough to pass.
TEST_F(IMGUIEngineTest, GUICallsOutsideAPassRaiseArgumentException)
{
    const Raised outside = Catch([] { GUIUtility::RequireGUIDepth(); });
    EXPECT_EQ(outside.className, "System.ArgumentException");
    EXPECT_EQ(Catch([] { GUI::get_skin(); }).className, "System.ArgumentException");
    GetCurrentGUIState().guiDepth = 1;
    EXPECT_EQ(Catch([] { GUIUtility::RequireGUIDepth(); }).className, "");
    // The depth was set by hand without opening a pass, so it is set back by hand too.
    GetCurrentGUIState().guiDepth = 0;
}

// The test world has no built-in skin to load, so the getter logs the error and returns null;
// callers must cope with a null skin.
TEST_F(IMGUIEngineTest, WithoutABuiltInSkinTheDefaultSkinIsNullWithAnError)
{
    LogCapture capture;
    EXPECT_EQ(GUIUtility::get_defaultSkin().Get(), nullptr);
    EXPECT_TRUE(capture.Contains("Failed to find default skin in editor resources!"));
}
// A skin stored before the custom style list was renamed: only "customStyles".
struct FormerSkin
{
    std::vector<::GUIStyle> customStyles;
    // Both transfer types report the same type name, so the data written from this one can be read
    // as the same kind of object by SkinFields.
    static const char* GetTypeString() { return "GUISkin"; }
    template<class T>
    void Transfer(T& transfer)
    {
        // The name given here goes into the type tree and is what the converting read has to match
        // against the renamed script field.
        transfer.Transfer(customStyles, "customStyles");
    }
};
// Reads stored data into a live script skin by walking the script class's own fields, the way a
// script object is loaded, instead of naming them one by one.
struct SkinFields
{
    Ref<GUISkin> skin;
    static const char* GetTypeString() { return "GUISkin"; }
    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptFields(transfer, reinterpret_cast<ScriptingObjectPtr>(skin.Object()), cilnat::ClassOf<GUISkin>(), nullptr);
    }
};
// Serializes style fields through the GUI module's style class; nothing else of the module.
class StyleClassOnlyGUI : public IIMGUI
{
public:
    int32_t GetScriptGUIValue(const void*) override { return 0; }
    void AddGUIBehaviour(IntrusiveListNode<::Behaviour>&, int32_t) override {}
    bool RunBehaviourGUI(void*, void*&, const void*, int32_t) override { return false; }
    void ReleaseGUIState(void*) override {}
    // The one answer that matters here: it tells the serializer which script class stands for a
    // style field. The other methods do nothing and report no GUI.
    void* GetGUIStyleClass() override { return cilnat::ClassOf<TolvaEngine::GUIStyle>(); }
};

// Writes two styles under the former field name, then reads them into a current skin through a
// type tree, which lets the reader match fields by name instead of by position.
TEST_F(IMGUIEngineTest, StoredCustomStylesLoadUnderTheirFormerName)
{
    IIMGUI* previous = GetIIMGUI();
    // Remembers whether the transfer tables were there before, since they are global and have to
    // be left as they were found.
    const bool hadTables = GetTransferFunctionTable(kScriptTransferConvertingRead) != nullptr;
    StyleClassOnlyGUI styles;
    // The GUI module is swapped before the tables are registered, and the clean-up below keeps the
    // same order: module first, then tables.
    SetIIMGUI(&styles);
    RegisterScriptTransferFunctionTables();
    FormerSkin stored;
    stored.customStyles.resize(2);
    stored.customStyles[0].name = "Heading";
    stored.customStyles[1].name = "Small";
    stored.customStyles[1].fontSize = 9;
    // The tree describes the layout of the stored data, not that of the current class; without it
    // the converting read could not tell which field the bytes belong to.
    TypeTree tree;
    GenerateTypeTree(stored, tree);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteToBytes(stored, bytes));
    SkinFields fields{ScriptableObject::CreateInstance<GUISkin>()};
    EXPECT_TRUE(ReadFromBytesConverting(fields, tree, bytes));
    SetIIMGUI(previous);
    if (hadTables)
        RegisterScriptTransferFunctionTables();
    else
        ClearTransferFunctionTables();

    Ref<cilnat::Array<Ref<TolvaEngine::GUIStyle>>> custom = fields.skin->get_customStyles();
    ASSERT_NE(custom.Get(), nullptr);
    ASSERT_EQ(custom->Length(), 2);
    EXPECT_EQ((*custom)[0]->get_name()->ToUtf8(), "Heading");
    EXPECT_EQ((*custom)[1]->get_name()->ToUtf8(), "Small");
    // The loaded list also has to feed the name lookup: "small" finds the style stored as "Small",
    // as the same object that sits in the array.
    EXPECT_EQ(fields.skin->FindStyle(System::String::New("small")).Get(), (*custom)[1].Get());
    TolvaEngine::Object::DestroyImmediate(fields.skin, false);
}

// ---- Engine round trip -----------------------------------------------------------------------
class IMGUIRoundTripTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        gButtonGUI = ButtonGUIRecord{};
        // The module is created before the component is added, so it is already in place when the
        // script with an OnGUI method arrives.
        CreateIMGUIModule();
        Ref<TolvaEngine::GameObject> go = NewGameObject("GUI");
        ::GameObject* native = static_cast<::GameObject*>(go->cachedPtr);
        ScriptingObjectPtr added = AddComponentWithType(
            *native, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<ButtonGUI>().Object()));
        ASSERT_NE(added, nullptr);
    }
    void TearDown() override
    {
        // The module goes before the world it serves, the reverse of the order in SetUp.
        CleanupIMGUIModule();
        EngineTest::TearDown();
        ReleaseGUIModuleObjects();
    }
    // Sends one event through the dispatcher and returns the type that display 0's current event
    // has afterwards. The result is kEventUsed when a control took the event and the type that was
    // sent when nobody did.
    static int32_t Dispatch(int32_t type, float x, float y)
    {
        InputEvent event(0);
        event.type = type;
        event.mousePosition[0] = x;
        event.mousePosition[1] = y;
        GetGUIEventDispatcher()->DoGUIEvent(event, true);
        return GetGUIState(0)->currentEvent->type;
    }
};

TEST_F(IMGUIRoundTripTest, OnGUISeesTheDispatchedEventAndItsButtonClicks)
{
    // The point (10, 10) lies inside the button's 100 by 20 rectangle, so the press is taken and
    // reads as used.
    EXPECT_EQ(Dispatch(kEventMouseDown, 10.0f, 10.0f), kEventUsed);
    // One dispatched event calls OnGUI twice, first for layout and then for the event itself.
    EXPECT_EQ(gButtonGUI.types, (std::vector<int32_t>{kEventLayout, kEventMouseDown}));
    EXPECT_NE(GetHotControl(), 0) << "the button took the mouse";
    // The release over the same button completes the click and gives up the hot control.
    Dispatch(kEventMouseUp, 10.0f, 10.0f);
    EXPECT_EQ(gButtonGUI.clicks, 1);
    EXPECT_EQ(GetHotControl(), 0);
}

// An exit exception is a normal way to leave a pass early. It must not reach the log, and it must
// not change whether the event counts as used.
TEST_F(IMGUIRoundTripTest, AnExitExceptionEndsThePassWithoutALogLine)
{
    gButtonGUI.exitAfterButton = true;
    LogCapture capture;
    // The button uses the press: the pass counts as used.
    EXPECT_EQ(Dispatch(kEventMouseDown, 10.0f, 10.0f), kEventUsed);
    // A move nobody uses stays unused.
    EXPECT_EQ(Dispatch(kEventMouseMove, 300.0f, 300.0f), kEventMouseMove);
    // Two dispatched events with two passes each make four entries, so leaving the layout pass
    // early does not stop the event pass that follows it.
    EXPECT_EQ(gButtonGUI.types.size(), 4u);
    EXPECT_TRUE(Record().loggedExceptions.empty());
    for (const std::string& line : capture.Lines())
        EXPECT_EQ(line.find("Exception"), std::string::npos) << line;
    // The press was never followed by a release, so the button still holds the hot control and it
    // is cleared by hand.
    SetHotControl(0);
}
TEST_F(IMGUIRoundTripTest, TheEngineRunsAScriptWindowThroughCallWindowDelegate)
{
    // The list is global and the fixture does not reset it, so the test starts by emptying it.
    gWindowRuns.clear();
    Ref<TolvaEngine::GameObject> go = NewGameObject("Window");
    ::GameObject* native = static_cast<::GameObject*>(go->cachedPtr);
    ASSERT_NE(AddComponentWithType(*native, reinterpret_cast<ScriptingObjectPtr>(System::TypeOps::Of<WindowGUI>().Object())),
              nullptr);
    LogCapture capture;
    Dispatch(kEventRepaint, 20.0f, 20.0f);
    // The window function runs once in the layout pass and once in the repaint pass, and gets the
    // id 3 both times. Each run adds an id and an event type, which gives four numbers.
    EXPECT_EQ(gWindowRuns, (std::vector<int32_t>{3, kEventLayout, 3, kEventRepaint}));
    EXPECT_FALSE(capture.Contains("Unable to find method CallWindowDelegate"));
    EXPECT_TRUE(Record().loggedExceptions.empty());
}
} // namespace IMGUIEngine
} // namespace EngineTests
