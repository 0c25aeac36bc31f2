#pragma once
// What event dispatch needs of the GUI windows: their turn in an event, their drawing, the
// focused window's control IDs and the release of the managed references they hold during an
// event. The windows (imgui/windows) are the default service; the Null service does nothing,
// as a display without any window would.
//
// Main thread only.
struct GUIState;
struct ControlIDList;
struct GUIWindowList;

class GUIWindowService
{
public:
    virtual ~GUIWindowService() = default;
    // The window the current event belongs to gets it; with the bracket flag inside a
    // top-level clip of its own.
    virtual void BeginWindows(GUIState& state, bool clipBracket) = 0;
    // Repaint draws the windows back to front; layout drops the windows not shown this frame.
    virtual void EndWindows(GUIState& state) = 0;
    // The focused window's control IDs, null when no window of the state has the focus.
    virtual ControlIDList* GetFocusedWindowIDList(GUIState& state) = 0;
    virtual void ReleaseWindowReferences(GUIWindowList* list) = 0;
    virtual void DestroyWindowList(GUIWindowList* list) = 0;
};

class NullGUIWindowService : public GUIWindowService
{
public:
    void BeginWindows(GUIState&, bool) override {}
    void EndWindows(GUIState&) override {}
    ControlIDList* GetFocusedWindowIDList(GUIState&) override { return nullptr; }
    void ReleaseWindowReferences(GUIWindowList*) override {}
    void DestroyWindowList(GUIWindowList*) override {}
};

GUIWindowService& GetGUIWindowService();
// Null restores the windows.
void SetGUIWindowService(GUIWindowService* service);
