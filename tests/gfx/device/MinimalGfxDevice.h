/*
 * Gives the abstract device class a concrete form with next to no behaviour, so that tests can
 * exercise the base class's own code. Most overrides ignore their arguments or return a fixed
 * neutral value. A few write to public fields or to the base's render state, which a test can set
 * beforehand or read afterwards. Buffers are the exception: they are real objects that are created
 * and deleted here.
 */
#pragma once
// A device that implements the required operations and nothing else, so every other
// operation runs its default. It counts the calls the defaults make of it.
#include <string>
#include <vector>

#include "gfx/device/GfxDevice.h"

class MinimalGfxDevice : public GfxDevice
{
public:
    MinimalGfxDevice() : GfxDevice(kMemGfxDevice) {}
    // Completes the geometry jobs while this class's overrides can still be reached; once the base
    // destructor runs, virtual calls no longer dispatch here.
    ~MinimalGfxDevice() override { CompleteGeometryJobs(); }

    void Clear(uint32_t, const ColorRGBAf&, float, uint32_t) override {}
    // The four state creators return null, which the matching setters accept because they ignore
    // their argument.
    const DeviceBlendState* CreateBlendState(const GfxBlendState&) override { return nullptr; }
    const DeviceDepthState* CreateDepthState(const GfxDepthState&) override { return nullptr; }
    const DeviceStencilState* CreateStencilState(const GfxStencilState&) override { return nullptr; }
    const DeviceRasterState* CreateRasterState(const GfxRasterState&) override { return nullptr; }
    void SetBlendState(const DeviceBlendState*) override {}
    void SetRasterState(const DeviceRasterState*) override {}
    void SetDepthState(const DeviceDepthState*) override {}
    void SetStencilState(const DeviceStencilState*, int32_t) override {}
    void SetSRGBWrite(bool) override {}
    // Stays false even after SetSRGBWrite(true), since the setter stores nothing; wireframe and
    // scissor behave the same way.
    bool GetSRGBWrite() override { return false; }
    // Writes the base's render state directly, so base code that reads it sees the new value.
    void SetReverseCulling(bool enable) override { m_RenderState.reverseCulling = enable; }
    void SetForceCullMode(int32_t mode) override { m_RenderState.forceCullMode = mode; }
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    // Appends on each call, repeats included, so a test can check both the order and the number of
    // winding changes.
    void SetFrontFaceWinding(bool clockwise) override { windings.push_back(clockwise); }
    void SetViewport(const RectInt& rect) override { viewport = rect; }
    // Returns the last rectangle set, so code that saves and restores the viewport gets its own
    // value back.
    RectInt GetViewport() const override { return viewport; }
    void SetScissorRect(const RectInt&) override {}
    void DisableScissor() override {}
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return RectInt(); }
    void SetTextures(ShaderType, int32_t, const GfxTextureBinding*) override {}
    void SetTextureParams(TextureID, const GfxTextureParams&) override {}
    void SetShaderPropertiesCopied(const ShaderPropertySheet&) override { ++propertiesCopied; }
    void SetShadersMainThread(const GpuProgram* const*, const GpuProgramParamSet* const*, const ShaderPropertySheet*,
                              const ShaderPropertySheet*) override
    {
    }
    bool IsShaderActive(ShaderType) const override { return false; }
    void DestroyGpuProgram(GpuProgram*) override {}
    // Keeps the description but ignores the initial data. The memory label must match the one
    // DeleteBuffer uses.
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void*) override { return TOLVA_NEW(GfxBuffer, kMemGfxDevice)(desc); }
    void UpdateBuffer(GfxBuffer*, const void*) override {}
    // Null means there is no memory to write to, whatever range is asked for.
    void* BeginBufferWrite(GfxBuffer*, size_t, size_t) override { return nullptr; }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override { DeleteLabelled(buffer, kMemGfxDevice); }
    void ResolveColorSurface(RenderSurfaceBase*, RenderSurfaceBase*) override {}
    void DiscardContents(RenderSurfaceBase*) override {}
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override
    {
        // Each index below colorCount gives the same surface: with colorCount 2, indices 0 and 1
        // return activeColor and 2 returns null.
        return index < colorCount ? activeColor : nullptr;
    }
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override { return activeDepth; }
    int32_t GetActiveRenderTargetCount() const override { return colorCount; }
    // Colour and depth records are both the plain base struct, with no backend fields added.
    size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(RenderSurfaceBase); }
    // Reports success without allocating, so the matching destroy has nothing to free.
    bool CreateColorSurfaceStorage(RenderSurfaceBase*, int32_t) override { return true; }
    bool CreateDepthSurfaceStorage(RenderSurfaceBase*, int32_t) override { return true; }
    void DestroyRenderSurfaceStorage(RenderSurfaceBase*) override {}
    void UploadTexture2D(TextureID, const TextureUploadDesc&) override {}
    void UploadTextureSubData2D(TextureID, const TextureUploadDesc&) override {}
    void UploadTextureCube(TextureID, const TextureUploadDesc&) override {}
    void UploadTexture3D(TextureID, const TextureUploadDesc&) override {}
    void DeleteTexture(TextureID) override {}
    bool IsReadyToRender() const override { return true; }
    void BeginFrame() override {}
    void EndFrame() override {}
    void PresentFrame() override { ++presents; }
    void FinishRendering() override {}
    // Reports failure and leaves the output untouched, as ReadbackImage does.
    bool CaptureScreenshot(int32_t, int32_t, int32_t, int32_t, uint8_t*) override { return false; }
    bool ReadbackImage(ImageReference&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return false; }
    void GrabIntoRenderTexture(RenderSurfaceBase*, int32_t, int32_t, int32_t, int32_t) override {}
    void BeforeDrawCall() override {}
    DynamicVBO* CreateDynamicVBO() override { return nullptr; }
    // Does not update the active surfaces; a test sets activeColor, activeDepth and colorCount
    // itself.
    void SetRenderTargets(const RenderTargetSetup&) override {}

    std::vector<bool> windings;
    RectInt viewport;
    int propertiesCopied = 0;
    int presents = 0;
    int32_t colorCount = 0;
    // Both surface pointers are borrowed: nothing here deletes them, so the test must keep the
    // surfaces alive while they are used.
    RenderSurfaceBase* activeColor = nullptr;
    RenderSurfaceBase* activeDepth = nullptr;
};
