// Control IDs across passes, tab bookkeeping and focus cycling, the event types controls see,
// the hot control and the current-display stack.
#include <gtest/gtest.h>

#include <set>

#include "core/memory/MemoryManager.h"
#include "support/LogCapture.h"
#include "imgui/GUITestSupport.h"

namespace
{
using GUIStateTest = GUIModuleFixture;

// Runs one GUI pass over the list and returns the IDs in the order of the hints. Focus type 2
// makes the controls non-focusable, which the tab test relies on for its first list.
std::vector<int32_t> Pass(GUIState& state, ControlIDList& list, const std::vector<int32_t>& hints, int32_t type = kEventRepaint)
{
    // GetControlID takes neither state nor list; it finds them through the GUI call this opens.
    // The call closes on return, so each Pass is a complete pass over the same list.
    ScopedGUICall call(state, list, type);
    std::vector<int32_t> ids;
    for (int32_t hint : hints)
        ids.push_back(GetControlID(hint, 2));
    return ids;
}
} // namespace

TEST_F(GUIStateTest, ControlIDsStayStableWhileTheHintSequenceRepeats)
{
    enum : int32_t { A = 11, B = 22, C = 33 };
    ControlIDList list;
    GUIState& state = State();
    const std::vector<int32_t> first = Pass(state, list, {A, B, A});
    const std::vector<int32_t> second = Pass(state, list, {A, B, A});
    // C is not in the list, and from there on the pass gets new IDs: B and the last A had entries
    // from the earlier passes but do not get them back. Only the A before C keeps its ID.
    const std::vector<int32_t> third = Pass(state, list, {A, C, B, A});
    const std::vector<int32_t> fourth = Pass(state, list, {A, C, B, A});
    const std::set<int32_t> earlier(first.begin(), first.end());

    // The conditions are worked out while the table is built, so all of them are reported by name
    // even when an early one fails.
    const struct
    {
        const char* what;
        bool holds;
    } cases[] = {
        {"A, B, A gives three IDs", earlier.size() == 3},
        {"the second pass repeats the first", second == first},
        {"the new sequence keeps the first A", third[0] == first[0]},
        {"C, B and the last A are new", earlier.count(third[1]) == 0 && earlier.count(third[2]) == 0 &&
                                            earlier.count(third[3]) == 0 && std::set<int32_t>(third.begin(), third.end()).size() == 4},
        {"the fourth pass repeats the third", fourth == third},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.holds) << c.what;

    // Outside any GUI call: a fresh ID each time, nothing recorded.
    const size_t entries = list.entries.size();
    const int32_t outside = GetControlID(A, 1);
    // Two calls with the same hint give neighbouring numbers, so without a list the hint has no
    // say in the ID.
    EXPECT_EQ(outside + 1, GetControlID(A, 1));
    EXPECT_EQ(entries, list.entries.size());
    EXPECT_EQ(nullptr, state.currentIDList);

    // A used event gives -1 and records nothing.
    EXPECT_EQ((std::vector<int32_t>{-1, -1}), Pass(state, list, {A, B}, kEventUsed));
    EXPECT_EQ(entries, list.entries.size());
}

TEST_F(GUIStateTest, TheRectFormKeepsRectsOnlyForFocusableControlsOutsideLayout)
{
    const Rectf rect(1, 2, 3, 4);
    // Focus types 1 and 3 keep the rect and 0 and 2 do not. A layout pass still makes an entry but
    // without the rect, and a used event makes no entry.
    const struct
    {
        int32_t type;
        int32_t focus;
        bool kept;
    } cases[] = {
        {kEventRepaint, 1, true}, {kEventMouseDown, 3, true}, {kEventRepaint, 2, false},
        {kEventRepaint, 0, false}, {kEventLayout, 1, false},  {kEventUsed, 1, false},
    };
    for (const auto& c : cases)
    {
        // A new list for each row, so the entry looked at below is the one this row made.
        ControlIDList list;
        ScopedGUICall call(State(), list, c.type);
        const int32_t id = Internal_GetNextControlID2(5, c.focus, rect);
        // Handled apart because the list stays empty here and entries[0] must not be read.
        if (c.type == kEventUsed)
        {
            EXPECT_EQ(-1, id);
            EXPECT_TRUE(list.entries.empty());
            continue;
        }
        ASSERT_EQ(1u, list.entries.size());
        // Compares two truth values: the rect must be stored when kept is true and must differ
        // when it is false. A rect that is not kept reads as four times -1.
        EXPECT_EQ(c.kept, list.entries[0].rect == rect) << c.type << " " << c.focus;
        if (!c.kept)
        {
            EXPECT_EQ(Rectf(-1, -1, -1, -1), list.entries[0].rect);
        }
    }
}

TEST_F(GUIStateTest, KeyDownPassesRecordTheNeighboursOfTheFocusedControl)
{
    GUIState& state = State();
    // The first list gets no focusable control; the second gets focusable ones at both ends and a
    // non-focusable one in the middle.
    ControlIDList first, second;
    // Layout: the IDs; then a key-down pass with keyboard focus on the middle control.
    const std::vector<int32_t> a = Pass(state, first, {1, 2, 3}, kEventLayout);
    std::vector<int32_t> b;
    {
        ScopedGUICall call(state, second, kEventLayout);
        // A braced list is evaluated from left to right, so b[0], b[1] and b[2] belong to hints 4,
        // 5 and 6 in that order.
        b = {GetControlID(4, 1), GetControlID(5, 0), GetControlID(6, 1)};
    }
    // Sets the focus and then replays both lists under a key-down event. The focus has to be set
    // first, because the neighbours are recorded while the IDs are asked for.
    auto keyDownPass = [&](int32_t keyboardControl) {
        state.keyboardControl = keyboardControl;
        for (ControlIDList* list : {&first, &second})
        {
            ScopedGUICall call(state, *list, kEventKeyDown);
            // Walks a copy of the entries, since GetControlID works on the very list being walked.
            // Hints and focusability are repeated as they were, so the IDs stay the same.
            for (const ControlIDEntry& entry : std::vector<ControlIDEntry>(list->entries.begin(), list->entries.end()))
                GetControlID(entry.hint, entry.focusable ? 1 : 0);
        }
    };
    // The first list's controls are not focusable (focus type 2): tab skips them.
    ControlIDList* const lists[] = {&first, &second};
    {
        // A list of its own with three focusable controls, to check the recorded fields before two
        // lists are combined.
        ControlIDList focusable;
        std::vector<int32_t> ids;
        {
            ScopedGUICall call(state, focusable, kEventLayout);
            ids = {GetControlID(7, 1), GetControlID(8, 1), GetControlID(9, 1)};
        }
        state.keyboardControl = ids[1];
        {
            ScopedGUICall call(state, focusable, kEventKeyDown);
            for (int32_t hint : {7, 8, 9})
                GetControlID(hint, 1);
        }
        // With focus on the second of three, the first is both the first focusable and the
        // previous one, and the third is both the next and the last.
        EXPECT_EQ(ids[0], focusable.firstFocusableID);
        EXPECT_EQ(ids[0], focusable.previousFocusableID);
        EXPECT_EQ(ids[2], focusable.nextFocusableID);
        EXPECT_EQ(ids[2], focusable.lastFocusableID);
        EXPECT_TRUE(focusable.holdsKeyboardControl);
        ControlIDList* const one[] = {&focusable};
        EXPECT_EQ(ids[2], NextKeyboardControl(one, true));
        EXPECT_EQ(ids[0], NextKeyboardControl(one, false));
    }

    // Focus on the last focusable control of the second list: forward wraps to the first
    // list, which has none, and back to the second list's first.
    keyDownPass(b[2]);
    // Focus is on b[2], so the second list has no next control. The first list offers none either,
    // and the search comes round to b[0].
    EXPECT_EQ(b[0], NextKeyboardControl(lists, true));
    // Also b[0], but for another reason: it is the recorded previous control, and no wrapping is
    // needed.
    EXPECT_EQ(b[0], NextKeyboardControl(lists, false));
    // No list holds the focus: forward takes the first focusable of all, backward the last.
    keyDownPass(0);
    EXPECT_EQ(b[0], NextKeyboardControl(lists, true));
    EXPECT_EQ(b[2], NextKeyboardControl(lists, false));
    // A non-focusable control with keyboard focus still marks its list.
    keyDownPass(b[1]);
    EXPECT_TRUE(second.holdsKeyboardControl);
    // Although b[1] cannot take focus by tab, its place in the list counts: forward gives the
    // focusable control after it and backward the one before.
    EXPECT_EQ(b[2], NextKeyboardControl(lists, true));
    EXPECT_EQ(b[0], NextKeyboardControl(lists, false));
    // Without any focusable control keyboard focus goes to 0.
    ControlIDList* const none[] = {&first};
    state.keyboardControl = a[0];
    // NextKeyboardControl just returns an ID, whereas this call writes the result into the state.
    CycleKeyboardFocus(state, none, true);
    EXPECT_EQ(0, state.keyboardControl);
    EXPECT_EQ(0, NextKeyboardControl({}, true));
}

TEST_F(GUIStateTest, EventTypesAsControlsSeeThem)
{
    GUIState& state = State();
    InputEvent& event = *state.currentEvent;
    const int32_t hot = 40, other = 41;
    // Each row gives the raw event type, the conditions and the type the asking control should
    // see. Comparing the control with hotControl separates the hot control from the others.
    const struct
    {
        int32_t type;
        bool enabled;
        bool inside;
        int32_t hotControl;
        int32_t control;
        int32_t expected;
    } cases[] = {
        // No hot control: outside the visible area clicks are ignored, drags and keys pass.
        {kEventMouseDown, true, false, 0, other, kEventIgnore},
        {kEventMouseDrag, true, false, 0, other, kEventMouseDrag},
        {kEventKeyDown, true, false, 0, other, kEventKeyDown},
        {kEventContextClick, true, false, 0, other, kEventIgnore},
        {kEventMouseUp, true, true, 0, other, kEventMouseUp},
        // A hot control and the mouse outside: drags reach only the hot control.
        {kEventMouseDrag, true, false, hot, other, kEventIgnore},
        {kEventMouseDrag, true, false, hot, hot, kEventMouseDrag},
        {kEventKeyDown, true, false, hot, other, kEventIgnore},
        {kEventRepaint, true, false, hot, other, kEventRepaint},
        {30, true, false, hot, other, 30},
        // Disabled: mouse and key events are ignored; repaint and layout pass.
        {kEventMouseDown, false, true, 0, other, kEventIgnore},
        {kEventKeyDown, false, true, 0, other, kEventIgnore},
        {kEventScrollWheel, false, true, 0, other, kEventIgnore},
        {kEventRepaint, false, true, 0, other, kEventRepaint},
        {kEventLayout, false, true, 0, other, kEventLayout},
        {kEventMouseDrag, false, true, hot, hot, kEventIgnore},
        {kEventRepaint, false, true, hot, hot, kEventRepaint},
    };
    for (const auto& c : cases)
    {
        // Each row sets all the inputs listed in the table, so its outcome does not depend on the
        // row before.
        event.type = c.type;
        state.enabled = c.enabled ? 1 : 0;
        state.clipState.mouseInsideVisibleArea = c.inside ? -1 : 0;
        state.shared->hotControl = c.hotControl;
        EXPECT_EQ(c.expected, GetEventTypeForControl(state, event, c.control))
            << "type " << c.type << " enabled " << c.enabled << " inside " << c.inside << " hot " << c.hotControl;
    }
    // The keyboard control gets keys outside the visible area while another control is hot.
    event.type = kEventKeyDown;
    // The hot control is still the one set by the last row of the table, and this check needs
    // that. If the table ended with a row without one, the case tested here would be a different
    // one.
    state.enabled = 1;
    state.clipState.mouseInsideVisibleArea = 0;
    state.keyboardControl = other;
    EXPECT_EQ(kEventKeyDown, GetEventTypeForControl(state, event, other));
    // The hot control lives in the shared part of the state, so it is cleared again once the test
    // is done with it.
    state.shared->hotControl = 0;
}

TEST_F(GUIStateTest, SettingTheHotControlAlwaysTellsTheManagedSide)
{
    SetHotControl(7);
    SetHotControl(7);
    SetHotControl(0);
    // Setting 7 a second time is reported again although nothing changes, and 0 is reported as a
    // removal. The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((std::vector<std::string>{"take", "take", "remove"}), GUILog());
    EXPECT_EQ(0, GetHotControl());
}

TEST_F(GUIStateTest, TheDisplayStackRefusesOverflowAndEmptyPops)
{
    LogCapture capture;
    // Fills the stack to its limit with display numbers that start again at 0 after the last
    // display, as there can be more places than displays.
    for (int i = 0; i < kCurrentDisplayStackSize; ++i)
        PushCurrentDisplay(i % kGUIDisplayCount);
    EXPECT_TRUE(capture.Lines().empty());
    // The top is the last number pushed, (kCurrentDisplayStackSize - 1) % kGUIDisplayCount. The 7
    // here and in the pop below follows from those two constants and must change with them.
    EXPECT_EQ(&State(7), &GetCurrentGUIState());
    PushCurrentDisplay(3);
    ASSERT_EQ(1u, capture.Lines().size());
    EXPECT_TRUE(capture.Contains("GUI display stack is full"));
    EXPECT_EQ(kCurrentDisplayStackSize, GetCurrentDisplayDepth());
    // The refused push's pop pops nothing.
    EXPECT_EQ(7, PopCurrentDisplay());
    // The depth is still full, so code that pairs its pushes and pops does not take away an outer
    // caller's entry after a refused push.
    EXPECT_EQ(kCurrentDisplayStackSize, GetCurrentDisplayDepth());
    // Each pop returns the display it removes, so the numbers come back in the reverse of the
    // order they were pushed.
    for (int i = kCurrentDisplayStackSize - 1; i >= 0; --i)
        EXPECT_EQ(i % kGUIDisplayCount, PopCurrentDisplay());
    EXPECT_EQ(&State(0), &GetCurrentGUIState());
    // An empty pop gives display 0 and adds a second log line; the depth must stay at 0 and not go
    // negative.
    EXPECT_EQ(0, PopCurrentDisplay());
    ASSERT_EQ(2u, capture.Lines().size());
    EXPECT_TRUE(capture.Contains("GUI display stack popped while empty"));
    EXPECT_EQ(0, GetCurrentDisplayDepth());
}

TEST_F(GUIStateTest, AWindowCallInsideABehaviourCallUnwindsItsOwnDepth)
{
    GUIState& state = State();
    ControlIDList behaviourList, windowList;
    BeginOnGUI(state, behaviourList);
    BeginOnGUI(state, windowList);
    EXPECT_EQ(2, state.guiDepth);
    // EndOnGUI is not told which list it closes. The calls are undone by depth, so there must be
    // one end for each begin, the inner one first.
    EndOnGUI(state);
    EndOnGUI(state);
    EXPECT_EQ(0, state.guiDepth);
    EXPECT_EQ(nullptr, state.currentIDList);
}

TEST_F(GUIStateTest, EveryGUICallStartsFromTheSameStateAndListBookkeeping)
{
    GUIState& state = State();
    ControlIDList list;
    // What the previous call left behind: tinted, disabled, changed, mid-way through a tab pass.
    const ColorRGBAf tint(0.2f, 0.3f, 0.4f, 0.5f);
    // The values set here and below differ from those a GUI call starts with, such as depth 7
    // against 1 and position 3 against 0, so a field that is not reset shows up.
    state.color = state.backgroundColor = state.contentColor = tint;
    state.enabled = 0;
    state.changed = 1;
    state.depth = 7;
    list.position = 3;
    list.firstFocusableID = list.lastFocusableID = list.previousFocusableID = list.nextFocusableID = 9;
    list.holdsKeyboardControl = true;
    list.tabState = ControlIDList::kNextRecorded;
    const int32_t depthBefore = state.guiDepth;
    BeginOnGUI(state, list);
    const ColorRGBAf white(1.0f, 1.0f, 1.0f, 1.0f);
    // Built after BeginOnGUI, so the table sees the state and the list as the call's first control
    // would. Here -1 stands for no focusable ID recorded.
    const struct
    {
        const char* what;
        bool holds;
    } cases[] = {
        {"colour white", state.color == white},
        {"background colour white", state.backgroundColor == white},
        {"content colour white", state.contentColor == white},
        {"enabled", state.enabled == 1},
        {"unchanged", state.changed == 0},
        {"depth 1", state.depth == 1},
        {"the list is current", state.currentIDList == &list},
        {"position 0", list.position == 0},
        {"no focusable IDs", list.firstFocusableID == -1 && list.lastFocusableID == -1 && list.previousFocusableID == -1 &&
                                 list.nextFocusableID == -1},
        {"keyboard control not held", !list.holdsKeyboardControl},
        {"looking for focus", list.tabState == ControlIDList::kLookingForFocus},
        {"one more GUI call running", state.guiDepth == depthBefore + 1},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(c.holds) << c.what;
    EndOnGUI(state);
    EXPECT_EQ(depthBefore, state.guiDepth);
}

TEST_F(GUIStateTest, AnAttachedEventRecordReplacesAnOwnedOne)
{
    GUIState& state = State(2);
    // The state starts out with an event record of its own, of type ignore and already marked with
    // its display.
    EXPECT_TRUE(state.ownsCurrentEvent);
    EXPECT_EQ(kEventIgnore, state.currentEvent->type);
    EXPECT_EQ(2, state.currentEvent->displayIndex);
    InputEvent managed(2);
    // The call gets the event and no state. The record carries display index 2, and the state of
    // display 2 is the one that changes.
    SetGUIStateNativeEvent(&managed);
    EXPECT_EQ(&managed, state.currentEvent);
    EXPECT_FALSE(state.ownsCurrentEvent);
    // Cleanup must not free the attached record: give the state an owned one back.
    state.currentEvent = TOLVA_NEW(InputEvent, kMemManager)(2);
    // Pointer and flag have to change together: the flag marks the record as the state's own,
    // which is true of the new heap record but not of managed, a local that ends with this test.
    state.ownsCurrentEvent = true;
}
