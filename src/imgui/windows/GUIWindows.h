#pragma once
// GUI windows. A script registers a window by calling the window function of the managed
// GUI module every frame from its OnGUI (DoWindow); the windows run later, when dispatch
// hands an event to the display's windows: each gets its clip region, its background for
// repaints, and a call back into the managed module that runs its window function. The list
// keeps the stacking order (front first) and the focus, routes each event to the right
// window, draws back to front and drops windows that were not shown in a frame's layout.
//
// A window holds strong handles on its window function, skin and style only while one event
// is dispatched. Window functions may destroy objects or change the list: each callback is
// followed by a fresh look-up of the window by ID.
//
// Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/Rectf.h"
#include "imgui/dispatch/GUIWindowService.h"
#include "objects/base/Object.h"

struct ControlIDList;
struct GUIContent;
struct GUIState;
struct GUIStyle;

struct GUIWindow
{
    int32_t id = 0;
    // The behaviour whose GUI pass made the window call; handed back unchanged.
    int32_t ownerInstanceID = 0;
    ControlIDList* idList = nullptr;
    Rectf rect;
    // Position in the stacking order after the last sort (0 = front); -1 when new or clicked.
    int32_t depth = -1;
    std::u16string titleText;
    std::u16string titleTooltip;
    int32_t titleImage = 0;
    // Shown in the current frame: cleared by each layout event, set by each window call.
    bool used = false;
    // The rect was moved: the next window call keeps it instead of the caller's.
    bool moved = false;
    uint8_t forceRect = 0;
    ScriptingGCHandle function;
    ScriptingGCHandle skin;
    ScriptingGCHandle style;
    // The native record of the style object, valid while `style` holds it.
    const GUIStyle* styleRecord = nullptr;
    ColorRGBAf color;
    ColorRGBAf backgroundColor;
    ColorRGBAf contentColor;
    int32_t enabled = 1;
    Matrix4x4f guiMatrix;
};

struct GUIWindowList
{
    // Front to back.
    std::vector<GUIWindow*> windows;
    // -1: none.
    int32_t focusedWindow = -1;
    bool needsSort = false;
    // The window whose function is running.
    GUIWindow* currentWindow = nullptr;
};

// Registers the window for this frame and returns its rect ((0, 0, 0, 0) with an error when
// called from inside a window function).
Rectf DoWindow(GUIState& state, int32_t id, int32_t ownerInstanceID, const Rectf& rect, ScriptingObjectPtr function,
               const GUIContent& title, ScriptingObjectPtr style, const GUIStyle* styleRecord, ScriptingObjectPtr skin,
               bool forceRect);
// Focuses the window without changing the stacking order.
void FocusWindow(GUIState& state, int32_t id);
// (0, 0, 0, 0) when there is no such window.
Rectf GetWindowRect(GUIState& state, int32_t id);
void MoveWindow(GUIState& state, int32_t id, const Rectf& rect);

GUIWindow* FindWindow(GUIWindowList& list, int32_t id);
GUIWindow* FindFocusedWindow(GUIState& state);
// Front to back by depth, stable; depths renumbered to positions.
void SortWindows(GUIWindowList& list);

// The windows' part in event dispatch (the default window service).
class GUIWindows : public GUIWindowService
{
public:
    void BeginWindows(GUIState& state, bool clipBracket) override;
    void EndWindows(GUIState& state) override;
    ControlIDList* GetFocusedWindowIDList(GUIState& state) override;
    void ReleaseWindowReferences(GUIWindowList* list) override;
    void DestroyWindowList(GUIWindowList* list) override;
};
GUIWindows& GetGUIWindows();

inline constexpr const char* kGUIWindowInsideWindowMessage =
    "GUI Error: You called GUI.Window inside a another window's function. Ensure to call it in a OnGUI code path.";
