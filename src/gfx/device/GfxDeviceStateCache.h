#pragma once
// A device's cache of state objects: one object per distinct description, kept until the
// device goes away, so equal descriptions give the same object.
#include <vector>

#include "gfx/device/GfxStates.h"

class GfxDeviceStateCache
{
public:
    GfxDeviceStateCache() = default;
    ~GfxDeviceStateCache();
    GfxDeviceStateCache(const GfxDeviceStateCache&) = delete;
    GfxDeviceStateCache& operator=(const GfxDeviceStateCache&) = delete;

    const DeviceBlendState* FindOrCreate(const GfxBlendState& state);
    const DeviceDepthState* FindOrCreate(const GfxDepthState& state);
    const DeviceStencilState* FindOrCreate(const GfxStencilState& state);
    const DeviceRasterState* FindOrCreate(const GfxRasterState& state);

private:
    std::vector<DeviceBlendState*> m_Blend;
    std::vector<DeviceDepthState*> m_Depth;
    std::vector<DeviceStencilState*> m_Stencil;
    std::vector<DeviceRasterState*> m_Raster;
};
