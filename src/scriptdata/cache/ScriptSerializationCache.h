#pragma once
// The per-class cache of compiled command lists, one per transfer kind, hung on the class's
// MonoScriptCache on its first transfer. Building is lock-free: a thread that loses the race
// to publish frees its own copy and uses the winner's; after publication the cache is only read.
#include "scriptdata/commands/SerializationCommand.h"

struct MonoScriptCache;

struct ScriptSerializationCache
{
    static constexpr int kSlotCount = 9;
    struct Slot
    {
        ScriptTransferKind kind = 0;
        SerializationCommandList* list = nullptr;
    };
    Slot slots[kSlotCount];
    int slotCount = 0;

    ScriptSerializationCache() = default;
    ~ScriptSerializationCache();
    ScriptSerializationCache(const ScriptSerializationCache&) = delete;
    ScriptSerializationCache& operator=(const ScriptSerializationCache&) = delete;
};

// Adds further kinds to every new cache (a module's own back ends); called with the class,
// the cache and the build's depth-limit flag.
typedef void (*SerializationCacheBuilder)(ScriptingClassPtr klass, ScriptSerializationCache& cache, bool& depthLimitReported);
void RegisterSerializationCacheBuilder(SerializationCacheBuilder builder);
void UnregisterSerializationCacheBuilder(SerializationCacheBuilder builder);
// What a builder calls for each of its kinds; nothing when the kind has no table or the
// cache is full.
void AddCommandListForKindFromTable(ScriptTransferKind kind, ScriptingClassPtr klass, ScriptSerializationCache& cache,
                                    bool& depthLimitReported);

// Builds a new cache for the class: the kinds 1, 3, 6, 263 and 5 that have tables, then the
// registered builders.
ScriptSerializationCache* CreateScriptSerializationCache(ScriptingClassPtr klass);
void DestroyScriptSerializationCache(ScriptSerializationCache* cache);

// The kind's list for the class of the script cache (built and published on first use), or
// null without a script cache or without a slot for the kind.
const SerializationCommandList* GetSerializationCommands(MonoScriptCache* scriptCache, ScriptTransferKind kind);

// A list for the class built at depth 0 with a fresh depth flag; null when the kind has no table.
SerializationCommandList* BuildTemporarySerializationCommands(ScriptingClassPtr klass, ScriptTransferKind kind);
