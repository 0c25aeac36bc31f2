/*
 * Hands out slot indices, creating the allocator on demand; releasing never creates it.
 */
#include "core/handles/StaticIDGenerator.h"

uint32_t StaticIDGenerator::Allocate()
{
    m_Holder.Create();
    return m_Holder->AllocateIndex();
}

void StaticIDGenerator::Release(uint32_t id)
{
    if (id != 0 && !m_Holder.IsNull())
        m_Holder->ReleaseIndex(id);
}
