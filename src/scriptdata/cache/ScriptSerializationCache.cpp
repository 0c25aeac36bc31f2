/*
 * Builds and keeps, per script class, one command list for each transfer kind that has a table.
 * The first GetSerializationCommands call for a script builds the whole cache and publishes it
 * atomically; later calls just search its slots. Other modules can add lists through registered
 * builders, which run after the built-in kinds.
 */
#include "scriptdata/cache/ScriptSerializationCache.h"

#include <mutex>
#include <set>

#include "scriptdata/selection/ScriptFieldSelection.h"
#include "scriptdata/tables/TransferFunctionTable.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Ordered by address; modules register at start-up and unregister at shutdown.
std::mutex gBuildersLock;
// A function-local static is constructed on first use, so registration works even during static
// initialisation. Callers must hold gBuildersLock.
std::set<SerializationCacheBuilder>& Builders()
{
    static std::set<SerializationCacheBuilder> builders;
    return builders;
}

// Returns a new list owned by the caller, or null without a table or class. The flag travels into
// the list and back out, so a depth limit reported for one kind is known when the next kind is
// built.
SerializationCommandList* BuildList(ScriptTransferKind kind, ScriptingClassPtr klass, bool& depthLimitReported)
{
    const TransferFunctionTable* table = GetTransferFunctionTable(kind);
    if (table == nullptr || klass == nullptr)
        return nullptr;
    SerializationCommandList* list = new SerializationCommandList();
    list->depthLimitReported = depthLimitReported;
    SerializationBuildContext context;
    context.klass = klass;
    context.coreClasses = GetCoreModuleClassTable();
    context.depth = 0;
    context.kind = kind;
    context.table = table;
    BuildSerializationCommands(context, *list, false, nullptr);
    depthLimitReported = list->depthLimitReported;
    return list;
}
} // namespace

// The cache owns the lists in its used slots; entries from slotCount upward are not touched.
ScriptSerializationCache::~ScriptSerializationCache()
{
    for (int i = 0; i < slotCount; ++i)
        delete slots[i].list;
}

void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    std::lock_guard<std::mutex> lock(gBuildersLock);
    Builders().insert(builder);
}

void UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder)
{
    std::lock_guard<std::mutex> lock(gBuildersLock);
    Builders().erase(builder);
}

void AddCommandListForKindFromTable(ScriptTransferKind kind, ScriptingClassPtr klass, ScriptSerializationCache& cache,
                                    bool& depthLimitReported)
{
    // Tested before building, so a full cache neither builds a list without an owner nor writes
    // past the slots.
    if (cache.slotCount >= ScriptSerializationCache::kSlotCount)
        return;
    SerializationCommandList* list = BuildList(kind, klass, depthLimitReported);
    if (list == nullptr)
        return;
    cache.slots[cache.slotCount++] = ScriptSerializationCache::Slot{kind, list};
}

ScriptSerializationCache* CreateScriptSerializationCache(ScriptingClassPtr klass)
{
    ScriptSerializationCache* cache = new ScriptSerializationCache();
    bool depthLimitReported = false;
    const ScriptTransferKind kinds[] = {kScriptTransferStreamRead, kScriptTransferStreamWrite, kScriptTransferTypeTree,
                                        kScriptTransferReferenceRemap, kScriptTransferConvertingRead};
    for (ScriptTransferKind kind : kinds)
        AddCommandListForKindFromTable(kind, klass, *cache, depthLimitReported);
    // The set is copied under the lock and the builders run without it. The mutex is not
    // recursive, so a builder that registered or unregistered while it was held would deadlock.
    std::set<SerializationCacheBuilder> builders;
    {
        std::lock_guard<std::mutex> lock(gBuildersLock);
        builders = Builders();
    }
    for (SerializationCacheBuilder builder : builders)
        builder(klass, *cache, depthLimitReported);
    return cache;
}

void DestroyScriptSerializationCache(ScriptSerializationCache* cache) { delete cache; }

// Returns a list that stays owned by the cache, so callers must not delete it. Null means a null
// script cache or no slot of this kind.
const SerializationCommandList* GetSerializationCommands(MonoScriptCache* scriptCache, ScriptTransferKind kind)
{
    if (scriptCache == nullptr)
        return nullptr;
    ScriptSerializationCache* cache = scriptCache->serializationCache.load(std::memory_order_acquire);
    while (cache == nullptr)
    {
        ScriptSerializationCache* built = CreateScriptSerializationCache(scriptCache->scriptClass);
        ScriptSerializationCache* expected = nullptr;
        // Several threads may build at once, but one exchange wins. The acquire-release order
        // makes the winner's filled slots visible to threads that load the pointer.
        if (scriptCache->serializationCache.compare_exchange_strong(expected, built, std::memory_order_acq_rel,
                                                                    std::memory_order_acquire))
        {
            cache = built;
        }
        else
        {
            // The losing cache was not published, so it can be deleted at once; expected now holds
            // the winner's pointer, which ends the loop.
            DestroyScriptSerializationCache(built);
            cache = expected;
        }
    }
    for (int i = 0; i < cache->slotCount; ++i)
        if (cache->slots[i].kind == kind)
            return cache->slots[i].list;
    return nullptr;
}

// Builds outside any cache: the caller owns the list and must delete it. The depth flag starts
// false on every call and its result is dropped.
SerializationCommandList* BuildTemporarySerializationCommands(ScriptingClassPtr klass, ScriptTransferKind kind)
{
    bool depthLimitReported = false;
    return BuildList(kind, klass, depthLimitReported);
}
