#pragma once
// The engine's queue of GUI input events. The touch mouse emulation (and later the mouse and
// keyboard of other platforms) pushes events; the immediate-mode GUI walks and drains the
// queue once per frame; whatever is left is dropped at the frame end.
//
// The queue exists between the runtime initialisation and clean-up walks (programs and tests
// that do not run them use the Initialize/Cleanup pair); outside, pushes are dropped and the
// queue reads empty. Main thread only.
#include <cstddef>
#include <cstdint>

#include "objects/application/ApplicationStartup.h"

enum GUIEventType : int32_t
{
    kGUIEventMouseDown = 0,
    kGUIEventMouseUp = 1,
    kGUIEventMouseMove = 2,
    kGUIEventMouseDrag = 3,
};

// Appends a copy.
void PushGUIEvent(const InputEvent& event);
// False when the queue is empty (the output is left untouched); otherwise copies the front
// event out and removes it.
bool PopGUIEvent(InputEvent& out);
size_t GetGUIEventCount();
// The event at an index from the front; null past the end.
const InputEvent* GetGUIEvent(size_t index);
// The last queued event of the display; null when there is none.
const InputEvent* FindLastGUIEventOfDisplay(int32_t displayIndex);
// Removes the event at the index, keeping the order; nothing past the end.
void EraseGUIEvent(size_t index);
void ClearGUIEvents();

void InitializeGUIEventManager();
void CleanupGUIEventManager();
