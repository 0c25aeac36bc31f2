/*
 * Turns shader property names into integer IDs and back through one process-wide registry. Init,
 * GetPropertyID and the hook given to the core module all end in LookupOrRegister, which tries the
 * map under the reader lock and adds a missing name under the writer lock. Until
 * InitializePropertyNameRegistry has run, Init queues its request while the other lookups answer
 * -1. The registry pointer is atomic, and gLock guards what it points to.
 */
#include "gfx/shaderprops/FastPropertyName.h"

#include <atomic>
#include <cstring>
#include <map>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/hash/CRC32.h"
#include "core/init/ModuleUnitStatics.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "objects/properties/GenericPropertyBinding.h"
#include "core/threads/ReadWriteSpinLock.h"
#include "gfx/device/BuiltinShaderParamNames.h"

namespace
{
const char* const kNoninit = "<noninit>";

struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

typedef stl_allocator<std::pair<const char* const, int32_t>, kMemShaderId, 16> NameMapAllocator;
typedef std::map<const char*, int32_t, NameLess, NameMapAllocator> NameMap;

struct PropertyNameRegistry
{
    NameMap names;
    // Indexed by registry ID and pointing at the map's own key texts. Built-in names are in the
    // map only, so the size of this array stays equal to nextID.
    dynamic_array<const char*> namesByID{kMemShader};
    int32_t nextID = 0;
};

std::atomic<PropertyNameRegistry*> gRegistry{nullptr};
ReadWriteSpinLock gLock;

struct QueuedName
{
    FastPropertyName* property;
    // Held as the caller's pointer, not copied, so the text must live until the queue is drained.
    const char* name;
};
// Made on first use: static initialisers of other units may queue before this unit's own
// statics are constructed.
std::vector<QueuedName>& EarlyQueue()
{
    static std::vector<QueuedName>* queue = [] {
        std::vector<QueuedName>* made = new std::vector<QueuedName>();
        made->reserve(kMaxQueuedPropertyNames);
        return made;
    }();
    return *queue;
}

char* CopyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(TOLVA_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, name, length + 1);
    return copy;
}

// Tries the vector, matrix and texture tables in that order, and the first hit wins. Index 5 in
// the vector table becomes 0x40000005. Matrix and texture IDs have the top bit set and are
// negative as int32_t, so a test for id < 0 does not mean "no ID"; only -1 does.
int32_t BuiltinID(const char* name)
{
    int32_t index = -1;
    if (FindBuiltinVectorParam(name, &index))
        return int32_t(kShaderPropertyBuiltinVector | uint32_t(index));
    if (FindBuiltinMatrixParam(name, &index))
        return int32_t(kShaderPropertyBuiltinMatrix | uint32_t(index));
    if (FindBuiltinTexEnvParam(name, &index))
        return int32_t(kShaderPropertyBuiltinTexEnv | uint32_t(index));
    return -1;
}

// The ID of a name in an existing registry, registering it when new.
int32_t LookupOrRegister(PropertyNameRegistry& registry, const char* name)
{
    if (std::strcmp(name, kNoninit) == 0)
        return -1;
    {
        ReadWriteSpinLock::ReadScope lock(gLock);
        NameMap::const_iterator it = registry.names.find(name);
        if (it != registry.names.end())
            return it->second;
    }
    int32_t id = BuiltinID(name);
    char* copy = CopyName(name);

    ReadWriteSpinLock::WriteScope lock(gLock);
    const bool registryID = !IsBuiltinPropertyID(id);
    if (registryID)
        id = registry.nextID++;
    std::pair<NameMap::iterator, bool> inserted = registry.names.insert(std::make_pair(copy, id));
    if (!inserted.second)
    {
        // Another thread registered the name between the two locks: its ID holds.
        TOLVA_FREE(kMemShader, copy);
        // Giving the number back keeps the IDs dense, as each registry ID must equal its position
        // in namesByID. The writer lock is still held, so no other thread has taken a later
        // number.
        if (registryID)
            --registry.nextID;
        return inserted.first->second;
    }
    if (registryID)
        registry.namesByID.push_back(copy);
    return id;
}

void CoreModuleNameInit(int32_t& outID, const char* name)
{
    PropertyNameRegistry* registry = gRegistry.load(std::memory_order_acquire);
    outID = registry != nullptr && name != nullptr ? LookupOrRegister(*registry, name) : -1;
}
}

void FastPropertyName::Init(const char* name)
{
    if (name == nullptr)
    {
        index = -1;
        return;
    }
    PropertyNameRegistry* registry = gRegistry.load(std::memory_order_acquire);
    if (registry == nullptr)
    {
        EarlyQueue().push_back({this, name});
        return;
    }
    index = LookupOrRegister(*registry, name);
}

const char* FastPropertyName::GetName(int32_t id)
{
    // Must come before the tag switch: -1 has all bits set, so its top two bits would read as a
    // built-in texture.
    if (id == -1)
        return kNoninit;
    const int32_t builtinIndex = GetBuiltinPropertyIndex(id);
    switch (GetPropertyIDTag(id))
    {
        case kShaderPropertyBuiltinVector: return GetBuiltinVectorParamName(builtinIndex);
        case kShaderPropertyBuiltinMatrix: return GetBuiltinMatrixParamName(builtinIndex);
        case kShaderPropertyBuiltinTexEnv: return GetBuiltinTexEnvParamName(builtinIndex);
        default: break;
    }
    PropertyNameRegistry* registry = gRegistry.load(std::memory_order_acquire);
    if (registry == nullptr)
        return kNoninit;
    ReadWriteSpinLock::ReadScope lock(gLock);
    // IDs that get here have tag 00 and so are not negative. The returned text outlives the lock
    // because entries are removed only by CleanupPropertyNameRegistry.
    return size_t(id) < registry->namesByID.size() ? registry->namesByID[size_t(id)] : kNoninit;
}

int32_t GetPropertyID(const char* name)
{
    // A temporary must not enter the early queue: the queue would write into it after it is gone.
    PropertyNameRegistry* registry = gRegistry.load(std::memory_order_acquire);
    return registry != nullptr && name != nullptr ? LookupOrRegister(*registry, name) : -1;
}

void InitializePropertyNameRegistry()
{
    if (gRegistry.load(std::memory_order_acquire) != nullptr)
        return;
    // Must precede the first lookup, since BuiltinID searches the built-in names and an ID stays
    // fixed once its name is in the map.
    InitBuiltinShaderParamNames();
    PropertyNameRegistry* registry = TOLVA_NEW(PropertyNameRegistry, kMemShader)();
    gRegistry.store(registry, std::memory_order_release);
    LookupOrRegister(*registry, "");
    std::vector<QueuedName>& queue = EarlyQueue();
    for (const QueuedName& queued : queue)
        queued.property->index = LookupOrRegister(*registry, queued.name);
    queue.clear();
    SetFastPropertyNameInit(&CoreModuleNameInit);
    // The scripts' shader property IDs ("TolvaEngine.Shader::PropertyToID") are this registry's.
    SetShaderPropertyNameToIDFunction(&GetPropertyID);
    // The module units' property names wait for the registry: they get their IDs now.
    ResolveModuleUnitPropertyIDs();
}

void CleanupPropertyNameRegistry()
{
    // Taken out first, so a later call sees no registry: lookups give -1 and Init queues again for
    // the next start-up.
    PropertyNameRegistry* registry = gRegistry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry == nullptr)
        return;
    SetFastPropertyNameInit(nullptr);
    SetShaderPropertyNameToIDFunction(nullptr);
    // The map owns the name texts, built-in ones included. namesByID points at the same memory, so
    // freeing through it as well would free twice.
    for (NameMap::value_type& entry : registry->names)
        TOLVA_FREE(kMemShader, const_cast<char*>(entry.first));
    DeleteLabelled(registry, kMemShader);
    CleanupBuiltinShaderParamNames();
}

bool IsPropertyNameRegistryCreated()
{
    return gRegistry.load(std::memory_order_acquire) != nullptr;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    uint32_t crc = CRC32Begin();
    crc = CRC32Update(crc, name, std::strlen(name));
    return CRC32End(crc) & 0x0FFFFFFFu;
}

int32_t FindPropertyIDByNameHash(uint32_t hash)
{
    PropertyNameRegistry* registry = gRegistry.load(std::memory_order_acquire);
    if (registry == nullptr)
        return -1;
    int32_t found = -1;
    ReadWriteSpinLock::ReadScope lock(gLock);
    for (const NameMap::value_type& entry : registry->names)
    {
        // The map also holds built-in names that were looked up, so the result may be a tagged ID.
        // The walk goes on after a match because two names can share a 28-bit hash and the last
        // one has to win.
        if (ComputePropertyNameHash(entry.first) == hash)
            found = entry.second;
    }
    return found;
}
