// Selectables and buttons: the state from the pointer, selection and interactable flags, the
// tinted look, navigation, canvas groups, the class-wide list, clicks and submits.
#include <gtest/gtest.h>

#include <algorithm>

#include "EventTestKit.h"
#include "ImageTestWorld.h"
#include "NativeAnimator.h"
#include "api/objects/GameObject.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "ui/controls/Button.h"
#include "ui/controls/Selectable.h"
#include "ui/core/Image.h"

namespace UITests
{
namespace
{
// The receivers' operations reachable from the tests.
class OpenSelectable : public Selectable
{
    CIL_CLASS(OpenSelectable, Selectable)
public:
    OpenSelectable() {}
    // Runs the control's own group handler by hand, so a test can make it read the groups above it
    // again at a chosen moment.
    CIL_METHOD(public, void, GroupsChanged, ()) { OnCanvasGroupChanged(); }
};

// Builds OpenSelectable into the test image. NewControl adds this class by default, so the tests
// depend on this constant being initialised with the other globals.
const EngineTests::TestScripts gSelectableScripts([](cilnat::ImageBuilder& image) {
    image.Class<OpenSelectable>("UITests", "OpenSelectable");
});

// Each test gets its own event system and overlay canvas. Controls hang under the canvas unless a
// parent is passed, and the tests call the handlers directly, so flags change at once while
// colours need frames to finish fading.
class SelectableTest : public EventTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first; the time steps are written last so that they are the values
        // in force when the test body starts.
        EventTest::SetUp();
        m_System = NewSystem();
        m_Canvas = NewOverlayCanvas("Canvas");
        // A fade of the default 0.1 s takes four frames.
        TestTime::Delta() = 0.025f;
        // Both clocks take the same step, so the frame counts hold whichever clock a fade uses.
        // The submit test sets them apart on purpose.
        TestTime::UnscaledDelta() = 0.025f;
    }

    // A control with a test graphic as its target, its rect centred at (x, y).
    template<class T = OpenSelectable>
    Ref<T> NewControl(const char* name, float x = 0.0f, float y = 0.0f, Ref<TolvaEngine::Transform> parent = nullptr)
    {
        // The graphic exists before the control is added to it. Nothing here sets the target
        // graphic, yet Look reads it, so the control has to pick it up from its own object.
        Ref<TestGraphic> graphic = NewGraphic(name, parent.Get() != nullptr ? parent : m_Canvas->get_transform(), 100.0f, 50.0f);
        graphic->get_transform()->set_localPosition(Vector3(x, y, 0.0f));
        return Add<T>(Ref<Component>(graphic));
    }
    // Reads the colour on the canvas renderer, where the tint lands, not a colour stored on the
    // graphic. The control must still have a target graphic.
    static Color Look(Ref<Selectable> control) { return control->get_targetGraphic()->get_canvasRenderer()->GetColor(); }
    void Settle()
    {
        // Six frames of 0.025 s make 0.15 s, past the 0.1 s fade with two frames to spare.
        for (int i = 0; i < 6; ++i)
            StepFrame();
    }
    // Makes a fresh record for each call, so no state leaks from one event to the next. Tests that
    // press a control pass its own object as the pressed one.
    Ref<PointerEventInfo> Pointer(PointerButton button = PointerButton::Left, Ref<TolvaEngine::GameObject> pressed = nullptr)
    {
        Ref<PointerEventInfo> record = PointerEventInfo::New(m_System);
        record->pointerButton = button;
        record->set_pressedObject(pressed);
        return record;
    }

    Ref<EventSystem> m_System;
    Ref<Canvas> m_Canvas;
};

// Turns the native object that NewObject returns into the managed reference the UI classes take.
// The cast checks nothing, so the wrapper must really be that of a game object.
Ref<TolvaEngine::GameObject> Managed(::GameObject* go)
{
    return Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(go)));
}

// Compares each channel with a small tolerance, because a colour reached through a fade is the sum
// of several float steps.
void ExpectColor(Color actual, Color expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
    EXPECT_NEAR(actual.a, expected.a, 1e-5f);
}

TEST_F(SelectableTest, InteractableFalseClearsTheSelectionAndFadesToDisabled)
{
    Ref<OpenSelectable> control = NewControl("Control");
    const ColorBlock colors = ColorBlock::get_defaults();
    ExpectColor(Look(control), colors.get_normalColor());

    // Sets two causes of the highlight, pointer and selection. Clearing interactable removes the
    // selection but leaves the pointer flag, which the end of the test relies on.
    control->HandlePointerEnter(Pointer());
    m_System->SetSelectedGameObject(control->get_gameObject());
    ASSERT_TRUE(control->get_hasSelection());
    Settle();
    EXPECT_EQ(control->get_currentState(), InteractionState::Highlighted);
    ExpectColor(Look(control), colors.get_highlightedColor());

    // The setter itself takes the first step of the fade, with no frame in between. Starting from
    // alpha 1, a disabled alpha of 0.5 would read 1 - 0.25 * 0.5 = 0.875 here; a jump would read
    // 0.5 at once.
    control->set_interactable(false);
    EXPECT_EQ(m_System->get_currentSelectedGameObject().Get(), nullptr);
    EXPECT_FALSE(control->get_hasSelection());
    // A fade, not a jump: one step of four so far.
    EXPECT_NEAR(Look(control).a, 1.0f - 0.25f * (1.0f - colors.get_disabledColor().a), 1e-4f);
    Settle();
    ExpectColor(Look(control), colors.get_disabledColor());

    // The same value again: nothing starts.
    Ref<CanvasRenderer> renderer = control->get_targetGraphic()->get_canvasRenderer();
    // A marker colour that belongs to no state: if the repeated call started a fade, Settle would
    // carry the renderer away from it.
    renderer->SetColor(Color(0.1f, 0.2f, 0.3f, 0.4f));
    control->set_interactable(false);
    Settle();
    ExpectColor(Look(control), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(control->get_hasSelection() == false);

    // Back to true: re-evaluated from the flags; the pointer is still over it.
    control->set_interactable(true);
    // The state changes with the setter, while the colour has to wait for the fade below.
    EXPECT_EQ(control->get_currentState(), InteractionState::Highlighted);
    Settle();
    ExpectColor(Look(control), colors.get_highlightedColor());
}

TEST_F(SelectableTest, PressesFollowTheNavigationMode)
{
    Ref<OpenSelectable> plain = NewControl("Plain");
    Navigation none = Navigation::get_defaults();
    // The mode is set on a local value; the control takes it with set_navigation.
    none.set_mode(NavigationMode::None);
    plain->set_navigation(none);
    Ref<TolvaEngine::GameObject> self = plain->get_gameObject();

    // A right-button press or release changes nothing.
    plain->HandlePointerEnter(Pointer());
    // The pointer is already over the control, so an ignored press leaves Highlighted, while one
    // that counted would show Pressed.
    plain->HandlePointerDown(Pointer(PointerButton::Right, self));
    EXPECT_FALSE(plain->get_pointerDown());
    EXPECT_EQ(plain->get_currentState(), InteractionState::Highlighted);
    plain->HandlePointerUp(Pointer(PointerButton::Middle, self));
    EXPECT_EQ(plain->get_currentState(), InteractionState::Highlighted);

    plain->HandlePointerDown(Pointer(PointerButton::Left, self));
    EXPECT_EQ(plain->get_currentState(), InteractionState::Pressed);
    // In mode None a press leaves the selection alone, so after the release nothing but the
    // pointer can keep the control highlighted.
    EXPECT_EQ(m_System->get_currentSelectedGameObject().Get(), nullptr);
    // Leaving while the button is held drops Pressed to Highlighted, since the press is still on
    // record. The release then clears the last flag and gives Normal.
    plain->HandlePointerExit(Pointer(PointerButton::Left, self));
    EXPECT_EQ(plain->get_currentState(), InteractionState::Highlighted);
    plain->HandlePointerUp(Pointer(PointerButton::Left, self));
    EXPECT_EQ(plain->get_currentState(), InteractionState::Normal);

    // Other modes select on press and stay highlighted after the release.
    Ref<OpenSelectable> navigable = NewControl("Navigable", 200.0f);
    Ref<TolvaEngine::GameObject> other = navigable->get_gameObject();
    navigable->HandlePointerEnter(Pointer());
    navigable->HandlePointerDown(Pointer(PointerButton::Left, other));
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), other));
    EXPECT_EQ(navigable->get_currentState(), InteractionState::Pressed);
    // The same exit and release as before, but the press also selected this control, and the
    // selection alone keeps it highlighted.
    navigable->HandlePointerExit(Pointer(PointerButton::Left, other));
    navigable->HandlePointerUp(Pointer(PointerButton::Left, other));
    EXPECT_EQ(navigable->get_currentState(), InteractionState::Highlighted);
    // Clearing the selection removes the last remaining cause of the highlight.
    m_System->SetSelectedGameObject(nullptr);
    EXPECT_EQ(navigable->get_currentState(), InteractionState::Normal);

    // A deselect receiver that destroys the pressed control: the press stops there.
    Ref<OpenSelectable> doomed = NewControl("Doomed", 400.0f);
    Ref<TolvaEngine::GameObject> doomedObject = doomed->get_gameObject();
    // Another control has to hold the selection first: the press on the doomed one then deselects
    // it, and that is what sets off the hook below.
    m_System->SetSelectedGameObject(other);
    Ref<SelectRecorder> watcher = Add<SelectRecorder>(other->get_transform());
    // Hooks are keyed by receiver and event name. This one destroys the pressed control while its
    // own HandlePointerDown is still running.
    ReceiverHooks()[{watcher.Get(), "deselect"}] = [doomedObject] { TolvaEngine::Object::DestroyImmediate(doomedObject); };
    doomed->HandlePointerDown(Pointer(PointerButton::Left, doomedObject));
    // The reference itself is still held; op_Implicit turns false because the engine object behind
    // it is gone.
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(doomed));
    EXPECT_TRUE(ErrorLogs().empty());
}

// The animation transition over a real animator whose controller has the four triggers.
class SelectableAnimationTest : public SelectableTest
{
protected:
    void SetUp() override
    {
        SelectableTest::SetUp();
        UINative::BeginAnimators();
    }
    // The base clean-up runs before EndAnimators, so animator support is still up while the base
    // fixture is taken down.
    void TearDown() override
    {
        SelectableTest::TearDown();
        UINative::EndAnimators();
    }
    // Which of the four default triggers are set, in the order Normal, Highlighted, Pressed, Disabled.
    static std::string Triggers(Ref<TolvaEngine::Object> animator)
    {
        // One digit per trigger: "0010" means that just Pressed is set. A trigger left over from
        // an earlier state would show as a second 1, which a check of the new trigger alone would
        // miss.
        std::string set;
        for (const char* name : {"Normal", "Highlighted", "Pressed", "Disabled"})
            set += std::to_string(UINative::TriggerValue(animator.Object(), name));
        return set;
    }
};

TEST_F(SelectableAnimationTest, TheStateSetsItsTriggerAfterResettingTheOthers)
{
    Ref<OpenSelectable> control = NewControl("Animated");
    Ref<TolvaEngine::GameObject> self = control->get_gameObject();
    Ref<TolvaEngine::Object> animator = Ref<TolvaEngine::Object>::FromObject(
        UINative::AddTriggerAnimator(self.Object(), {"Normal", "Highlighted", "Pressed", "Disabled"}));
    // These three checks guard the rest: without a bound controller the trigger strings below
    // would say nothing about the control.
    ASSERT_NE(animator.Object(), nullptr);
    ASSERT_TRUE(TolvaEngine::Object::op_Implicit(control->get_animator()));
    ASSERT_TRUE(control->get_animator()->get_hasBoundPlayables());
    control->set_transition(TransitionKind::Animation);
    EXPECT_EQ(Triggers(animator), "1000") << "the transition shows the current state at once";

    // Each step expects exactly one 1, moving from 1000 to 0100, 0010 and 0001, so every change
    // has to reset the trigger before it as well as set its own.
    control->HandlePointerEnter(Pointer());
    EXPECT_EQ(Triggers(animator), "0100");
    control->HandlePointerDown(Pointer(PointerButton::Left, self));
    EXPECT_EQ(Triggers(animator), "0010");
    // Disabled outranks the pointer and press flags without clearing them, which is why turning
    // interactable back on below goes straight to Pressed.
    control->set_interactable(false);
    EXPECT_EQ(Triggers(animator), "0001");
    // The colour tint is not touched by an animation transition.
    ExpectColor(Look(control), Color(1.0f, 1.0f, 1.0f, 1.0f));

    // Interactable again while still pressed, then released outside and deselected.
    control->set_interactable(true);
    EXPECT_EQ(Triggers(animator), "0010");
    // The exit and the release take away the two pointer flags. The selection is cleared too,
    // since it alone would hold the control at Highlighted.
    control->HandlePointerExit(Pointer(PointerButton::Left, self));
    control->HandlePointerUp(Pointer(PointerButton::Left, self));
    m_System->SetSelectedGameObject(nullptr);
    EXPECT_EQ(control->get_currentState(), InteractionState::Normal);
    EXPECT_EQ(Triggers(animator), "1000");
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(SelectableTest, EnablingShowsTheStateAtOnceAndInactiveObjectsKeepTheirLook)
{
    Ref<OpenSelectable> control = NewControl("Control");
    // The order matters: disabling clears the flags, so the selection flag is set after it and is
    // still there when enabling works out the state.
    control->set_enabled(false);
    control->set_hasSelection(true);
    control->set_enabled(true);
    EXPECT_EQ(control->get_currentState(), InteractionState::Highlighted);
    // At once, without a frame.
    ExpectColor(Look(control), ColorBlock::get_defaults().get_highlightedColor());
    // Disabling clears the flags and shows white at once.
    control->set_enabled(false);
    EXPECT_FALSE(control->get_hasSelection());
    ExpectColor(Look(control), Color(1.0f, 1.0f, 1.0f, 1.0f));

    // An inactive object keeps its look on any transition.
    Ref<OpenSelectable> hidden = NewControl("Hidden");
    Ref<CanvasRenderer> renderer = hidden->get_targetGraphic()->get_canvasRenderer();
    hidden->get_gameObject()->SetActive(false);
    // A marker colour, written after the object went inactive, so that a tint from either change
    // below would be visible.
    renderer->SetColor(Color(0.25f, 0.5f, 0.75f, 1.0f));
    hidden->set_interactable(false);
    // New colours on their own make an active control show its state again, as the tint factor
    // test relies on; here the inactive object must ignore them.
    hidden->set_colors([] {
        ColorBlock b = ColorBlock::get_defaults();
        b.set_normalColor(Color(0.0f, 0.0f, 0.0f, 1.0f));
        return b;
    }());
    Settle();
    ExpectColor(renderer->GetColor(), Color(0.25f, 0.5f, 0.75f, 1.0f));
}

TEST_F(SelectableTest, TintFactorMultipliesTheStateColour)
{
    Ref<OpenSelectable> control = NewControl("Control");
    ColorBlock colors = ColorBlock::get_defaults();
    colors.set_normalColor(Color(0.2f, 0.3f, 0.4f, 0.5f));
    // The factor applies to all four channels, alpha included: (0.2, 0.3, 0.4, 0.5) times 2 gives
    // (0.4, 0.6, 0.8, 1.0).
    colors.set_colorMultiplier(2.0f);
    control->set_colors(colors);
    Settle();
    ExpectColor(Look(control), Color(0.4f, 0.6f, 0.8f, 1.0f));
}

TEST_F(SelectableTest, ExplicitNeighboursAndTheAutomaticSearch)
{
    // Left to right: a at 0, b at 200 (None mode), c at 300 (not interactable), d at 400, e at 600.
    Ref<OpenSelectable> a = NewControl("A", 0.0f);
    Ref<OpenSelectable> b = NewControl("B", 200.0f);
    Ref<OpenSelectable> c = NewControl("C", 300.0f);
    Ref<OpenSelectable> d = NewControl("D", 400.0f);
    Ref<OpenSelectable> e = NewControl("E", 600.0f);
    Navigation none = Navigation::get_defaults();
    none.set_mode(NavigationMode::None);
    // Mode None takes b out of the automatic search, and c drops out as not interactable. The
    // search from a therefore passes 200 and 300 and lands on d at 400.
    b->set_navigation(none);
    c->set_interactable(false);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(a->FindRightNeighbour(), d));
    EXPECT_EQ(a->FindLeftNeighbour().Get(), nullptr);   // nothing behind
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(e->FindLeftNeighbour(), d));
    // Horizontal-only navigation finds nothing up or down.
    Navigation horizontal = Navigation::get_defaults();
    horizontal.set_mode(NavigationMode::Horizontal);
    a->set_navigation(horizontal);
    EXPECT_EQ(a->FindUpNeighbour().Get(), nullptr);

    // Equal scores: two controls straight above and below an origin are at equal distance; the
    // one enabled earlier wins.
    Ref<OpenSelectable> centre = NewControl("Centre", 0.0f, -400.0f);
    // Left and Right both lie 100 above Centre and 100 to either side, so their offsets mirror
    // each other about the upward direction and neither scores better.
    Ref<OpenSelectable> left = NewControl("Left", -100.0f, -300.0f);
    Ref<OpenSelectable> right = NewControl("Right", 100.0f, -300.0f);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(centre->FindNeighbour(Vector3(0.0f, 1.0f, 0.0f)), left));
    // Enabling again appends a control to the end of the class-wide list. Right is toggled first
    // and Left second, so Right now comes before Left and the tie goes the other way.
    right->set_enabled(false);
    right->set_enabled(true);
    left->set_enabled(false);
    left->set_enabled(true);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(centre->FindNeighbour(Vector3(0.0f, 1.0f, 0.0f)), right));

    // Explicit: the stored neighbour even when inactive; the move then does nothing.
    Navigation manual = Navigation::get_defaults();
    manual.set_mode(NavigationMode::Explicit);
    manual.set_selectOnRight(e);
    d->set_navigation(manual);
    // Deactivated after being stored as the neighbour: the lookup still returns it, and it is the
    // move that has to refuse it.
    e->get_gameObject()->SetActive(false);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(d->FindRightNeighbour(), e));
    // In Explicit mode a direction with no stored neighbour gives null; it does not fall back to
    // the automatic search.
    EXPECT_EQ(d->FindUpNeighbour().Get(), nullptr);
    Ref<AxisEventInfo> move = cilnat::NewObject<AxisEventInfo>(m_System);
    move->moveDirection = NavigationDirection::Right;
    d->HandleMove(move);
    EXPECT_EQ(move->get_selectedObject().Get(), nullptr);
    // Changing the local value does not reach d by itself, so it is handed over again before the
    // same record is used for a second move.
    manual.set_selectOnRight(a);
    d->set_navigation(manual);
    d->HandleMove(move);
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(move->get_selectedObject(), a->get_gameObject()));
}

TEST_F(SelectableTest, PointOnRectEdgeScalesToTheSquare)
{
    Ref<RectTransform> rect = NewRect("Rect");
    SetRectSize(rect, 100.0f, 50.0f);
    // With the pivot in the middle the rect's centre is the local origin, so the expected points
    // are plain multiples of the half size, 50 by 25.
    rect->set_pivot(Vector2(0.5f, 0.5f));
    struct Case
    {
        Vector2 direction;
        Vector3 expected;
    };
    // The direction is divided by its larger component, then multiplied by the half size: (1, 0.5)
    // gives (50, 12.5), and (-4, 0) becomes (-1, 0) and gives (-50, 0). The zero direction stays
    // at the centre.
    const Case cases[] = {
        {Vector2(1.0f, 1.0f), Vector3(50.0f, 25.0f, 0.0f)},
        {Vector2(1.0f, 0.5f), Vector3(50.0f, 12.5f, 0.0f)},
        {Vector2(-4.0f, 0.0f), Vector3(-50.0f, 0.0f, 0.0f)},
        {Vector2(0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        const Vector3 p = Selectable::PointOnRectEdge(rect, c.direction);
        EXPECT_FLOAT_EQ(p.x, c.expected.x);
        EXPECT_FLOAT_EQ(p.y, c.expected.y);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
    }
    // A null rect is accepted and gives the zero vector.
    const Vector3 none = Selectable::PointOnRectEdge(nullptr, Vector2(1.0f, 1.0f));
    EXPECT_EQ(none.x, 0.0f);
}

TEST_F(SelectableTest, CanvasGroupsAboveDisableUnlessAnIgnoringGroupStandsBetween)
{
    Ref<TolvaEngine::GameObject> outer = Managed(NewObject("Outer", {"RectTransform", "CanvasGroup"}));
    Ref<TolvaEngine::GameObject> inner = Managed(NewObject("Inner", {"RectTransform", "CanvasGroup"}));
    // The chain is Canvas, Outer, Inner, Control, so the control meets Inner's group before
    // Outer's.
    outer->get_transform()->SetParent(m_Canvas->get_transform(), false);
    inner->get_transform()->SetParent(outer->get_transform(), false);
    Ref<OpenSelectable> control = NewControl("Control", 0.0f, 0.0f, inner->get_transform());

    // Inner still allows interaction, yet one refusing group further up is enough to disable the
    // control.
    outer->GetComponent<CanvasGroup>()->set_interactable(false);
    control->GroupsChanged();
    EXPECT_FALSE(control->AllowsInteraction());
    Settle();
    ExpectColor(Look(control), ColorBlock::get_defaults().get_disabledColor());

    // Inner now ends the walk upwards, so Outer's false no longer counts.
    EngineTests::SetCanvasGroupIgnoreParents(inner->GetComponent<CanvasGroup>(), true);
    control->GroupsChanged();
    EXPECT_TRUE(control->AllowsInteraction());
    // Ignoring the parents does not exempt the group itself: its own flag still decides.
    inner->GetComponent<CanvasGroup>()->set_interactable(false);
    control->GroupsChanged();
    EXPECT_FALSE(control->AllowsInteraction());

    // A group change reaches the control through the engine's message, with no direct call.
    inner->GetComponent<CanvasGroup>()->set_interactable(true);
    EXPECT_TRUE(control->AllowsInteraction());
}

TEST_F(SelectableTest, SelectAsksTheEventSystemUnlessItIsSelecting)
{
    Ref<OpenSelectable> first = NewControl("First");
    Ref<OpenSelectable> second = NewControl("Second", 200.0f);
    first->Select();
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), first->get_gameObject()));
    EXPECT_EQ(first->get_currentState(), InteractionState::Highlighted);

    // A select receiver asking for another selection while the system is changing it: ignored.
    Ref<SelectRecorder> watcher = Add<SelectRecorder>(second->get_transform());
    // This runs in the middle of second's selection, when the event system is already changing it.
    // Letting it through would leave first selected or nest one change in another.
    ReceiverHooks()[{watcher.Get(), "select"}] = [first] { first->Select(); };
    second->Select();
    EXPECT_TRUE(TolvaEngine::Object::op_Equality(m_System->get_currentSelectedGameObject(), second->get_gameObject()));
    // First lost its selection when second took over, and the ignored request must not have given
    // it back.
    EXPECT_FALSE(first->get_hasSelection());
    EXPECT_EQ(first->get_currentState(), InteractionState::Normal);
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(SelectableTest, AllSelectablesHoldsEachEnabledControlOnce)
{
    Ref<Selectable::SelectableList> all = Selectable::get_allSelectables();
    // The list is shared by the whole class and may already hold other controls, so the test
    // compares against this count and not against zero.
    const int32_t before = all->Count();
    Ref<OpenSelectable> control = NewControl("Control");
    EXPECT_EQ(all->Count(), before + 1);
    // Enabling a control that is already enabled must not enter it twice.
    control->set_enabled(true);
    EXPECT_EQ(all->Count(), before + 1);
    control->set_enabled(false);
    EXPECT_EQ(all->Count(), before);
    control->set_enabled(true);
    EXPECT_EQ(all->Count(), before + 1);
    // Enabling appends at the end. The neighbour search depends on this order when two controls
    // score the same.
    EXPECT_EQ((*all)[all->Count() - 1].Get(), control.Get());
}

TEST_F(SelectableTest, NavigationAndSpriteStatesNeverCrossToNativeCode)
{
    // Runs a call that should throw, checks the exception's class and returns its message. If
    // nothing is thrown, the placeholder text fails the comparison with a readable difference.
    const auto messageOf = [](auto raise) -> std::string {
        try
        {
            raise();
        }
        catch (const cilnat::CilnatExceptionWrapper& wrapper)
        {
            System::Exception* e = wrapper.GetException();
            EXPECT_EQ(std::string(e->GetClass()->fullName), "System.Runtime.InteropServices.MarshalDirectiveException");
            return e->_message->ToUtf8();
        }
        return "<nothing raised>";
    };
    Navigation navigation = Navigation::get_defaults();
    Navigation::Record navigationRecord{};
    // The message names a single field, the reference that stops the conversion. One type is tried
    // towards native code and the other back from it.
    EXPECT_EQ(messageOf([&] { Navigation::Marshal::ToNative(navigation, navigationRecord); }),
              "Cannot marshal field 'm_SelectOnUp' of type 'Navigation': Reference type field marshaling is not supported.");
    SpriteState sprites{};
    SpriteState::Record spriteRecord{};
    EXPECT_EQ(messageOf([&] { SpriteState::Marshal::FromNative(spriteRecord, sprites); }),
              "Cannot marshal field 'm_HighlightedSprite' of type 'SpriteState': Reference type field marshaling is not "
              "supported.");
}

// Built on the image fixture and not on SelectableTest, so it has no event system member; its
// pointer record is made without one.
class SelectableImageTest : public ImageTest
{
};

TEST_F(SelectableImageTest, SpriteSwapShowsTheStateSpriteAndNormalClearsTheOverride)
{
    Ref<Texture2D> texture = NewTexture(8, 8);
    Ref<Sprite> own = NewSprite(texture);
    Ref<Sprite> hover = NewSprite(texture);
    Ref<Image> image = NewUI<Image>("Image", nullptr);
    image->set_sprite(own);
    Ref<Selectable> control = Add<Selectable>(Ref<Component>(image));
    // The control took the image on its own object as target without being told to; the swap below
    // needs that.
    ASSERT_EQ(control->get_image().Get(), image.Get());
    control->set_transition(TransitionKind::SpriteSwap);
    SpriteState sprites{};
    sprites.set_highlightedSprite(hover);
    control->set_spriteState(sprites);

    Ref<PointerEventInfo> record = cilnat::NewObject<PointerEventInfo>();
    control->HandlePointerEnter(record);
    EXPECT_EQ(image->get_overrideSprite().Get(), hover.Get());
    control->HandlePointerExit(record);
    EXPECT_EQ(control->get_currentState(), InteractionState::Normal);
    // With no override set, the getter answers with the image's own sprite, so reading own here
    // shows that the hover sprite was removed.
    EXPECT_EQ(image->get_overrideSprite().Get(), own.Get());

    // A control whose target is not an image swaps nothing, silently.
    control->set_image(nullptr);
    control->HandlePointerEnter(record);
    EXPECT_EQ(image->get_overrideSprite().Get(), own.Get());
    EXPECT_TRUE(ErrorLogs().empty());
}

class ButtonTest : public SelectableTest
{
};

TEST_F(ButtonTest, ClicksRunOnlyForTheLeftButtonOnAnInteractableButton)
{
    Ref<Button> button = NewControl<Button>("Button");
    int clicks = 0;
    button->get_onClick()->AddListener(TolvaEngine::Events::EventCallback::New([&clicks] { ++clicks; }));
    // The click handler is called with no enter or press before it, so the button kind and the
    // control's own flags are all that decide.
    button->HandlePointerClick(Pointer(PointerButton::Right));
    button->HandlePointerClick(Pointer(PointerButton::Middle));
    EXPECT_EQ(clicks, 0);
    button->HandlePointerClick(Pointer());
    EXPECT_EQ(clicks, 1);

    button->set_interactable(false);
    button->HandlePointerClick(Pointer());
    // Submit goes through its own handler, so the interactable check is tested there as well as
    // for clicks.
    button->HandleSubmit(PointerEventInfo::New(m_System));
    EXPECT_EQ(clicks, 1);
    // No pressed look: the fade to the disabled colour runs undisturbed.
    Settle();
    ExpectColor(Look(button), ColorBlock::get_defaults().get_disabledColor());
    button->set_interactable(true);
    // Interactable again but disabled: the click must still be dropped, so both conditions are
    // needed.
    button->set_enabled(false);
    button->HandlePointerClick(Pointer());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ButtonTest, SubmitShowsPressedForOneFadeOfUnscaledTime)
{
    Ref<Button> button = NewControl<Button>("Button");
    int clicks = 0;
    button->get_onClick()->AddListener(TolvaEngine::Events::EventCallback::New([&clicks] { ++clicks; }));
    // The game's time stands still.
    TestTime::Delta() = 0.0f;
    // With game time at 0, a wait or fade on scaled time would never end, so reaching the normal
    // colour below proves that unscaled time is used.
    TestTime::UnscaledDelta() = 0.04f;
    button->HandleSubmit(PointerEventInfo::New(m_System));
    EXPECT_EQ(clicks, 1);
    // The fade takes its first step within the submit. Two more frames make 3 * 0.04 = 0.12 s,
    // past the 0.1 s fade, so the pressed colour is complete.
    for (int i = 0; i < 2; ++i)
        StepFrame();
    ExpectColor(Look(button), ColorBlock::get_defaults().get_pressedColor());
    // Eight frames add 0.32 s, enough for the pressed look to end and for the fade back to normal.
    for (int i = 0; i < 8; ++i)
        StepFrame();
    ExpectColor(Look(button), ColorBlock::get_defaults().get_normalColor());
    // The return to normal is a matter of looks and must not raise the click again.
    EXPECT_EQ(clicks, 1);

    // A listener that destroys the button's object: the submit stops there.
    Ref<Button> doomed = NewControl<Button>("Doomed", 400.0f);
    Ref<TolvaEngine::GameObject> doomedObject = doomed->get_gameObject();
    doomed->get_onClick()->AddListener(
        TolvaEngine::Events::EventCallback::New([doomedObject] { TolvaEngine::Object::DestroyImmediate(doomedObject); }));
    doomed->HandleSubmit(PointerEventInfo::New(m_System));
    // One more frame, so that anything the submit had left running would now meet the destroyed
    // button and show up in the error log.
    StepFrame();
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(doomed));
    EXPECT_TRUE(ErrorLogs().empty());

    // A listener that disables the button: no pressed look.
    Ref<Button> other = NewControl<Button>("Other", 200.0f);
    // The click listeners run before the pressed look starts. Disabling shows white at once, and
    // the submit must notice the change and leave that colour alone.
    other->get_onClick()->AddListener(TolvaEngine::Events::EventCallback::New([other] { other->set_enabled(false); }));
    other->HandleSubmit(PointerEventInfo::New(m_System));
    // Three frames of 0.04 s are longer than one fade, so a pressed tint started by mistake would
    // be plain to see.
    for (int i = 0; i < 3; ++i)
        StepFrame();
    ExpectColor(Look(other), Color(1.0f, 1.0f, 1.0f, 1.0f));
}
} // namespace
} // namespace UITests
