/*
 * Turns device calls into data that a test can check afterwards. A call arrives through a virtual
 * override and goes to Record, which keeps it as a name and argument text in m_Calls; a call that
 * changes state also updates the member its getter reads. Constant-buffer uploads, prepared shader
 * binds and released chunk bytes have containers of their own, since they are compared as bytes
 * and pointers rather than as text. The switches for failing storage, capture values and record
 * sizes act on later calls, so a test sets them before running the code it checks.
 */
#pragma once
// A device for tests: it logs every call that sets state, creates or destroys something,
// draws, presents or runs a hook, with its arguments, and keeps the state its getters answer
// (viewport, scissor, render targets, bound programs, fixed-function state). Buffers and
// dynamic-buffer chunks have storage in memory so callers can write and tests can read what
// was written; on request every storage creation fails. Getters that only answer state are not
// logged. Tests install it through SetGfxDeviceCreateOverride or use it directly.
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "gfx/device/ActiveRenderTargets.h"
#include "gfx/device/GfxDeviceStateCache.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gfx/device/VertexDeclaration.h"

// One log entry. Name and arguments are kept apart so that a test can match on the name alone;
// GetCallTexts joins them, so the name Draw with the arguments 3 reads Draw(3).
struct GfxRecordedCall
{
    std::string name;
    // The arguments as text, comma separated.
    std::string arguments;
};

// A buffer of the recording device: the description and the bytes written into it.
class RecordingGfxBuffer : public GfxBuffer
{
public:
    RecordingGfxBuffer(const GfxBufferDesc& desc, MemLabelId label);
    // Public, so a test that holds the buffer as this type can compare its contents directly,
    // without a readback call on the device.
    dynamic_array<uint8_t> data;
};

// The mutex and the unique_ptr map make the device non-copyable, so pass it by reference or
// pointer. The getters with bodies in this class read their members without taking m_CallsMutex;
// read them when no other thread is driving the device.
class GfxDeviceRecording : public GfxThreadableDevice
{
public:
    // Explicit, so a bare memory label does not silently turn into a device. With no arguments the
    // device is built as kGfxRendererNull; pass another renderer to test code that branches on it.
    explicit GfxDeviceRecording(MemLabelId label = kMemGfxDevice, GfxDeviceRenderer renderer = kGfxRendererNull);
    // The vertex declarations and the made-up object addresses are held by members and end with
    // the device, so pointers to them must not be used after this.
    ~GfxDeviceRecording() override;

    // ---- What tests read
    std::vector<GfxRecordedCall> GetCalls() const;
    // "Name(arguments)" for every call, in order.
    std::vector<std::string> GetCallTexts() const;
    // Useful for checking order when the arguments contain addresses, which differ from run to
    // run.
    std::vector<std::string> GetCallNames() const;
    // The name is the only thing passed to match on, so calls that differ just in their arguments
    // count together.
    size_t CountCalls(const std::string& name) const;
    void ClearCalls();

    // Every later surface storage, buffer and dynamic-buffer chunk fails to be made.
    void SetFailStorage(bool fail) { m_FailStorage = fail; }
    // Every probe gets this capture-key value instead of its own (captures then share records).
    void SetReflectionProbeCaptureValue(uint64_t value) { m_ProbeCaptureValue = value; m_SharedProbeCaptureValue = true; }
    // The switch is for all probes at once: after SetReflectionProbeCaptureValue(7), probes 1 and
    // 2 both answer 7. Before that call each ID goes to the base, which gives its own value.
    uint64_t GetReflectionProbeCaptureValue(int32_t probeInstanceID) const override
    {
        // The GfxDevice:: qualifier is needed here: an unqualified call would dispatch back to
        // this override and recurse without end. The flag is tested rather than the value, so a
        // shared value of 0 also takes effect.
        return m_SharedProbeCaptureValue ? m_ProbeCaptureValue : GfxDevice::GetReflectionProbeCaptureValue(probeInstanceID);
    }
    bool GetFailStorage() const { return m_FailStorage; }
    // Sizes are handed out by value, so code that asked for one earlier keeps the old number. Set
    // them before the code under test asks.
    void SetRenderSurfaceRecordSize(size_t colorSize, size_t depthSize);
    // True means clockwise, following the parameter of SetFrontFaceWinding; the starting value is
    // false.
    bool GetFrontFaceWinding() const { return m_FrontFaceClockwise; }
    // This and the next state getters return the pointer itself, so tests compare identity, not
    // the contents of the description. Each pointer starts as null, which tells "nothing bound
    // yet" apart from a bound state.
    const DeviceBlendState* GetBlendState() const { return m_BlendState; }
    const DeviceDepthState* GetDepthState() const { return m_DepthState; }
    const DeviceStencilState* GetStencilState() const { return m_StencilState; }
    // Two setters carry a reference value, SetStencilState and SetStencilReference, so a test that
    // cares which one was used has to look in the log.
    int32_t GetStencilRef() const { return m_StencilRef; }
    const DeviceRasterState* GetRasterState() const { return m_RasterState; }
    // The stage indexes the array directly, so it has to be below kShaderTypeCount. Null means no
    // program is recorded for that stage.
    const GpuProgram* GetBoundProgram(ShaderType stage) const { return m_Programs[stage]; }
    int32_t GetPresentCount() const { return m_PresentCount; }
    // The last render targets set (with their load and store actions), if any.
    const RenderTargetSetup* GetLastRenderTargetSetup() const { return m_RenderTargets.GetSetup(); }
    // Every constant-buffer upload: the key and the bytes.
    struct ConstantBufferUpload
    {
        // Uploads are listed one by one, not merged by key: two uploads to the same key give two
        // entries, and the later one holds the newer bytes.
        ConstantBufferKey key;
        // Owned by the entry, so the caller may reuse or free its source memory after the upload
        // without changing what the test sees.
        std::vector<uint8_t> bytes;
    };
    // A reference to the live list, not a copy. A further upload can reallocate the vector, so
    // references to its elements and iterators must not be held across device calls.
    const std::vector<ConstantBufferUpload>& GetConstantBufferUploads() const { return m_ConstantBufferUploads; }
    // Every program bind that reached the device prepared: the programs per stage and the
    // value stream each stage got (empty for a stage without values).
    struct ShaderBind
    {
        // Indexed by ShaderType and null for a stage without a program. The entry does not own the
        // programs; once one is destroyed, its pointer is good only for comparing, not for reading
        // through.
        const GpuProgram* programs[kShaderTypeCount] = {};
        // Uses the same stage index as programs, so programs[s] and values[s] belong together. The
        // bytes are the entry's own and do not depend on the caller's memory.
        std::vector<uint8_t> values[kShaderTypeCount];
    };
    // Returns a copy, unlike GetConstantBufferUploads: the result stays as it was while the device
    // goes on recording, and a new call is needed to see later binds.
    std::vector<ShaderBind> GetShaderBinds() const;
    // The bytes of the chunk released last, vertices then indices.
    const std::vector<uint8_t>& GetLastReleasedChunkVertices() const { return m_LastChunkVertices; }
    // Both chunk getters refer to storage that the next released chunk replaces. To compare two
    // chunks, copy the first one's bytes before the second is released.
    const std::vector<uint8_t>& GetLastReleasedChunkIndices() const { return m_LastChunkIndices; }

    // Formats arguments the way the log does (for expected texts in tests).
    static std::string FormatPointer(const void* pointer);

    // ---- Required operations
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    // The class declares no call that destroys a state object, so callers do not delete the
    // result. The pointer is meant to be handed back to SetBlendState and compared with
    // GetBlendState; the depth, stencil and raster versions follow the same pattern.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    // Takes the state and its reference value together; SetStencilReference takes just the number,
    // for changing it while the same state stays bound.
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetStencilReference(int32_t stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    // Not const, unlike the neighbouring getters, so it cannot be called through a const device.
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    // No member of this class holds the culling overrides set here and by SetForceCullMode, so a
    // test checks them through the log.
    void SetReverseCulling(bool enable) override;
    void SetForceCullMode(int32_t mode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetFrontFaceWinding(bool clockwise) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    // Returns the stored rectangle without looking at m_ScissorEnabled. Ask IsScissorEnabled
    // first, because a rectangle by itself does not mean that scissoring is on.
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data) override;
    // Opens a write that EndBufferWrite closes. The closing call takes its own byte count because
    // a caller may fill less than it asked for: ask for 256 bytes, write 100 and pass 100.
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void BeforeFullOverwrite() override;
    void KeepActiveSurfaceContents() override;
    int32_t GetExtraStencilRefBits() const override { return m_ExtraStencilRefBits; }
    // What GetExtraStencilRefBits reports, for tests of the loops that use it.
    void SetExtraStencilRefBits(int32_t bits) { m_ExtraStencilRefBits = bits; }
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    // Chooses between two independent sizes: with m_ColorRecordSize at 64 and m_DepthRecordSize at
    // 48, true gives 64 and false gives 48.
    size_t GetRenderSurfaceRecordSize(bool color) const override { return color ? m_ColorRecordSize : m_DepthRecordSize; }
    // The bool result carries a failure back to the caller, so SetFailStorage lets a test drive
    // the caller's error path here and in CreateDepthSurfaceStorage.
    bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int32_t format) override;
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void DestroyRenderSurfaceStorage(RenderSurfaceBase* surface) override;
    void UploadTexture2D(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTextureSubData2D(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTextureCube(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTexture3D(TextureID texture, const TextureUploadDesc& upload) override;
    void DeleteTexture(TextureID texture) override;
    // Constantly true, so code that waits for the device goes straight on. Its "not ready" branch
    // cannot be reached with this class as it is.
    bool IsReadyToRender() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void FinishRendering() override;
    // The destination belongs to the caller and its size is not passed, so it must be large enough
    // beforehand. At four bytes per pixel, a 16 by 8 area needs 512 bytes.
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override;
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    // Constants arrive here as finished byte streams, which is why a ShaderBind can keep plain
    // bytes. SetShadersMainThread takes property sheets instead and has no such streams to keep.
    void SetShadersThreadable(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                              const uint8_t* const* constants) override;

    // ---- Operations with a base behaviour: logged, then the base runs
    void InvalidateState() override;
    // Logging before the base runs fixes the order of nested entries: if a base version calls
    // another logged override, the outer call stands first in the log and the inner one after it.
    // Swapping the two steps would change the sequences that tests expect.
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    void SetCapabilityValue(int32_t value) override;
    void SetDeviceValue(int32_t value) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void InvokeNativeHook() override;
    void SetDeviceFlag(bool value) override;
    void SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void GetStereoMatrixForEye(int32_t eye) override;
    void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix) override;
    void SetStereoViewport(int32_t eye, const RectInt& rect) override;
    void SetStereoScissorRect(const RectInt& left, const RectInt& right) override;
    void UpdateConstantBufferRange(int32_t a, int32_t b, int32_t c, int32_t d) override;
    void SetStereoActiveEye(int32_t eyeMask) override;
    void UpdateStereoState() override;
    void ApplyStereoState() override;
    void SetTexturesHook(ShaderType stage, int32_t count, const uint64_t* samplers) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    void SetShadersMainThread(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                              const ShaderPropertySheet* material, const ShaderPropertySheet* global) override;
    void DestroySubProgram(SubProgramObject* object) override;
    // The data must hold at least size bytes. Those bytes and the key form one entry of
    // GetConstantBufferUploads.
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, uint32_t size) override;
    void SetStereoConstantBufferMapping(const char* left, const char* right, const char* target, int32_t size) override;
    void SetConstantBuffers(int32_t count, const ConstantBufferKey* keys, const ConstantBufferKey* resizedKeys, int32_t instanceArraySize) override;
    // Fills outBlocks with one pointer per requested size, so the array needs room for count
    // pointers. UpdateConstantBuffersAfterFence later takes such blocks with keys and sizes, which
    // must be in the same order.
    void AllocateConstantBufferUpdateData(void** outBlocks, const uint32_t* sizes, int32_t count) override;
    void UpdateConstantBuffersAfterFence(JobWaitHandle fence, void** blocks, const ConstantBufferKey* keys, const uint32_t* sizes, int32_t count) override;
    GpuProgram* CreateGpuProgram(int32_t programType, const uint8_t* source, size_t sourceSize, GpuProgramCreationParams& params) override;
    void BeginRenderPass() override;
    void NextSubPass() override;
    void EndRenderPass() override;
    // Equal layouts share one declaration, so asking twice gives the same pointer. The device owns
    // it through m_Declarations, and callers must not delete it.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    GfxBuffer* GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t* outStride) override;
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const VertexStreamSource* streams, int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount, VertexDeclaration* declaration, GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset) override;
    void ScheduleGeometryJobs(JobFunc function, const GeometryJobInstruction* instructions, uint32_t count) override;
    void ScheduleDynamicGeometryJobs(JobForEachFunc function, GeometryJobsScheduledCallback scheduled, void* scheduledUserData, const GeometryJobInstruction* instructions, uint32_t count, GfxPrimitiveType renderMode, DynamicVBOChunkHandle* outChunk) override;
    void ReleaseGeometryJobHandle(uint32_t handle) override;
    void CompleteGeometryJobs() override;
    void SyncPendingJobs() override;
    void AddSetPassCallStat() override;
    void ReleaseSharedObject(GfxSharedObject* object) override;
    void ReleaseSharedTextureData(GfxSharedObject* data) override;
    void UpdateComputeSkinPoseBuffer(GfxBuffer* pose, SkinMeshInfo* info) override;
    // The result is a distinct address, not a constructed pose buffer. It can be compared and
    // passed back to the device, but nothing may be read through it.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const SkinMeshInfo* info) override;
    void SkinOnGPUTransformFeedback(const SkinMeshInfo* info) override;
    RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth, TextureDimension dim, int32_t format, uint32_t createFlags) override;
    RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth, TextureDimension dim, int32_t depthFormat, uint32_t createFlags) override;
    // The pointer is taken by reference, so the call can change the caller's own variable and
    // needs a real variable to work on. Other copies of the pointer are not updated.
    void DestroyRenderSurface(RenderSurfaceBase*& surface) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void RenderTargetHook(RenderSurfaceBase* surface) override;
    void RenderSurfaceHook(RenderSurfaceBase* surface) override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    void TargetSetupHook(const ScaleRecord& record) override;
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    void ColorSurfaceHook(RenderSurfaceBase* surface) override;
    void DepthSurfaceHook(RenderSurfaceBase* surface) override;
    void SurfaceUpdateHook(RenderSurfaceBase* surface) override;
    void SurfaceRegionHook(RenderSurfaceBase* surface) override;
    void SurfaceResetHook(RenderSurfaceBase* surface, int32_t flag, float widthScale, float heightScale) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void UpdateSurfaceTexture(RenderSurfaceBase* surface, TextureID source) override;
    void PrepareRenderSurface(RenderSurfaceBase* surface, uint32_t flags) override;
    TextureID AllocateTextureID() override;
    void FreeTextureID(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTextureCubeArray(TextureID texture, const TextureUploadDesc& upload) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement, int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height, TextureID destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY) override;
    void GetTextureInfo(TextureID texture, int32_t* outWidth, int32_t* outHeight) override;
    void UploadTextureLevel(TextureID texture, int32_t mipLevel, int32_t width, int32_t height, const void* data, size_t dataSize, int32_t format) override;
    void FrameHook() override;
    void PresentFrameForEye(int32_t eye) override;
    void DynamicVBOFrameAdvance(uint32_t frameIndex) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Flush() override;
    uint32_t InsertCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void SetupStereoForDraw() override;
    void SetActiveContext(void* context) override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void StatsHook() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void DebugMarkerHook() override;
    RenderSurfaceBase* ResolveRenderSurface(RenderSurfaceBase* surface) override;
    void InvokePluginCallback(GfxPluginCallback callback, int32_t eventID, void* data) override;
    void InvokePluginCallbackFixed(GfxPluginCallback callback, void* data) override;
    void UpdateTextureFromPlugin(GfxTextureUpdateCallback callback, void* data) override;
    void RunPluginRenderCallback(GfxPluginRenderCallback callback, void* userData) override;
    void ExecuteDeviceCallback(int32_t eventType) override;
    ComputeBufferID AllocateComputeBufferID() override;
    void FreeComputeBufferID(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    // The program returned is a made-up address that identifies it in later calls such as
    // SetComputeProgram and DispatchComputeProgram. Do not dereference it.
    GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(GfxComputeProgram*& program) override;
    void SetComputeProgram(GfxComputeProgram* program) override;
    void UpdateComputeResources(const GfxComputeResources& resources) override;
    void ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& constantBuffers, std::vector<ComputeShaderParam>& uniforms,
                                        bool update) override;
    // Both arrays run to count: sizes has one entry per buffer, and outBuffers needs room for as
    // many pointers. The buffers are again identities without contents behind them.
    void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, GfxComputeConstantBuffer** outBuffers) override;
    void DestroyComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers) override;
    void UpdateComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers, uint32_t bindMask,
                                      const uint32_t* offsets, const uint32_t* sizes, const int32_t* bindPoints,
                                      const uint8_t* data, size_t dataSize) override;
    void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(GfxComputeProgram* program, ComputeBufferID arguments, uint32_t offset) override;
    void ComputeHook() override;
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawIndexedInstanced(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount, int32_t instanceCount, int32_t baseVertex) override;
    void DrawIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments, uint32_t offset) override;
    void SetStereoTarget(int32_t eye) override;
    void ResetStereoTarget() override;
    void SetSinglePassStereo(int32_t mode) override;
    int32_t RefreshBackBuffer() override;
    void ForwardToVRDevice(int32_t first, int32_t second) override;
    void ReportGpuSample(int32_t kind, int32_t value, int32_t id) override;
    void FlushGpuSamples(int32_t id, void* record, uint64_t count, int32_t kind) override;
    // Const, so it cannot call Record, which is not. RestoreState and CopyStateFrom are not const
    // and have no such limit.
    void SaveState(GfxDeviceStateSnapshot& snapshot) const override;
    void RestoreState(const GfxDeviceStateSnapshot& snapshot) override;
    // Accepts the general GfxDevice type, so the source need not be a recording device and can be
    // read just through what GfxDevice offers.
    void CopyStateFrom(const GfxDevice& other) override;
    void SetOwnerThread(ThreadId owner) override;
    void ExecuteJobs(uint32_t count, GfxDeviceJobFunction function, GfxDeviceJobRecord** records, void* userData, JobWaitHandle fence) override;
    void* CreateAsyncDataRecord() override;
    void PrepareAsyncData(void** outPointer, void* data) override;
    // Takes the address of the pointer, as PrepareAsyncData does, so it can change the caller's
    // variable as well as use it.
    void ReleaseAsyncData(void** pointer) override;
    void AsyncHookA() override;
    void AsyncHookB() override;
    bool IsGpuRequestComplete(GfxGpuRequestHandle handle) override;
    void ReleaseGpuRequest(GfxGpuRequestHandle handle) override;
    void ThreadableHook() override;

private:
    // Accepts any number of arguments, including none: a call recorded with just the name Flush
    // has empty argument text and reads Flush(). Being a template, it needs its body visible
    // wherever it is used with a new set of types.
    template<class... Args>
    void Record(const char* name, const Args&... args);
    // A distinct address for a made-up device object (compute programs and buffers, pose
    // buffers), valid until the device goes away.
    void* NewObjectAddress();

    // Mutable so that const readers such as GetCalls can lock it. Those readers return copies, so
    // a test never holds a reference into the list while another thread appends to it.
    mutable std::mutex m_CallsMutex;
    std::vector<GfxRecordedCall> m_Calls;
    // Held by value, so any state object that the cache owns goes away with the device.
    GfxDeviceStateCache m_States;
    bool m_FailStorage = false;
    // Kept apart from the value because 0 is a legal shared value and could not also mean "not
    // set".
    bool m_SharedProbeCaptureValue = false;
    uint64_t m_ProbeCaptureValue = 0;
    // Colour and depth start out equal, so a mix-up of the two does not show by default. A test
    // that wants to catch one sets different sizes.
    size_t m_ColorRecordSize = 56;
    size_t m_DepthRecordSize = 56;
    bool m_SRGBWrite = false;
    bool m_Wireframe = false;
    bool m_FrontFaceClockwise = false;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    // This and the other state pointers are borrowed: the device records what was bound and does
    // not free it through these members.
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    int32_t m_StencilRef = 0;
    const DeviceRasterState* m_RasterState = nullptr;
    // Borrowed pointers, one slot per ShaderType, all null at the start because of the empty
    // initializer.
    const GpuProgram* m_Programs[kShaderTypeCount] = {};
    ActiveRenderTargets m_RenderTargets;
    int32_t m_PresentCount = 0;
    // Kept by the device rather than by the chunk, so the bytes can still be read after the chunk
    // itself is gone.
    std::vector<uint8_t> m_LastChunkVertices;
    int32_t m_ExtraStencilRefBits = 0;
    std::vector<uint8_t> m_LastChunkIndices;
    // One declaration per channel layout, as a back end's cache keeps them.
    std::map<VertexChannelsLayout, std::unique_ptr<VertexDeclaration>, VertexChannelsLayoutLess> m_Declarations;
    // The address of an element is what gets handed out; the number in it does not matter. A deque
    // keeps existing elements in place when it grows at an end, so the first address still holds
    // after a thousand more. A vector would move its elements on growth and break addresses
    // already given out.
    std::deque<uint64_t> m_Objects;
    std::vector<ConstantBufferUpload> m_ConstantBufferUploads;
    // Grows with each prepared bind that is recorded, in bind order, so the last entry is the most
    // recent.
    std::vector<ShaderBind> m_ShaderBinds;

    // Gives the dynamic buffer access to private members such as Record, m_FailStorage and the two
    // last-chunk vectors. Check that class too when renaming them or changing what they mean.
    friend class RecordingDynamicVBO;
};
