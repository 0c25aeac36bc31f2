#pragma once
// One shared object per distinct channel layout, with a cache from a 64-bit key (requested
// channels, declaration variant, additional-streams format) to the device's vertex
// declaration. Lookups take no lock; misses are made under the format's own mutex.
#include <cstdint>
#include <map>

#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "core/vertexdata/VertexData.h"

class VertexDeclaration;
class VertexDeclarationKeyCache;

class VertexFormat
{
public:
    VertexFormat(int32_t id, const VertexChannelLayout& layout, bool realDevice);
    ~VertexFormat();
    VertexFormat(const VertexFormat&) = delete;
    VertexFormat& operator=(const VertexFormat&) = delete;

    int32_t GetID() const { return m_ID; }
    uint32_t GetChannelMask() const { return m_ChannelMask; }
    const VertexChannelLayout& GetLayout() const { return m_Layout; }
    // 1 + the largest stream of a present channel (1 without channels).
    uint32_t GetStreamCount() const;

    // Any thread. additional: a second mesh's format whose streams follow this one's.
    VertexDeclaration* GetVertexDeclaration(uint32_t requestedChannels, const VertexFormat* additional, int32_t variant);
    // The key of a request (for tests): effective channels | variant << 24 | additional ID << 32.
    uint64_t MakeKey(uint32_t requestedChannels, const VertexFormat* additional, int32_t variant) const;
    // Builds the eight-record table the declaration is made from (no cache).
    VertexChannelLayout BuildDeclarationLayout(uint32_t effectiveChannels, const VertexFormat* additional,
                                               int32_t variant) const;
    VertexDeclaration* CreateVertexDeclaration(uint32_t effectiveChannels, const VertexFormat* additional,
                                               int32_t variant) const;
    // Buckets of the current cache table (for tests).
    size_t GetCacheBucketCount() const;
    // Drops the cached declarations: they belong to the device, which is going (main thread,
    // nothing drawing).
    void ForgetDeclarations();

private:
    int32_t m_ID;
    uint32_t m_ChannelMask;
    VertexChannelLayout m_Layout;
    VertexDeclarationKeyCache* m_Cache;
    Mutex m_CreateMutex;
    bool m_RealDevice;
};

struct VertexChannelLayoutLess
{
    bool operator()(const VertexChannelLayout& a, const VertexChannelLayout& b) const;
};

// The process's registry of formats: one per distinct layout, IDs 1, 2, 3, ... Main thread.
class MeshVertexFormatManager
{
public:
    MeshVertexFormatManager() = default;
    ~MeshVertexFormatManager();
    MeshVertexFormatManager(const MeshVertexFormatManager&) = delete;
    MeshVertexFormatManager& operator=(const MeshVertexFormatManager&) = delete;

    VertexFormat* GetVertexFormat(const VertexChannelLayout& layout);
    size_t GetFormatCount() const { return m_Formats.size(); }
    // Every format forgets its declarations (the device that made them is going).
    void ForgetDeclarations();

private:
    typedef stl_allocator<std::pair<const VertexChannelLayout, VertexFormat*>, kMemGeometryId, 16> NodeAllocator;
    std::map<VertexChannelLayout, VertexFormat*, VertexChannelLayoutLess, NodeAllocator> m_Formats;
    int32_t m_Counter = 0;
};

MeshVertexFormatManager& GetMeshVertexFormatManager();
// The manager's formats forget their declarations; nothing when no manager was made.
void ForgetMeshVertexDeclarations();

// A layout declared by a static object and resolved once at engine start.
class StaticVertexFormat
{
public:
    static constexpr int kMaxStaticVertexFormats = 20;

    explicit StaticVertexFormat(uint32_t channelMask);
    // Leaves the registry (statics at exit; instances a test made).
    ~StaticVertexFormat();
    StaticVertexFormat(const StaticVertexFormat&) = delete;
    StaticVertexFormat& operator=(const StaticVertexFormat&) = delete;

    uint32_t GetChannelMask() const { return m_ChannelMask; }
    VertexFormat* GetVertexFormat() const { return m_Format; }
    bool IsRegistered() const { return m_Registered; }

    // Every registered instance gets the format of its single-stream default layout.
    static void InitializeAll();
    static void ReleaseAll();
    static int GetRegisteredCount();
    // The first registered instance of the mask, or null (lets a unit's declaration be checked).
    static const StaticVertexFormat* FindRegistered(uint32_t channelMask);

private:
    uint32_t m_ChannelMask;
    VertexFormat* m_Format = nullptr;
    bool m_Registered = false;
};
