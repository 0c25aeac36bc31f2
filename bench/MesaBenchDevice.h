#pragma once
// The OpenGL ES device on a headless Mesa context for benchmarks: makes the context, installs
// the shell hooks that keep it current and starts the device; the destructor undoes all three.
// Extra registries a benchmark needs are set up before this object and cleaned up after it.
#include <memory>

#include "BenchSupport.h"
#include "apple/EAGLContext.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GfxDeviceGLES.h"

class MesaBenchDevice
{
public:
    // Skips the benchmark with the reason when no context or device can be made. The shell's
    // API answer picks the context level (an answer outside 2 to 5 gives level 4).
    explicit MesaBenchDevice(benchmark::State& state, int32_t shellAPI = kTolvaRenderingAPIOpenGLES3)
    {
        ShellAPI() = shellAPI;
        m_Context = EAGLContext::Create(EAGLContext::kOpenGLES3);
        if (m_Context == nullptr)
        {
            state.SkipWithError("no OpenGL ES 3 context");
            return;
        }
        Current() = m_Context.get();
        SetGfxShellHooks(&kHooks);
        m_Device = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        if (m_Device == nullptr)
            state.SkipWithError("the OpenGL ES device did not start");
    }
    ~MesaBenchDevice()
    {
        if (m_Device != nullptr)
            DeleteLabelled(m_Device, kMemGfxDevice);
        if (m_Context != nullptr)
        {
            SetGfxShellHooks(nullptr);
            EAGLContext::ClearCurrent();
            Current() = nullptr;
        }
    }
    MesaBenchDevice(const MesaBenchDevice&) = delete;
    MesaBenchDevice& operator=(const MesaBenchDevice&) = delete;

    // Null when the benchmark was skipped.
    GfxDevice* Device() const { return m_Device; }

private:
    static EAGLContext*& Current()
    {
        static EAGLContext* current = nullptr;
        return current;
    }
    static int32_t& ShellAPI()
    {
        static int32_t api = kTolvaRenderingAPIOpenGLES3;
        return api;
    }
    static inline const GfxShellHooks kHooks = {
        [] { return ShellAPI(); },
        nullptr,
        nullptr,
        [](int32_t) { return Current()->MakeCurrent(); },
        [] { return Current()->MakeCurrent(); },
        [] { EAGLContext::ClearCurrent(); },
        []() -> void* { return EAGLContext::GetCurrent(); },
        nullptr,
        [] { return true; },
        nullptr,
    };

    std::unique_ptr<EAGLContext> m_Context;
    GfxDevice* m_Device = nullptr;
};
