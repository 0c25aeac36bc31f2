/*
 * Keeps the layout pointer between Setup and Reset and hands each property block to
 * CanInstanceWith; while no layout is set, every block is refused.
 */
#include "gfx/instancing/InstancingBatchState.h"

#include "gfx/instancing/InstancingLayout.h"

void InstancingBatchState::Setup(const InstancingLayout& layout)
{
    m_Layout = &layout;
    m_Marker = 0;
}

void InstancingBatchState::Reset()
{
    m_Marker = -1;
    m_Layout = nullptr;
    m_MaterialProperties = nullptr;
}

bool InstancingBatchState::AcceptsPropertyBlock(const ShaderPropertySheet& block) const
{
    return m_Layout != nullptr && CanInstanceWith(*m_Layout, block);
}
