#pragma once
// The OpenGL ES device (renderers 8, 11 and 17): starts on the shell's current GL context,
// detects what it can do, switches render targets through cached framebuffer objects, filters
// fixed-function state against its caches and runs frames into the shell's back buffer.
//
// Buffers, GPU programs, draws, textures, render surface storage and read-back belong to the
// device's resource operations, which are not part of this device yet: until then buffers
// and surface storage cannot be made (null and false), textures are not uploaded, nothing is
// read back and draws draw nothing.
#include <cstdint>
#include <memory>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gles/ContextGLES.h"
#include "gles/DeviceStateGLES.h"
#include "gles/GLWrapperGLES.h"

class GfxDeviceGLES final : public GfxThreadableDevice, public FramebufferDeviceGLES
{
public:
    explicit GfxDeviceGLES(MemLabelId label);
    ~GfxDeviceGLES() override;

    // Starts on the calling thread's current context at a context level (1 to 12; detection
    // may lower it). False, with the reason logged, when no context is current or the driver
    // gives no version.
    bool Init(int32_t level, GLEntryPointResolver resolve = ResolveGLEntryPoint);
    int32_t GetContextLevel() const;

    // ---- Lifetime and plug-ins
    void InvalidateState() override;
    // Binds the pending target and reports GL errors left before a plug-in renders.
    void BeginPluginEvent() override;
    // Reports the plug-in's GL errors and forgets every cached state.
    void EndPluginEvent() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    // Orders advanced blending between draws where the driver does not.
    void BlendBarrier();

    // ---- Fixed-function state
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    // The current stencil state again with a new reference.
    void SetStencilReference(int32_t stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    // The user backface mode.
    void SetReverseCulling(bool enable) override;
    void SetForceCullMode(int32_t mode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    // The culling flip.
    void SetFrontFaceWinding(bool flip) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_State.requestedViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.insideScissor; }
    RectInt GetScissorRect() const override { return m_State.requestedScissor; }

    // ---- Resources not part of this device yet
    void SetTextures(ShaderType, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxTextureParams&) override {}
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override {}
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroyGpuProgram(GpuProgram*) override {}
    GfxBuffer* CreateBuffer(const GfxBufferDesc&, const void*) override { return nullptr; }
    void UpdateBuffer(GfxBuffer*, const void*) override {}
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer*) override {}
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    bool CreateColorSurfaceStorage(RenderSurfaceBase*, int32_t) override { return false; }
    bool CreateDepthSurfaceStorage(RenderSurfaceBase*, int32_t) override { return false; }
    void UploadTexture2D(TextureID, const TextureUploadDesc&) override {}
    void UploadTextureSubData2D(TextureID, const TextureUploadDesc&) override {}
    void UploadTextureCube(TextureID, const TextureUploadDesc&) override {}
    void UploadTexture3D(TextureID, const TextureUploadDesc&) override {}
    void DeleteTexture(TextureID) override {}
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, int32_t, int32_t, int32_t, int32_t) override {}
    // Refuses every chunk: nothing is drawn through it.
    DynamicVBO* CreateDynamicVBO() override;

    // ---- Render targets
    void DiscardContents(RenderSurfaceBase* surface) override;
    void DiscardBackBufferDepth(bool onlyIfBound);
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(RenderSurfaceGLES); }
    // Purges the surface's framebuffers here and, when they are current again, in the other
    // contexts, then deletes its renderbuffers.
    void DestroyRenderSurfaceStorage(RenderSurfaceBase* surface) override;
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    bool IsReadyToRender() const override { return true; }
    // Binds the pending render target.
    void BeforeDrawCall() override;

    // ---- Frames, contexts and threads
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void Flush() override;
    void FinishRendering() override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    // The platform context (kCurrentThreadContextGLES: whatever is current on this thread).
    void SetActiveContext(void* context) override;

    // ---- The framebuffers' view of the device
    void QueueAutoMips(RenderSurfaceBase* surface) override;
    void UnqueueAutoMips(RenderSurfaceBase* surface) override;
    void GenerateQueuedMips() override;
    DeviceStateGLES& GetDeviceStateGLES() override { return m_State; }

    GLWrapperGLES& GetApi() { return m_Api; }
    ContextMapGLES& GetContextMap() { return *m_ContextMap; }
    FramebufferGLES& CurrentFramebuffers() { return m_ContextMap->CurrentFramebuffers(); }
    const FramebufferGLES& CurrentFramebuffers() const { return m_ContextMap->CurrentFramebuffers(); }
    size_t GetAutoMipQueueSize() const { return m_AutoMipQueue.size(); }

private:
    void ApplyFrontFace();

    std::unique_ptr<ContextMapGLES> m_ContextMap;
    GLWrapperGLES m_Api;
    DeviceStateGLES m_State;
    dynamic_array<RenderSurfaceBase*> m_AutoMipQueue;
    bool m_Started = false;
};

// The device for a renderer (8 ES 2.0, 11 ES 3, 17 desktop GL) on the calling thread's current
// context; null when it cannot start.
GfxDevice* CreateGfxDeviceGLES(int32_t renderer);
// The context level a renderer asks for: 8 gives 1, 17 gives 12, 11 gives 4 unless the shell
// chose an OpenGL ES API (2 to 5), which gives that code less one; others 0.
int32_t GetContextLevelForRenderer(int32_t renderer);
// The device state of the running device (null without one).
extern DeviceStateGLES* gDeviceStateGLES;
