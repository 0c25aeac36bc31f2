#pragma once
// Runs script GUI code for one event. The dispatcher keeps the list of script behaviours with
// OnGUI; for every event it runs a layout pass for those that use GUI layout, then hands the
// event to the windows and behaviours front to back until one uses it (input), or to all of
// them back to front (repaint), and afterwards moves keyboard focus on tab.
//
// Behaviours may destroy themselves or others from their OnGUI: the list walk moves each node
// before it visits it, and every later call re-checks the behaviour by instance ID.
//
// Main thread only.
#include <cstdint>

#include "objects/application/ApplicationStartup.h"
#include "objects/behaviour/Behaviour.h"
#include "imgui/state/GUIState.h"

struct GUIWindowList;

// One layout behaviour of the event being dispatched, in the order its windows and its input
// pass follow.
struct LayoutPassEntry
{
    LayoutPassEntry* previous;
    LayoutPassEntry* next;
    int32_t depth;
    Behaviour* behaviour;
    int32_t instanceID;
};

// Keyboard focus and windows of a display survive from event to event here.
struct DisplayFocusRecord
{
    int32_t keyboardControl = 0;
    int32_t keyboardFocusShown = 1;
    GUIWindowList* windowList = nullptr;
};

class GUIEventDispatcher
{
public:
    GUIEventDispatcher();
    ~GUIEventDispatcher();
    GUIEventDispatcher(const GUIEventDispatcher&) = delete;
    GUIEventDispatcher& operator=(const GUIEventDispatcher&) = delete;

    // Links the behaviour's GUI node at the end (unlinking it from wherever it was).
    void AddBehaviour(BehaviourListNode& node) { m_Behaviours.PushBack(node); }
    const BehaviourListHead& GetBehaviours() const { return m_Behaviours; }

    // Dispatches the event; on return it holds the type the dispatch left (Used when used).
    void DoGUIEvent(InputEvent& event, bool input);
    // Every queued event except mouse moves; used ones leave the queue.
    void SendQueuedEvents();
    // The display's last input event as a repaint.
    void RepaintDisplay(int32_t displayIndex);

    const InputEvent& GetLastInputEvent(int32_t displayIndex) const { return *m_LastInputEvents[displayIndex]; }
    DisplayFocusRecord& GetFocusRecord(int32_t displayIndex) { return m_FocusRecords[displayIndex]; }
    bool GetMouseUsed() const { return m_MouseUsed; }
    // The layout pass of the last event, first to last (tests and diagnostics).
    const LayoutPassEntry* GetFirstLayoutPassEntry() const { return m_LayoutFirst; }
    int32_t GetLayoutPassCount() const { return m_LayoutCount; }

private:
    void AppendLayoutPassEntry(Behaviour* behaviour, int32_t instanceID, int32_t depth);
    void FreeLayoutPassEntries();
    void SortLayoutPassByDepth();
    bool CallEntryGUI(Behaviour* behaviour, int32_t instanceID, int32_t displayIndex);
    void MoveFocusRecordIn(GUIState& state, int32_t displayIndex);
    void MoveFocusRecordOut(GUIState& state, int32_t displayIndex);

    BehaviourListHead m_Behaviours;
    bool m_MouseUsed = false;
    LayoutPassEntry* m_LayoutFirst = nullptr;
    LayoutPassEntry* m_LayoutLast = nullptr;
    int32_t m_LayoutCount = 0;
    InputEvent* m_LastInputEvents[kGUIDisplayCount];
    DisplayFocusRecord m_FocusRecords[kGUIDisplayCount];
};

// The fixed-size block pool the layout-pass entries come from ("mempoolalloc", 32768-byte
// bubbles). The runtime initialisation makes it at start-up; outside that span (tests, tools)
// the first entry makes it. The runtime clean-up frees it.
void CreateLayoutPassPool();
void DestroyLayoutPassPool();
bool IsLayoutPassPoolCreated();
size_t GetLayoutPassPoolBubbleCount();
// Registers the pool's pair into the registry (the process registry when null), once for the
// process registry.
class RuntimeInitializationRegistry;
void RegisterIMGUIRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
