#pragma once
// The OpenGL ES device (renderers 8, 11 and 17): starts on the shell's current GL context,
// detects what it can do, switches render targets through cached framebuffer objects, filters
// fixed-function state against its caches and runs frames into the shell's back buffer.
//
// Textures live in the device-wide texture ID map as TextureRecordGLES; render surfaces are
// backed by textures or renderbuffers shared between copies of a surface. GLSL programs take
// their prepared values when they are set and send what changed right before each draw;
// constant buffers are the device's CPU copies, uploaded when dirty.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/containers/dynamic_array.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gfx/programs/GpuProgramParamSet.h"
#include "gfx/stereo/ISinglePassStereoImpl.h"
#include "gles/ConstantBufferGLES.h"
#include "gles/ContextGLES.h"
#include "gles/DeviceServicesGLES.h"
#include "gles/DeviceStateGLES.h"
#include "gles/GLWrapperGLES.h"
#include "gles/TextureRecordGLES.h"
#include "gles/VertexDeclarationGLES.h"

class BufferGLES;
class DataBufferGLES;
class GlslGpuProgramGLES;

// A linked compute program.
struct GfxComputeProgram
{
    uint32_t glProgram = 0;
};

// A compute kernel's constant buffer: a uniform buffer from the recycler, replaced by a fresh
// one when an update finds it still in flight.
struct GfxComputeConstantBuffer
{
    DataBufferGLES* data = nullptr;
    uint32_t size = 0;
};

// What a surface over GL objects made elsewhere is told of them.
struct ExternalSurfaceDescGLES
{
    int32_t width = 1;
    int32_t height = 1;
    int32_t layers = 1;
    int32_t samples = 1;
    bool backBuffer = false;
};

// Supplies the storage of surfaces with flag 0x400 (a headset's swap-chain textures).
class ExternalTextureProviderGLES
{
public:
    // True when it supplied the storage; it may replace the GL name.
    virtual bool CreateStorage(RenderSurfaceBase& surface, uint32_t& glName) = 0;
    // True when it took the storage back.
    virtual bool ReleaseStorage(RenderSurfaceBase& surface) = 0;

protected:
    ~ExternalTextureProviderGLES() = default;
};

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
    // The mono stereo globals follow the device's own matrices: shaders that read them outside a
    // single-pass pass see the view and projection the draw uses.
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_State.requestedViewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.insideScissor; }
    RectInt GetScissorRect() const override { return m_State.requestedScissor; }

    // ---- GPU programs and constant buffers (GfxDeviceProgramsGLES.cpp)
    // A GLSL program on the vertex stage becomes current with its prepared values; anything
    // else leaves no program current.
    void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                              const uint8_t* const* values) override;
    // The sheet's values for the current program's parameters.
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    // Finds or makes the buffer of the key (size << 32 | name), with the data when given.
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, uint32_t size) override;
    // Bindings move from the buffers of keys to those of resizedKeys; the instancing array
    // size of the draws that follow becomes instanceArraySize.
    void SetConstantBuffers(int32_t count, const ConstantBufferKey* keys, const ConstantBufferKey* resizedKeys,
                            int32_t instanceArraySize) override;
    // The stereo variants of a buffer: left and right are used for each eye's draws.
    void SetStereoConstantBuffers(uint32_t targetName, uint32_t leftName, uint32_t rightName, uint32_t size);
    // The same by the buffers' shader names, as the stereo part maps its buffers at start-up.
    void SetStereoConstantBufferMapping(const char* left, const char* right, const char* target, int32_t size) override;
    // Binds a compute buffer the device knows for a program's buffer parameter, as a compute
    // kernel's buffers are bound: at the parameter's bind index (none for a counter without a
    // block), with its counter. The program may write it. Others are ignored.
    void BindProgramComputeBuffer(int32_t bindIndex, ComputeBufferID buffer, int32_t counterBinding, int32_t counterOffset);
    ConstantBufferListGLES& GetConstantBufferList() { return *m_ConstantBuffers; }
    GlslGpuProgramGLES* GetCurrentProgram() const { return m_CurrentProgram; }
    uint32_t GetProgramChangeCount() const { return m_ProgramChangeCount; }

    // ---- Buffers and draws (GfxDeviceDrawsGLES.cpp)
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data) override;
    // Size 0 writes to the end. Null where the buffer's usage cannot be mapped.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // Labels the buffer's current storage (with debug labels only).
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    // The GL name of the buffer's current storage; null for none.
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    // The vertex channels come from the current program (all declared ones without one).
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const VertexStreamSource* streams, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    // Draws whose arguments a compute buffer holds; nothing for an ID the device does not know.
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                             VertexDeclaration* declaration, GfxPrimitiveType topology, ComputeBufferID arguments,
                             uint32_t argumentsOffset) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset) override;
    // Indexed draws without vertex streams (the shader makes its vertices from their IDs):
    // nothing without an index buffer. The first index counts in the buffer's index size.
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t firstIndex,
                                 int32_t instanceCount);
    // Nothing for an argument buffer ID the device does not know.
    void DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                         uint32_t argumentsOffset);
    // The interface's indexed procedural slots are the two draws above.
    void DrawIndexedInstanced(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount,
                              int32_t firstIndex) override
    {
        DrawIndexedNullGeometry(topology, indexBuffer, indexCount, firstIndex, instanceCount);
    }
    void DrawIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                             uint32_t argumentsOffset) override
    {
        DrawIndexedNullGeometryIndirect(topology, indexBuffer, arguments, argumentsOffset);
    }
    // The ranges of one draw for one pass of the stereo part; with stereo instancing every
    // range draws twice its instances (2 when it has none).
    void DrawBuffersStereo(BufferGLES* indexBuffer, int32_t indexSize, const VertexStreamGLES* streams, int32_t streamCount,
                           const DrawBuffersRange* ranges, int32_t rangeCount, const VertexDeclarationGLES& declaration,
                           uint32_t channelMask, uint32_t highestVertex, bool stereoInstancing);
    // Primitives of n indices or vertices of a topology (0 for too few to make one).
    static int32_t PrimitiveCount(int32_t topology, int32_t n);
    // Single-pass stereo: the constant buffer of a slot and its updates.
    void CreateStereoConstantBuffer(int32_t slot, int32_t name, uint32_t size, const void* data);
    void UpdateStereoGlobals(int32_t slot, const void* data);
    void UpdateStereoVector(int32_t slot, uint32_t offset, const float* vector4);

    // ---- Textures (GfxDeviceTexturesGLES.cpp)
    // A record without a GL texture binds texture 0 on GL_TEXTURE_2D.
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void UploadTexture2D(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTextureSubData2D(TextureID texture, const TextureUploadDesc& upload) override;
    // faceDataSize is the byte size of one face.
    void UploadTextureCube(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTexture3D(TextureID texture, const TextureUploadDesc& upload) override;
    // depth is the slice count, faceDataSize the byte size of one slice.
    void UploadTexture2DArray(TextureID texture, const TextureUploadDesc& upload) override;
    // depth is the cube count (6 layers each), faceDataSize the byte size of one layer.
    void UploadTextureCubeArray(TextureID texture, const TextureUploadDesc& upload) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int32_t dimension);
    // Forgets the record; the GL texture is not deleted.
    void UnregisterNativeTexture(TextureID texture) override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void GetTextureInfo(TextureID texture, int32_t* outWidth, int32_t* outHeight) override;
    // The surface's texture ID also names the other ID's GL texture; the copies share storage.
    void UpdateSurfaceTexture(RenderSurfaceBase* surface, TextureID other) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void UpdateTextureFromPlugin(GfxTextureUpdateCallback callback, void* data) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    // Answers (tile width, tile height); (1, 1) when the driver refuses the texture.
    std::pair<int32_t, int32_t> CreateSparseTexture(TextureID texture, int32_t width, int32_t height, uint32_t format, int32_t mipCount);
    // Null data uncommits the tile.
    void UpdateSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const void* data);
    bool IsSparseTexture(TextureID texture) const;

    // ---- Render surfaces (GfxDeviceTexturesGLES.cpp)
    // The sRGB column of the render-texture format only for surfaces with the sRGB flag.
    bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int32_t renderTextureFormat) override;
    // Depth codes 0 none, 1 16-bit, 2 24-bit with stencil.
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int32_t depthFormat) override;
    // Gives the storage up; the last copy of a surface deletes its GL objects.
    void ReleaseSurfaceStorage(RenderSurfaceBase* surface);
    void InitPlaceholderSurface(RenderSurfaceBase* surface, bool color, const ExternalSurfaceDescGLES& desc);
    RenderSurfaceBase* CreatePlaceholderSurface(bool color, const ExternalSurfaceDescGLES& desc);
    // The ID of a GL texture made elsewhere: the surface's, or a new one; 0 for name 0
    // without a surface.
    TextureID RegisterExternalTexture(RenderSurfaceBase* surface, uint32_t glName, const ExternalSurfaceDescGLES& desc);
    // A surface over GL objects made elsewhere (allocated when null); flag 0x40 makes a
    // placeholder.
    RenderSurfaceBase* CreateSurfaceFromGL(RenderSurfaceBase* surface, bool color, int32_t dimension, TextureID texture, uint32_t renderbuffer,
                                           uint32_t format, uint32_t flags, const ExternalSurfaceDescGLES& desc);
    RenderSurfaceBase* CreateSurfaceFromGLFormat(RenderSurfaceBase* surface, bool color, int32_t dimension, TextureID texture,
                                                 uint32_t renderbuffer, uint32_t glInternalFormat, uint32_t flags,
                                                 const ExternalSurfaceDescGLES& desc);
    // The provider that may supply storage of surfaces with flag 0x400 (null: none).
    void SetExternalTextureProvider(ExternalTextureProviderGLES* provider) { m_ExternalProvider = provider; }

    // ---- Read-back, resolves and copies (GfxDeviceCopiesGLES.cpp)
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    // A region that does not fit the image or the bound colour surface is refused.
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement,
                            int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width,
                           int32_t height, TextureID destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                           int32_t destinationY) override;
    int32_t GetDefaultRTFormat() const override;
    int32_t GetDefaultHDRRTFormat() const override;
    bool CanMakeRenderTextures() const override { return true; }
    // The effective graphics format of a surface: back buffers take the default render-texture
    // format's.
    uint32_t SurfaceFormat(const RenderSurfaceBase* surface) const;
    bool NeedsResolve(const RenderSurfaceBase* source, const RenderSurfaceBase* destination);

    // ---- Memory barriers (the part compute needs of them)
    // Bit index 0 to 12 (GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT .. GL_SHADER_STORAGE_BARRIER_BIT).
    static uint32_t BarrierBit(int32_t index);
    // A barrier now when the stamp is newer than the bit's last barrier.
    void BarrierIfNewer(uint64_t stamp, int32_t index);
    uint32_t GetPendingBarriers() const { return m_PendingBarriers; }
    uint64_t GetCommandCount() const { return m_CommandCount; }
    uint64_t GetBarrierStamp(int32_t index) const { return m_BarrierStamps[index]; }
    uint32_t GetEnabledBarriers() const { return m_EnabledBarriers; }
    // One glMemoryBarrier for the pending bits the current operation allows.
    void ApplyPendingBarriers();

    // ---- Compute and random-write targets (GfxDeviceComputeGLES.cpp)
    static constexpr int32_t kMaxRandomWriteTargets = 8;
    static constexpr uint32_t kBarriersAfterApply = 15407;
    static constexpr uint32_t kBarriersIndirectDraw = 15471;
    static constexpr uint32_t kBarriersDispatch = 14380;
    // An index above 7 is refused with a warning; a texture and a buffer share each index.
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override { return m_RandomWriteMaxIndex != -1; }
    int32_t GetRandomWriteMaxIndex() const { return m_RandomWriteMaxIndex; }
    TextureID GetRandomWriteTexture(int32_t index) const { return m_RandomWriteTextures[index]; }
    ComputeBufferID GetRandomWriteBuffer(int32_t index) const { return m_RandomWriteBuffers[index]; }
    // Null without compute or when the text does not compile or link.
    GfxComputeProgram* CreateComputeProgram(const uint8_t* source, size_t size) override;
    void DestroyComputeProgram(GfxComputeProgram*& program) override;
    void SetComputeProgram(GfxComputeProgram* program) override;
    // A vector record (one row of several columns, as reflection gives it) takes the vector
    // setter of its column count; a non-array counts as one element.
    void SetComputeUniform(GfxComputeProgram* program, const ComputeShaderParam& uniform, uint32_t byteSize, const void* data) override;
    // Size 0 is the whole buffer. Buffers the device does not know as compute buffers are
    // ignored.
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    // Only from a buffer whose counter a program has bound.
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override;
    // Null for every buffer without compute (or of size 0).
    void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, GfxComputeConstantBuffer** outBuffers) override;
    // Buffers the device did not make are left alone; the others are nulled.
    void DestroyComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers) override;
    // Uploads the buffers whose dirty bit is set and binds every buffer with a bind point.
    // Ranges outside the data block are refused with a logged error.
    void UpdateComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers, uint32_t dirtyMask, const uint32_t* offsets,
                                      const uint32_t* sizes, const int32_t* bindPoints, const uint8_t* data, size_t dataSize) override;
    // Textures without a record are skipped.
    void UpdateComputeResources(const GfxComputeResources& resources) override;
    void ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& constantBuffers, std::vector<ComputeShaderParam>& uniforms,
                                        bool update) override;
    void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(GfxComputeProgram* program, ComputeBufferID arguments, uint32_t offset) override;
    // Binds a texture as an image; sRGB textures go through a linear view (not bound without
    // texture views).
    void BindImageTarget(TextureID texture, int32_t unit);
    // Binds a compute buffer as a storage buffer, texture buffer or image (binding bits 31 and
    // 30), with its counter in the shared counter buffer when counterBinding >= 0. Counter
    // offsets past the shared buffer are refused.
    void BindComputeBuffer(ComputeBufferID buffer, int32_t binding, int32_t counterBinding, int32_t counterOffset, bool recordUse,
                           bool marksWritten);
    // The compute buffer of an ID; null when the device does not know it.
    BufferGLES* FindComputeBuffer(ComputeBufferID buffer) const;
    // The texture-buffer view of a compute buffer, made on first use; null without texture
    // buffers.
    TextureRecordGLES* TextureBufferView(BufferGLES& buffer);

    // Refuses every chunk until the generic dynamic vertex buffer exists: nothing is drawn
    // through it.
    DynamicVBO* CreateDynamicVBO() override;

    // ---- Render targets
    void DiscardContents(RenderSurfaceBase* surface) override;
    // Invalidates the back buffer's depth and stencil where the driver can (one call, both
    // together), whether or not the back buffer is bound.
    void DiscardBackBufferDepth() override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    // The shell's back-buffer surfaces: the current context's framebuffer manager gets a
    // framebuffer for them (a missing one keeps the manager's own record), then the base copies.
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(RenderSurfaceGLES); }
    // Purges the surface's framebuffers here and, when they are current again, in the other
    // contexts, then deletes its renderbuffers.
    void DestroyRenderSurfaceStorage(RenderSurfaceBase* surface) override;
    // The active setup again without the force flag (0x10) changes nothing.
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    // Draws into the right or left back buffer of the bound framebuffer.
    void SetStereoTarget(int32_t eye) override;
    bool IsReadyToRender() const override { return true; }
    // Binds the pending render target, makes the current program's variant current with its
    // changed uniforms, sends the built-in matrices that changed and uploads dirty constant
    // buffers; in an instanced or multi-view pass drawn for one eye, the other eye's matrices
    // read as zero for the draw.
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
    // Render-target switches that changed the active setup.
    int32_t GetRenderTargetChangeCount() const { return m_RenderTargetChanges; }

private:
    // What buffers ask of the device.
    class BufferServices final : public DeviceServicesGLES
    {
    public:
        explicit BufferServices(GfxDeviceGLES& device) : m_Device(device) {}
        void AddComputeBuffer(uint32_t bufferID, BufferGLES* buffer) override;
        void RemoveComputeBuffer(uint32_t bufferID) override;
        void FreeBufferID(uint32_t bufferID) override;
        void ReleaseCounterSlot(int32_t slot, const BufferGLES* buffer) override;
        void DeleteTexture(uint32_t textureID) override;
        BufferGLES* GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t& stride) override;

    private:
        GfxDeviceGLES& m_Device;
    };
    // The stereo part's way to the GPU.
    class StereoImpl final : public ISinglePassStereoImpl
    {
    public:
        explicit StereoImpl(GfxDeviceGLES& device) : m_Device(device) {}
        void SetStereoViewport(const RectInt& rect) override;
        void EnableStereoScissor(bool enable) override;
        void SetStereoScissorRect(const RectInt& rect) override;
        void UploadMatrix(int32_t slot, uint32_t offset, const Matrix4x4f& matrix) override;
        void UploadVector(int32_t slot, uint32_t offset, const float* vector4) override { m_Device.UpdateStereoVector(slot, offset, vector4); }
        void UploadConstantBlock(int32_t slot, const void* block) override { m_Device.UpdateStereoGlobals(slot, block); }
        void CreateConstantBuffer(int32_t index, ConstantBufferKey id, const void* data) override
        {
            m_Device.CreateStereoConstantBuffer(index, int32_t(uint32_t(id)), uint32_t(id >> 32), data);
        }
        // The eye's constant-buffer variants are committed and bound; after an eye switch only the
        // buffers that have variants.
        void SelectEye(int32_t eye, bool switched) override { m_Device.m_ConstantBuffers->Commit(eye, switched); }
        // One eye of a side-by-side draw: the stereo part picks the eyes and switches between them.
        void DrawSinglePass(const StereoDrawArgs& draw, bool singlePass) override;

    private:
        GfxDeviceGLES& m_Device;
    };
    // A built-in matrix of the current program's parameters, sent per draw.
    struct BuiltinUniformGLES
    {
        bool present = false;
        const BuiltinMatrixSlot* slot = nullptr;
    };
    static constexpr int kStereoSlotCount = 4;

    void UploadBuiltinMatrices();
    // Every draw that ran BeforeDrawCall ends here: the other eye's matrices that a one-eye
    // pass hid for the draw are put back.
    void AfterDrawCall();
    // The program's channels, or every channel the declaration has without a program.
    uint32_t DrawChannelMask(const VertexDeclarationGLES& declaration) const;
    void CheckGeometryTopology(int32_t topology) const;
    // The GL buffer of a compute buffer the device knows; 0 when none.
    uint32_t ComputeBufferName(ComputeBufferID buffer) const;
    // Device shutdown: every compute constant buffer still alive goes back to the recycler.
    void ReleaseComputeConstantBuffers();
    void RebuildBuiltinUniforms(const GpuProgramParamSet* params);

    void InstallGlslPrograms();
    void ApplyFrontFace();
    // The record for an upload, with a GL texture of the target when it has none.
    TextureRecordGLES* PrepareUpload(TextureID texture, uint32_t target);
    // On drivers that need it the first upload of a frame first finishes the GL work queued
    // before it; the frame's end re-arms it.
    void FinishBeforeFirstUpload();
    void CreateSurfaceStorage(RenderSurfaceGLES& surface, uint32_t format);
    void BindSurfaceTexture(TextureID texture);
    void FramebufferBarrier(TextureID texture);
    bool CheckCopyTexture(const TextureRecordGLES* source, const TextureRecordGLES* destination);
    void ResolveInto(FramebufferGLES& framebuffers, RenderSurfaceBase* destination, RenderSurfaceBase* source);
    RenderSurfaceBase* ResolveToTemporary(FramebufferGLES& framebuffers, RenderSurfaceBase* source, RenderSurfaceBase* destination);
    void FinishTemporary(FramebufferGLES& framebuffers, const FramebufferHandleGLES& drawBinding, RenderSurfaceBase* temporary);
    void CopyIntoRenderTexture(FramebufferGLES& framebuffers, RenderSurfaceBase* source, const FramebufferHandleGLES& sourceFramebuffer,
                               RenderSurfaceBase* destination, int32_t x, int32_t y, int32_t width, int32_t height);

    std::unique_ptr<ContextMapGLES> m_ContextMap;
    GLWrapperGLES m_Api;
    DeviceStateGLES m_State;
    dynamic_array<RenderSurfaceBase*> m_AutoMipQueue;
    ExternalTextureProviderGLES* m_ExternalProvider = nullptr;
    uint64_t m_CommandCount = 1;
    uint64_t m_BarrierStamps[13] = {};
    uint32_t m_PendingBarriers = 0;
    uint32_t m_EnabledBarriers = kBarriersAfterApply;
    TextureID m_RandomWriteTextures[kMaxRandomWriteTargets] = {};
    ComputeBufferID m_RandomWriteBuffers[kMaxRandomWriteTargets] = {};
    int32_t m_RandomWriteMaxIndex = -1;
    static constexpr int32_t kCounterSlotCount = 256;
    // The shared buffer of append and counter values, 4 bytes per slot; made on first use.
    DataBufferGLES* m_CounterBuffer = nullptr;
    BufferGLES* m_CounterSlots[kCounterSlotCount] = {};
    bool m_UploadFinishArmed = true;
    int32_t m_RenderTargetChanges = 0;
    bool m_Started = false;

    BufferServices m_BufferServices{*this};
    StereoImpl m_StereoImpl{*this};
    // The draw being handed through the stereo part's draw hook, already in GL terms.
    struct PendingStereoDraw
    {
        BufferGLES* indices;
        int32_t indexSize;
        const VertexStreamGLES* streams;
        int32_t streamCount;
        const DrawBuffersRange* ranges;
        int32_t rangeCount;
        const VertexDeclarationGLES* layout;
        uint32_t channelMask;
        uint32_t highestVertex;
    };
    const PendingStereoDraw* m_PendingStereoDraw = nullptr;
    std::unique_ptr<ConstantBufferListGLES> m_ConstantBuffers;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    std::unordered_map<uint32_t, BufferGLES*> m_ComputeBuffers;
    std::unordered_set<GfxComputeConstantBuffer*> m_ComputeConstantBuffers;
    GlslGpuProgramGLES* m_CurrentProgram = nullptr;
    const GpuProgramParamSet* m_CurrentProgramParams = nullptr;
    uint32_t m_ProgramChangeCount = 0;
    int32_t m_ConstantBufferVersion = 0;
    BuiltinUniformGLES m_BuiltinUniforms[kBuiltinPerDrawMatrixParamCount];
    int32_t m_StereoBufferIndex[kStereoSlotCount] = {-1, -1, -1, -1};
    // The values a property sheet gives the current program.
    dynamic_array<uint8_t> m_SheetValues{kMemGfxDevice};
};

// The device for a renderer (8 ES 2.0, 11 ES 3, 17 desktop GL) on the calling thread's current
// context; null when it cannot start.
GfxDevice* CreateGfxDeviceGLES(int32_t renderer);
// The context level a renderer asks for: 8 gives 1, 17 gives 12, 11 gives 4 unless the shell
// chose an OpenGL ES API (2 to 5), which gives that code less one; others 0.
int32_t GetContextLevelForRenderer(int32_t renderer);
// The running device (null without one).
GfxDeviceGLES* GetCurrentDeviceGLES();
// The colour and alpha component counts a framebuffer copy compares; depth and stencil formats
// have none. False when an output is missing.
bool FormatComponentCounts(uint32_t format, uint32_t* outColor, uint32_t* outAlpha);
