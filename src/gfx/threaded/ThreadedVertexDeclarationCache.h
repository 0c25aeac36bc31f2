#pragma once
// The device clients' vertex declarations: one ThreadedVertexDeclaration per channel layout,
// whose real declaration comes from the real device's own cache on first use. One cache is
// shared by every client in the process: the first client makes it, each later one adds a
// reference, and the last one to let go destroys it.
#include <atomic>

#include "gfx/caches/VertexDeclarationCache.h"

class ThreadedVertexDeclarationCache final : public VertexDeclarationCache
{
public:
    // The shared cache, made or referenced.
    static ThreadedVertexDeclarationCache* Acquire();
    // Publishes the pending entries and drops one reference; the last one clears and
    // destroys the cache.
    static void Release(ThreadedVertexDeclarationCache* cache);

    ~ThreadedVertexDeclarationCache() override;

protected:
    VertexDeclaration* MakeDeclaration(const VertexChannelsLayout& key) override;
    // Frees the client's declaration only: the real one belongs to the real device's cache.
    void FreeDeclaration(VertexDeclaration* declaration) override;

private:
    ThreadedVertexDeclarationCache() = default;

    std::atomic<int32_t> m_RefCount{1};
};
