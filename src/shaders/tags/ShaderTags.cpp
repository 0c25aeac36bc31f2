/*
 * Interns tag texts as small integer IDs: a text goes through RegisterTag, which finds it in one
 * shared map or adds it under the next free number. The registry holding that map is created by
 * InitializeShaderTags, called at start-up or by the first query that finds no registry, and it
 * also enters the built-in texts and the pass type names. A mutex serialises creation and
 * teardown, while lookups and additions use the registry's own spin lock. Pass type queries index
 * fixed tables by the enum value, and render queue parsing touches no shared state.
 */
#include "shaders/tags/ShaderTags.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "core/threads/ReadWriteSpinLock.h"

namespace
{
int FoldAscii(int c)
{
    return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

// Orders texts by their folded bytes and stops at the first difference or at the shared end.
// "Queue" and "QUEUE" are neither less than the other, so the map treats them as one key; "Vertex"
// sorts before "VertexLM" because its terminator is 0.
struct TagNameLess
{
    bool operator()(const char* a, const char* b) const
    {
        for (;; ++a, ++b)
        {
            // The cast keeps bytes above 127 positive, so they sort after ASCII whether or not
            // char is signed.
            const int ca = FoldAscii(static_cast<unsigned char>(*a));
            const int cb = FoldAscii(static_cast<unsigned char>(*b));
            if (ca != cb || ca == 0)
                return ca < cb;
        }
    }
};
// The pair has to be the map's exact value type, const key included.
typedef stl_allocator<std::pair<const char* const, ShaderTagID>, kMemShaderId, 16> TagAllocator;
typedef std::map<const char*, ShaderTagID, TagNameLess, TagAllocator> TagNameMap;

// The process's tag texts and IDs: the first registered spelling of a text is kept, and the
// lock lets lookups run beside registrations from loading threads.
struct ShaderTagRegistry
{
    TagNameMap names;
    ReadWriteSpinLock lock;
};

// Null before the first initialization and again after cleanup.
std::atomic<ShaderTagRegistry*> gRegistry{nullptr};

// A function-local static is built on first use, so a tag can be requested during another file's
// static initialization.
Mutex& TagCreationMutex()
{
    static Mutex mutex;
    return mutex;
}

// Position in this list must equal the value in BuiltinShaderTag, because IDs are handed out by
// counting; new entries go at the end of both.
const char* const kWellKnownTags[] = {
    "<invalid>", "LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex", "VertexLM", "VertexLMRGBM", "true",
    "QUEUE", "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT", "PASSFLAGS",
    "RenderType", "DisableBatching", "LodFading", "RenderPipeline",
};

const char* const kPassTypeNames[kShaderPassTypeCount] = {
    "ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD", "PREPASSBASE", "PREPASSFINAL",
    "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED", "META", "MOTIONVECTORS", "NEVEREXECUTED", "SRPDEFAULTUNLIT",
};
// Indexed by ShaderPassType, in step with the names above: kPassForwardAdd is 5, and entry 5 holds
// path 2.
const int32_t kPassTypeRenderPaths[kShaderPassTypeCount] = {-1, 0, 1, 1, 2, 2, 3, 3, -1, -1, 4, -1, 5, -1, -1};
ShaderTagID gPassTypeIDs[kShaderPassTypeCount] = {};

struct RenderQueueName
{
    const char* name;
    int32_t queue;
};
const RenderQueueName kRenderQueues[] = {
    {"BACKGROUND", 1000}, {"GEOMETRY", 2000}, {"ALPHATEST", 2450}, {"TRANSPARENT", 3000}, {"OVERLAY", 4000},
};

char* CopyTagText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(TOLVA_MALLOC(kMemShader, length + 1));
    std::memcpy(copy, text, length + 1);
    return copy;
}

ShaderTagRegistry& Registry()
{
    ShaderTagRegistry* registry = gRegistry.load(std::memory_order_acquire);
    if (registry == nullptr)
    {
        InitializeShaderTags();
        registry = gRegistry.load(std::memory_order_acquire);
    }
    return *registry;
}

// Known texts take only the reader lock. A new text is copied before the writer lock is taken,
// which keeps that allocation out of the spin lock; if another thread added the same text
// meanwhile, the copy is freed and the existing ID returned.
ShaderTagID RegisterTag(ShaderTagRegistry& registry, const char* text)
{
    TagNameMap& tags = registry.names;
    {
        ReadWriteSpinLock::ReadScope lock(registry.lock);
        TagNameMap::const_iterator it = tags.find(text);
        if (it != tags.end())
            return it->second;
    }
    char* copy = CopyTagText(text);
    ReadWriteSpinLock::WriteScope lock(registry.lock);
    // Counted and looked up again under the writer lock: one ID per text, never shared.
    std::pair<TagNameMap::iterator, bool> inserted = tags.insert(std::make_pair(copy, ShaderTagID(tags.size())));
    if (!inserted.second)
        TOLVA_FREE(kMemShader, copy);
    return inserted.first->second;
}
}

void InitializeShaderTags()
{
    Mutex::AutoLock lock(TagCreationMutex());
    if (gRegistry.load(std::memory_order_acquire) != nullptr)
        return;
    ShaderTagRegistry* registry = TOLVA_NEW(ShaderTagRegistry, kMemShader)();
    gRegistry.store(registry, std::memory_order_release);
    for (const char* text : kWellKnownTags)
        RegisterTag(*registry, text);
    // Some names are already present in another case: "VERTEX" gets the ID of "Vertex" and adds no
    // entry.
    for (int32_t i = 0; i < kShaderPassTypeCount; ++i)
        gPassTypeIDs[i] = RegisterTag(*registry, kPassTypeNames[i]);
}

// Other threads must be done with tags by now, since lookups use the registry without holding the
// creation mutex.
void CleanupShaderTags()
{
    Mutex::AutoLock lock(TagCreationMutex());
    ShaderTagRegistry* registry = gRegistry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry == nullptr)
        return;
    // The map owns its key texts but its destructor would not free them. Destroying the map
    // compares no keys, so they can go first.
    for (TagNameMap::value_type& entry : registry->names)
        TOLVA_FREE(kMemShader, const_cast<char*>(entry.first));
    DeleteLabelled(registry, kMemShader);
}

const char* GetShaderPassTypeName(ShaderPassType type)
{
    return type >= 0 && type < kShaderPassTypeCount ? kPassTypeNames[type] : "";
}

ShaderTagID GetShaderPassTypeTagID(ShaderPassType type)
{
    // Called for its side effect: setting up the registry is what fills gPassTypeIDs.
    Registry();
    return type >= 0 && type < kShaderPassTypeCount ? gPassTypeIDs[type] : kShaderTagNone;
}

int32_t GetShaderPassTypeRenderPath(ShaderPassType type)
{
    return type >= 0 && type < kShaderPassTypeCount ? kPassTypeRenderPaths[type] : -1;
}

ShaderTagID GetShaderTagID(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return kShaderTagNone;
    return RegisterTag(Registry(), text);
}

core::string GetShaderTagName(ShaderTagID id)
{
    if (id == kShaderTagNone)
        return core::string(kMemShader);
    ShaderTagRegistry& registry = Registry();
    ReadWriteSpinLock::ReadScope lock(registry.lock);
    // The map is keyed by text, so finding an ID means walking the entries. The result is a copy
    // and stays valid after the lock is released.
    for (const TagNameMap::value_type& entry : registry.names)
    {
        if (entry.second == id)
            return core::string(entry.first, kMemShader);
    }
    return core::string("<unknown tag>", kMemShader);
}

bool ParseRenderQueue(const char* text, int32_t& queue)
{
    if (text == nullptr)
        return false;
    core::string upper(text, kMemTempAlloc);
    for (size_t i = 0; i < upper.size(); ++i)
    {
        if (upper[i] >= 'a' && upper[i] <= 'z')
            upper[i] = char(upper[i] - 'a' + 'A');
    }
    for (const RenderQueueName& entry : kRenderQueues)
    {
        const size_t nameLength = std::strlen(entry.name);
        if (upper.size() < nameLength || std::strncmp(upper.c_str(), entry.name, nameLength) != 0)
            continue;
        if (upper.size() == nameLength)
        {
            queue = entry.queue;
            return true;
        }
        const char* rest = upper.c_str() + nameLength;
        char* end = nullptr;
        const long long offset = std::strtoll(rest, &end, 10);
        // No digits followed the name, as in "GeometryX", so this is not an offset.
        // "Transparent+1" does parse, giving 3000 + 1 = 3001.
        if (end == rest)
            continue;
        // The offset comes from shader text: the sum saturates to the int32 range.
        long long sum = 0;
        // strtoll already clamps huge offsets to the long long limits, so adding the queue can
        // still overflow upwards. "Overlay+99999999999" does not overflow here, but its sum of
        // 100000003999 is cut to 2147483647 below.
        if (__builtin_add_overflow((long long)entry.queue, offset, &sum))
            sum = offset > 0 ? LLONG_MAX : LLONG_MIN;
        if (sum > INT32_MAX)
            sum = INT32_MAX;
        else if (sum < INT32_MIN)
            sum = INT32_MIN;
        queue = int32_t(sum);
        return true;
    }
    return false;
}

ShaderTagID FindShaderTag(const ShaderTagMap& tags, ShaderTagID name)
{
    ShaderTagMap::const_iterator it = tags.find(name);
    return it != tags.end() ? it->second : kShaderTagNone;
}
