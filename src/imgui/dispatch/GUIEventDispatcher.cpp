/*
 * Dispatches one GUI event at a time to script behaviours and windows, using a linked list of
 * layout entries that is rebuilt for each event. The walk over the behaviours serves those without
 * layout directly and collects the others; the layout pass then records each one's depth, and the
 * sorted list drives input from first to last and repaint from last to first. Focus and the window
 * list are moved from the display's record into the GUI state for the duration of the event and
 * back at its end. Scripts can destroy behaviours during any call, so stored pointers are checked
 * through instance IDs.
 */
#include "imgui/dispatch/GUIEventDispatcher.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "core/init/RuntimeInitializeAndCleanup.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryPool.h"
#include "imgui/dispatch/GUIScriptCalls.h"
#include "imgui/dispatch/GUIWindowService.h"
#include "imgui/draw/GUIDrawing.h"
#include "objects/base/Object.h"
#include "player/input/GUIEventManager.h"
#include "player/input/InputManager.h"
#include "player/platform/ScreenManager.h"

namespace
{
MemoryPool* gLayoutPassPool = nullptr;
bool gProcessRegistryDone = false;

constexpr uint16_t kTabCharacter = 9;
constexpr uint16_t kBackTabCharacter = 25;

MemoryPool& LayoutPassPool()
{
    if (gLayoutPassPool == nullptr)
        CreateLayoutPassPool();
    return *gLayoutPassPool;
}

// ID 0 passes without a lookup. The check needs only the ID, so it never touches a behaviour that
// may already be destroyed.
bool IsAlive(int32_t instanceID) { return instanceID == 0 || InstanceIDToLoadedObject(instanceID) != nullptr; }

// A behaviour of the walk that asks for the layout pass.
struct LayoutRequest
{
    Behaviour* behaviour;
    // Read during the walk, before later GUI calls can destroy the behaviour and leave the pointer
    // stale.
    int32_t instanceID;
};

// +1 forward, -1 backward, 0 no tab: the character (not the key code) decides, the shift
// bit alone gives the direction.
int32_t TabDirection(const InputEvent& event)
{
    // For example, character 25 without shift gives +1, and character 9 with shift gives -1.
    if (event.type != kEventKeyDown)
        return 0;
    const uint16_t c = event.character;
    if (c != kTabCharacter && c != kBackTabCharacter)
        return 0;
    return (event.modifiers & 1) != 0 ? -1 : 1;
}

// Windows get the event between the behaviours above and below them: before the first entry
// of depth 1 or more, or before the last one.
bool WindowsGoBefore(const LayoutPassEntry& entry) { return entry.next == nullptr || entry.depth >= 1; }

void DrawWindows(GUIState& state)
{
    InputEvent& event = *state.currentEvent;
    GUIClipBeginTopLevel(state.clipState, event);
    GetGUIWindowService().EndWindows(state);
    GUIClipEndTopLevel(state.clipState, *state.currentEvent);
}
} // namespace

void CreateLayoutPassPool()
{
    if (gLayoutPassPool == nullptr)
        gLayoutPassPool = TOLVA_NEW(MemoryPool, kMemPoolAlloc)(false, "mempoolalloc", int(sizeof(LayoutPassEntry)), 32768);
}

void DestroyLayoutPassPool()
{
    if (gLayoutPassPool != nullptr)
        TOLVA_DELETE(gLayoutPassPool, kMemPoolAlloc);
}

bool IsLayoutPassPoolCreated() { return gLayoutPassPool != nullptr; }

size_t GetLayoutPassPoolBubbleCount() { return gLayoutPassPool != nullptr ? gLayoutPassPool->GetBubbleCount() : 0; }

void RegisterIMGUIRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    static const RuntimeInitializeAndCleanupEntry kEntries[] = {
        {[](void*) { CreateLayoutPassPool(); }, [](void*) { DestroyLayoutPassPool(); }, 0},
        // The GUI materials and the clip texture are made again at their next request.
        {[](void*) {}, [](void*) { ForgetGUIMaterials(); }, 0},
    };
    RegisterRuntimeEntries(kEntries, std::size(kEntries), registry, gProcessRegistryDone);
}

GUIEventDispatcher::GUIEventDispatcher()
{
    // Each display keeps its own copy, so a repaint has an event to start from even when nothing
    // is queued.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        m_LastInputEvents[display] = TOLVA_NEW(InputEvent, kMemManager)(display);
}

GUIEventDispatcher::~GUIEventDispatcher()
{
    GUIWindowService& windows = GetGUIWindowService();
    // Between events the records hold the window lists, so the lists are destroyed from here and
    // not through the GUI states.
    for (DisplayFocusRecord& record : m_FocusRecords)
    {
        if (record.windowList != nullptr)
            windows.DestroyWindowList(record.windowList);
        record.windowList = nullptr;
    }
    for (InputEvent*& event : m_LastInputEvents)
        TOLVA_DELETE(event, kMemManager);
    FreeLayoutPassEntries();
}

void GUIEventDispatcher::AppendLayoutPassEntry(Behaviour* behaviour, int32_t instanceID, int32_t depth)
{
    void* memory = LayoutPassPool().Allocate();
    // Without an entry the behaviour is left out of this event's input or repaint pass, which walk
    // only the list.
    if (memory == nullptr)
        return;
    LayoutPassEntry* entry = new (memory) LayoutPassEntry{m_LayoutLast, nullptr, depth, behaviour, instanceID};
    if (m_LayoutLast != nullptr)
        m_LayoutLast->next = entry;
    else
        m_LayoutFirst = entry;
    m_LayoutLast = entry;
    ++m_LayoutCount;
}

void GUIEventDispatcher::FreeLayoutPassEntries()
{
    for (LayoutPassEntry* entry = m_LayoutFirst; entry != nullptr;)
    {
        // The link is read first because the block belongs to the pool again after Deallocate.
        LayoutPassEntry* next = entry->next;
        gLayoutPassPool->Deallocate(entry);
        entry = next;
    }
    m_LayoutFirst = m_LayoutLast = nullptr;
    m_LayoutCount = 0;
}

void GUIEventDispatcher::SortLayoutPassByDepth()
{
    if (m_LayoutCount < 2)
        return;
    std::vector<LayoutPassEntry*> order;
    order.reserve(size_t(m_LayoutCount));
    for (LayoutPassEntry* entry = m_LayoutFirst; entry != nullptr; entry = entry->next)
        order.push_back(entry);
    // The sort must be stable so that equal depths keep their behaviour-list order: A, B, C with
    // depths 1, 0, 1 become B, A, C.
    std::stable_sort(order.begin(), order.end(),
                     [](const LayoutPassEntry* a, const LayoutPassEntry* b) { return a->depth < b->depth; });
    // Both links are rewritten because input follows next and repaint follows previous.
    for (size_t i = 0; i < order.size(); ++i)
    {
        order[i]->previous = i > 0 ? order[i - 1] : nullptr;
        order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
    }
    m_LayoutFirst = order.front();
    m_LayoutLast = order.back();
}

bool GUIEventDispatcher::CallEntryGUI(Behaviour* behaviour, int32_t instanceID, int32_t displayIndex)
{
    // A destroyed behaviour reports the event as unused, so the input pass goes on to the next
    // entry.
    if (behaviour == nullptr || !IsAlive(instanceID))
        return false;
    return GetGUIScriptCalls().CallBehaviourGUI(*behaviour, GUIBehaviourCall{1, 0, displayIndex});
}

void GUIEventDispatcher::MoveFocusRecordIn(GUIState& state, int32_t displayIndex)
{
    DisplayFocusRecord& record = m_FocusRecords[displayIndex];
    state.keyboardControl = record.keyboardControl;
    state.keyboardFocusShown = record.keyboardFocusShown;
    state.windowList = record.windowList;
    // The list has one holder at a time: the state during the event, the record otherwise. Each
    // path out of the dispatch after this move has to call MoveFocusRecordOut.
    record.windowList = nullptr;
}

void GUIEventDispatcher::MoveFocusRecordOut(GUIState& state, int32_t displayIndex)
{
    DisplayFocusRecord& record = m_FocusRecords[displayIndex];
    record.keyboardControl = state.keyboardControl;
    record.keyboardFocusShown = state.keyboardFocusShown;
    record.windowList = state.windowList;
    state.windowList = nullptr;
    // The windows take their managed references again at their next window call.
    GetGUIWindowService().ReleaseWindowReferences(record.windowList);
}

void GUIEventDispatcher::DoGUIEvent(InputEvent& event, bool input)
{
    const int32_t display = event.displayIndex;
    GUIState* statePointer = GetGUIState(display);
    if (statePointer == nullptr)
    {
        ErrorStringMsg("GUI event for display %d ignored: there are displays 0 to %d", display, kGUIDisplayCount - 1);
        return;
    }
    GUIState& state = *statePointer;
    GUIScriptCalls& calls = GetGUIScriptCalls();
    GUIWindowService& windows = GetGUIWindowService();

    calls.MakeMasterEventCurrent(display);
    // Scripts work on the state's current event, not on the caller's; only the resulting type is
    // copied back at the end.
    state.currentEvent->CopyFrom(event);
    PushCurrentDisplay(display);
    MoveFocusRecordIn(state, display);
    state.pixelsPerPoint = 1.0f;

    if (m_Behaviours.empty())
    {
        MoveFocusRecordOut(state, display);
        m_MouseUsed = false;
        PopCurrentDisplay();
        return;
    }

    // With lock state 1 the mouse is placed far off the display, so ordinary controls do not find
    // it inside their rects.
    if (GetScreenManager().GetCursorLockState() == 1)
        state.currentEvent->mousePosition[0] = state.currentEvent->mousePosition[1] = -10000.0f;

    // Type and tab direction are taken before any script runs, because using the event overwrites
    // its type.
    const int32_t type = state.currentEvent->type;
    const int32_t tab = TabDirection(*state.currentEvent);

    // Non-layout behaviours see the event at once, in list order, until one uses it; layout
    // behaviours wait for the layout pass. Each node is moved back before its visit, so a
    // behaviour that leaves the list meanwhile is not visited.
    bool used = false;
    std::vector<LayoutRequest> requests;
    BehaviourListHead pending;
    // The whole list moves to a temporary head and returns node by node. Behaviours added
    // meanwhile join the real list and wait for the next event, so the loop ends.
    pending.SpliceBack(m_Behaviours);
    while (!pending.empty())
    {
        BehaviourListNode& node = *pending.begin();
        m_Behaviours.PushBack(node);
        Behaviour* behaviour = node.owner;
        // A mask of 5 has bits 0 and 2 set, so the behaviour runs for displays 0 and 2 and is
        // skipped for 1.
        if (behaviour == nullptr || (calls.GetDisplayMask(*behaviour) & (1 << display)) == 0)
            continue;
        if (calls.UsesGUILayout(*behaviour))
            requests.push_back(LayoutRequest{behaviour, behaviour->GetInstanceID()});
        else if (!used)
            used = calls.CallBehaviourGUI(*behaviour, GUIBehaviourCall{0, 0, display});
    }

    // Entries outlive the event that made them. They are freed even when nobody asks for layout,
    // or the passes below would walk the previous event's list.
    FreeLayoutPassEntries();

    if (!requests.empty())
    {
        // The type as the walk left it: Used when a non-layout behaviour used the event.
        const int32_t beforeLayout = state.currentEvent->type;
        state.currentEvent->type = kEventLayout;
        windows.BeginWindows(state, true);
        for (const LayoutRequest& request : requests)
        {
            // The depth is read from the state right after the call, so it is the value this
            // behaviour's OnGUI left there.
            CallEntryGUI(request.behaviour, request.instanceID, display);
            // A behaviour its own or an earlier OnGUI destroyed takes no part in this event.
            if (IsAlive(request.instanceID))
                AppendLayoutPassEntry(request.behaviour, request.instanceID, state.depth);
        }
        DrawWindows(state);
        SortLayoutPassByDepth();
        state.currentEvent->type = beforeLayout;
    }

    if (input)
    {
        state.mouseUsed = m_MouseUsed ? 1 : 0;
        bool windowsDone = false;
        for (LayoutPassEntry* entry = m_LayoutFirst; entry != nullptr && !used; entry = entry->next)
        {
            bool endWindows = false;
            // With depths 0, 0, 2 the windows go before the third entry; with 0, 0 they go before
            // the second, being the last. If an earlier entry uses the event, the windows do not
            // get it.
            if (!windowsDone && WindowsGoBefore(*entry))
            {
                windows.BeginWindows(state, true);
                windowsDone = endWindows = true;
            }
            used = CallEntryGUI(entry->behaviour, entry->instanceID, display);
            if (endWindows)
                windows.EndWindows(state);
        }
        // A press that nobody used takes keyboard focus away from the control that had it.
        if (type == kEventMouseDown && !used)
            state.keyboardControl = 0;
        // Press and release keep an already set flag or set it on use; other input types carry
        // over what the previous event left.
        if (type == kEventMouseDown || type == kEventMouseUp)
            state.mouseUsed = (state.mouseUsed != 0 || used) ? 1 : 0;
    }
    else
    {
        state.mouseUsed = 0;
        m_MouseUsed = false;
        windows.BeginWindows(state, true);
        bool windowsDrawn = false;
        for (LayoutPassEntry* entry = m_LayoutLast; entry != nullptr; entry = entry->previous)
        {
            CallEntryGUI(entry->behaviour, entry->instanceID, display);
            // This mirrors the input order: with depths 0, 0, 2 the entry of depth 2 is drawn
            // first, then the windows, then both entries of depth 0 over them.
            if (!windowsDrawn && (entry->previous == nullptr || entry->previous->depth < 1))
            {
                DrawWindows(state);
                windowsDrawn = true;
            }
        }
    }

    if (tab != 0 && !used && m_LayoutFirst != nullptr)
    {
        std::vector<ControlIDList*> lists;
        // A focused window keeps tab cycling within its own controls; otherwise the lists of all
        // living layout behaviours take part, in depth order.
        if (ControlIDList* focused = windows.GetFocusedWindowIDList(state))
            lists.push_back(focused);
        else
            for (const LayoutPassEntry* entry = m_LayoutFirst; entry != nullptr; entry = entry->next)
                if (IsAlive(entry->instanceID))
                    lists.push_back(calls.GetControlIDList(*entry->behaviour));
        CycleKeyboardFocus(state, lists, tab > 0);
    }

    MoveFocusRecordOut(state, display);
    m_MouseUsed = state.mouseUsed != 0;
    if (m_MouseUsed)
        calls.SetMouseMoved();

    // This is how the caller learns that the event was used, and SendQueuedEvents relies on it to
    // remove the event.
    event.type = state.currentEvent->type;
    PopCurrentDisplay();
}

void GUIEventDispatcher::SendQueuedEvents()
{
    // The last events are saved before dispatch, since used events leave the queue below. A
    // display without a queued event keeps its older copy.
    for (int32_t display = 0; display < kGUIDisplayCount; ++display)
        if (const InputEvent* last = FindLastGUIEventOfDisplay(display))
            m_LastInputEvents[display]->CopyFrom(*last);

    // GUI code may take events from the queue itself (PopEvent) or add some: the walk covers
    // the events there at its start and checks the index against the queue at every step.
    const size_t count = GetGUIEventCount();
    std::vector<size_t> usedIndices;
    for (size_t i = 0; i < count && i < GetGUIEventCount(); ++i)
    {
        const InputEvent* queued = GetGUIEvent(i);
        if (queued == nullptr || queued->type == kEventMouseMove)
            continue;
        // Dispatch gets a copy, so GUI code that changes the queue cannot disturb the event being
        // handled.
        InputEvent copy(queued->displayIndex);
        copy.CopyFrom(*queued);
        DoGUIEvent(copy, true);
        if (copy.type == kEventUsed)
            usedIndices.push_back(i);
    }
    // Erasing from the back keeps the remaining indices valid: with 1 and 3 used, erasing 1 first
    // would move the other event to 2.
    for (auto it = usedIndices.rbegin(); it != usedIndices.rend(); ++it)
        EraseGUIEvent(*it);
}

void GUIEventDispatcher::RepaintDisplay(int32_t displayIndex)
{
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        return;
    if (InputManager* inputManager = GetInputManager())
        inputManager->SetResetRequest(false);
    InputEvent event(displayIndex);
    event.CopyFrom(*m_LastInputEvents[displayIndex]);
    // Type and display are set after CopyFrom so that the copied event's values cannot replace
    // them.
    event.type = kEventRepaint;
    event.displayIndex = displayIndex;
    DoGUIEvent(event, false);
}
