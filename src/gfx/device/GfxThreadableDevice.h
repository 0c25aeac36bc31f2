#pragma once
// Base of the devices that may run on the render thread. GPU programs reach them prepared by
// the graphics helper through SetShadersThreadable; binding from the main thread is refused.
#include "gfx/device/GfxDevice.h"

class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelId label) : GfxDevice(label) {}

    // Logs "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead"
    // and binds nothing.
    void SetShadersMainThread(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                              const ShaderPropertySheet* material, const ShaderPropertySheet* global) override;

    virtual void ThreadableHook() {}
    // Programs per stage, their parameter records and the prepared constant data.
    virtual void SetShadersThreadable(const GpuProgram* const*, const GpuProgramParamSet* const*,
                                      const uint8_t* const*)
    {
    }
};
