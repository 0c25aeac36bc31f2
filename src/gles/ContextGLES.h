#pragma once
// GL contexts the device renders through. Framebuffer objects and vertex arrays belong to one
// GL context (textures and buffers are shared), so the device keeps one context object per
// platform context with that context's framebuffers and vertex array, and switches between
// them when it is told which context is current.
#include <cstdint>
#include <map>
#include <memory>

#include "gfx/device/GfxStates.h"
#include "gles/FramebufferGLES.h"
#include "gles/GLWrapperGLES.h"

struct DeviceStateGLES;

// The platform context value that stands for whatever context is current on the thread.
inline constexpr GLContextHandleGLES kCurrentThreadContextGLES = 1;

struct ContextGLES
{
    ContextGLES(GLContextHandleGLES platform, GLWrapperGLES* wrapper, FramebufferDeviceGLES* device);

    GLContextHandleGLES platformContext;
    GLWrapperGLES* api;
    FramebufferGLES framebuffers;
    // (0, no context) when vertex array objects are not used.
    FramebufferHandleGLES vertexArray;
};

class ContextMapGLES
{
public:
    explicit ContextMapGLES(FramebufferDeviceGLES* device) : m_Device(device) {}
    ContextMapGLES(const ContextMapGLES&) = delete;
    ContextMapGLES& operator=(const ContextMapGLES&) = delete;

    // Makes the context object of the platform context current (made on first use; the first
    // one is the master) and resets the wrapper for it. kCurrentThreadContextGLES picks the
    // master once there is one.
    ContextGLES* MakeCurrent(GLWrapperGLES& api, GLContextHandleGLES platform);
    FramebufferGLES& CurrentFramebuffers() { return m_Current->framebuffers; }
    // Makes the vertex array again when the platform deleted it behind the cache.
    FramebufferHandleGLES CurrentVertexArray();
    FramebufferHandleGLES CurrentBackBufferFramebuffer() const { return m_Current->framebuffers.GetBackBufferFramebuffer(); }
    void ForgetSurfaceInOtherContexts(RenderSurfaceBase* surface);
    // The GL context was lost: every context forgets its GL objects without deleting them.
    void InvalidateAllContexts(GLWrapperGLES& api);

    ContextGLES* GetCurrent() const { return m_Current; }
    ContextGLES* GetMaster() const { return m_Master; }
    GLContextHandleGLES GetCurrentPlatformContext() const { return m_CurrentContext; }
    size_t GetContextCount() const { return m_Contexts.size(); }
    // The wrapper's defaults for the current context: its back buffer and vertex array (made
    // again through CurrentVertexArray when it was lost).
    GLContextDefaultsGLES CurrentDefaults();

private:
    GLContextDefaultsGLES Defaults(bool checkVertexArray);

    std::map<GLContextHandleGLES, std::unique_ptr<ContextGLES>> m_Contexts;
    GLContextHandleGLES m_CurrentContext = kNoContext;
    ContextGLES* m_Current = nullptr;
    GLContextHandleGLES m_MasterContext = kNoContext;
    ContextGLES* m_Master = nullptr;
    FramebufferDeviceGLES* m_Device;
};

// The platform's current context through the shell, or kNoContext.
GLContextHandleGLES CurrentPlatformContext();

// After a context switch or an invalidation: every cached binding of the device's state
// becomes unknown, then the wrapper and the device go back to their default states.
void ResetDeviceStateCache(ContextMapGLES& contexts, GLWrapperGLES& api, DeviceStateGLES& state);
void ApplyDefaultStates(ContextMapGLES& contexts, GLWrapperGLES& api, DeviceStateGLES& state);
// The descriptions of the default states, which GL has after the wrapper's reset.
GfxDepthState DefaultDepthDescGLES();
