// The device client's immediate-mode drawing and render passes. Immediate primitives are built
// on the device that draws them (the real one, or the worker's replay of it): the client keeps
// no immediate-mode state of its own. Render passes run on the client as render targets and
// clears when the device has no native passes, so the worker only ever sees those commands.
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/threaded/GfxDeviceClient.h"

// ---- Immediate mode

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!IsGateOpen(kGfxCmdImmediateVertex))
        return m_RealDevice->ImmediateVertex(x, y, z);
    RecordCommand(kGfxCmdImmediateVertex, x, y, z);
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!IsGateOpen(kGfxCmdImmediateNormal))
        return m_RealDevice->ImmediateNormal(x, y, z);
    RecordCommand(kGfxCmdImmediateNormal, x, y, z);
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!IsGateOpen(kGfxCmdImmediateColor))
        return m_RealDevice->ImmediateColor(r, g, b, a);
    RecordCommand(kGfxCmdImmediateColor, r, g, b, a);
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!IsGateOpen(kGfxCmdImmediateTexCoordAll))
        return m_RealDevice->ImmediateTexCoordAll(x, y, z);
    RecordCommand(kGfxCmdImmediateTexCoordAll, x, y, z);
}

void GfxDeviceClient::ImmediateTexCoord(int32_t unit, float x, float y, float z)
{
    if (!IsGateOpen(kGfxCmdImmediateTexCoord))
        return m_RealDevice->ImmediateTexCoord(unit, x, y, z);
    RecordCommand(kGfxCmdImmediateTexCoord, unit, x, y, z);
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType type, int32_t channelMask)
{
    if (!IsGateOpen(kGfxCmdImmediateBegin))
        return m_RealDevice->ImmediateBegin(type, channelMask);
    RecordCommand(kGfxCmdImmediateBegin, GfxCmdImmediateBegin{int32_t(type), channelMask});
}

void GfxDeviceClient::ImmediateEnd()
{
    // The end draws into the bound targets.
    SetBoundSurfacesTracking(kSurfaceLoadDrawn);
    if (!IsGateOpen(kGfxCmdImmediateEnd))
        return m_RealDevice->ImmediateEnd();
    RecordCommand(kGfxCmdImmediateEnd);
}

// ---- Render passes (the client's own validation has recorded the pass in the base)

void GfxDeviceClient::BeginRenderPass()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        return GfxDevice::BeginRenderPass();
    if (!IsGateOpen(kGfxCmdBeginRenderPass))
    {
        RenderPassSetup real = m_RenderPass;
        ToRealSurfaces(real);
        return ValidateBeginRenderPass(*m_RealDevice, real);
    }
    const RenderPassSetup& pass = m_RenderPass;
    GfxCommandWriter& writer = BeginCommand(kGfxCmdBeginRenderPass);
    writer.Write(uint64_t(pass.subPasses.size()));
    for (const RenderPassSubPass& subPass : pass.subPasses)
    {
        writer.Write(uint64_t(subPass.inputAttachments.size()));
        writer.WriteArray(subPass.inputAttachments.data(), subPass.inputAttachments.size());
        writer.Write(uint64_t(subPass.colorAttachments.size()));
        writer.WriteArray(subPass.colorAttachments.data(), subPass.colorAttachments.size());
        writer.WriteBool(subPass.depthReadOnly);
    }
    // The attachments name client surfaces; the worker turns them into real ones.
    writer.Write(uint64_t(pass.attachments.size()));
    writer.WriteArray(pass.attachments.data(), pass.attachments.size());
    writer.Write(pass.depthAttachmentIndex);
    EndCommand(kGfxCmdBeginRenderPass);
}

void GfxDeviceClient::NextSubPass()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        return GfxDevice::NextSubPass();
    if (!IsGateOpen(kGfxCmdNextSubPass))
        return ValidateNextSubPass(*m_RealDevice);
    RecordCommand(kGfxCmdNextSubPass);
}

void GfxDeviceClient::EndRenderPass()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
        return GfxDevice::EndRenderPass();
    if (!IsGateOpen(kGfxCmdEndRenderPass))
        return ValidateEndRenderPass(*m_RealDevice);
    RecordCommand(kGfxCmdEndRenderPass);
}

const RenderPassSubPass* GfxDeviceClient::CurrentSubPass() const
{
    if (m_CurrentSubPass < 0 || size_t(m_CurrentSubPass) >= m_RenderPass.subPasses.size())
        return nullptr;
    return &m_RenderPass.subPasses[size_t(m_CurrentSubPass)];
}
