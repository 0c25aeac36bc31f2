/*
 * Remembers which method a class has under a name, so that repeated messages by name skip the
 * runtime's search. FindMethodCached hashes the name, asks the table with Find and, on a miss,
 * searches the class and stores the result with Insert, even when it is null. Find, Insert and
 * Grow share Probe, which needs a capacity that is a power of two and at least one empty entry.
 * The single engine-wide table is made on first use and deleted when the scripting domain unloads.
 */
#include "scripting/behaviour/MethodByNameCache.h"

#include <xxhash.h>

#include <cstring>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "scripting/lookup/ScriptingLookup.h"

MethodByNameCache::MethodByNameCache() : m_Entries(nullptr), m_Capacity(0), m_Count(0) { Allocate(kInitialCapacity); }

MethodByNameCache::~MethodByNameCache() { TOLVA_FREE(kMemLazyScriptCache, m_Entries); }

uint32_t MethodByNameCache::HashName(const char* name) { return XXH32(name, strlen(name), kHashSeed); }

uint32_t MethodByNameCache::HashKey(ScriptingClassPtr klass, uint32_t nameHash)
{
    // Two 64-bit fields leave no padding, so no undefined bytes are hashed. Clearing the two low
    // bits keeps a real hash apart from kEmpty and kDeleted, which both have bit 1 set.
    struct
    {
        uint64_t klass;
        uint64_t nameHash;
    } key{uint64_t(reinterpret_cast<uintptr_t>(klass)), uint64_t(nameHash)};
    return XXH32(&key, sizeof(key), kHashSeed) & ~3u;
}

void MethodByNameCache::Allocate(uint32_t capacity)
{
    m_Entries = static_cast<Entry*>(TOLVA_MALLOC(kMemLazyScriptCache, sizeof(Entry) * capacity));
    for (uint32_t i = 0; i < capacity; ++i)
        m_Entries[i] = Entry{kEmpty, nullptr, 0, nullptr};
    m_Capacity = capacity;
    m_Count = 0;
}

MethodByNameCache::Entry& MethodByNameCache::Probe(uint32_t hash, ScriptingClassPtr klass, uint32_t nameHash) const
{
    // With a power-of-two capacity the growing steps visit every entry. The loop ends only at a
    // match or an empty entry, so the table must never be full; the limit in Insert sees to that.
    const uint32_t mask = m_Capacity - 1;
    uint32_t position = hash & mask;
    Entry* firstDeleted = nullptr;
    for (uint32_t step = 1;; ++step)
    {
        Entry& entry = m_Entries[position];
        if (entry.hash == kEmpty)
            return firstDeleted != nullptr ? *firstDeleted : entry;
        if (entry.hash == kDeleted)
        {
            // The first deleted entry is remembered but the search goes on, because the key may
            // still lie further along the chain.
            if (firstDeleted == nullptr)
                firstDeleted = &entry;
        }
        else if (entry.hash == hash && entry.klass == klass && entry.nameHash == nameHash)
            return entry;
        position = (position + step) & mask;
    }
}

bool MethodByNameCache::Find(ScriptingClassPtr klass, uint32_t nameHash, ScriptingMethodPtr& method) const
{
    const Entry& entry = Probe(HashKey(klass, nameHash), klass, nameHash);
    // On false `method` is left untouched. On true it may be null, which means that the search was
    // made before and found nothing.
    if (entry.hash == kEmpty || entry.hash == kDeleted)
        return false;
    method = entry.method;
    return true;
}

void MethodByNameCache::Insert(ScriptingClassPtr klass, uint32_t nameHash, ScriptingMethodPtr method)
{
    const uint32_t hash = HashKey(klass, nameHash);
    Entry* entry = &Probe(hash, klass, nameHash);
    if (entry->hash == hash)
    {
        entry->method = method;
        return;
    }
    // With 64 entries, 42 fit (42 * 3 = 126, not above 128) and the 43rd insertion (129) doubles
    // the table first.
    if (uint64_t(m_Count + 1) * 3 > uint64_t(m_Capacity) * 2)
    {
        Grow();
        // Grow has freed the array that `entry` pointed into, so the place is looked up again.
        entry = &Probe(hash, klass, nameHash);
    }
    *entry = Entry{hash, klass, nameHash, method};
    ++m_Count;
}

void MethodByNameCache::Grow()
{
    Entry* old = m_Entries;
    const uint32_t oldCapacity = m_Capacity;
    Allocate(oldCapacity * 2);
    for (uint32_t i = 0; i < oldCapacity; ++i)
    {
        if (old[i].hash == kEmpty || old[i].hash == kDeleted)
            continue;
        // The stored hash is reused with the wider mask, so no key is hashed again. Allocate set
        // the count to 0, and it is counted up here.
        Probe(old[i].hash, old[i].klass, old[i].nameHash) = old[i];
        ++m_Count;
    }
    TOLVA_FREE(kMemLazyScriptCache, old);
}

void MethodByNameCache::Clear()
{
    TOLVA_FREE(kMemLazyScriptCache, m_Entries);
    Allocate(kInitialCapacity);
}

namespace
{
MethodByNameCache* gCache = nullptr;

// The handles it keys by are about to go: the cache goes with them and starts again
// empty on its next use.
void ReleaseEngineCache() { TOLVA_DELETE(gCache, kMemLazyScriptCache); }
} // namespace

ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name)
{
    if (gCache == nullptr)
    {
        gCache = TOLVA_NEW(MethodByNameCache, kMemLazyScriptCache)();
        CallbackArray& unloading = GlobalCallbacks::Get().scriptingDomainUnloading;
        // The callback stays registered after the cache is deleted, so a cache made again after an
        // unload must not register it twice.
        if (!unloading.IsRegistered(&ReleaseEngineCache))
            unloading.Register(&ReleaseEngineCache);
    }
    const uint32_t nameHash = MethodByNameCache::HashName(name);
    ScriptingMethodPtr method = nullptr;
    if (gCache->Find(klass, nameHash, method))
        return method;
    method = ScriptingFindMethodByName(klass, name, kScriptingAnyParameterCount, kScriptingMethodInstanceOnly);
    gCache->Insert(klass, nameHash, method);
    return method;
}
