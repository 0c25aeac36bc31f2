/*
 * Keeps pairs of initialise and clean-up callbacks in a fixed array and runs them in two walks:
 * forward by ascending order to initialise, backward to clean up. Units add pairs through a holder
 * object, the static functions or a table, and the serial number returned by Register is the
 * handle for removing one. Nothing here takes a lock, so registration and walks must not overlap
 * on different threads.
 */
#include "core/init/RuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstdlib>

#include "core/logging/Log.h"

namespace
{
// Zero-initialised before any static constructor runs.
constinit RuntimeInitializationRegistry s_Registry;
// Shared by all registries, so a number is not handed out again after its entry is removed.
size_t s_NextSerialNumber = 0;
} // namespace

RuntimeInitializationRegistry& GetRuntimeInitializationRegistry()
{
    return s_Registry;
}

// The flag guards the process registry only; an explicit registry receives the whole table again
// on each call.
void RegisterRuntimeEntries(const RuntimeInitializeAndCleanupEntry* entries, size_t count,
                            RuntimeInitializationRegistry* registry, bool& processRegistryDone)
{
    if (registry == nullptr)
    {
        if (processRegistryDone)
            return;
        processRegistryDone = true;
        registry = &s_Registry;
    }
    for (size_t i = 0; i < count; ++i)
        registry->Register(entries[i].initialize, entries[i].cleanup, entries[i].order, nullptr);
}

size_t RuntimeInitializationRegistry::Register(RuntimeInitializeCallback initialize, RuntimeCleanupCallback cleanup,
                                               int32_t order, void* userData)
{
    if (m_Count >= kMaxEntries)
    {
        LogMessageFormat(kLogModeError | kLogModeFatal, __LINE__,
                         "RegisterRuntimeInitializeAndCleanup::Register has reached the limit %d MaxLimit %d",
                         m_Count, kMaxEntries);
        exit(-1);
    }
    Entry& e = m_Entries[m_Count++];
    e.order = order;
    e.userData = userData;
    e.initialize = initialize;
    e.cleanup = cleanup;
    e.serialNumber = s_NextSerialNumber++;
    // A late registration stays unrun until a walk reaches it: the current one, or the next
    // ExecuteInitializations.
    e.initialized = false;
    return e.serialNumber;
}

void RuntimeInitializationRegistry::Unregister(size_t serialNumber)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].serialNumber == serialNumber)
        {
            // The last entry fills the gap, which breaks the sorted sequence until the next walk
            // sorts again: removing A from A, B, C leaves C, B. An unknown number changes nothing.
            m_Entries[i] = m_Entries[m_Count - 1];
            --m_Count;
            return;
        }
    }
}

void RuntimeInitializationRegistry::SortByOrder()
{
    // std::sort is not stable, so entries with equal order may run in either sequence; a
    // dependency between two units needs different orders.
    std::sort(m_Entries, m_Entries + m_Count,
              [](const Entry& a, const Entry& b) { return a.order < b.order; });
}

void RuntimeInitializationRegistry::ExecuteInitializations()
{
    SortByOrder();
    // The count is re-read after each call: entries registered by an initialiser are appended
    // and run in this same walk.
    for (int32_t i = 0; i < m_Count; ++i)
    {
        Entry& e = m_Entries[i];
        if (e.initialize != nullptr && !e.initialized)
        {
            // The entry is not touched once the callback runs, as the callback may unregister
            // something and move another entry into this slot.
            RuntimeInitializeCallback callback = e.initialize;
            void* userData = e.userData;
            e.initialized = true;
            callback(userData);
        }
    }
}

void RuntimeInitializationRegistry::ExecuteCleanup()
{
    SortByOrder();
    for (int32_t i = m_Count - 1; i >= 0; --i)
    {
        if (i >= m_Count)
            continue; // a clean-up unregistered entries
        Entry& e = m_Entries[i];
        // Lets a later ExecuteInitializations run the entry again. The clean-up does not depend on
        // the flag: an entry without an initialiser is cleaned up too.
        e.initialized = false;
        if (e.cleanup != nullptr)
            e.cleanup(e.userData);
    }
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeInitializeCallback initialize,
                                                                         RuntimeCleanupCallback cleanup, int32_t order,
                                                                         void* userData,
                                                                         RuntimeInitializationRegistry* registry)
    : m_Registry(registry != nullptr ? registry : &s_Registry)
{
    m_SerialNumber = m_Registry->Register(initialize, cleanup, order, userData);
}

RegisterRuntimeInitializeAndCleanup::~RegisterRuntimeInitializeAndCleanup()
{
    // Goes to the registry chosen at construction, which therefore has to outlive this object.
    m_Registry->Unregister(m_SerialNumber);
}

size_t RegisterRuntimeInitializeAndCleanup::Register(RuntimeInitializeCallback initialize,
                                                     RuntimeCleanupCallback cleanup, int32_t order, void* userData)
{
    // No object owns this entry: it stays until its number is passed to Unregister.
    return s_Registry.Register(initialize, cleanup, order, userData);
}

void RegisterRuntimeInitializeAndCleanup::Unregister(size_t serialNumber)
{
    s_Registry.Unregister(serialNumber);
}

void RegisterRuntimeInitializeAndCleanup::ExecuteInitializations()
{
    s_Registry.ExecuteInitializations();
}

void RegisterRuntimeInitializeAndCleanup::ExecuteCleanup()
{
    s_Registry.ExecuteCleanup();
}
