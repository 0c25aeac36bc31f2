/*
 * Tracks one record per platform GL context, holding its framebuffers and vertex array, and
 * switches the shared wrapper between them. MakeCurrent finds or creates the record, then resets
 * the wrapper to that context's own defaults. The first context created becomes the master, which
 * stands in for the calling thread's context later on. The functions at the end bring the device's
 * cached state back in line with GL after such a reset.
 */
#include "gles/ContextGLES.h"

#include "gfx/caps/GraphicsCaps.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/DeviceStateGLES.h"
#include "gles/RenderStateGLES.h"

ContextGLES::ContextGLES(GLContextHandleGLES platform, GLWrapperGLES* wrapper, FramebufferDeviceGLES* device)
    : platformContext(platform), api(wrapper), framebuffers(wrapper, this, device)
{
    if (GetGraphicsCaps().gles.hasVertexArrayObjects)
        vertexArray = wrapper->GenVertexArray();
}

GLContextHandleGLES CurrentPlatformContext()
{
    void* context = GetGfxShellHooks().CurrentContextGLES();
    return context != nullptr ? GLContextHandleGLES(context) : kNoContext;
}

// Without a current context the result keeps its default-constructed values. With checkVertexArray
// set, the call may generate a new vertex array and store it in the context.
GLContextDefaultsGLES ContextMapGLES::Defaults(bool checkVertexArray)
{
    GLContextDefaultsGLES defaults;
    if (m_Current != nullptr)
    {
        defaults.defaultFramebuffer = m_Current->framebuffers.GetBackBufferFramebuffer();
        defaults.defaultVertexArray = checkVertexArray ? CurrentVertexArray() : m_Current->vertexArray;
    }
    return defaults;
}

GLContextDefaultsGLES ContextMapGLES::CurrentDefaults()
{
    return Defaults(true);
}

ContextGLES* ContextMapGLES::MakeCurrent(GLWrapperGLES& api, GLContextHandleGLES platform)
{
    if (platform == kCurrentThreadContextGLES)
    {
        api.SetCurrentContext(CurrentPlatformContext());
        // Once a context exists, the thread's context is taken to be the master and no new record
        // is made. While the map is empty, control falls through and the first record is filed
        // under the kCurrentThreadContextGLES key itself.
        if (!m_Contexts.empty())
        {
            m_CurrentContext = m_MasterContext;
            m_Current = m_Master;
            api.Reset(CurrentDefaults());
            return m_Current;
        }
    }
    else
    {
        api.SetCurrentContext(platform);
    }

    bool created = false;
    // The null test matters after InvalidateAllContexts, when no record is selected whatever the
    // handle says.
    if (platform != m_CurrentContext || m_Current == nullptr)
    {
        std::unique_ptr<ContextGLES>& slot = m_Contexts[platform];
        if (slot == nullptr)
        {
            slot = std::make_unique<ContextGLES>(platform, &api, m_Device);
            created = true;
            if (m_Master == nullptr)
            {
                m_MasterContext = platform;
                m_Master = slot.get();
            }
        }
        m_CurrentContext = platform;
        m_Current = slot.get();
    }
    // A vertex array GL has named but nobody bound is not one yet: the reset binds the new
    // context's own first. Known contexts get theirs made again when it was lost meanwhile.
    api.Reset(Defaults(!created));
    return m_Current;
}

FramebufferHandleGLES ContextMapGLES::CurrentVertexArray()
{
    if (m_Current == nullptr)
        return FramebufferHandleGLES();
    // Held by reference so that a regenerated name replaces the lost one in the context's record.
    FramebufferHandleGLES& vertexArray = m_Current->vertexArray;
    if (GetGraphicsCaps().gles.hasVertexArrayObjects && !m_Current->api->IsVertexArray(vertexArray))
        vertexArray = m_Current->api->GenVertexArray();
    return vertexArray;
}

void ContextMapGLES::ForgetSurfaceInOtherContexts(RenderSurfaceBase* surface)
{
    for (auto& entry : m_Contexts)
    {
        // The current context is left out, so its framebuffers must be dealt with by the caller.
        // If none is current, every context is visited.
        if (entry.second.get() != m_Current)
            entry.second->framebuffers.ForgetSurface(surface);
    }
}

void ContextMapGLES::InvalidateAllContexts(GLWrapperGLES& api)
{
    for (auto& entry : m_Contexts)
    {
        entry.second->framebuffers.ResetAfterContextLoss();
        api.BindVertexArray(entry.second->vertexArray);
    }
    // Forces the next MakeCurrent to look its record up again. The records and the master stay, so
    // a known context is found rather than created, and its vertex array is checked.
    m_CurrentContext = 0;
    m_Current = nullptr;
}

GfxDepthState DefaultDepthDescGLES()
{
    // Write off, compare disabled (always passes): what the wrapper's reset leaves in GL.
    GfxDepthState desc;
    desc.depthWrite = false;
    desc.depthFunc = 0;
    return desc;
}

void ResetDeviceStateCache(ContextMapGLES& contexts, GLWrapperGLES& api, DeviceStateGLES& state)
{
    for (TextureUnitStateGLES& unit : state.textureUnits)
        ResetTextureUnit(unit);
    state.usedUnitCount = 0;
    // Neither this nor the stencil reference of -1 equals a real value, so a comparison with the
    // next real one finds a difference.
    state.activeUnit = 0xFFFFFFFFu;
    state.currentStencilRef = -1;
    state.appliedSRGBWrite = false;
    ApplyDefaultStates(contexts, api, state);
}

void ApplyDefaultStates(ContextMapGLES& contexts, GLWrapperGLES& api, DeviceStateGLES& state)
{
    // The reset comes first, and the current states are then set to descriptions of what it leaves
    // in GL. If the two drift apart, later comparisons against the current state start from a
    // wrong picture.
    api.Reset(contexts.CurrentDefaults());
    state.currentDepthState = CreateDepthStateGLES(state, DefaultDepthDescGLES());
    state.currentBlendState = CreateBlendStateGLES(state, GfxBlendState());
    state.currentRasterState = CreateRasterStateGLES(state, GfxRasterState());
    state.currentStencilState = CreateStencilStateGLES(state, GfxStencilState());
}
