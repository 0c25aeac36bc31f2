// Event dispatch: the order behaviours and windows get an event, what uses it, the queue,
// keyboard focus on tab, behaviours destroyed and exceptions raised during a pass, display
// masks, and the module's life.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/callbacks/GlobalCallbacks.h"
#include "imgui/GUITestSupport.h"
#include "imgui/dispatch/GUIEventDispatcher.h"
#include "imgui/dispatch/IMGUIModule.h"
#include "player/input/GUIEventManager.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/platform/ScreenManager.h"
#include "support/LogCapture.h"

namespace
{
using GUIDispatchTest = GUIModuleFixture;

// Log lines carry the event type as a number, so expected lines are built with the same text.
std::string T(int32_t type) { return std::to_string(type); }

// Marks the event as used through the current state, as a control would. It can be given to any
// behaviour as its onGUI.
void UseEvent(GUITestBehaviour&) { GetCurrentGUIState().currentEvent->type = kEventUsed; }

// The OnGUI runs of the log ("A:<type>"), without the managed module's calls.
std::vector<std::string> Runs()
{
    // Only lines with a colon are kept. Those are the behaviours and the two window steps, while
    // lines such as "master 0" or "begin 0 1" have none.
    std::vector<std::string> runs;
    for (const std::string& line : GUILog())
        if (line.find(':') != std::string::npos)
            runs.push_back(line);
    return runs;
}
} // namespace

TEST_F(GUIDispatchTest, LayoutBehavioursGetInputAfterTheWindowsAndRepaintBackToFront)
{
    MakeGUIBehaviour("A", true);
    MakeGUIBehaviour("B", true);

    // Dispatch returns the type the event has afterwards, so getting the press back means that
    // nobody used it.
    EXPECT_EQ(kEventMouseDown, Dispatch(kEventMouseDown));
    // A layout pass over all behaviours comes before the input. In the input walk the windows are
    // drawn right after A, ahead of B, so the windows sit between the first layout behaviour and
    // the rest.
    EXPECT_EQ((std::vector<std::string>{"windows:" + T(kEventLayout), "A:" + T(kEventLayout), "B:" + T(kEventLayout),
                                        "drawWindows:" + T(kEventLayout), "windows:" + T(kEventMouseDown),
                                        "A:" + T(kEventMouseDown), "drawWindows:" + T(kEventMouseDown), "B:" + T(kEventMouseDown)}),
              Runs());
    // Every OnGUI is bracketed by the managed module's begin and end, with the layout flag.
    EXPECT_EQ("master 0", GUILog()[0]);
    // Two behaviours, each run once for layout and once for the press, make four pairs.
    EXPECT_EQ(4, std::count(GUILog().begin(), GUILog().end(), "begin 0 1"));
    EXPECT_EQ(4, std::count(GUILog().begin(), GUILog().end(), "end 1"));

    GUILog().clear();
    Repaint();
    // The layout pass keeps its order, but the repaint runs B before A and draws the windows last,
    // so that they end up on top.
    EXPECT_EQ((std::vector<std::string>{"windows:" + T(kEventLayout), "A:" + T(kEventLayout), "B:" + T(kEventLayout),
                                        "drawWindows:" + T(kEventLayout), "windows:" + T(kEventRepaint),
                                        "B:" + T(kEventRepaint), "A:" + T(kEventRepaint), "drawWindows:" + T(kEventRepaint)}),
              Runs());
    // One pass for the press and one for the repaint.
    EXPECT_EQ(2, GetGUIEventDispatcher()->GetLayoutPassCount());
}

TEST_F(GUIDispatchTest, WhatStopsAWalkAndWhatDoesNot)
{
    GUITestBehaviour* first = MakeGUIBehaviour("N1", false);
    MakeGUIBehaviour("N2", false);
    GUITestBehaviour* layout = MakeGUIBehaviour("L1", true);
    MakeGUIBehaviour("L2", true);
    first->onGUI = &UseEvent;

    // Non-layout behaviours stop at the first use; layout behaviours then get no input.
    EXPECT_EQ(kEventUsed, Dispatch(kEventKeyDown));
    // N1 uses the key, so N2 never sees it. The layout pass still runs, as the layout behaviours
    // need it, but no key line follows for them or for the windows.
    EXPECT_EQ((std::vector<std::string>{"N1:" + T(kEventKeyDown), "windows:" + T(kEventLayout), "L1:" + T(kEventLayout),
                                        "L2:" + T(kEventLayout),
                                        "drawWindows:" + T(kEventLayout)}),
              Runs());

    // Repaint never stops early for layout behaviours.
    first->onGUI = nullptr;
    // Now a layout behaviour uses every event it gets, repaint included.
    layout->onGUI = &UseEvent;
    GUILog().clear();
    Repaint();
    const std::vector<std::string> runs = Runs();
    // Only presence is checked here; the order of a repaint has its own test.
    EXPECT_NE(runs.end(), std::find(runs.begin(), runs.end(), "L2:" + T(kEventRepaint)));
    EXPECT_NE(runs.end(), std::find(runs.begin(), runs.end(), "L1:" + T(kEventRepaint)));
    EXPECT_NE(runs.end(), std::find(runs.begin(), runs.end(), "N2:" + T(kEventRepaint)));
}

TEST_F(GUIDispatchTest, TheQueueKeepsUnusedEventsAndNeverDeliversMoves)
{
    GUITestBehaviour* behaviour = MakeGUIBehaviour("A", false);
    // Uses key presses and nothing else, so the mouse release stays unused.
    behaviour->onGUI = [](GUITestBehaviour&) {
        if (GetCurrentGUIState().currentEvent->type == kEventKeyDown)
            GetCurrentGUIState().currentEvent->type = kEventUsed;
    };
    for (int32_t type : {kEventMouseMove, kEventKeyDown, kEventMouseUp})
    {
        InputEvent event(0);
        event.type = type;
        // The x position repeats the type, which tells the events apart when only a mouse position
        // can be read.
        event.mousePosition[0] = float(type);
        PushGUIEvent(event);
    }
    SendQueuedGUIEventsStep();
    // The move was not handed to the behaviour at all, though it stays in the queue.
    EXPECT_EQ((std::vector<std::string>{"A:" + T(kEventKeyDown), "A:" + T(kEventMouseUp)}), Runs());
    // Only the used key press has left the queue. The other two keep their order.
    ASSERT_EQ(2u, GetGUIEventCount());
    EXPECT_EQ(kEventMouseMove, GetGUIEvent(0)->type);
    EXPECT_EQ(kEventMouseUp, GetGUIEvent(1)->type);
    // The last queued event of the display is its repaint template.
    EXPECT_FLOAT_EQ(float(kEventMouseUp), GetGUIEventDispatcher()->GetLastInputEvent(0).mousePosition[0]);
    InputEvent popped(0);
    // Takes the oldest event first, which is the move.
    EXPECT_TRUE(PopGUIEvent(popped));
    EXPECT_EQ(kEventMouseMove, popped.type);
    // The mouse release is still queued at this point.
    ClearGUIEvents();
}

namespace
{
// Installs itself as the screen manager when made and removes itself when destroyed, so the lock
// lasts exactly as long as the object's scope.
class LockedCursorScreen : public NullScreenManager
{
public:
    LockedCursorScreen() { SetScreenManager(this); }
    ~LockedCursorScreen() override { SetScreenManager(nullptr); }
    int32_t GetCursorLockState() override { return lockState; }
    // Starts out locked; a test writes 0 to release the cursor while the object lives on.
    int32_t lockState = 1;
};
} // namespace

TEST_F(GUIDispatchTest, ARepaintStartsFromTheDisplaysLastInputEventAndALockedCursorPointsNowhere)
{
    GUITestBehaviour* behaviour = MakeGUIBehaviour("A", true);
    std::vector<std::pair<int32_t, float>> seen;
    behaviour->onGUI = [&](GUITestBehaviour&) {
        const InputEvent& event = *GetCurrentGUIState().currentEvent;
        // A layout behaviour also runs in the layout pass, and that run would otherwise be
        // recorded next to the repaint.
        if (event.type != kEventLayout)
            seen.emplace_back(event.type, event.mousePosition[0]);
    };
    // Queued for display 2, so that a template kept for another display would not pass by chance.
    InputEvent queued(2);
    queued.type = kEventKeyDown;
    queued.mousePosition[0] = 42.0f;
    PushGUIEvent(queued);
    // The mask has one bit per display: 1 << 2 = 4 lets through display 2 alone. It has to be set
    // before the queue is sent.
    behaviour->displayMask = 1 << 2;
    SendQueuedGUIEventsStep();
    // Nobody used the key press, so it would stay queued. Sending it has already made it the
    // template for display 2.
    ClearGUIEvents();
    seen.clear();
    GetGUIEventDispatcher()->RepaintDisplay(2);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(kEventRepaint, seen[0].first);
    // The type was replaced by repaint, but the mouse position comes from the key press sent
    // earlier.
    EXPECT_FLOAT_EQ(42.0f, seen[0].second);
    EXPECT_EQ(2, State(2).currentEvent->displayIndex);

    // With the cursor locked the GUI sees the mouse far outside every rect.
    LockedCursorScreen screen;
    seen.clear();
    GetGUIEventDispatcher()->RepaintDisplay(2);
    ASSERT_EQ(1u, seen.size());
    EXPECT_FLOAT_EQ(-10000.0f, seen[0].second);
    // Both coordinates are moved away, not just x.
    EXPECT_FLOAT_EQ(-10000.0f, State(2).currentEvent->mousePosition[1]);
    screen.lockState = 0;
    seen.clear();
    GetGUIEventDispatcher()->RepaintDisplay(2);
    ASSERT_EQ(1u, seen.size());
    // The position of 42 comes back, so the lock only changed the event being dispatched and not
    // the stored template.
    EXPECT_FLOAT_EQ(42.0f, seen[0].second);
}

TEST_F(GUIDispatchTest, WithoutLayoutBehavioursThereIsNoLayoutPassAndTheWindowsGetNothing)
{
    MakeGUIBehaviour("N", false);
    for (int32_t type : {kEventMouseDown, kEventKeyDown})
    {
        GUILog().clear();
        EXPECT_EQ(type, Dispatch(type));
        // The behaviour's own line is the only one: neither a layout pass nor a window step ran
        // around it.
        EXPECT_EQ((std::vector<std::string>{"N:" + T(type)}), Runs()) << type;
    }
    GUILog().clear();
    Repaint();
    // A repaint only lets the windows set the hover flag; none is laid out or drawn.
    EXPECT_EQ((std::vector<std::string>{"N:" + T(kEventRepaint), "windows:" + T(kEventRepaint)}), Runs());
    // Counts over the two inputs and the repaint together.
    EXPECT_EQ(0, GetGUIEventDispatcher()->GetLayoutPassCount());
}

TEST_F(GUIDispatchTest, AnUnusedPressClearsTheDisplaysKeyboardControl)
{
    GUITestBehaviour* behaviour = MakeGUIBehaviour("A", true);
    DisplayFocusRecord& record = GetGUIEventDispatcher()->GetFocusRecord(0);
    // Any value other than 0 will do: it stands for a control that already has the keyboard.
    record.keyboardControl = 7;
    // Uses the press but not the layout event, which this behaviour gets as well.
    behaviour->onGUI = [](GUITestBehaviour&) {
        if (GetCurrentGUIState().currentEvent->type == kEventMouseDown)
            GetCurrentGUIState().currentEvent->type = kEventUsed;
    };
    EXPECT_EQ(kEventUsed, Dispatch(kEventMouseDown));
    // Some control took the press, so the focus is left to that control.
    EXPECT_EQ(7, record.keyboardControl);
    behaviour->onGUI = nullptr;
    EXPECT_EQ(kEventMouseDown, Dispatch(kEventMouseDown));
    // With the press unused, the click went to empty space and the focus is dropped.
    EXPECT_EQ(0, record.keyboardControl);
}

TEST_F(GUIDispatchTest, ABehaviourDestroyedByAnEarlierOnGUIIsSkipped)
{
    // The two kinds are walked by different code, and both walks must cope with a list that
    // shrinks under them.
    for (bool layout : {false, true})
    {
        GUILog().clear();
        GUITestBehaviour* killer = MakeGUIBehaviour("K", layout);
        GUITestBehaviour* victim = MakeGUIBehaviour("V", layout);
        MakeGUIBehaviour("S", layout);
        // Stored as an ID because the pointer is worthless once the object is destroyed. Looking
        // the ID up again gives nothing in that case, so destroying twice is ruled out.
        const int32_t victimID = victim->GetInstanceID();
        killer->onGUI = [victimID](GUITestBehaviour& self) {
            if (Object* object = InstanceIDToLoadedObject(victimID))
                DestroySingleObject(object);
            // Destroying itself is survived as well.
            DestroySingleObject(&self);
        };
        // K was made first and so runs first, and V is gone by the time its turn comes.
        Dispatch(kEventKeyDown);
        const std::vector<std::string> runs = Runs();
        EXPECT_EQ(runs.end(), std::find_if(runs.begin(), runs.end(), [](const std::string& r) { return r[0] == 'V'; }))
            << layout;
        // The walk has to go on past the two gaps and still reach S.
        EXPECT_NE(runs.end(), std::find_if(runs.begin(), runs.end(), [](const std::string& r) { return r[0] == 'S'; }))
            << layout;
        Repaint();
        // K and V are gone from the list itself, not just skipped. The elements are counted by
        // walking the list.
        EXPECT_EQ(1u, GetGUIEventDispatcher()->GetBehaviours().size_slow());
        std::vector<Object*> rest;
        Object::FindObjectsOfType(TypeOf<GUITestBehaviour>(), rest, false);
        // Removes S, so the second round starts with no behaviours.
        for (Object* object : rest)
            DestroySingleObject(object);
    }
}

TEST_F(GUIDispatchTest, ARaisingOnGUIIsOfferedToTheManagedSideThenLogged)
{
    GUITestBehaviour* behaviour = MakeGUIBehaviour("A", false);
    behaviour->raise = true;
    // It leaves a clip pushed before it raises: the stack is emptied without the message.
    behaviour->onGUI = [](GUITestBehaviour&) {
        GUIState& state = GetCurrentGUIState();
        GUIClipPush(state.clipState, *state.currentEvent, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
    };
    LogCapture capture;
    // The exception does not use up the event: it comes back as a press.
    EXPECT_EQ(kEventMouseDown, Dispatch(kEventMouseDown));
    // On an exception this call takes the place of the usual end, so one of the two must be in the
    // log and the other must not.
    EXPECT_NE(GUILog().end(), std::find(GUILog().begin(), GUILog().end(), "endFromException"));
    EXPECT_EQ(GUILog().end(), std::find(GUILog().begin(), GUILog().end(), "end 0"));
    // The log names the behaviour that raised, by its instance ID.
    EXPECT_EQ((std::vector<int32_t>{behaviour->GetInstanceID()}), calls.loggedExceptionIDs);
    EXPECT_TRUE(State().clipState.entries.empty());
    EXPECT_FALSE(capture.Contains(kGUIClipUnbalancedMessage));
    // The depth has to be unwound on this path too, or later code would believe it is still inside
    // a GUI call.
    EXPECT_EQ(0, State().guiDepth);

    // Handled: not logged, and the event counts as used when the pass used it.
    calls.handleExceptions = true;
    behaviour->onGUI = &UseEvent;
    EXPECT_EQ(kEventUsed, Dispatch(kEventMouseDown));
    // Still the one entry from the first dispatch; the handled exception added none.
    EXPECT_EQ(1u, calls.loggedExceptionIDs.size());

    // Without the exception the unbalanced push is reported.
    behaviour->raise = false;
    behaviour->onGUI = [](GUITestBehaviour&) {
        GUIState& state = GetCurrentGUIState();
        GUIClipPush(state.clipState, *state.currentEvent, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
    };
    Dispatch(kEventMouseDown);
    // The capture has run since the start, so this count also shows that the two raising passes
    // reported nothing.
    EXPECT_EQ(1u, capture.Count(kGUIClipUnbalancedMessage));
}

TEST_F(GUIDispatchTest, TheDisplayMaskSendsOtherDisplaysEventsPast)
{
    // 2 is binary 10, so only the bit of display 1 is set.
    calls.targetAttrValue = 2;
    GUITestBehaviour* behaviour = MakeGUIBehaviour("A", false);
    behaviour->displayMask = GetIMGUIModule()->GetScriptGUIValue(behaviour);
    EXPECT_EQ(2, behaviour->displayMask);
    // Display 0 needs bit 0, which the mask lacks, so the behaviour does not run.
    Dispatch(kEventKeyDown, 0);
    EXPECT_TRUE(Runs().empty());
    Dispatch(kEventKeyDown, 1);
    EXPECT_EQ((std::vector<std::string>{"A:" + T(kEventKeyDown)}), Runs());
    // No attribute value (or none for the class) means display 0 only.
    calls.targetAttrValue = -1;
    // The fallback is a mask of 1, which is bit 0 alone. A null behaviour gets the same fallback.
    EXPECT_EQ(1, GetIMGUIModule()->GetScriptGUIValue(behaviour));
    EXPECT_EQ(1, GetIMGUIModule()->GetScriptGUIValue(nullptr));
}

TEST_F(GUIDispatchTest, TabMovesKeyboardFocusAcrossTheLayoutBehaviours)
{
    // Two layout behaviours with two focusable controls each.
    std::vector<int32_t> ids;
    for (const char* tag : {"A", "B"})
    {
        GUITestBehaviour* behaviour = MakeGUIBehaviour(tag, true);
        // Takes ids by reference, so the passes add to the list the test reads. The function stays
        // set, which means the controls are registered again in each later pass.
        behaviour->onGUI = [&ids](GUITestBehaviour& self) {
            // Separate hints for the two behaviours, with neighbouring numbers within each.
            const int32_t base = self.tag == "A" ? 100 : 200;
            for (int32_t hint : {base, base + 1})
            {
                // Asked for in every pass, not only in layout, as a real control would. Only new
                // IDs seen in layout are recorded, which leaves ids in the order A, A, B, B.
                const int32_t id = GetControlID(hint, 1);
                if (GetCurrentGUIState().currentEvent->type == kEventLayout &&
                    std::find(ids.begin(), ids.end(), id) == ids.end())
                    ids.push_back(id);
            }
        };
    }
    Dispatch(kEventLayout);
    // The cases index up to ids[3], so fewer than four would read past the end.
    ASSERT_EQ(4u, ids.size());
    DisplayFocusRecord& record = GetGUIEventDispatcher()->GetFocusRecord(0);
    const int32_t shift = 1;
    // Each row gives the focus before, the character, the modifiers and the focus after. ids[0]
    // and ids[1] belong to A, ids[2] and ids[3] to B, so going from ids[1] to ids[2] crosses from
    // one list to the next. Character 9 is the tab.
    const struct
    {
        int32_t focus;
        uint16_t character;
        int32_t modifiers;
        int32_t expected;
    } cases[] = {
        {ids[0], 9, 0, ids[1]},      // forward within a list
        {ids[1], 9, 0, ids[2]},      // on to the next list
        {ids[3], 9, 0, ids[0]},      // wraps to the first list
        {ids[2], 9, shift, ids[1]},  // backward across lists
        {ids[0], 9, shift, ids[3]},  // backward wraps
        {ids[0], 25, 0, ids[1]},     // back-tab cycles forward
        {ids[1], 25, shift, ids[0]}, // and backward with shift
        {0, 9, 0, ids[0]},           // no focus: the first control
        {ids[1], 0, 0, ids[1]},      // the key code alone does not cycle
    };
    for (const auto& c : cases)
    {
        // Written into the display's record, since that is where the dispatcher takes the current
        // focus from and stores the new one.
        record.keyboardControl = c.focus;
        InputEvent event(0);
        event.type = kEventKeyDown;
        event.character = c.character;
        // The same for each row, so in the last one, with character 0, only the character can be
        // what stops the cycling.
        event.keyCode = 9;
        event.modifiers = c.modifiers;
        GetGUIEventDispatcher()->DoGUIEvent(event, true);
        EXPECT_EQ(c.expected, record.keyboardControl) << c.focus << " " << c.character << " " << c.modifiers;
    }

    // Without any focusable control keyboard focus goes to 0.
    std::vector<Object*> behaviours;
    Object::FindObjectsOfType(TypeOf<GUITestBehaviour>(), behaviours, false);
    // The behaviours stay registered and are still laid out, but they no longer ask for any
    // control.
    for (Object* object : behaviours)
        static_cast<GUITestBehaviour*>(object)->onGUI = nullptr;
    // This ID no longer belongs to a control that is laid out, so it must not survive the tab.
    record.keyboardControl = ids[0];
    Dispatch(kEventKeyDown, 0, 9);
    EXPECT_EQ(0, record.keyboardControl);
}

TEST_F(GUIDispatchTest, AUsedMouseTellsTheManagedSideTheMouseMoved)
{
    // A layout behaviour: the input walk starts from the mouse-used flag the last event left.
    GUITestBehaviour* behaviour = MakeGUIBehaviour("A", true);
    // Sets the flag in the layout pass as well as for the press.
    behaviour->onGUI = [](GUITestBehaviour&) { GetCurrentGUIState().mouseUsed = 1; };
    Dispatch(kEventMouseDown);
    EXPECT_NE(GUILog().end(), std::find(GUILog().begin(), GUILog().end(), "mouseMoved"));
    // The dispatcher keeps the flag after the event is over, where the next one can find it.
    EXPECT_TRUE(GetGUIEventDispatcher()->GetMouseUsed());
}

TEST_F(GUIDispatchTest, WithoutBehavioursOnlyTheMasterEventIsMadeCurrent)
{
    EXPECT_EQ(kEventKeyDown, Dispatch(kEventKeyDown, 3));
    // The whole log is compared: no begin, no window step and no layout shows up.
    EXPECT_EQ((std::vector<std::string>{"master 3"}), GUILog());
    EXPECT_EQ(kEventKeyDown, State(3).currentEvent->type);
    // The dispatch has to leave the display depth as it found it.
    EXPECT_EQ(0, GetCurrentDisplayDepth());
    // An event for a display that does not exist is refused.
    LogCapture capture;
    Dispatch(kEventKeyDown, 9);
    // Refusing means one message and no crash, even with no behaviour to run.
    EXPECT_EQ(1u, capture.Lines().size());
}

// A plain test and not one on the fixture, because it starts and cleans up the module itself and
// first needs to see that none is there.
TEST(IMGUIModuleLife, StartAndCleanUpMakeAndFreeEverything)
{
    EXPECT_EQ(nullptr, GetIIMGUI());
    // The module joins the two script-domain lists while it lives, and leaves them after.
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The counts are compared with those from before, so other registrations in these lists do no
    // harm.
    const uint32_t unloading = callbacks.scriptingDomainUnloading.GetNumRegistered();
    const uint32_t initialized = callbacks.scriptingManagersInitialized.GetNumRegistered();
    CreateIMGUIModule();
    EXPECT_EQ(unloading + 1, callbacks.scriptingDomainUnloading.GetNumRegistered());
    EXPECT_EQ(initialized + 1, callbacks.scriptingManagersInitialized.GetNumRegistered());
    EXPECT_EQ(GetIMGUIModule(), GetIIMGUI());
    EXPECT_NE(nullptr, GetGUIEventDispatcher());
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        EXPECT_NE(nullptr, GetGUIState(display));
    // The module also hooks its two steps into the player loop's slots.
    EXPECT_EQ(&SendQueuedGUIEventsStep, GetPlayerLoopSlots().steps[55]);
    EXPECT_EQ(&RepaintCurrentDisplayStep, GetPlayerLoopSlots().steps[kPlayerLoopSlotGUIRepaint]);
    // A behaviour's state record comes from the module and goes back to it.
    void* state = nullptr;
    GUIBehaviourCall call{0, 0, 0};
    // The call reports false, as nothing used an event, yet it fills in the state pointer that
    // came in as null.
    EXPECT_FALSE(GetIIMGUI()->RunBehaviourGUI(&call, state, nullptr, 0));
    ASSERT_NE(nullptr, state);
    // Given back while the module still lives, since the cleanup below removes it.
    GetIIMGUI()->ReleaseGUIState(state);
    // The layout pass takes its entries from the pool.
    CreateLayoutPassPool();
    EXPECT_TRUE(IsLayoutPassPoolCreated());

    CleanupIMGUIModule();
    EXPECT_EQ(unloading, callbacks.scriptingDomainUnloading.GetNumRegistered());
    EXPECT_EQ(initialized, callbacks.scriptingManagersInitialized.GetNumRegistered());
    EXPECT_EQ(nullptr, GetIIMGUI());
    EXPECT_EQ(nullptr, GetGUIEventDispatcher());
    EXPECT_EQ(nullptr, GetGUIState(0));
    // The slots have to be emptied too, or the loop would go on calling steps whose dispatcher is
    // gone.
    EXPECT_EQ(nullptr, GetPlayerLoopSlots().steps[55]);
    EXPECT_EQ(nullptr, GetPlayerLoopSlots().steps[kPlayerLoopSlotGUIRepaint]);
    // The pool is freed by its own call, separate from the module's cleanup.
    DestroyLayoutPassPool();
    EXPECT_FALSE(IsLayoutPassPoolCreated());
}

TEST_F(GUIDispatchTest, WhileOnGUIIsSuspendedNoBehaviourRunsAndNothingIsUsed)
{
    MakeGUIBehaviour("N", false)->onGUI = &UseEvent;
    MakeGUIBehaviour("L", true)->onGUI = &UseEvent;
    // Looks at the first letter only: N and L are the behaviours' tags, while the window steps
    // start with w or d and are ignored.
    const auto ranOnGUI = [] {
        const std::vector<std::string> runs = Runs();
        return std::any_of(runs.begin(), runs.end(), [](const std::string& run) { return run[0] == 'N' || run[0] == 'L'; });
    };

    GetGUISharedState().onGUISuspended = true;
    // Either behaviour would have used the key, so getting it back unused already shows that
    // neither ran.
    EXPECT_EQ(kEventKeyDown, Dispatch(kEventKeyDown));
    EXPECT_FALSE(ranOnGUI());
    // The suspension also covers the managed begin call, not just the behaviour's own function.
    EXPECT_EQ(0, std::count_if(GUILog().begin(), GUILog().end(), [](const std::string& line) { return line.starts_with("begin"); }));

    // Clearing the flag is enough; the behaviours need not be made or registered again.
    GetGUISharedState().onGUISuspended = false;
    GUILog().clear();
    EXPECT_EQ(kEventUsed, Dispatch(kEventKeyDown));
    EXPECT_TRUE(ranOnGUI());
}

TEST_F(GUIDispatchTest, OnGUIRestsFromTheScriptDomainUnloadUntilManagedCodeIsUsableAgain)
{
    MakeGUIBehaviour("N", false)->onGUI = &UseEvent;
    MakeGUIBehaviour("L", true)->onGUI = &UseEvent;
    const auto ranOnGUI = [] {
        const std::vector<std::string> runs = Runs();
        return std::any_of(runs.begin(), runs.end(), [](const std::string& run) { return run[0] == 'N' || run[0] == 'L'; });
    };
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();

    // Drives the flag through the callbacks the module registered, instead of writing it as the
    // test above does.
    callbacks.scriptingDomainUnloading.Invoke();
    EXPECT_TRUE(GetGUISharedState().onGUISuspended);
    EXPECT_EQ(kEventKeyDown, Dispatch(kEventKeyDown));
    // Managed code may not be called between the two callbacks, so no OnGUI may run however many
    // events arrive.
    EXPECT_FALSE(ranOnGUI());

    // Empties the log so that the check after the second callback sees only new runs.
    GUILog().clear();
    callbacks.scriptingManagersInitialized.Invoke();
    EXPECT_FALSE(GetGUISharedState().onGUISuspended);
    EXPECT_EQ(kEventUsed, Dispatch(kEventKeyDown));
    EXPECT_TRUE(ranOnGUI());
}
