#pragma once
// Small routines the mesh code and other objects share: triangle strips turned into triangle
// lists, and the notification of an intrusive list of listeners.
#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"

// The strip's non-degenerate triangles (windows with three different indices); 0 below 3.
uint32_t CountStripTriangles(const uint16_t* indices, uint32_t count);
uint32_t CountStripTriangles(const uint32_t* indices, uint32_t count);
// Appends those triangles, odd windows with their first two indices swapped to keep the
// winding.
void AppendStripAsTriangles(const uint16_t* indices, uint32_t count, dynamic_array<uint32_t>& out);
void AppendStripAsTriangles(const uint32_t* indices, uint32_t count, dynamic_array<uint32_t>& out);

// What a listener of such a list answers to.
class IListNotification
{
public:
    virtual ~IListNotification() = default;
    virtual void OnListNotification0() = 0;
    virtual void OnListNotification1() = 0;
};

// Kind 0 and 1 reach every listener in order (the next node is read after the call, so a
// listener may leave the list); other kinds reach nobody.
void NotifyListeners(IntrusiveList<IListNotification>& list, int kind);
// Notifies, then unlinks every node.
void NotifyListenersAndClear(IntrusiveList<IListNotification>& list, int kind);
