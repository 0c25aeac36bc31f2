#pragma once
// The native state behind immediate-mode GUI code: one GUIState per display, one
// GUISharedState for the program and one ControlIDList per script behaviour and per window.
// Control IDs are matched across the passes of a frame (layout, input, repaint) by the
// sequence of hints the GUI code asks with, so a control keeps its ID for as long as the code
// asks in the same order.
//
// Main thread only: the states, the shared state and the current-display stack are plain
// globals without locks.
#include <cstdint>
#include <span>

#include "core/containers/dynamic_array.h"
#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "imgui/clip/GUIClip.h"
#include "objects/application/ApplicationStartup.h"
struct GUIWindowList;

// The event types GUI code sees (the numbering of InputEvent::type).
enum GUIEventTypeValue : int32_t
{
    kEventMouseDown = 0,
    kEventMouseUp = 1,
    kEventMouseMove = 2,
    kEventMouseDrag = 3,
    kEventKeyDown = 4,
    kEventKeyUp = 5,
    kEventScrollWheel = 6,
    kEventRepaint = 7,
    kEventLayout = 8,
    kEventDragUpdated = 9,
    kEventDragPerform = 10,
    kEventIgnore = 11,
    kEventUsed = 12,
    // Routed to windows like the drag events.
    kEventDragExited = 15,
    // Filtered like mouse clicks.
    kEventContextClick = 16,
    // Filtered like mouse events.
    kEventPointerA = 20,
    kEventPointerB = 21,
};

inline constexpr int kGUIDisplayCount = 8;

// FocusType 1 and every value above 2 make a control keyboard-focusable.
inline bool IsFocusableFocusType(int32_t focus) { return focus == 1 || focus > 2; }

struct ControlIDEntry
{
    int32_t hint;
    int32_t id;
    bool focusable;
    Rectf rect;
};

// One behaviour's or one window's control IDs and its share of the tab bookkeeping.
struct ControlIDList
{
    enum TabState : int32_t
    {
        kLookingForFocus = 1,
        kFocusJustSeen = 2,
        kNextRecorded = 3,
    };
    int32_t tabState = kLookingForFocus;
    int32_t firstFocusableID = -1;
    int32_t lastFocusableID = -1;
    // The last focusable control before the focused one, and the first after it.
    int32_t previousFocusableID = -1;
    int32_t nextFocusableID = -1;
    // The keyboard-focused control was met in this list during the current key-down pass.
    bool holdsKeyboardControl = false;
    dynamic_array<ControlIDEntry> entries{kMemDynamicArray};
    // Just after the entry last matched or added in the current GUI call.
    int32_t position = 0;
};

ControlIDList* NewControlIDList();
void DeleteControlIDList(ControlIDList* list);

struct GUISharedState
{
    // Never reset: IDs are never recycled.
    int32_t nextControlID = 1;
    // The control that holds the mouse, 0 for none.
    int32_t hotControl = 0;
    // Whether a style may draw its hover look at this moment (lowered under windows).
    bool hoverAllowed = true;
    // While set, a behaviour's GUI call returns at once, reporting the event unused.
    bool onGUISuspended = false;
};

struct GUIState
{
    explicit GUIState(int32_t displayIndex);
    ~GUIState();
    GUIState(const GUIState&) = delete;
    GUIState& operator=(const GUIState&) = delete;

    int32_t keyboardControl = 0;
    // Parked in the display's focus record between events; null until a window is shown.
    GUIWindowList* windowList = nullptr;
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf backgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    ColorRGBAf contentColor{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t enabled = 1;
    int32_t changed = 0;
    // Set to 1 at every GUI call; read after a behaviour's layout pass as its sort key.
    int32_t depth = 0;
    // False while a window function runs for a window that is not the focused one.
    int32_t keyboardFocusShown = 1;
    ControlIDList* currentIDList = nullptr;
    GUIClipState clipState;
    int32_t mouseUsed = 0;
    GUISharedState* shared = nullptr;
    InputEvent* currentEvent = nullptr;
    bool ownsCurrentEvent = false;
    // GUI calls (OnGUI calls and window functions) running on this state now.
    int32_t guiDepth = 0;
    float pixelsPerPoint = 1.0f;
};

// ---- The states ------------------------------------------------------------------------------
// The module's start makes the eight states (and the shared state); its clean-up frees them.
void CreateGUIStates();
void DestroyGUIStates();
bool AreGUIStatesCreated();
// The state of a display (0 to 7); null outside that range or before the module's start.
GUIState* GetGUIState(int32_t displayIndex);
// The state of the display on top of the current-display stack (display 0 when it is empty),
// null before the module's start. Only GUIState.cpp writes it; it is visible here for the
// inline paths below.
extern GUIState* gCurrentGUIState;
// Makes the states (used before the module's start) and returns the current one.
GUIState& CreateCurrentGUIState();
// The state of the display on top of the current-display stack, display 0 when it is empty.
// Every GUI call asks for it, so the common case is inline.
inline GUIState& GetCurrentGUIState()
{
    if (GUIState* state = gCurrentGUIState) [[likely]]
        return *state;
    return CreateCurrentGUIState();
}
// Created on first use; freed by DestroyGUIStates.
GUISharedState& GetGUISharedState();
// The current state's pixels per point; 1 before the module's start.
float GetCurrentGUIPixelsPerPoint();

// ---- The current-display stack ---------------------------------------------------------------
inline constexpr int kCurrentDisplayStackSize = 128;
// A push onto a full stack is refused with an error; the pop that matches it pops nothing.
void PushCurrentDisplay(int32_t displayIndex);
// The popped index; display 0 with an error when the stack is empty.
int32_t PopCurrentDisplay();
int32_t GetCurrentDisplayDepth();

// ---- GUI calls -------------------------------------------------------------------------------
void BeginOnGUI(GUIState& state, ControlIDList& list);
void EndOnGUI(GUIState& state);

// ---- Control IDs -----------------------------------------------------------------------------
// GetControlID for every case: finds the hint from the list's position on, or adds it, and keeps
// the tab bookkeeping.
int32_t GetControlIDGeneral(int32_t hint, int32_t focus);

// GUI code asks once per control per pass, so the common case is inline: a GUI call repeating
// its last one finds this hint at the list's position (outside KeyDown, which keeps tab stops,
// and Used, which answers -1). Everything else takes the general road.
inline int32_t GetControlID(int32_t hint, int32_t focus)
{
    if (const GUIState* state = gCurrentGUIState) [[likely]]
    {
        ControlIDList* const list = state->currentIDList;
        const InputEvent* const event = state->currentEvent;
        if (list != nullptr && event != nullptr) [[likely]]
        {
            // One unsigned compare also refuses a negative position.
            const uint32_t position = uint32_t(list->position);
            static_assert((kEventKeyDown | 8) == kEventUsed, "KeyDown and Used differ in one bit");
            if (position < list->entries.size() && (event->type | 8) != kEventUsed) [[likely]]
            {
                const ControlIDEntry& entry = list->entries.data()[position];
                if (entry.hint == hint) [[likely]]
                {
                    list->position = int32_t(position + 1);
                    return entry.id;
                }
            }
        }
    }
    return GetControlIDGeneral(hint, focus);
}
// As GetControlID; the rect is kept with a focusable control outside Layout and Used events.
int32_t Internal_GetNextControlID2(int32_t hint, int32_t focus, const Rectf& rect);

int32_t GetHotControl();
// Tells the managed side (TakeCapture for a non-zero ID, RemoveCapture for 0) on every call,
// then stores the ID.
void SetHotControl(int32_t id);

// ---- Event types as GUI code sees them -------------------------------------------------------
int32_t GetEventType(const GUIState& state, const InputEvent& event);
int32_t GetEventTypeForControl(const GUIState& state, const InputEvent& event, int32_t controlID);

// ---- Keyboard focus --------------------------------------------------------------------------
// The control keyboard focus moves to from the lists' tab bookkeeping; 0 when no list has a
// focusable control.
int32_t NextKeyboardControl(std::span<ControlIDList* const> lists, bool forward);
void CycleKeyboardFocus(GUIState& state, std::span<ControlIDList* const> lists, bool forward);

// ---- Event records ---------------------------------------------------------------------------
// Makes the record the current event of its display's state; an owned previous record is
// freed and the state no longer owns its event.
void SetGUIStateNativeEvent(InputEvent* event);
// Called before a record attached through SetGUIStateNativeEvent is freed: every display that
// shows it gets a new record of its own (type Ignore), so no state is left without an event.
void ForgetGUIStateNativeEvent(const InputEvent* event);
