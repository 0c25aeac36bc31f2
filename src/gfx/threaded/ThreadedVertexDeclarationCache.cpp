#include "gfx/threaded/ThreadedVertexDeclarationCache.h"

#include "core/threads/Mutex.h"
#include "gfx/threaded/ClientResourceHandles.h"

namespace
{
// Clients are made and destroyed on the main thread; the mutex keeps the shared pointer sound
// should two threads ever do it at once.
Mutex gSharedCacheMutex;
ThreadedVertexDeclarationCache* gSharedCache = nullptr;
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::Acquire()
{
    Mutex::AutoLock lock(gSharedCacheMutex);
    if (gSharedCache == nullptr)
        gSharedCache = TOLVA_NEW(ThreadedVertexDeclarationCache, kMemGfxDevice)();
    else
        gSharedCache->m_RefCount.fetch_add(1, std::memory_order_relaxed);
    return gSharedCache;
}

void ThreadedVertexDeclarationCache::Release(ThreadedVertexDeclarationCache* cache)
{
    if (cache == nullptr)
        return;
    Mutex::AutoLock lock(gSharedCacheMutex);
    // A client goes away on the main thread between frames, when no lookup runs: what it made
    // since the last frame end becomes lock-free for the clients that stay.
    cache->PublishPending();
    if (cache->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (gSharedCache == cache)
        gSharedCache = nullptr;
    DeleteLabelled(cache, kMemGfxDevice);
}

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    Clear();
}

VertexDeclaration* ThreadedVertexDeclarationCache::MakeDeclaration(const VertexChannelsLayout& key)
{
    return TOLVA_NEW(ThreadedVertexDeclaration, kMemGfxThread)(key);
}

void ThreadedVertexDeclarationCache::FreeDeclaration(VertexDeclaration* declaration)
{
    DeleteLabelled(declaration, kMemGfxThread);
}
