#pragma once
// Maps a 32-byte vertex channel layout to the declaration a back end made for it, so a layout
// becomes a declaration once. The base owns the lookup, the locking and the life cycle;
// derived caches only make and free declarations.
//
// Lookups may come from any thread: `pending` and the making of declarations are guarded by
// the lock, so two threads asking for the same new key get the same declaration. `published`
// is read without the lock, so PublishPending and Clear run only while no lookup is in
// progress (the device client publishes at the end of a frame on the main thread).
#include <map>

#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "gfx/device/VertexDeclaration.h"

class VertexDeclarationCache
{
public:
    VertexDeclarationCache() = default;
    // A derived cache calls Clear in its own destructor, while it can still free.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    // The declaration for the layout, made on first use.
    virtual VertexDeclaration* FindOrCreateDeclaration(const VertexChannelsLayout& key);

    // Moves every pending entry into `published` (an entry already published stays).
    void PublishPending();
    // Publishes, frees every declaration in key order and empties the cache.
    void Clear();

    size_t GetPublishedCount() const { return m_Published.size(); }
    size_t GetPendingCount();

protected:
    virtual VertexDeclaration* MakeDeclaration(const VertexChannelsLayout& key) = 0;
    virtual void FreeDeclaration(VertexDeclaration* declaration) = 0;

private:
    typedef stl_allocator<std::pair<const VertexChannelsLayout, VertexDeclaration*>, kMemVertexDataId, 16> EntryAllocator;
    typedef std::map<VertexChannelsLayout, VertexDeclaration*, VertexChannelsLayoutLess, EntryAllocator> DeclarationMap;

    DeclarationMap m_Published;
    DeclarationMap m_Pending;
    Mutex m_Lock;
};
