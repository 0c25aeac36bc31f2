/*
 * Keeps the per-display GUI states, hands out control IDs, filters event types and moves keyboard
 * focus. The display stack selects the current state, and its pushes and pops refresh
 * gCurrentGUIState, which the ID functions read. BeginOnGUI attaches a list and rewinds it, the
 * GUI code then asks for IDs in order, and EndOnGUI detaches the list. A key-down pass also leaves
 * tab stops in the lists, from which NextKeyboardControl later picks the new focus. A state either
 * owns its event record or borrows one, and ownsCurrentEvent decides who frees it.
 */
#include "imgui/state/GUIState.h"

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "imgui/dispatch/GUIScriptCalls.h"
#include "objects/application/ApplicationStartup.h"

// Kept current by every change of the current-display stack or of the states.
GUIState* gCurrentGUIState = nullptr;

namespace
{
GUIState* gStates[kGUIDisplayCount] = {};
GUISharedState* gSharedState = nullptr;

// The displays whose events are being dispatched, innermost last. Pushes refused on a full
// stack are counted so that their pops pop nothing.
int32_t gDisplayStack[kCurrentDisplayStackSize] = {};
// Index of the innermost entry, -1 when the stack is empty.
int32_t gDisplayTop = -1;
int32_t gRefusedPushes = 0;

void UpdateCurrentState()
{
    // Pushes do not check the index, so it is checked here: with display 9 on top, display 0's
    // state becomes current.
    const int32_t display = gDisplayTop >= 0 ? gDisplayStack[gDisplayTop] : 0;
    gCurrentGUIState = gStates[display >= 0 && display < kGUIDisplayCount ? display : 0];
}

const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

InputEvent* NewInputEvent(int32_t displayIndex)
{
    return TOLVA_NEW(InputEvent, kMemManager)(displayIndex);
}

void DeleteInputEvent(InputEvent* event)
{
    TOLVA_DELETE(event, kMemManager);
}

// Called for controls in the order they are asked for. With focusable IDs 5, 6, 7 and the focus on
// 6: 5 becomes first and previous, 6 switches to kFocusJustSeen, 7 becomes next and switches to
// kNextRecorded. After that just the last ID still moves, here ending at 7.
void RecordTabStop(GUIState& state, ControlIDList& list, int32_t id, bool focusable)
{
    // A control that cannot be tabbed to may still hold the focus. It then marks the place from
    // which next and previous are counted, without becoming a stop itself.
    if (!focusable)
    {
        if (id == state.keyboardControl)
        {
            list.tabState = ControlIDList::kFocusJustSeen;
            list.holdsKeyboardControl = true;
        }
        return;
    }
    if (list.tabState == ControlIDList::kFocusJustSeen)
    {
        list.nextFocusableID = id;
        list.tabState = ControlIDList::kNextRecorded;
    }
    else if (list.tabState == ControlIDList::kLookingForFocus)
    {
        if (list.firstFocusableID == -1)
            list.firstFocusableID = id;
        if (id == state.keyboardControl)
        {
            list.tabState = ControlIDList::kFocusJustSeen;
            list.holdsKeyboardControl = true;
        }
        else
            list.previousFocusableID = id;
    }
    list.lastFocusableID = id;
}

// The one road of both control-ID operations; `rect` only for the rect form.
int32_t NextControlID(int32_t hint, int32_t focus, const Rectf* rect)
{
    GUIState& state = GetCurrentGUIState();
    GUISharedState& shared = *state.shared;
    ControlIDList* list = state.currentIDList;
    // Outside a GUI call there is nothing to match against, so each request gets a fresh ID.
    if (list == nullptr)
        return shared.nextControlID++;
    const int32_t type = state.currentEvent != nullptr ? state.currentEvent->type : kEventIgnore;
    // A used event gets no ID, and the list's position stays where it was.
    if (type == kEventUsed)
        return -1;

    const bool focusable = IsFocusableFocusType(focus);
    int32_t id = 0;
    const ControlIDEntry* const entries = list->entries.data();
    const int32_t count = int32_t(list->entries.size());
    // The search goes forward only. With hints 10, 20, 30 and position 0, asking for 30 moves the
    // position to 3, and asking for 20 afterwards finds nothing and adds a second entry for it.
    for (int32_t i = list->position; i < count; ++i)
    {
        if (entries[i].hint != hint)
            continue;
        list->position = i + 1;
        id = entries[i].id;
        break;
    }
    // 0 can stand for not found because the counter starts at 1.
    if (id == 0)
    {
        id = shared.nextControlID++;
        list->entries.push_back(ControlIDEntry{hint, id, focusable, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)});
        // Adding moves the position to the end. If a new hint comes before old ones in the asking
        // order, those old hints are no longer found in this pass and get new entries and IDs as
        // well.
        list->position = int32_t(list->entries.size());
    }

    // Tab stops are gathered in key-down passes alone, and disabled controls are left out.
    if (type == kEventKeyDown && state.enabled == 1)
        RecordTabStop(state, *list, id, focusable);
    // Rects are not final during layout, so the stored one is kept. The entry just matched or
    // added sits right before the position.
    if (rect != nullptr && type != kEventLayout && focusable && list->position > 0)
        list->entries[list->position - 1].rect = *rect;
    return id;
}

// The first ID the visit finds with `pick`, over the lists from `start` in steps of `step`
// (wrapping), ending with `last`.
template<class Pick>
int32_t VisitCyclic(std::span<ControlIDList* const> lists, int32_t start, int32_t step, Pick pick)
{
    const int32_t count = int32_t(lists.size());
    for (int32_t n = 0; n < count; ++n)
    {
        // The remainder of a negative number is negative in C++, hence the added count: with 3
        // lists, index -1 becomes 2 and index 3 becomes 0.
        const int32_t index = ((start + step * n) % count + count) % count;
        if (lists[index] != nullptr)
            if (const int32_t id = pick(*lists[index]); id != -1)
                return id;
    }
    return 0;
}
} // namespace

ControlIDList* NewControlIDList()
{
    return TOLVA_NEW(ControlIDList, kMemManager)();
}

void DeleteControlIDList(ControlIDList* list)
{
    if (list != nullptr)
        TOLVA_DELETE(list, kMemManager);
}

// Each state starts with a record of its own, so currentEvent is set before any native event
// arrives.
GUIState::GUIState(int32_t displayIndex)
    : shared(&GetGUISharedState()), currentEvent(NewInputEvent(displayIndex)), ownsCurrentEvent(true)
{
}

GUIState::~GUIState()
{
    // A borrowed record belongs to whoever attached it and is left alone.
    if (ownsCurrentEvent)
        DeleteInputEvent(currentEvent);
}

void CreateGUIStates()
{
    // States that exist already are kept, so a second call changes nothing.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        if (gStates[display] == nullptr)
            gStates[display] = TOLVA_NEW(GUIState, kMemManager)(display);
    UpdateCurrentState();
}

void DestroyGUIStates()
{
    for (GUIState*& state : gStates)
    {
        if (state != nullptr)
            TOLVA_DELETE(state, kMemManager);
        state = nullptr;
    }
    if (gSharedState != nullptr)
        TOLVA_DELETE(gSharedState, kMemManager);
    // The next use makes a new shared state, whose ID counter starts at 1 again.
    gSharedState = nullptr;
    gDisplayTop = -1;
    gRefusedPushes = 0;
    gCurrentGUIState = nullptr;
}

bool AreGUIStatesCreated() { return gStates[0] != nullptr; }

GUIState* GetGUIState(int32_t displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return nullptr;
    return gStates[displayIndex];
}

GUIState& CreateCurrentGUIState()
{
    CreateGUIStates();
    return *gCurrentGUIState;
}

GUISharedState& GetGUISharedState()
{
    if (gSharedState == nullptr)
        gSharedState = TOLVA_NEW(GUISharedState, kMemManager)();
    return *gSharedState;
}

float GetCurrentGUIPixelsPerPoint()
{
    // An index outside 0 to 7 has no state here and gives 1.
    const int32_t display = gDisplayTop >= 0 ? gDisplayStack[gDisplayTop] : 0;
    const GUIState* state = GetGUIState(display);
    return state != nullptr ? state->pixelsPerPoint : 1.0f;
}

void PushCurrentDisplay(int32_t displayIndex)
{
    if (gDisplayTop + 1 >= kCurrentDisplayStackSize)
    {
        ErrorStringMsg("GUI display stack is full (%d entries): display %d is not made current", kCurrentDisplayStackSize,
                       displayIndex);
        ++gRefusedPushes;
        return;
    }
    gDisplayStack[++gDisplayTop] = displayIndex;
    UpdateCurrentState();
}

int32_t PopCurrentDisplay()
{
    // Refused pushes are the innermost ones, so their pops come first. After 130 pushes, two were
    // refused: the first two pops return the top entry without removing it, and the third removes
    // it.
    if (gRefusedPushes > 0)
    {
        --gRefusedPushes;
        return gDisplayStack[gDisplayTop];
    }
    if (gDisplayTop < 0)
    {
        ErrorString("GUI display stack popped while empty");
        return 0;
    }
    const int32_t popped = gDisplayStack[gDisplayTop--];
    UpdateCurrentState();
    return popped;
}

int32_t GetCurrentDisplayDepth() { return gDisplayTop + 1; }

void BeginOnGUI(GUIState& state, ControlIDList& list)
{
    // The entries stay and only the position goes back to 0, so the pass matches the IDs of the
    // previous one from the first hint on. The tab fields start over with each pass;
    // keyboardControl is left alone, as RecordTabStop compares against it.
    state.currentIDList = &list;
    state.color = state.backgroundColor = state.contentColor = kWhite;
    state.enabled = 1;
    state.changed = 0;
    state.depth = 1;
    list.position = 0;
    list.firstFocusableID = list.lastFocusableID = list.previousFocusableID = list.nextFocusableID = -1;
    list.holdsKeyboardControl = false;
    list.tabState = ControlIDList::kLookingForFocus;
    ++state.guiDepth;
}

// The state keeps no pending control name and no tooltips (nothing reads them), so there is
// nothing to free here, and a window's GUI call ending inside a behaviour's cannot free them
// twice.
void EndOnGUI(GUIState& state)
{
    // Just the pointer is cleared. The list keeps its tab bookkeeping, which can still be read
    // after the call.
    state.currentIDList = nullptr;
    --state.guiDepth;
}

int32_t GetControlIDGeneral(int32_t hint, int32_t focus) { return NextControlID(hint, focus, nullptr); }

int32_t Internal_GetNextControlID2(int32_t hint, int32_t focus, const Rectf& rect) { return NextControlID(hint, focus, &rect); }

int32_t GetHotControl() { return GetGUISharedState().hotControl; }

void SetHotControl(int32_t id)
{
    // The managed side is told first, so code running inside these calls still reads the previous
    // hot control.
    GUIScriptCalls& calls = GetGUIScriptCalls();
    if (id != 0)
        calls.TakeCapture();
    else
        calls.RemoveCapture();
    GetGUISharedState().hotControl = id;
}

int32_t GetEventType(const GUIState& state, const InputEvent& event)
{
    const int32_t t = event.type;
    if (state.enabled != 0)
    {
        // With the mouse outside the visible area, clicks and drag-and-drop turn into Ignore,
        // while moves, mouse drags, keys and scrolling still pass.
        if (state.clipState.mouseInsideVisibleArea != 0)
            return t;
        switch (t)
        {
        case kEventMouseDown:
        case kEventMouseUp:
        case kEventDragUpdated:
        case kEventDragPerform:
        case kEventContextClick:
            return kEventIgnore;
        default:
            return t;
        }
    }
    // Disabled GUI still has to lay out and paint, and it still sees that an event was used;
    // everything else becomes Ignore.
    return (t == kEventRepaint || t == kEventLayout || t == kEventUsed) ? t : int32_t(kEventIgnore);
}

int32_t GetEventTypeForControl(const GUIState& state, const InputEvent& event, int32_t controlID)
{
    const int32_t hot = state.shared != nullptr ? state.shared->hotControl : 0;
    // The stricter rules below matter while some control holds the mouse. With hot control 12 and
    // the mouse outside the visible area, a MouseDrag stays a drag for control 12 and becomes
    // Ignore for control 13.
    if (hot == 0)
        return GetEventType(state, event);
    const int32_t t = event.type;
    if (t > kEventPointerB)
        return t;
    const bool inside = state.clipState.mouseInsideVisibleArea != 0;
    switch (t)
    {
    case kEventMouseDown:
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventMouseDrag:
    case kEventPointerA:
    case kEventPointerB:
        if (state.enabled == 0)
            return kEventIgnore;
        return (inside || hot == controlID) ? t : int32_t(kEventIgnore);
    case kEventKeyDown:
    case kEventKeyUp:
    case kEventScrollWheel:
        if (state.enabled == 0)
            return kEventIgnore;
        // Unlike mouse events, these also reach the control with keyboard focus when another one
        // is hot.
        return (inside || hot == controlID || state.keyboardControl == controlID) ? t : int32_t(kEventIgnore);
    default:
        return t;
    }
}

// Tries the neighbour inside the focused list first, then the other lists. If list 0 has stops 5
// and 6 with the focus on 6, and list 1 starts with 9, forward gives 9; from the last stop of list
// 1 it wraps to 5.
int32_t NextKeyboardControl(std::span<ControlIDList* const> lists, bool forward)
{
    const int32_t count = int32_t(lists.size());
    if (count == 0)
        return 0;
    int32_t focused = -1;
    for (int32_t i = 0; i < count; ++i)
        if (lists[i] != nullptr && lists[i]->holdsKeyboardControl)
        {
            focused = i;
            break;
        }
    if (forward)
    {
        if (focused >= 0 && lists[focused]->nextFocusableID != -1)
            return lists[focused]->nextFocusableID;
        // Without a focused list this starts at list 0. The focused list is visited last, so a
        // single list wraps around to its own first stop.
        return VisitCyclic(lists, focused + 1, 1, [](const ControlIDList& list) { return list.firstFocusableID; });
    }
    if (focused >= 0 && lists[focused]->previousFocusableID != -1)
        return lists[focused]->previousFocusableID;
    return VisitCyclic(lists, focused >= 0 ? focused - 1 : count - 1, -1,
                       [](const ControlIDList& list) { return list.lastFocusableID; });
}

void CycleKeyboardFocus(GUIState& state, std::span<ControlIDList* const> lists, bool forward)
{
    // When no list offers a stop, 0 is stored and the focus is dropped.
    state.keyboardControl = NextKeyboardControl(lists, forward);
}

void SetGUIStateNativeEvent(InputEvent* event)
{
    if (event == nullptr)
        return;
    GUIState* state = GetGUIState(event->displayIndex);
    // Attaching the current record again must stop here: if the state owns it, the code below
    // would free it and then keep pointing at it.
    if (state == nullptr || state->currentEvent == event)
        return;
    if (state->ownsCurrentEvent)
        DeleteInputEvent(state->currentEvent);
    state->ownsCurrentEvent = false;
    state->currentEvent = event;
}

void ForgetGUIStateNativeEvent(const InputEvent* event)
{
    if (event == nullptr)
        return;
    // Compares pointers on all displays instead of trusting the record's displayIndex, which may
    // have changed since it was attached.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
    {
        GUIState* state = gStates[display];
        if (state == nullptr || state->currentEvent != event || state->ownsCurrentEvent)
            continue;
        state->currentEvent = NewInputEvent(display);
        state->ownsCurrentEvent = true;
    }
}
