/*
 * Answers a main-thread shader binding with a logged error and returns, reading none of its four
 * arguments.
 */
#include "gfx/device/GfxThreadableDevice.h"

#include "core/logging/Log.h"

void GfxThreadableDevice::SetShadersMainThread(const GpuProgram* const*, const GpuProgramParamSet* const*,
                                               const ShaderPropertySheet*, const ShaderPropertySheet*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}
