#pragma once
// The method-by-name cache of messages sent by name and animation events: (class, hash of
// the method name) to the method found by name, misses (null) included. An open-addressing
// table whose entries keep their key's hash with the two low bits cleared (-1 marks an
// empty entry, -2 a deleted one); collisions probe 1, 3, 6, 10, ... entries further on. It
// starts with 64 entries and doubles whenever an insertion would fill more than two thirds.
// The key holds only the 32-bit hash of the name. Main thread only.
#include <cstdint>

#include "scripting/runtime/ScriptingTypes.h"

class MethodByNameCache
{
public:
    static constexpr uint32_t kHashSeed = 0x8f37154b;
    static constexpr uint32_t kInitialCapacity = 64;

    MethodByNameCache();
    ~MethodByNameCache();
    MethodByNameCache(const MethodByNameCache&) = delete;
    MethodByNameCache& operator=(const MethodByNameCache&) = delete;

    static uint32_t HashName(const char* name);
    // True when the pair is cached; the cached method (maybe null) goes to `method`.
    bool Find(ScriptingClassPtr klass, uint32_t nameHash, ScriptingMethodPtr& method) const;
    void Insert(ScriptingClassPtr klass, uint32_t nameHash, ScriptingMethodPtr method);
    // Back to an empty table of the initial size.
    void Clear();
    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetCount() const { return m_Count; }

private:
    struct Entry
    {
        uint32_t hash;
        ScriptingClassPtr klass;
        uint32_t nameHash;
        ScriptingMethodPtr method;
    };
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr uint32_t kDeleted = 0xFFFFFFFEu;
    static uint32_t HashKey(ScriptingClassPtr klass, uint32_t nameHash);
    void Allocate(uint32_t capacity);
    void Grow();
    // The entry of the key, or the free entry where it would go.
    Entry& Probe(uint32_t hash, ScriptingClassPtr klass, uint32_t nameHash) const;

    Entry* m_Entries;
    uint32_t m_Capacity;
    uint32_t m_Count;
};

// The method of that name (instance methods, base classes searched) through the engine's
// cache, created on first use and released when the scripting domain unloads.
ScriptingMethodPtr FindMethodCached(ScriptingClassPtr klass, const char* name);
