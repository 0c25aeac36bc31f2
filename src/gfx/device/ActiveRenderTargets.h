#pragma once
// The render targets a device without GPU state of its own keeps for its getters: the last
// setup, or the back buffer before any.
#include "gfx/device/GfxDevice.h"

class ActiveRenderTargets
{
public:
    // Also records the setup's mip level, face and slice in the device's render state.
    void Set(const RenderTargetSetup& setup, GfxDeviceRenderState& state)
    {
        m_Setup = setup;
        m_HasSetup = true;
        state.mipLevel = setup.mipLevel;
        state.cubemapFace = setup.cubemapFace;
        state.depthSlice = setup.depthSlice;
    }
    RenderSurfaceBase* GetColor(int32_t index, RenderSurfaceBase* backBufferColor) const
    {
        if (!m_HasSetup)
            return index == 0 ? backBufferColor : nullptr;
        return index >= 0 && index < m_Setup.colorCount ? m_Setup.color[index] : nullptr;
    }
    RenderSurfaceBase* GetDepth(RenderSurfaceBase* backBufferDepth) const
    {
        return m_HasSetup ? m_Setup.depth : backBufferDepth;
    }
    const RenderTargetSetup* GetSetup() const { return m_HasSetup ? &m_Setup : nullptr; }
    int32_t GetCount(const RenderSurfaceBase* backBufferColor) const
    {
        if (!m_HasSetup)
            return backBufferColor != nullptr ? 1 : 0;
        return m_Setup.colorCount;
    }

private:
    bool m_HasSetup = false;
    RenderTargetSetup m_Setup;
};
