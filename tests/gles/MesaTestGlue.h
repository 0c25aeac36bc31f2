#pragma once
// The shell's context glue for Mesa suites that only need their context kept current: the
// suite makes the context, points MesaTestContext() at it, installs MesaTestGlue() and, where
// the engine makes the device, CreateMesaTestDevice.
#include "apple/EAGLContext.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GfxDeviceGLES.h"

inline EAGLContext*& MesaTestContext()
{
    static EAGLContext* context = nullptr;
    return context;
}

inline const GfxShellHooks& MesaTestGlue()
{
    static const GfxShellHooks hooks = {
        [] { return int32_t(kTolvaRenderingAPIOpenGLES3); },
        [] {},
        [](const GfxDeviceStats&) {},
        [](int32_t) { return MesaTestContext()->MakeCurrent(); },
        [] { return MesaTestContext()->MakeCurrent(); },
        [] { EAGLContext::ClearCurrent(); },
        []() -> void* { return EAGLContext::GetCurrent(); },
        [](bool* lost) {
            *lost = false;
            return true;
        },
        [] { return true; },
        nullptr,
    };
    return hooks;
}

inline GfxDevice* CreateMesaTestDevice(int32_t)
{
    return CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
}
