#include "gfx/device/GfxSharedObject.h"

#include "core/memory/MemoryManager.h"

bool GfxSharedObject::Release()
{
    // acq_rel on the count is the whole ordering the delete needs: every owner's writes
    // are released by its drop and acquired by the last one.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    const MemLabelId label = m_Label;
    this->~GfxSharedObject();
    MemoryFree(this, label);
    return true;
}
