#pragma once
// A record shared between the main thread and the render thread. It carries the memory label
// it was allocated with and an atomic reference count; whoever drops the last reference
// destroys it and frees it with that label.
#include <atomic>
#include <cstdint>

#include "core/memory/MemLabel.h"

class GfxSharedObject
{
public:
    explicit GfxSharedObject(MemLabelId label) : m_Label(label) {}
    virtual ~GfxSharedObject() = default;
    GfxSharedObject(const GfxSharedObject&) = delete;
    GfxSharedObject& operator=(const GfxSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }
    MemLabelId GetLabel() const { return m_Label; }

    // Drops one reference; the last one runs the destructor and frees the record with its
    // own label. True when this call freed it.
    bool Release();

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
};
