/*
 * Keeps the list of script windows and gives them their turns in event dispatch. DoWindow records
 * what a window needs (rect, title, handles, colours, matrix), and its function runs later, from
 * BeginWindows or EndWindows. BeginWindows hands the current event to at most one window, chosen
 * by mouse position, hot control or focus. EndWindows gives turns to the whole list: back to front
 * on repaint, and front to back on layout, once windows that were not registered again have been
 * dropped. The turns share the GUI state's colours, matrix, clip stack and control ID list, so
 * each is saved before a turn and put back after it.
 */
#include "imgui/windows/GUIWindows.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "imgui/clip/GUIClip.h"
#include "imgui/dispatch/GUIScriptCalls.h"
#include "imgui/state/GUIState.h"
#include "imgui/style/GUIContent.h"
#include "imgui/style/GUIStyleDrawing.h"
#include "objects/application/ApplicationStartup.h"

namespace
{
GUIWindows gWindows;

// What a window call or a window's turn changes of the state and puts back afterwards.
struct SavedGUIValues
{
    explicit SavedGUIValues(const GUIState& state)
        : matrix(state.clipState.guiMatrix), color(state.color), backgroundColor(state.backgroundColor),
          contentColor(state.contentColor), enabled(state.enabled)
    {
    }
    // The matrix goes back through GUIClipSetMatrix with the current event rather than by plain
    // assignment, because the event's mouse position has to match the matrix in force.
    void Restore(GUIState& state) const
    {
        state.color = color;
        state.backgroundColor = backgroundColor;
        state.contentColor = contentColor;
        state.enabled = enabled;
        GUIClipSetMatrix(state.clipState, *state.currentEvent, matrix);
    }
    Matrix4x4f matrix;
    ColorRGBAf color, backgroundColor, contentColor;
    int32_t enabled;
};

bool MouseIn(const InputEvent& event, const Rectf& rect) { return rect.Contains(event.mousePosition[0], event.mousePosition[1]); }

// The style record is cleared together with its handle, as nothing else keeps it alive. A window
// without a record gets no background in DoWindowCallback.
void ReleaseReferences(GUIWindow& window)
{
    window.function.Release();
    window.skin.Release();
    window.style.Release();
    window.styleRecord = nullptr;
}

// Leaves the pointer in the list: the caller has to erase the entry or delete the list as well.
void DeleteWindow(GUIWindow* window)
{
    ReleaseReferences(*window);
    DeleteControlIDList(window->idList);
    TOLVA_DELETE(window, kMemManager);
}

// The front-most window containing the mouse, each tested under its own GUI matrix on a copy
// of the current event. The caller puts the state's matrix back.
GUIWindow* FindWindowUnderMouse(GUIWindowList& list, GUIState& state)
{
    InputEvent copy(state.currentEvent->displayIndex);
    copy.CopyFrom(*state.currentEvent);
    // Only the mouse matters here: no device state for repaints.
    copy.type = kEventLayout;
    // The list runs front to back, so the first hit is the front-most window. This holds only
    // after SortWindows has handled new windows, which BeginWindows and EndWindows see to
    // beforehand.
    for (GUIWindow* window : list.windows)
    {
        GUIClipSetMatrix(state.clipState, copy, window->guiMatrix);
        if (MouseIn(copy, window->rect))
            return window;
    }
    return nullptr;
}

GUIWindow* FindWindowUnderMouseRestoring(GUIWindowList& list, GUIState& state)
{
    const Matrix4x4f saved = state.clipState.guiMatrix;
    GUIWindow* window = FindWindowUnderMouse(list, state);
    GUIClipSetMatrix(state.clipState, *state.currentEvent, saved);
    return window;
}

// Picks the window that takes the event in BeginWindows, null for none. It also does the event's
// bookkeeping: focus and stacking on a press, hover on repaint, the used flags on layout.
GUIWindow* WindowForEvent(GUIWindowList& list, GUIState& state)
{
    switch (state.currentEvent->type)
    {
    case kEventMouseDown:
    {
        // Cleared before the search, so a press outside every window leaves none focused.
        list.focusedWindow = -1;
        GUIWindow* window = FindWindowUnderMouseRestoring(list, state);
        if (window != nullptr)
        {
            // After a sort depths start at 0, so -1 puts the window ahead of the rest. With depths
            // 0, 1, 2 a press on the third makes them 0, 1, -1; the sort moves it to the front and
            // renumbers.
            window->depth = -1;
            list.focusedWindow = window->id;
            SortWindows(list);
        }
        return window;
    }
    case kEventMouseUp:
    case kEventMouseMove:
    case kEventMouseDrag:
        // While a control is hot, the mouse events stay with the focused window even when the
        // pointer has left it, so a drag is not handed to another window halfway.
        if (GetHotControl() == 0)
            return FindWindowUnderMouseRestoring(list, state);
        return FindWindow(list, list.focusedWindow);
    case kEventScrollWheel:
    case kEventDragUpdated:
    case kEventDragPerform:
    case kEventDragExited:
        return FindWindowUnderMouseRestoring(list, state);
    case kEventRepaint:
        // Hover is allowed outside the windows only when no window covers the mouse. EndWindows
        // sets the flag anew for each window it draws.
        if (state.shared != nullptr)
            state.shared->hoverAllowed = FindWindowUnderMouseRestoring(list, state) == nullptr;
        return nullptr;
    case kEventLayout:
        // Window calls made during this layout set the flag again; EndWindows deletes the windows
        // where it is still false.
        for (GUIWindow* window : list.windows)
            window->used = false;
        return nullptr;
    default:
        return FindWindow(list, list.focusedWindow);
    }
}

// One window's turn: its colours, matrix and clip region, its background on repaint, then its
// window function on its own control IDs. The window may be gone when the function returns.
void DoWindowCallback(GUIWindow& window, GUIState& state)
{
    GUIWindowList& list = *state.windowList;
    InputEvent& event = *state.currentEvent;
    // A copy, because the focus test after the callback must not read the window.
    const int32_t id = window.id;
    state.color = window.color;
    state.backgroundColor = window.backgroundColor;
    state.contentColor = window.contentColor;
    state.enabled = window.enabled;
    GUIClipSetMatrix(state.clipState, event, window.guiMatrix);
    list.currentWindow = &window;

    const bool mouseInside = MouseIn(event, window.rect);
    if (event.type == kEventRepaint && mouseInside)
        state.mouseUsed = 1;
    const int32_t focusShown = state.keyboardFocusShown;
    // Focus is shown only inside the focused window. The old value returns at the end of the turn.
    state.keyboardFocusShown = (focusShown != 0 && list.focusedWindow == id) ? 1 : 0;
    if (window.styleRecord != nullptr && event.type == kEventRepaint)
    {
        GUIContent title;
        title.text = window.titleText;
        title.tooltip = window.titleTooltip;
        title.image = window.titleImage;
        // The focused window is drawn in the style's "on" states; active and keyboard focus are
        // passed as false.
        StyleDraw(*window.styleRecord, state, window.rect, title, mouseInside, false, list.focusedWindow == id, false);
    }

    // Taken before the window's own region is pushed, so the clean-up loop removes that one too.
    // With 2 entries here, the push makes 3; if the function leaves 2 more, the loop pops from 5
    // back to 2.
    const size_t clipDepth = state.clipState.entries.size();
    GUIClipPush(state.clipState, event, window.rect, Vector2f(), Vector2f(), false);
    ControlIDList* previousList = state.currentIDList;
    BeginOnGUI(state, *window.idList);
    GUIScriptCalls& calls = GetGUIScriptCalls();
    void* exception = calls.CallWindowDelegate(window.function.Resolve(), id, window.ownerInstanceID, window.skin.Resolve(),
                                               window.forceRect, window.rect.width, window.rect.height, window.style.Resolve());
    // The list is read again because the function may have destroyed or replaced it. The focus is
    // worked out again as well, since the function may have moved it to another window.
    GUIWindowList* after = state.windowList;
    state.keyboardFocusShown = (after != nullptr && after->focusedWindow == id) ? 1 : 0;
    // Only an exception that EndGUIFromException does not accept is logged. Either way the code
    // below still runs, so the ID list and clip stack are put back.
    if (exception != nullptr && !calls.EndGUIFromException(exception))
        calls.LogException(exception, 0);

    EndOnGUI(state);
    state.currentIDList = previousList;
    // An exception may have left the function's own regions pushed: all of them go.
    while (state.clipState.entries.size() > clipDepth)
        GUIClipPop(state.clipState, event);
    // While this pointer is set DoWindow refuses calls, so it must be cleared for later window
    // calls to register.
    if (after != nullptr)
        after->currentWindow = nullptr;
    state.keyboardFocusShown = focusShown;
}

// Runs the turns of the windows with these IDs in order, each found again first.
void RunWindowTurns(GUIState& state, const std::vector<int32_t>& ids)
{
    // A callback may delete windows or the whole list, so both are looked up before each turn.
    for (int32_t id : ids)
    {
        if (state.windowList == nullptr)
            return;
        if (GUIWindow* window = FindWindow(*state.windowList, id))
            DoWindowCallback(*window, state);
    }
}

// IDs rather than pointers, since a pointer could dangle after the first callback.
std::vector<int32_t> WindowIDs(const GUIWindowList& list, bool backToFront)
{
    std::vector<int32_t> ids;
    ids.reserve(list.windows.size());
    for (const GUIWindow* window : list.windows)
        ids.push_back(window->id);
    if (backToFront)
        std::reverse(ids.begin(), ids.end());
    return ids;
}
} // namespace

GUIWindow* FindWindow(GUIWindowList& list, int32_t id)
{
    for (GUIWindow* window : list.windows)
        if (window->id == id)
            return window;
    return nullptr;
}

GUIWindow* FindFocusedWindow(GUIState& state)
{
    return state.windowList != nullptr ? FindWindow(*state.windowList, state.windowList->focusedWindow) : nullptr;
}

void SortWindows(GUIWindowList& list)
{
    // Stability keeps windows of equal depth in list order. If X has depth 0 and A and then B are
    // added at -1, the result is A, B, X with depths 0, 1, 2.
    std::stable_sort(list.windows.begin(), list.windows.end(),
                     [](const GUIWindow* a, const GUIWindow* b) { return a->depth < b->depth; });
    for (size_t i = 0; i < list.windows.size(); ++i)
        list.windows[i]->depth = int32_t(i);
    list.needsSort = false;
}

// Does not run the window function. It stores the caller's colours, enabled flag and matrix, which
// DoWindowCallback later applies, so a window looks and is placed as the GUI was set up at the
// call.
Rectf DoWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& rect, ScriptingObjectPtr function,
               const GUIContent& title, ScriptingObjectPtr style, const GUIStyle* styleRecord, ScriptingObjectPtr skin,
               bool forceRect)
{
    if (state.windowList == nullptr)
        state.windowList = TOLVA_NEW(GUIWindowList, kMemManager)();
    GUIWindowList& list = *state.windowList;
    if (list.currentWindow != nullptr)
    {
        ErrorString(kGUIWindowInsideWindowMessage);
        return Rectf();
    }
    GUIWindow* window = FindWindow(list, id);
    if (window == nullptr)
    {
        window = TOLVA_NEW(GUIWindow, kMemManager)();
        window->id = id;
        window->ownerInstanceID = ownerInstanceID;
        window->idList = NewControlIDList();
        window->depth = -1;
        list.windows.push_back(window);
        list.needsSort = true;
    }
    // A moved rect wins over the caller's for one call. The call after that takes the caller's
    // rect again, so a script has to pass the returned rect back in for the move to last.
    if (window->moved)
        window->moved = false;
    else
        window->rect = rect;
    window->titleText.assign(title.text);
    window->titleTooltip.assign(title.tooltip);
    window->titleImage = title.image;
    // The handles of an earlier call go first, so that each handle holds one object at a time.
    ReleaseReferences(*window);
    window->style.AcquireStrong(style);
    window->styleRecord = style != nullptr ? styleRecord : nullptr;
    window->function.AcquireStrong(function);
    window->skin.AcquireStrong(skin);
    window->used = true;
    window->enabled = state.enabled != 0 ? 1 : 0;
    window->color = state.color;
    window->backgroundColor = state.backgroundColor;
    window->contentColor = state.contentColor;
    window->guiMatrix = state.clipState.guiMatrix;
    window->forceRect = forceRect ? 1 : 0;
    return window->rect;
}

// The ID is not checked. If no window has it, the next layout in EndWindows sets the focus back to
// -1.
void FocusWindow(GUIState& state, int32_t id)
{
    if (state.windowList != nullptr)
        state.windowList->focusedWindow = id;
}

Rectf GetWindowRect(GUIState& state, int32_t id)
{
    const GUIWindow* window = state.windowList != nullptr ? FindWindow(*state.windowList, id) : nullptr;
    return window != nullptr ? window->rect : Rectf();
}

// An unchanged rect does not set the moved flag, so the next window call still takes the caller's
// rect.
void MoveWindow(GUIState& state, int32_t id, const Rectf& rect)
{
    GUIWindow* window = state.windowList != nullptr ? FindWindow(*state.windowList, id) : nullptr;
    if (window == nullptr)
        return;
    const Rectf& r = window->rect;
    if (r.x != rect.x || r.y != rect.y || r.width != rect.width || r.height != rect.height)
    {
        window->rect = rect;
        window->moved = true;
    }
}

void GUIWindows::BeginWindows(GUIState& state, bool clipBracket)
{
    if (state.windowList == nullptr)
        return;
    const SavedGUIValues saved(state);
    if (clipBracket)
        GUIClipBeginTopLevel(state.clipState, *state.currentEvent);
    if (state.windowList->needsSort)
        SortWindows(*state.windowList);
    // A window may be listed without a function, because EndWindows releases the handles after
    // events other than layout. Such a window gets no turn.
    if (GUIWindow* window = WindowForEvent(*state.windowList, state))
        if (window->function.HasHandle())
            DoWindowCallback(*window, state);
    saved.Restore(state);
    if (clipBracket)
        GUIClipEndTopLevel(state.clipState, *state.currentEvent);
}

void GUIWindows::EndWindows(GUIState& state)
{
    if (state.windowList == nullptr)
        return;
    const SavedGUIValues saved(state);
    const int32_t type = state.currentEvent->type;
    if (type == kEventRepaint)
    {
        const GUIWindow* under = FindWindowUnderMouseRestoring(*state.windowList, state);
        // The ID is copied because the first callback may delete the window. A separate flag tells
        // "none" apart from a window whose ID is 0.
        const int32_t underID = under != nullptr ? under->id : 0;
        const bool hasUnder = under != nullptr;
        for (int32_t id : WindowIDs(*state.windowList, true))
        {
            if (state.windowList == nullptr)
                break;
            GUIWindow* window = FindWindow(*state.windowList, id);
            if (window == nullptr)
                continue;
            // Only the front-most window under the mouse may show hover, so a window it covers
            // does not light up.
            if (state.shared != nullptr)
                state.shared->hoverAllowed = hasUnder && id == underID;
            DoWindowCallback(*window, state);
        }
        if (state.shared != nullptr)
            state.shared->hoverAllowed = true;
    }
    else if (type == kEventLayout)
    {
        GUIWindowList& list = *state.windowList;
        // Walking backwards lets an entry be erased without skipping one: the entries that shift
        // down have been visited already.
        for (size_t i = list.windows.size(); i-- > 0;)
        {
            if (list.windows[i]->used)
                continue;
            DeleteWindow(list.windows[i]);
            list.windows.erase(list.windows.begin() + std::ptrdiff_t(i));
            list.needsSort = true;
        }
        // The focused window may be among those just dropped, or FocusWindow may have been given
        // an unknown ID.
        if (FindWindow(list, list.focusedWindow) == nullptr)
            list.focusedWindow = -1;
        if (list.needsSort)
            SortWindows(list);
        RunWindowTurns(state, WindowIDs(list, false));
    }
    saved.Restore(state);
    // Layout keeps the handles, so that BeginWindows finds a function to call for the event that
    // follows.
    if (type != kEventLayout)
        ReleaseWindowReferences(state.windowList);
}

ControlIDList* GUIWindows::GetFocusedWindowIDList(GUIState& state)
{
    GUIWindow* window = FindFocusedWindow(state);
    return window != nullptr ? window->idList : nullptr;
}

void GUIWindows::ReleaseWindowReferences(GUIWindowList* list)
{
    if (list == nullptr)
        return;
    for (GUIWindow* window : list->windows)
        ReleaseReferences(*window);
}

// The pointer is passed by value, so whoever stores the list has to clear its own copy.
void GUIWindows::DestroyWindowList(GUIWindowList* list)
{
    if (list == nullptr)
        return;
    for (GUIWindow* window : list->windows)
        DeleteWindow(window);
    TOLVA_DELETE(list, kMemManager);
}

GUIWindows& GetGUIWindows() { return gWindows; }
