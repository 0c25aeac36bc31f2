/*
 * Turns triangle strips into triangle lists and tells an intrusive list of listeners about an
 * event. Both index widths run through the same templates, which slide a three-index window along
 * the strip and drop windows that repeat an index; the output is always 32-bit.
 */
#include "graphics/mesh/IndexUtilities.h"

namespace
{
template<typename T>
bool IsDegenerate(const T* w)
{
    return w[0] == w[1] || w[1] == w[2] || w[0] == w[2];
}

template<typename T>
uint32_t CountStrip(const T* indices, uint32_t count)
{
    uint32_t n = 0;
    // Written as j + 2 < count because count - 2 would wrap for an unsigned count of 0 or 1.
    for (uint32_t j = 0; j + 2 < count; ++j)
        n += IsDegenerate(indices + j) ? 0 : 1;
    return n;
}

template<typename T>
void AppendStrip(const T* indices, uint32_t count, dynamic_array<uint32_t>& out)
{
    // Counting first lets the output grow once and then be filled by position, after whatever it
    // already holds.
    const uint32_t n = CountStrip(indices, count);
    size_t at = out.size();
    out.resize_initialized(at + size_t(n) * 3, 0);
    for (uint32_t j = 0; j + 2 < count; ++j)
    {
        const T* w = indices + j;
        if (IsDegenerate(w))
            continue;
        // Parity follows the window's place in the strip, so skipped windows still count. Strip 0
        // 1 2 3 gives 0 1 2, then 2 1 3.
        const bool odd = (j & 1) != 0;
        out[at++] = odd ? w[1] : w[0];
        out[at++] = odd ? w[0] : w[1];
        out[at++] = w[2];
    }
}
} // namespace

uint32_t CountStripTriangles(const uint16_t* indices, uint32_t count) { return CountStrip(indices, count); }
uint32_t CountStripTriangles(const uint32_t* indices, uint32_t count) { return CountStrip(indices, count); }
void AppendStripAsTriangles(const uint16_t* indices, uint32_t count, dynamic_array<uint32_t>& out) { AppendStrip(indices, count, out); }
void AppendStripAsTriangles(const uint32_t* indices, uint32_t count, dynamic_array<uint32_t>& out) { AppendStrip(indices, count, out); }

void NotifyListeners(IntrusiveList<IListNotification>& list, int kind)
{
    if (kind != 0 && kind != 1)
        return;
    for (IntrusiveListNode<IListNotification>* node = list.begin(); node != list.end();)
    {
        // Read before the call: a listener may unlink itself when told.
        IntrusiveListNode<IListNotification>* next = node->next;
        if (kind == 0)
            node->owner->OnListNotification0();
        else
            node->owner->OnListNotification1();
        node = next;
    }
}

void NotifyListenersAndClear(IntrusiveList<IListNotification>& list, int kind)
{
    NotifyListeners(list, kind);
    while (!list.empty())
        list.begin()->RemoveFromList();
}
