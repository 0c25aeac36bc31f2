// The input modules: direction classification, hover walks, touches and the mouse turned into
// pointer, drag and click events, navigation repeats, and the default input source.
#include "EventTestKit.h"

#include "ui/events/TouchInputModule.h"

namespace UITests
{
namespace
{
using Names = std::vector<std::string>;

// The tests script the input and what the raycaster hits, run frames, and compare Calls(), the
// ordered list of "object:event" entries left by the recorder components. Order is part of what
// they check, not just which events arrive.
class ModuleTest : public EventTest
{
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        system = NewSystem();
        module = ModuleOf(system);
        Add<ScriptedRaycaster>(NewPlain("Ray")->get_transform());
        // A mouse alone is enough for the module to count as supported, so it can be switched on
        // by the update below.
        ScriptedInput::Get().mousePresent = true;
        // Activation: the first frame switches the module on and processes nothing.
        ScriptedInput::Get().mousePosition = Vector2(1.0f, 1.0f);
        system->Update();
        Calls().clear();
    }
    // Replaces what the raycaster named "Ray" reports, whatever the pointer's position. The hits
    // stay until the next call, so moving the pointer alone does not change the object under it.
    void Over(std::initializer_list<Ref<TolvaEngine::GameObject>> targets)
    {
        ScriptedHits()["Ray"].clear();
        for (const auto& target : targets)
            ScriptedHits()["Ray"].push_back({target, 1.0f, 0});
    }
    // Replaces the whole list, which then stays for later frames. A release therefore needs a
    // second call with the touch in its Ended phase.
    void Touches(std::vector<Touch> touches) { ScriptedInput::Get().touches = std::move(touches); }
    Ref<EventSystem> system;
    Ref<OpenStandaloneModule> module;
};

TEST_F(ModuleTest, MovesClassifyWithTheDefaultDeadZone)
{
    struct Case
    {
        float x, y;
        NavigationDirection expected;
    };
    // (0.3, 0.3) has a length of about 0.42 and falls in the dead zone; (0.5, 0.5), at about 0.71,
    // does not. The larger part picks the axis and a tie goes to the vertical one, so (0.7, -0.7)
    // is Down.
    for (const Case& c : {Case{0.3f, 0.3f, NavigationDirection::None}, Case{0.5f, 0.5f, NavigationDirection::Up},
                          Case{-1.0f, 0.5f, NavigationDirection::Left}, Case{0.7f, -0.7f, NavigationDirection::Down},
                          Case{0.6f, 0.0f, NavigationDirection::Right}})
        EXPECT_EQ(InputModuleBase::MoveDirectionOf(c.x, c.y), c.expected) << c.x << ", " << c.y;
}

TEST_F(ModuleTest, HoverMovesExitAndEnterOnlyBelowTheCommonAncestor)
{
    Ref<TolvaEngine::GameObject> p = NewPlain("P");
    Ref<TolvaEngine::GameObject> a = NewPlain("A", p->get_transform());
    Ref<TolvaEngine::GameObject> b = NewPlain("B", p->get_transform());
    for (const auto& go : {p, a, b})
        Add<HoverRecorder>(go->get_transform());
    Ref<PointerEventInfo> record = module->NewRecord();
    // Nothing was hovered before, so the walk enters A and then climbs to P.
    module->UpdateHover(record, a);
    EXPECT_EQ(Calls(), (Names{"A:enter", "P:enter"}));
    Calls().clear();
    // P is an ancestor of both A and B, so it stays entered and hears nothing; just A exits and B
    // enters.
    module->UpdateHover(record, b);
    EXPECT_EQ(Calls(), (Names{"A:exit", "B:enter"}));
    module->UpdateHover(record, b);
    Calls().clear();
    // With no new target there is no common ancestor, so the whole list exits. P has been in it
    // since the first walk and B joined later, hence P first.
    module->UpdateHover(record, nullptr);
    EXPECT_EQ(Calls(), (Names{"P:exit", "B:exit"})) << "exits in the order entered";
    EXPECT_EQ(record->get_hoveredObjects()->Count(), 0);
    EXPECT_TRUE(record->enteredObject == nullptr);
}

TEST_F(ModuleTest, AnExitReceiverThatDestroysItsObjectDoesNotStopTheWalk)
{
    Ref<TolvaEngine::GameObject> p = NewPlain("P");
    Ref<TolvaEngine::GameObject> a = NewPlain("A", p->get_transform());
    Ref<TolvaEngine::GameObject> x = NewPlain("X");
    for (const auto& go : {p, a, x})
        Add<HoverRecorder>(go->get_transform());
    Ref<PointerEventInfo> record = module->NewRecord();
    module->UpdateHover(record, a);
    // The hook belongs to this one receiver and event. It destroys A from within A's own exit
    // call, while the walk still has P to visit.
    ReceiverHooks()[{a->GetComponent<HoverRecorder>().Get(), "exit"}] = [a] {
        Ref<TolvaEngine::Object> doomed = a;
        TolvaEngine::Object::DestroyImmediate(doomed);
    };
    Calls().clear();
    module->UpdateHover(record, x);
    // The walk goes on after A is gone: P still exits and X is still entered.
    EXPECT_EQ(Calls(), (Names{"A:exit", "P:exit", "X:enter"}));
    EXPECT_TRUE(Record().loggedExceptions.empty());
}

TEST_F(ModuleTest, AClickThatDestroysTheEventSystemEndsTheFrameQuietly)
{
    Ref<TolvaEngine::GameObject> button = NewPlain("B");
    Ref<PressRecorder> press = Add<PressRecorder>(button->get_transform());
    Over({button});
    // The hook captures this handle by reference, so the second round can aim the same hook at
    // another event system.
    Ref<TolvaEngine::GameObject> systemObject = system->get_gameObject();
    ReceiverHooks()[{press.Get(), "click"}] = [&systemObject] {
        Ref<TolvaEngine::Object> doomed = systemObject;
        TolvaEngine::Object::DestroyImmediate(doomed);
    };
    // Touch and mouse take different paths through the module, so both are tried. The first round
    // destroys the fixture's system, so the mouse round makes its own.
    for (bool touch : {true, false})
    {
        if (touch)
            Touches({MakeTouch(1, Vector2(5.0f, 5.0f), TouchPhase::Ended)});
        else
        {
            // A touch left in the list would win over the mouse, and the mouse path would not run.
            Touches({});
            // Both flags in one frame make a press and a release at once, so the click comes
            // within a single update.
            ScriptedInput::Get().down[0] = ScriptedInput::Get().up[0] = true;
        }
        Ref<EventSystem> target = system;
        if (!touch)
        {
            target = NewSystem("Second");
            systemObject = target->get_gameObject();
            EventSystem::set_current(target);
            // Switches the new system's module on without processing input. The button flags are
            // already set, so a click handled here would destroy the system too early.
            Frame(target);
        }
        Calls().clear();
        Frame(target);
        EXPECT_EQ(Calls(), (Names{"B:down", "B:up", "B:click"})) << (touch ? "touch" : "mouse");
        // The handle is still held, but a destroyed object compares equal to null.
        EXPECT_TRUE(target == nullptr);
    }
    EXPECT_TRUE(Record().loggedExceptions.empty());
}

TEST_F(ModuleTest, ATapOnAButtonInAPanelSendsTheWholeSequence)
{
    Ref<TolvaEngine::GameObject> old = NewPlain("Old");
    Add<SelectRecorder>(old->get_transform());
    // Gives the press something to deselect, since B does not take the selection.
    system->SetSelectedGameObject(old);
    Ref<TolvaEngine::GameObject> panel = NewPlain("P");
    Ref<TolvaEngine::GameObject> button = NewPlain("B", panel->get_transform());
    Add<HoverRecorder>(panel->get_transform());
    Add<HoverRecorder>(button->get_transform());
    Add<PressRecorder>(button->get_transform());
    Add<DragRecorder>(button->get_transform());
    Over({button});
    Calls().clear();
    Touches({MakeTouch(3, Vector2(10.0f, 10.0f), TouchPhase::Began)});
    Frame(system);
    Touches({MakeTouch(3, Vector2(10.0f, 10.0f), TouchPhase::Ended)});
    Frame(system);
    // Old is updated in the first frame alone, because the press clears the selection. The hover
    // is entered before the press. When the touch ends, the exit goes to B and not on to P, unlike
    // a hover walk to nothing.
    EXPECT_EQ(Calls(), (Names{"Old:update", "Old:deselect", "B:enter", "P:enter", "B:down", "B:init-drag", "B:up", "B:click", "B:exit"}));
    // A touch's record is dropped when the touch ends.
    EXPECT_TRUE(module->LastPointer(3) == nullptr);
}

TEST_F(ModuleTest, ATouchThatBeginsAndEndsInOneFrameIsPressedAndReleased)
{
    Ref<TolvaEngine::GameObject> button = NewPlain("B");
    Add<PressRecorder>(button->get_transform());
    Over({button});
    // This touch is first seen in its Ended phase. Having no record yet it counts as pressed, and
    // the same frame then releases it, so the click is not lost.
    Touches({MakeTouch(1, Vector2(5.0f, 5.0f), TouchPhase::Ended)});
    Frame(system);
    EXPECT_EQ(Calls(), (Names{"B:down", "B:up", "B:click"}));
    EXPECT_TRUE(module->LastPointer(1) == nullptr);
}

TEST_F(ModuleTest, ANewTouchAlreadyMovingCountsAsPressedAndIndirectTouchesAreIgnored)
{
    Ref<TolvaEngine::GameObject> button = NewPlain("B");
    Add<PressRecorder>(button->get_transform());
    Over({button});
    // Touch 7 has no record, so it is pressed although its phase is Moved. Touch 8 began properly
    // but is indirect, so it gets neither a press nor a record.
    Touches({MakeTouch(7, Vector2(5.0f, 5.0f), TouchPhase::Moved), MakeTouch(8, Vector2(5.0f, 5.0f), TouchPhase::Began, TouchType::Indirect)});
    Frame(system);
    EXPECT_EQ(Calls(), Names{"B:down"});
    EXPECT_FALSE(module->LastPointer(7) == nullptr);
    EXPECT_TRUE(module->LastPointer(8) == nullptr);
}

TEST_F(ModuleTest, TouchesWinOverTheMouse)
{
    Ref<TolvaEngine::GameObject> button = NewPlain("B");
    Add<PressRecorder>(button->get_transform());
    Over({button});
    Touches({MakeTouch(1, Vector2(5.0f, 5.0f), TouchPhase::Stationary)});
    // The mouse button goes down in the same frame as the touch.
    ScriptedInput::Get().down[0] = true;
    Frame(system);
    EXPECT_EQ(Calls(), Names{"B:down"}) << "the touch's press only";
    // The mouse was not processed at all in this frame, so not even a record was made for it.
    EXPECT_TRUE(module->LastPointer(PointerInputModuleBase::LeftMouseId) == nullptr);
}

TEST_F(ModuleTest, PressOnOneObjectAndReleaseOverAnotherGivesNoClick)
{
    Ref<TolvaEngine::GameObject> a = NewPlain("A");
    Ref<TolvaEngine::GameObject> b = NewPlain("B");
    Add<PressRecorder>(a->get_transform());
    // B could take a click, so its silence shows that the click was withheld, not that nobody
    // listened. The press belongs to A and the release is over B, and the two must match.
    Add<ClickRecorder>(b->get_transform());
    Over({a});
    Touches({MakeTouch(1, Vector2(5.0f, 5.0f), TouchPhase::Began)});
    Frame(system);
    Over({b});
    Touches({MakeTouch(1, Vector2(5.0f, 5.0f), TouchPhase::Ended)});
    Frame(system);
    EXPECT_EQ(Calls(), (Names{"A:down", "A:up"}));
}

TEST_F(ModuleTest, ADragPastTheThresholdEndsWithADropFromTheObjectUnderThePointer)
{
    Ref<TolvaEngine::GameObject> d = NewPlain("D");
    Add<PressRecorder>(d->get_transform());
    Add<DragRecorder>(d->get_transform());
    Ref<TolvaEngine::GameObject> cp = NewPlain("CP");
    Ref<TolvaEngine::GameObject> c = NewPlain("C", cp->get_transform());
    // The drop receiver sits on the parent, so a drop over C has to climb to CP.
    Add<DropRecorder>(cp->get_transform());
    Over({d});
    Touches({MakeTouch(1, Vector2(10.0f, 10.0f), TouchPhase::Began)});
    Frame(system);
    // 3 pixels: under the threshold of 5.
    Touches({MakeTouch(1, Vector2(13.0f, 10.0f), TouchPhase::Moved)});
    Frame(system);
    EXPECT_EQ(Calls(), (Names{"D:down", "D:init-drag"}));
    // 16 - 10 = 6 pixels from the press, past the threshold of 5. This frame both begins the drag
    // and sends its first drag event.
    Touches({MakeTouch(1, Vector2(16.0f, 10.0f), TouchPhase::Moved)});
    Frame(system);
    Touches({MakeTouch(1, Vector2(30.0f, 10.0f), TouchPhase::Moved)});
    Frame(system);
    // Moves the object under the pointer to C before the release, which decides where the drop
    // goes.
    Over({c});
    Touches({MakeTouch(1, Vector2(30.0f, 10.0f), TouchPhase::Ended)});
    Frame(system);
    // The release sends up, then drop, then end-drag. D also listens for clicks but gets none
    // after a drag.
    EXPECT_EQ(Calls(), (Names{"D:down", "D:init-drag", "D:begin-drag", "D:drag", "D:drag", "D:up", "CP:drop", "D:end-drag"}));
}

TEST_F(ModuleTest, ADragStartingOffThePressedObjectEndsThePressWithoutAClick)
{
    Ref<TolvaEngine::GameObject> list = NewPlain("List");
    Ref<TolvaEngine::GameObject> item = NewPlain("Item", list->get_transform());
    Add<PressRecorder>(item->get_transform());
    // The drag receiver is on the parent, so pressing the item gives the press to Item and the
    // drag to List.
    Add<DragRecorder>(list->get_transform());
    Over({item});
    Touches({MakeTouch(1, Vector2(10.0f, 10.0f), TouchPhase::Began)});
    Frame(system);
    // 30 pixels in one move, well past the threshold.
    Touches({MakeTouch(1, Vector2(10.0f, 40.0f), TouchPhase::Moved)});
    Frame(system);
    Touches({MakeTouch(1, Vector2(10.0f, 40.0f), TouchPhase::Ended)});
    Frame(system);
    // Once List's drag begins, Item's press is given up: its up comes before the first drag event.
    // The later release then sends Item neither a second up nor a click.
    EXPECT_EQ(Calls(), (Names{"Item:down", "List:init-drag", "List:begin-drag", "Item:up", "List:drag", "List:end-drag"}));
}

TEST_F(ModuleTest, WithoutTheThresholdTheFirstMoveStartsTheDrag)
{
    Ref<TolvaEngine::GameObject> d = NewPlain("D");
    Ref<DragRecorder> drag = Add<DragRecorder>(d->get_transform());
    // The hook runs during the press, when the record for touch 1 can already be looked up.
    // Clearing the flag there is in time for the next move.
    ReceiverHooks()[{drag.Get(), "init-drag"}] = [this] { module->LastPointer(1)->applyDragThreshold = false; };
    Over({d});
    Touches({MakeTouch(1, Vector2(10.0f, 10.0f), TouchPhase::Began)});
    Frame(system);
    // One pixel, which the threshold would have held back.
    Touches({MakeTouch(1, Vector2(11.0f, 10.0f), TouchPhase::Moved)});
    Frame(system);
    EXPECT_EQ(Calls(), (Names{"D:init-drag", "D:begin-drag", "D:drag"}));
}

TEST_F(ModuleTest, ClicksCloseInTimeCountTogether)
{
    Ref<TolvaEngine::GameObject> button = NewPlain("B");
    Add<PressRecorder>(button->get_transform());
    Over({button});
    // One click is two updates, press then release, both at the given time. The flags are reset by
    // hand, since a flag left set would count again in the next update.
    auto click = [&](float at) {
        EventClock::Now() = at;
        ScriptedInput::Get().down[0] = true;
        system->Update();
        ScriptedInput::Get().down[0] = false;
        ScriptedInput::Get().up[0] = true;
        system->Update();
        ScriptedInput::Get().up[0] = false;
        return module->LastPointer(PointerInputModuleBase::LeftMouseId)->consecutiveClicks;
    };
    // The second press comes 0.2 s after the first and counts with it, giving 2. The third comes
    // 0.3 s after the second, which is too late, so the count starts again at 1.
    EXPECT_EQ(click(4.0f), 1);
    EXPECT_EQ(click(4.2f), 2);
    EXPECT_EQ(click(4.5f), 1) << "0.3 s after the last press";
}

TEST_F(ModuleTest, ALockedCursorPutsTheMouseNowhere)
{
    Ref<TolvaEngine::GameObject> button = NewPlain("B");
    Add<HoverRecorder>(button->get_transform());
    Over({button});
    EventClock::CursorLocked() = true;
    // A real position and a scripted hit are both there, so the empty hover below is due to the
    // locked cursor.
    ScriptedInput::Get().mousePosition = Vector2(50.0f, 60.0f);
    Frame(system);
    Ref<PointerEventInfo> mouse = module->LastPointer(PointerInputModuleBase::LeftMouseId);
    ASSERT_FALSE(mouse == nullptr);
    // The record is still made, but at (-1, -1), and it takes no hit.
    EXPECT_EQ(mouse->position.x, -1.0f);
    EXPECT_EQ(mouse->position.y, -1.0f);
    EXPECT_TRUE(mouse->enteredObject == nullptr);
    EXPECT_EQ(Calls(), Names{});
}

TEST_F(ModuleTest, TheMouseScrollsWhereItPointsAndEveryButtonPressesAndClicks)
{
    Ref<TolvaEngine::GameObject> p = NewPlain("P");
    Ref<TolvaEngine::GameObject> b = NewPlain("B", p->get_transform());
    Ref<TolvaEngine::GameObject> other = NewPlain("Other", p->get_transform());
    for (const auto& go : {p, b, other})
        Add<HoverRecorder>(go->get_transform());
    // P alone receives scrolls while the mouse is over B, so the scroll has to climb from B to its
    // parent.
    Add<ScrollRecorder>(p->get_transform());
    Add<PressRecorder>(b->get_transform());
    ScriptedInput& input = ScriptedInput::Get();
    Over({b});
    input.mousePosition = Vector2(20.0f, 20.0f);
    input.scroll = Vector2(0.0f, 1.0f);
    Frame(system);
    EXPECT_EQ(Calls(), (Names{"B:enter", "P:enter", "P:scroll"}));
    input.scroll = Vector2(0.0f, 0.0f);
    Frame(system);
    // The three entries are those of the frame before; a second scroll would make them four.
    EXPECT_EQ(Calls().size(), 3u) << "no scroll without a delta";

    // The right and middle buttons press and click like the left one, from the left pointer's
    // position and hit.
    for (int button : {1, 2})
    {
        Calls().clear();
        input.down[button] = true;
        Frame(system);
        input.down[button] = false;
        input.up[button] = true;
        Frame(system);
        input.up[button] = false;
        EXPECT_EQ(Calls(), (Names{"B:down", "B:up", "B:click"})) << button;
        // Each button keeps its own record, whose position and hit are copied from the left one.
        Ref<PointerEventInfo> record =
            module->LastPointer(button == 1 ? PointerInputModuleBase::RightMouseId : PointerInputModuleBase::MiddleMouseId);
        ASSERT_FALSE(record == nullptr);
        EXPECT_EQ(record->pointerButton, button == 1 ? PointerButton::Right : PointerButton::Middle);
        EXPECT_EQ(record->position.x, 20.0f);
        EXPECT_TRUE(record->pointerCurrentRaycast.get_gameObject() == b);
    }

    // Released over another object: everything hovered exits, then the hover starts again from
    // the object under the mouse.
    Calls().clear();
    input.down[0] = true;
    Frame(system);
    input.down[0] = false;
    input.up[0] = true;
    // Changed together with the release, so the frame presses on B but releases over Other. That
    // gives an up and no click.
    Over({other});
    Frame(system);
    // P exits and is entered again although it is the parent of both objects. A plain hover move
    // from B to Other would have left it alone.
    EXPECT_EQ(Calls(), (Names{"B:down", "B:up", "B:exit", "P:exit", "Other:enter", "P:enter"}));
}

TEST_F(ModuleTest, TheTextFormNamesTheModuleThenEachPointerAfterABlankLine)
{
    // The mouse records are made by a processed frame; without one there would be no pointers to
    // list.
    Frame(system);
    ASSERT_FALSE(module->LastPointer(PointerInputModuleBase::LeftMouseId) == nullptr);
    const std::string text = Text(module->ToString());
    const std::string header = "UITests.OpenStandaloneModule\n";
    // Searched for rather than expected at the start, so text ahead of the type name is allowed.
    const size_t name = text.find(header);
    ASSERT_NE(name, std::string::npos) << text;
    // The header line, an empty line, then a line naming the first pointer.
    EXPECT_EQ(text.compare(name + header.size(), 1, "\n"), 0) << text;
    // The extra 1 is the empty line's own line feed, so the first pointer must follow it directly.
    EXPECT_EQ(text.find("pointer ", name + header.size()), name + header.size() + 1) << text;
    // One frame without a press is enough for the records of all three buttons to exist.
    for (int32_t id : {PointerInputModuleBase::LeftMouseId, PointerInputModuleBase::RightMouseId, PointerInputModuleBase::MiddleMouseId})
        EXPECT_NE(text.find("pointer " + std::to_string(id) + "\n"), std::string::npos) << id;
}

TEST_F(ModuleTest, AHeldDirectionRepeatsAfterTheDelayThenAtTheRate)
{
    Ref<TolvaEngine::GameObject> s = NewPlain("S");
    Add<SelectRecorder>(s->get_transform());
    system->SetSelectedGameObject(s);
    ScriptedInput& input = ScriptedInput::Get();
    std::vector<std::string> moves;
    // Runs one frame that lasts dt with the axis at x; fresh marks the frame in which the button
    // went down. Returns the first move S received, or "-" when there was none.
    auto step = [&](float dt, float x, bool fresh) {
        input.axes["Horizontal"] = x;
        input.buttonsDown.clear();
        if (fresh)
            input.buttonsDown.insert("Horizontal");
        Calls().clear();
        Frame(system, dt);
        for (const std::string& call : Calls())
            if (call.rfind("S:move", 0) == 0)
                return call;
        return std::string("-");
    };
    moves.push_back(step(0.0f, 1.0f, true));    // at once
    moves.push_back(step(0.25f, 1.0f, false));  // within the delay
    moves.push_back(step(0.26f, 1.0f, false));  // 0.51 s: the first repeat
    // 0.05 s after the repeat is too soon for the next one.
    moves.push_back(step(0.05f, 1.0f, false));
    moves.push_back(step(0.06f, 1.0f, false));  // 0.11 s: the rate
    moves.push_back(step(0.11f, -1.0f, false)); // reversed: a move, the count starts again
    // 0.11 s was enough a moment ago at the repeat rate, but the reversal started a new count, so
    // the longer delay has to pass first.
    moves.push_back(step(0.11f, -1.0f, false)); // now the delay applies again
    // With the axis back at rest there is no move.
    moves.push_back(step(0.0f, 0.0f, false));
    EXPECT_EQ(moves, (Names{"S:move right", "-", "S:move right", "-", "S:move right", "S:move left", "-", "-"}));
}

TEST_F(ModuleTest, AUsedUpdateSuppressesNavigation)
{
    Ref<TolvaEngine::GameObject> s = NewPlain("S");
    Ref<SelectRecorder> recorder = Add<SelectRecorder>(s->get_transform());
    system->SetSelectedGameObject(s);
    // Move, submit and cancel are all due at once, so a used update has three things to hold back.
    ScriptedInput::Get().axes["Horizontal"] = 1.0f;
    ScriptedInput::Get().buttonsDown = {"Horizontal", "Submit", "Cancel"};
    // The recorder marks the update event as used, and the module then sends no navigation in that
    // frame.
    recorder->useUpdate = true;
    Calls().clear();
    Frame(system);
    EXPECT_EQ(Calls(), Names{"S:update"});
    // The input is left as it was, so the second frame shows that nothing but the used flag held
    // it back. The selected object hears update, move, submit, cancel, in that order.
    recorder->useUpdate = false;
    Calls().clear();
    Frame(system);
    EXPECT_EQ(Calls(), (Names{"S:update", "S:move right", "S:submit", "S:cancel"}));
}

TEST_F(ModuleTest, TheDefaultSourceIsAPlainSourceAddedWhenMissing)
{
    // Only a derived source: a plain one is asked for (this world's add binding records the
    // request and adds nothing).
    Ref<TolvaEngine::GameObject> go = NewPlain("Other");
    Add<EventSystem>(go->get_transform());
    Add<ScriptedSource>(go->get_transform());
    Ref<StandaloneInputModule> plain = Add<StandaloneInputModule>(go->get_transform());
    Record().addedTypes.clear();
    // Called for its effect: the scripted source on the object is a derived type and does not
    // count, so a plain one is requested.
    plain->get_inputSource();
    EXPECT_EQ(Record().addedTypes, Names{"TolvaEngine.UI.InputSource"});

    // A plain source on the object is found and kept; the override wins over it.
    Ref<InputSource> existing = Add<InputSource>(go->get_transform());
    Record().addedTypes.clear();
    EXPECT_TRUE(plain->get_inputSource() == existing);
    // Asked twice, so the answer must be stable and must not request another component.
    EXPECT_TRUE(plain->get_inputSource() == existing);
    EXPECT_TRUE(Record().addedTypes.empty());
    Ref<ScriptedSource> scripted = go->GetComponent<ScriptedSource>();
    plain->set_inputOverride(scripted);
    EXPECT_TRUE(plain->get_inputSource() == scripted);
}

TEST_F(ModuleTest, TheTouchModuleTreatsTheLeftButtonAsATouchWithoutTouchSupport)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("Old");
    Ref<EventSystem> other = Add<EventSystem>(go->get_transform());
    Ref<ScriptedSource> source = Add<ScriptedSource>(go->get_transform());
    Ref<TouchInputModule> touch = Add<TouchInputModule>(go->get_transform());
    touch->set_inputOverride(source);
    Ref<TolvaEngine::GameObject> button = NewPlain("B");
    Add<PressRecorder>(button->get_transform());
    Over({button});
    // Without touch support the module simulates a touch from the left mouse button.
    ScriptedInput::Get().touchSupported = false;
    // Lacking touch support the module is unsupported unless forced, so the event system would not
    // use it otherwise.
    touch->set_forceModuleActive(true);
    EventSystem::set_current(other);
    // The first update switches the module on; the press comes in the next one.
    other->Update();
    ScriptedInput::Get().down[0] = true;
    // Down marks the frame of the press, held the button being kept down. Both go off as up goes
    // on for the release.
    ScriptedInput::Get().held[0] = true;
    other->Update();
    ScriptedInput::Get().down[0] = false;
    ScriptedInput::Get().held[0] = false;
    ScriptedInput::Get().up[0] = true;
    other->Update();
    EXPECT_EQ(Calls(), (Names{"B:down", "B:up", "B:click"}));

    // The text form says which input it takes: simulated, the left mouse record follows; from
    // the touch screen, each touch's record.
    ScriptedInput::Get().up[0] = false;
    const std::string simulated = Text(touch->ToString());
    EXPECT_NE(simulated.find("position"), std::string::npos) << simulated;
    EXPECT_EQ(simulated.find("pointer "), std::string::npos) << simulated;
    ScriptedInput::Get().touchSupported = true;
    // A record for touch 7 must exist before the text form can list it, hence the update that
    // follows.
    Touches({MakeTouch(7, Vector2(5.0f, 5.0f), TouchPhase::Began)});
    other->Update();
    const std::string touched = Text(touch->ToString());
    const std::string firstLine = simulated.substr(0, simulated.find('\n'));
    EXPECT_NE(touched.substr(0, touched.find('\n')), firstLine) << "two different fixed lines";
    EXPECT_NE(touched.find("pointer 7"), std::string::npos) << touched;
    EXPECT_NE(touched.find("position"), std::string::npos) << touched;
}

TEST_F(ModuleTest, EachKindOfInputAsksForActivationWhileTheModuleIsEnabled)
{
    ScriptedInput& input = ScriptedInput::Get();
    // Puts the inputs that ask for activation back to rest, so each row below tests one of them
    // alone.
    auto quiet = [&] {
        module->set_forceModuleActive(false);
        input.buttonsDown.clear();
        input.axes.clear();
        input.down[0] = false;
        input.touches.clear();
        input.mousePosition = Vector2(1.0f, 1.0f);
        module->Tick();
        // Activation compares the mouse positions of the last two ticks. One tick would still
        // leave the earlier row's position as the previous one and read as movement; the second
        // makes both (1, 1).
        module->Tick();
    };
    const struct
    {
        const char* what;
        std::function<void()> set;
    } rows[] = {
        {"forced", [&] { module->set_forceModuleActive(true); }},
        {"submit", [&] { input.buttonsDown = {"Submit"}; }},
        {"cancel", [&] { input.buttonsDown = {"Cancel"}; }},
        {"horizontal axis", [&] { input.axes["Horizontal"] = 0.5f; }},
        {"vertical axis", [&] { input.axes["Vertical"] = -1.0f; }},
        {"mouse moved between the last two ticks", [&] {
             input.mousePosition = Vector2(5.0f, 1.0f);
             // A single tick, so the previous position is (1, 1) and the current one (5, 1).
             module->Tick();
         }},
        {"left button pressed", [&] { input.down[0] = true; }},
        {"a touch", [&] { input.touches = {MakeTouch(3, Vector2(5.0f, 5.0f), TouchPhase::Stationary)}; }},
    };
    quiet();
    EXPECT_FALSE(module->WantsActivation());
    for (const auto& row : rows)
    {
        quiet();
        row.set();
        EXPECT_TRUE(module->WantsActivation()) << row.what;
        // The input stays as set, so the refusal comes from the disabled module and not from
        // missing input.
        module->set_enabled(false);
        EXPECT_FALSE(module->WantsActivation()) << row.what;
        // Enabled again for the next row.
        module->set_enabled(true);
    }

    // Supported with a forced flag, a mouse or touch support.
    const struct
    {
        bool forced, mouse, touch, supported;
    } support[] = {{false, false, false, false}, {true, false, false, true}, {false, true, false, true}, {false, false, true, true}};
    for (const auto& c : support)
    {
        module->set_forceModuleActive(c.forced);
        input.mousePresent = c.mouse;
        input.touchSupported = c.touch;
        EXPECT_EQ(module->IsSupported(), c.supported) << c.forced << c.mouse << c.touch;
    }
}

TEST_F(ModuleTest, TheTouchModuleIsSupportedWithTouchesAndAsksForThemOrTheSimulatingMouse)
{
    Ref<TolvaEngine::GameObject> go = NewPlain("Old");
    Add<EventSystem>(go->get_transform());
    Ref<ScriptedSource> source = Add<ScriptedSource>(go->get_transform());
    Ref<TouchInputModule> touch = Add<TouchInputModule>(go->get_transform());
    touch->set_inputOverride(source);
    ScriptedInput& input = ScriptedInput::Get();
    // The mouse is present in every row, yet the rows without touch support are unsupported unless
    // forced. A mouse alone does not support this module, unlike the standalone one.
    input.mousePresent = true;
    const struct
    {
        bool forced, touchSupported, touches, mouseDown, mouseMoved;
        bool supported, wants;
    } rows[] = {
        {false, true, false, false, false, true, false},
        {false, true, true, false, false, true, true},
        {false, true, false, true, true, true, false},   // real touches: the mouse is not asked
        {false, false, false, false, false, false, false},
        {false, false, true, false, false, false, false}, // simulating: touches are not asked
        {false, false, false, true, false, false, true},
        {false, false, false, false, true, false, true},
        {true, false, false, false, false, true, true},
    };
    for (const auto& r : rows)
    {
        touch->set_forceModuleActive(r.forced);
        input.touchSupported = r.touchSupported;
        input.touches.clear();
        if (r.touches)
            input.touches = {MakeTouch(1, Vector2(5.0f, 5.0f), TouchPhase::Stationary)};
        input.down[0] = r.mouseDown;
        input.mousePosition = Vector2(1.0f, 1.0f);
        touch->Tick();
        // Two ticks at the same place wipe out the movement of the row before.
        touch->Tick();
        if (r.mouseMoved)
        {
            input.mousePosition = Vector2(9.0f, 1.0f);
            // Leaves (1, 1) as the previous position and (9, 1) as the current one, which reads as
            // movement.
            touch->Tick();
        }
        // The loop variable is a reference into the array, so the address difference is the row's
        // index; with a copy it would mean nothing.
        const int row = int(&r - rows);
        EXPECT_EQ(touch->IsSupported(), r.supported) << row;
        EXPECT_EQ(touch->WantsActivation(), r.wants) << row;
    }
}

TEST_F(ModuleTest, ActivationSelectsTheInitialSelectionAndDeactivationLetsEverythingGo)
{
    Ref<TolvaEngine::GameObject> first = NewPlain("First");
    Add<SelectRecorder>(first->get_transform());
    Ref<TolvaEngine::GameObject> p = NewPlain("P");
    Ref<TolvaEngine::GameObject> b = NewPlain("B", p->get_transform());
    for (const auto& go : {p, b})
        Add<HoverRecorder>(go->get_transform());
    system->set_initialSelection(first);
    // Activation falls back to the initial selection only when nothing is selected, so the
    // selection is emptied first.
    system->SetSelectedGameObject(nullptr);
    Calls().clear();
    module->Activate();
    EXPECT_EQ(Calls(), Names{"First:select"});
    EXPECT_TRUE(system->get_currentSelectedGameObject() == first);
    // With a selection already there, activation keeps it.
    Ref<TolvaEngine::GameObject> kept = NewPlain("Kept");
    Add<SelectRecorder>(kept->get_transform());
    system->SetSelectedGameObject(kept);
    Calls().clear();
    module->Activate();
    // No select event reaches Kept or First: the existing selection is left alone, not set a
    // second time.
    EXPECT_EQ(Calls(), Names{});
    EXPECT_TRUE(system->get_currentSelectedGameObject() == kept);

    // The mouse hovers B inside P; deactivation exits both and clears the selection.
    Over({b});
    ScriptedInput::Get().mousePosition = Vector2(20.0f, 20.0f);
    Frame(system);
    // Makes sure there is a hover to end, so the exits below mean something.
    ASSERT_TRUE(module->IsPointerOverObject(PointerInputModuleBase::LeftMouseId));
    Calls().clear();
    module->Deactivate();
    // The hover ends first, from B up to P, and the selection is cleared after it.
    EXPECT_EQ(Calls(), (Names{"B:exit", "P:exit", "Kept:deselect"}));
    EXPECT_TRUE(system->get_currentSelectedGameObject() == nullptr);
    EXPECT_FALSE(module->IsPointerOverObject(PointerInputModuleBase::LeftMouseId));
    EXPECT_TRUE(module->LastPointer(PointerInputModuleBase::LeftMouseId) == nullptr) << "the records go";
}
} // namespace
} // namespace UITests
