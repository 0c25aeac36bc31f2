/*
 * Keeps GUI input events in arrival order between the code that pushes them and the code that
 * walks or drains them. All functions go through one runtime static and test it for null, so they
 * do nothing or report an empty queue while the manager does not exist. Events are copied in and,
 * by PopGUIEvent, copied out, while the two lookup functions hand out pointers into the queue
 * itself.
 */
#include "player/input/GUIEventManager.h"

#include <deque>

#include "core/init/RuntimeStatic.h"

namespace
{
// InputEvent owns its command name and copies only through CopyFrom; the queue keeps its
// events in holders that copy that way, so events can be removed from the middle.
struct QueuedEvent
{
    explicit QueuedEvent(const InputEvent& source) { event.CopyFrom(source); }
    // A move is really a copy through CopyFrom, so the source keeps its own command name and both
    // holders stay valid.
    QueuedEvent(QueuedEvent&& other) noexcept { event.CopyFrom(other.event); }
    QueuedEvent& operator=(QueuedEvent&& other) noexcept
    {
        event.CopyFrom(other.event);
        return *this;
    }
    InputEvent event;
};

struct GUIEventManager
{
    std::deque<QueuedEvent> events;
};

RuntimeStatic<GUIEventManager> gGUIEventManager(kMemInput, "GUIEventManager");
} // namespace

void PushGUIEvent(const InputEvent& event)
{
    if (GUIEventManager* manager = gGUIEventManager.Get())
        manager->events.emplace_back(event);
}

bool PopGUIEvent(InputEvent& out)
{
    GUIEventManager* manager = gGUIEventManager.Get();
    if (manager == nullptr || manager->events.empty())
        return false;
    // The copy has to come before pop_front, which destroys the event being read.
    out.CopyFrom(manager->events.front().event);
    manager->events.pop_front();
    return true;
}

size_t GetGUIEventCount()
{
    GUIEventManager* manager = gGUIEventManager.Get();
    return manager != nullptr ? manager->events.size() : 0;
}

// The pointer refers to the queued event, so it must not be used after that event is popped, or
// after any erase or clear.
const InputEvent* GetGUIEvent(size_t index)
{
    GUIEventManager* manager = gGUIEventManager.Get();
    if (manager == nullptr || index >= manager->events.size())
        return nullptr;
    return &manager->events[index].event;
}

const InputEvent* FindLastGUIEventOfDisplay(int32_t displayIndex)
{
    GUIEventManager* manager = gGUIEventManager.Get();
    if (manager == nullptr)
        return nullptr;
    for (auto it = manager->events.rbegin(); it != manager->events.rend(); ++it)
        if (it->event.displayIndex == displayIndex)
            return &it->event;
    return nullptr;
}

// Later events move down by one: erasing index 1 of A, B, C leaves C at index 1, so a loop that
// erases must test the same index again.
void EraseGUIEvent(size_t index)
{
    GUIEventManager* manager = gGUIEventManager.Get();
    if (manager != nullptr && index < manager->events.size())
        manager->events.erase(manager->events.begin() + std::ptrdiff_t(index));
}

void ClearGUIEvents()
{
    if (GUIEventManager* manager = gGUIEventManager.Get())
        manager->events.clear();
}

void InitializeGUIEventManager() { gGUIEventManager.Create(); }
void CleanupGUIEventManager() { gGUIEventManager.Destroy(); }
