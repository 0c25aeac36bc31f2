/*
 * Keeps one state object for each distinct description by comparing against every stored object in
 * turn and making a new one only on a miss. The overloads differ just in the list they pass to the
 * shared template, and the destructor frees everything they handed out.
 */
#include "gfx/device/GfxDeviceStateCache.h"

#include "core/memory/MemoryManager.h"

namespace
{
template<class Device, class Desc>
const Device* FindOrCreateIn(std::vector<Device*>& states, const Desc& desc)
{
    for (const Device* state : states)
    {
        if (state->sourceState == desc)
            return state;
    }
    Device* state = TOLVA_NEW(Device, kMemGfxDevice)();
    state->sourceState = desc;
    // The list holds pointers, so its growth moves no object and addresses returned earlier stay
    // good.
    states.push_back(state);
    return state;
}

template<class Device>
void FreeAll(std::vector<Device*>& states)
{
    for (Device* state : states)
        DeleteLabelled(state, kMemGfxDevice);
    states.clear();
}
}

GfxDeviceStateCache::~GfxDeviceStateCache()
{
    FreeAll(m_Blend);
    FreeAll(m_Depth);
    FreeAll(m_Stencil);
    FreeAll(m_Raster);
}

const DeviceBlendState* GfxDeviceStateCache::FindOrCreate(const GfxBlendState& state)
{
    return FindOrCreateIn(m_Blend, state);
}

const DeviceDepthState* GfxDeviceStateCache::FindOrCreate(const GfxDepthState& state)
{
    return FindOrCreateIn(m_Depth, state);
}

const DeviceStencilState* GfxDeviceStateCache::FindOrCreate(const GfxStencilState& state)
{
    return FindOrCreateIn(m_Stencil, state);
}

const DeviceRasterState* GfxDeviceStateCache::FindOrCreate(const GfxRasterState& state)
{
    return FindOrCreateIn(m_Raster, state);
}
