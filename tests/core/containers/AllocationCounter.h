/*
 * Installs a static callback as the container allocation observer and appends a record to a
 * thread-local vector for each event reported to it. The accessors count over that vector.
 * Construction clears the records and remembers the observer it replaces, and destruction puts
 * that one back, so nested counters must end in reverse order of creation.
 */
#pragma once
// Counts what the engine's strings and arrays allocate on this thread while it lives.
#include <vector>

#include "core/containers/ContainerAllocation.h"

class AllocationCounter
{
public:
    struct Event
    {
        ContainerAllocationEvent kind;
        size_t size;
        size_t align;
        MemLabelId label;
    };

    AllocationCounter() : m_Previous(GetContainerAllocationObserver())
    {
        Events().clear();
        SetContainerAllocationObserver(&Observe);
    }
    ~AllocationCounter() { SetContainerAllocationObserver(m_Previous); }

    size_t Count(ContainerAllocationEvent kind) const
    {
        size_t n = 0;
        for (const Event& e : Events())
            n += e.kind == kind;
        return n;
    }
    size_t Allocations() const { return Count(kContainerAllocate); }
    size_t Reallocations() const { return Count(kContainerReallocate); }
    size_t Frees() const { return Count(kContainerFree); }
    size_t Total() const { return Events().size(); }
    const std::vector<Event>& All() const { return Events(); }
    void Reset() { Events().clear(); }

private:
    static std::vector<Event>& Events()
    {
        // Shared by all counters on the thread, since the static callback receives no object:
        // starting a nested counter also clears what the outer one had recorded.
        static thread_local std::vector<Event> sEvents;
        return sEvents;
    }
    static void Observe(ContainerAllocationEvent kind, size_t size, size_t align, MemLabelId label)
    {
        Events().push_back(Event{kind, size, align, label});
    }
    ContainerAllocationObserver m_Previous;
};
