#include "gfx/null/GfxDeviceNull.h"

#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/shell/GfxShellHooks.h"

namespace
{
constexpr int32_t kNullDeviceMaxTextureSize = 4096;

// The null device's dynamic vertex buffer: there is no memory to write into, so every chunk
// request is refused and its callers draw nothing.
// The base keeps no chunk records, so it refuses every request.
class NullDynamicVBO final : public DynamicVBO
{
};
}

GfxDeviceNull::GfxDeviceNull(MemLabelId label) : GfxThreadableDevice(label)
{
    SetRenderer(kGfxRendererNull);
    // A device that stores no pixels has no size limit of its own: it takes the largest sizes
    // the engine asks of any device, so a headless run lays out fonts and render targets as a
    // drawing one does instead of failing at the record's small defaults.
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = kNullDeviceMaxTextureSize;
}

GfxDeviceNull::~GfxDeviceNull()
{
    CompleteGeometryJobs();
    DestroyDeviceResources();
}

void GfxDeviceNull::SetReverseCulling(bool enable)
{
    m_RenderState.reverseCulling = enable;
    MarkRenderStateDirty();
}

void GfxDeviceNull::SetForceCullMode(int32_t mode)
{
    m_RenderState.forceCullMode = mode;
    MarkRenderStateDirty();
}

void GfxDeviceNull::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorEnabled = true;
}

GfxBuffer* GfxDeviceNull::CreateBuffer(const GfxBufferDesc& desc, const void*)
{
    GfxBuffer* buffer = TOLVA_NEW(GfxBuffer, GetMemoryLabel())(desc);
    LinkBuffer(buffer);
    return buffer;
}

void GfxDeviceNull::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    DeleteLabelled(buffer, GetMemoryLabel());
}

RenderSurfaceBase* GfxDeviceNull::GetActiveRenderColorSurface(int32_t index) const
{
    return m_RenderTargets.GetColor(index, m_BackBufferColor);
}

RenderSurfaceBase* GfxDeviceNull::GetActiveRenderDepthSurface() const
{
    return m_RenderTargets.GetDepth(m_BackBufferDepth);
}

int32_t GfxDeviceNull::GetActiveRenderTargetCount() const
{
    return m_RenderTargets.GetCount(m_BackBufferColor);
}

void GfxDeviceNull::SetRenderTargets(const RenderTargetSetup& setup)
{
    m_RenderTargets.Set(setup, m_RenderState);
}

void GfxDeviceNull::PresentFrame()
{
    GetGfxShellHooks().PresentFrameToShell(m_Stats);
}

DynamicVBO* GfxDeviceNull::CreateDynamicVBO()
{
    return TOLVA_NEW(NullDynamicVBO, GetMemoryLabel())();
}
