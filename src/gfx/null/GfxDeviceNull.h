/*
 * Lets engine code make its normal device calls where nothing is drawn. Clear, upload and binding
 * calls have empty bodies, while buffers and the dynamic vertex buffer are still created as real
 * objects that the caller can hold and release. Settings with getters are stored in members here,
 * and culling settings go into the render state. Frames keep the usual BeginFrame and EndFrame
 * pairing, because these two maintain the inside-frame flag.
 */
#pragma once
// The null device (renderer 4): every required operation succeeds without effect, nothing has
// storage (buffers cannot be mapped, the dynamic vertex buffer hands out no chunks), and
// presenting passes the frame statistics to the shell's present notice. Viewport, scissor,
// render targets and the other settable state are kept so their getters answer.
#include "gfx/device/ActiveRenderTargets.h"
#include "gfx/device/GfxDeviceStateCache.h"
#include "gfx/device/GfxThreadableDevice.h"

class GfxDeviceNull : public GfxThreadableDevice
{
public:
    // Also changes shared state: it selects the null renderer and sets the texture, cube map and
    // render texture limits in GetGraphicsCaps() to 4096.
    explicit GfxDeviceNull(MemLabelId label);
    // Completes geometry jobs first and destroys the device resources after that; the order has to
    // stay.
    ~GfxDeviceNull() override;

    void Clear(uint32_t, const ColorRGBAf&, float, uint32_t) override {}
    // The four Create calls go through m_States, which belongs to this device; the matching Set
    // calls ignore the records they are given.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override { return m_States.FindOrCreate(state); }
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override { return m_States.FindOrCreate(state); }
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override { return m_States.FindOrCreate(state); }
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override { return m_States.FindOrCreate(state); }
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    // This and SetForceCullMode write into m_RenderState and mark it dirty, unlike the setters
    // that only store a member.
    void SetReverseCulling(bool enable) override;
    void SetForceCullMode(int32_t mode) override;
    void SetWireframe(bool enable) override { m_Wireframe = enable; }
    bool GetWireframe() const override { return m_Wireframe; }
    void SetFrontFaceWinding(bool) override {}

    void SetViewport(const RectInt& rect) override { m_Viewport = rect; }
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    // Keeps the rectangle, so GetScissorRect still returns the last one set. SetScissorRect turns
    // the scissor on again.
    void DisableScissor() override { m_ScissorEnabled = false; }
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }

    void SetTextures(ShaderType, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxTextureParams&) override {}
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override {}
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroyGpuProgram(GpuProgram*) override {}

    // Ignores initialData but links the new buffer into the device's records. DeleteBuffer unlinks
    // it before freeing it and accepts null.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer*, const void*) override {}
    // Callers have to check for null here, as there is nowhere to write.
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override;

    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(RenderSurfaceBase); }
    // Reports success with nothing allocated, so a caller doesn't take the surface for a failed
    // one. The record itself is a plain RenderSurfaceBase.
    bool CreateColorSurfaceStorage(RenderSurfaceBase*, int32_t) override { return true; }
    bool CreateDepthSurfaceStorage(RenderSurfaceBase*, int32_t) override { return true; }
    void DestroyRenderSurfaceStorage(RenderSurfaceBase*) override {}

    void UploadTexture2D(TextureID, const TextureUploadDesc&) override {}
    void UploadTextureSubData2D(TextureID, const TextureUploadDesc&) override {}
    void UploadTextureCube(TextureID, const TextureUploadDesc&) override {}
    void UploadTexture3D(TextureID, const TextureUploadDesc&) override {}
    void DeleteTexture(TextureID) override {}
    bool IsReadyToRender() const override { return true; }

    void BeginFrame() override { SetInsideFrame(true); }
    void EndFrame() override { SetInsideFrame(false); }
    void PresentFrame() override;
    void FinishRendering() override {}

    // There are no pixels to read: nothing is captured.
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, int32_t, int32_t, int32_t, int32_t) override {}
    void BeforeDrawCall() override {}

    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;

private:
    GfxDeviceStateCache m_States;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    // Answers the three GetActiveRender queries. The back buffer surfaces are passed in with each
    // query, so the answers follow their current values.
    ActiveRenderTargets m_RenderTargets;
};
