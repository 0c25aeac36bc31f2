#include "gfx/device/GfxSharedObject.h"

#include "core/memory/MemoryManager.h"

bool GfxSharedObject::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    std::atomic_thread_fence(std::memory_order_seq_cst);
    const MemLabelId label = m_Label;
    this->~GfxSharedObject();
    MemoryFree(this, label);
    return true;
}
