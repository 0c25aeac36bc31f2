#pragma once
// The device the engine renders through when the device runs with a client (threading modes 1
// to 3). Each call is either written as a command into the client's current command stream,
// for the render worker to replay on the real device, or, while the client does not serialize,
// made on the real device at once with the client's handles turned into the real objects.
//
// The client keeps the device-independent state of the base on its own side (built-in
// matrices, viewport, scissor, render targets, statistics, stereo) and updates it before it
// records, so no getter waits for the worker. Only the operations that need a result made on
// the real device, CPU fences, device ownership and frame pacing sleep on the worker.
//
// The client is driven by one thread at a time and is the only writer of its streams.
#include <cstddef>
#include <cstdint>

#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceStateCache.h"
#include "gfx/programs/ParameterValueStream.h"
#include "gfx/threaded/ClientResourceHandles.h"
#include "gfx/threaded/GfxCommandTable.h"
#include "gfx/threaded/GfxCommandWriter.h"
#include "gfx/threaded/GfxCommandPayloads.h"

class GfxDeviceWorker;
class GfxDisplayList;
class GfxThreadableDevice;
class ThreadedDisplayList;
class ThreadedStreamBuffer;
class ThreadedVertexDeclarationCache;

class GfxDeviceClient : public GfxDevice
{
public:
    // The command queue of the threaded modes.
    static constexpr size_t kCommandQueueSize = 0x800000;
    // The most compute constant buffers one call handles (the direct path's array).
    static constexpr uint32_t kMaxComputeConstantBuffers = 16;
    static constexpr int32_t kScissorUnset = -1;

    // threaded: the client owns a command queue of queueSize bytes and a worker reads it.
    // Without a worker (NewWorker) the client cannot be threaded and runs as
    // in mode 1.
    GfxDeviceClient(MemLabelId label, bool threaded, size_t queueSize = kCommandQueueSize);
    // Sends the worker its quit command, deletes the streams and the worker, then destroys the
    // real device as its owner.
    ~GfxDeviceClient() override;

    // Links the real device: its renderer, its back-buffer surfaces behind the client's
    // back-buffer records, the default-buffer wrappers and the worker's device.
    void SetRealDevice(GfxDevice* device);
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    // Starts the worker's thread (threaded modes), which takes the real device over.
    bool StartWorkerThread();
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const { return m_Threaded; }
    bool IsSerializing() const { return m_Serializing; }
    // The command queue (null in mode 1) and the display-list stream.
    ThreadedStreamBuffer* GetCommandQueue() const { return m_Contexts[0].stream; }
    ThreadedStreamBuffer* GetDisplayListStream() const { return m_Contexts[1].stream; }
    int32_t GetPresentCount() const { return m_PresentCount; }
    // The main thread's accumulated wait for ring space this frame, in seconds.
    static double GetMainThreadWaitTime();

    // ---- Lifetime, state reset and device queries
    void InvalidateState() override;
    void BeginPluginEvent() override {}
    void EndPluginEvent() override {}
    int32_t GetBackendInfoValue() override;
    void SetDeviceValue(int32_t value) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void InvokeNativeHook() override;
    int32_t GetRenderJobCount() const override;
    int32_t GetRenderJobBatchSize() const override;

    // ---- State objects and fixed-function state
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) override;
    void SetStencilReference(int32_t stencilRef) override;
    void SetDeviceFlag(bool value) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetReverseCulling(bool enable) override;
    void SetForceCullMode(int32_t mode) override;
    void SetWireframe(bool enable) override;
    bool GetWireframe() const override { return m_Wireframe; }

    // ---- Transforms and stereo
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
    void SetFrontFaceWinding(bool clockwise) override;

    // ---- Viewport and scissor
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_Scissor; }

    // ---- Textures and GPU programs
    void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* bindings) override;
    void SetTexturesHook(ShaderType stage, int32_t count, const uint64_t* samplers) override;
    void SetTextureParams(TextureID texture, const GfxTextureParams& params) override;
    void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) override;
    void SetShaderPropertiesShared(const ShaderPropertySheet& properties) override;
    // Made on the real device: at once when this thread owns it or the client has no queue,
    // otherwise by the worker while this thread waits.
    GpuProgram* CreateGpuProgram(int32_t programType, const uint8_t* source, size_t sourceSize,
                                 GpuProgramCreationParams& params) override;
    // Binds the programs with values from the material's and the global sheet: prepared for a
    // threadable real device, or written after the programs into the command stream.
    void SetShadersMainThread(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                              const ShaderPropertySheet* material, const ShaderPropertySheet* global) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroySubProgram(SubProgramObject* object) override;

    // ---- Constant buffers, buffers and drawing
    void UpdateConstantBuffer(ConstantBufferKey key, const void* data, uint32_t size) override;
    void SetConstantBuffers(int32_t count, const ConstantBufferKey* keys, const ConstantBufferKey* resizedKeys,
                            int32_t instanceArraySize) override;
    void AllocateConstantBufferUpdateData(void** outBlocks, const uint32_t* sizes, int32_t count) override;
    // Async data records are the client's own (ClientAsyncDataRecord); nothing is recorded.
    // PrepareAsyncData fills the record *outPointer holds from the data description.
    void* CreateAsyncDataRecord() override;
    void PrepareAsyncData(void** outPointer, void* data) override;
    void ReleaseAsyncData(void** pointer) override;
    void UpdateConstantBuffersAfterFence(JobWaitHandle fence, void** blocks, const ConstantBufferKey* keys,
                                         const uint32_t* sizes, int32_t count) override;
    GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(GfxBuffer* indexBuffer, uint32_t indexFormat, const VertexStreamSource* streams,
                     int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                     VertexDeclaration* declaration) override;
    void DrawBuffersIndirect(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                             VertexDeclaration* declaration, GfxPrimitiveType topology, ComputeBufferID arguments,
                             uint32_t offset) override;

    // ---- Geometry jobs and shared data
    void ScheduleGeometryJobs(JobFunc function, const GeometryJobInstruction* instructions, uint32_t count) override;
    void ScheduleDynamicGeometryJobs(JobForEachFunc function, GeometryJobsScheduledCallback scheduled,
                                     void* scheduledUserData, const GeometryJobInstruction* instructions,
                                     uint32_t count, GfxPrimitiveType renderMode,
                                     DynamicVBOChunkHandle* outChunk) override;
    void ReleaseGeometryJobHandle(uint32_t handle) override;
    void CompleteGeometryJobs() override;
    void AddSetPassCallStat() override;
    void ReleaseSharedObject(GfxSharedObject* object) override;
    // The reference goes on the render thread, after the uploads recorded before it.
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(GfxSharedObject* data) override;

    // ---- Dynamic batching (the real device batches)
    void BeginDynamicBatching(uint32_t drawChannels, uint32_t transformChannels, uint32_t vertexStride,
                              VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices,
                              int32_t topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const MeshChannelLayout& layout, uint32_t firstVertex,
                          uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                          uint64_t options = 0) override;
    void EndDynamicBatching(int32_t transformType) override;

    // ---- GPU skinning
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const SkinMeshInfo* info) override;
    void SkinOnGPUTransformFeedback(const SkinMeshInfo* info) override;
    // The job data goes to the render thread, which frees it after the write.
    void UpdateComputeSkinPoseBuffer(GfxBuffer* pose, SkinMeshInfo* info) override;

    // ---- Render surfaces
    void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase* surface) override;
    void RenderTargetHook(RenderSurfaceBase* surface) override;
    void RenderSurfaceHook(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const override;
    RenderSurfaceBase* GetActiveRenderDepthSurface() const override;
    int32_t GetActiveRenderTargetCount() const override;
    int32_t GetCurrentTargetWidth() const override;
    int32_t GetCurrentTargetHeight() const override;
    bool IsCurrentTargetBackBuffer() const override;
    void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth) override;
    void TargetSetupHook(const ScaleRecord& record) override;
    size_t GetRenderSurfaceRecordSize(bool) const override { return sizeof(ClientRenderSurface); }
    RenderSurfaceBase* AllocRenderSurface(bool color) override;
    void DeallocRenderSurface(RenderSurfaceBase* surface) override;
    bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int32_t format) override;
    bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int32_t depthFormat) override;
    void ColorSurfaceHook(RenderSurfaceBase* surface) override;
    void DepthSurfaceHook(RenderSurfaceBase* surface) override;
    void SurfaceUpdateHook(RenderSurfaceBase* surface) override;
    void SurfaceRegionHook(RenderSurfaceBase* surface) override;
    void SurfaceResetHook(RenderSurfaceBase* surface, int32_t flag, float widthScale, float heightScale) override;
    void DestroyRenderSurfaceStorage(RenderSurfaceBase* surface) override;
    void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void UpdateSurfaceTexture(RenderSurfaceBase* surface, TextureID source) override;
    bool IsRenderTargetSizeValid(int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat) const override;
    void PrepareRenderSurface(RenderSurfaceBase* surface, uint32_t flags) override;

    // ---- Textures
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTextureSubData2D(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTextureCube(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTexture3D(TextureID texture, const TextureUploadDesc& upload) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const TextureUploadDesc& upload) override;
    void UploadTextureCubeArray(TextureID texture, const TextureUploadDesc& upload) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination,
                            int32_t destinationElement, int32_t destinationMip) override;
    void CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX,
                           int32_t sourceY, int32_t width, int32_t height, TextureID destination,
                           int32_t destinationElement, int32_t destinationMip, int32_t destinationX,
                           int32_t destinationY) override;
    void GetTextureInfo(TextureID texture, int32_t* outWidth, int32_t* outHeight) override;
    void UploadTextureLevel(TextureID texture, int32_t mipLevel, int32_t width, int32_t height, const void* data,
                            size_t dataSize, int32_t format) override;
    bool IsReadyToRender() const override;
    void FrameHook() override;

    // ---- Frames, presentation and ownership
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override { PresentFrameForEye(-1); }
    void PresentFrameForEye(int32_t eye) override;
    void DynamicVBOFrameAdvance(uint32_t frameIndex) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void Flush() override;
    void FinishRendering() override;
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    // ---- Immediate mode: the real device (or the worker's) builds the primitive
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int32_t unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type, int32_t channelMask) override;
    void ImmediateEnd() override;

    // ---- Read-back and per-draw
    bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX,
                       int32_t destY) override;
    void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width, int32_t height) override;
    void BeforeDrawCall() override;
    void SetupStereoForDraw() override;
    void SetActiveContext(void* context) override;

    // ---- Statistics and depth bias
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void StatsHook() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;

    // ---- Debug names, formats, native access and plug-ins
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void DebugMarkerHook() override;
    int32_t GetDefaultRTFormat() const override;
    int32_t GetDefaultHDRRTFormat() const override;
    uint64_t GetReflectionProbeCaptureValue(int32_t probeInstanceID) const override;
    bool CanMakeRenderTextures() const override;
    void* GetNativeDevicePointer() override;
    intptr_t GetNativeTexturePointer(TextureID texture) override;
    void* GetNativeBufferPointer(GfxBuffer* buffer) override;
    RenderSurfaceBase* ResolveRenderSurface(RenderSurfaceBase* surface) override { return RealSurfaceOf(surface); }
    void InvokePluginCallback(GfxPluginCallback callback, int32_t eventID, void* data) override;
    void InvokePluginCallbackFixed(GfxPluginCallback callback, void* data) override;
    void UpdateTextureFromPlugin(GfxTextureUpdateCallback callback, void* data) override;
    void RunPluginRenderCallback(GfxPluginRenderCallback callback, void* userData) override;
    void ExecuteDeviceCallback(int32_t eventType) override;

    // ---- Compute
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size, size_t offset) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size, size_t offset) override;
    void SetComputeBufferCounterValue(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int32_t index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    GfxComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(GfxComputeProgram*& program) override;
    void SetComputeProgram(GfxComputeProgram* program) override;
    void UpdateComputeResources(const GfxComputeResources& resources) override;
    void ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                        std::vector<ComputeShaderCB>& constantBuffers, std::vector<ComputeShaderParam>& uniforms,
                                        bool update) override;
    void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, GfxComputeConstantBuffer** outBuffers) override;
    void DestroyComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers) override;
    void UpdateComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers, uint32_t bindMask,
                                      const uint32_t* offsets, const uint32_t* sizes, const int32_t* bindPoints,
                                      const uint8_t* data, size_t dataSize) override;
    void DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(GfxComputeProgram* program, ComputeBufferID arguments, uint32_t offset) override;
    void ComputeHook() override;

    // ---- Procedural draws
    void DrawNullGeometry(GfxPrimitiveType topology, int32_t vertexCount, int32_t instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset) override;
    void DrawIndexedInstanced(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int32_t indexCount,
                              int32_t instanceCount, int32_t baseVertex) override;
    void DrawIndexedIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                             uint32_t offset) override;

    // ---- Stereo targets and queries
    void SetStereoTarget(int32_t eye) override;
    void ResetStereoTarget() override;
    void SetSinglePassStereo(int32_t mode) override;
    bool QuerySupportFlag() const override;
    bool GetClientStateFlag() const override { return m_CachedClientStateFlag; }
    int32_t RefreshBackBuffer() override;
    void ForwardToVRDevice(int32_t first, int32_t second) override;
    void ReportGpuSample(int32_t kind, int32_t value, int32_t id) override;
    void FlushGpuSamples(int32_t id, void* record, uint64_t count, int32_t kind) override;

    // ---- State snapshots, threads and jobs
    void CopyStateFrom(const GfxDevice& other) override;
    void AsyncHookA() override;
    // The streamed-texture uploads run on the device's thread: the worker's in threaded modes.
    void AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB, TextureID waitFor) override;
    void WaitOnAsyncUpload(TextureID texture, void* request, uint32_t generation, int32_t bufferSizeMB) override;
    void AsyncHookB() override;

    // ---- Render targets
    DynamicVBO* CreateDynamicVBO() override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    // Without native passes the client runs them as render targets and clears itself (the
    // base); with them the pass goes to the real device.
    void BeginRenderPass() override;
    void NextSubPass() override;
    void EndRenderPass() override;

    // ---- Display lists
    // Starts recording the following calls into a display list (also in mode 1, where the
    // client otherwise forwards). Recordings do not nest: a second one is refused (false,
    // logged) and the open one goes on.
    bool BeginRecording();
    // Ends the recording and calls the new list once with properties, so the recorded calls
    // take effect now. True with the list in outList when the list can be replayed; false
    // with null when the recording held an operation that cannot be replayed.
    bool EndRecording(GfxDisplayList** outList, const ShaderPropertySheet* properties);
    bool IsRecording() const { return m_RecordingDepth != 0; }
    // A list's call: into the current stream with its patch block, or (not serializing)
    // patched and replayed by the worker at once.
    void CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* properties);

    // ---- The threaded dynamic buffer's commands
    void WriteDynamicVBOChunk(const GfxCmdDynamicVBORelease& release, const void* vertices, const void* indices);
    void WriteDynamicVBODraw(const GfxCmdDynamicVBODraw& draw, const ChunkDrawRange* ranges);
    // The real declaration behind a client declaration, asked of the real device on first use.
    VertexDeclaration* RealDeclarationFor(VertexDeclaration* declaration) const { return RealDeclaration(declaration); }

private:
    // The worker over a stream: the render worker, or the maker a test installed.
    static GfxDeviceWorker* NewWorker(ThreadedStreamBuffer* stream);
    // A stream the client records into, with the state a display-list recording keeps.
    struct RecordingContext
    {
        ThreadedStreamBuffer* stream = nullptr;
        // Set by operations whose effect cannot be part of a reusable list.
        bool recordingInvalid = false;
        bool shadersSet = false;
        // Stage i is active when the program bound for it is of type i.
        bool stageActive[kShaderTypeCount] = {};
        bool deviceFlag = false;
        // The shader values that must be refreshed when a recorded list is called.
        ValuePatchSet patches;
    };

    typedef GfxStateObjectCache<ClientBlendState, ClientDepthState, ClientStencilState, ClientRasterState> StateObjects;

    // ---- The recording pattern (the gate, the id, the after-step all come from the table)
    bool IsGateOpen(GfxCommandId id) const;
    // Writes the id and returns the writer for the payload. Commands the client waits for go
    // into the command queue, whatever stream is current: only the worker answers them.
    GfxCommandWriter& BeginCommand(GfxCommandId id);
    void EndCommand(GfxCommandId id);
    // A whole command whose payload is the given items in order (32-bit bool words are given
    // as uint32_t, bool slots as GfxCmdBool), followed by its after-step.
    template<class... Items>
    void RecordCommand(GfxCommandId id, const Items&... items)
    {
        GfxCommandWriter& writer = BeginCommand(id);
        (writer.Write(items), ...);
        EndCommand(id);
    }
    // Runs a call on the real device while this thread holds it (the worker lends it for
    // the call when threaded): for the few operations whose payload the stream cannot carry.
    template<class Call>
    void RunOnRealDevice(Call&& call)
    {
        AcquireThreadOwnership();
        call(*m_RealDevice);
        ReleaseThreadOwnership();
    }
    void SubmitCommands();
    void WaitForReply();
    void MarkRecordingInvalid() { m_CurrentContext->recordingInvalid = true; }
    // Back to an empty stream and patch lists, flags cleared.
    void ResetRecordingContext(RecordingContext& context);
    // Makes a context current with its stream.
    void SwitchToContext(int32_t depth);

    void CreateStreams(size_t queueSize);
    // The six built-in transforms back to identity.
    void ResetBuiltinMatrices();
    void WrapDefaultVertexBuffers();
    void DeleteDefaultBufferWrappers();
    void RefreshBackBufferRecords();
    void CopyWorkerStats();
    static void MainThreadWaitHook(int sleeping);

    // ---- Handle conversions for the direct path
    GfxBuffer* RealBuffer(GfxBuffer* buffer) const;
    VertexDeclaration* RealDeclaration(VertexDeclaration* declaration) const;
    GfxComputeProgram* RealProgram(GfxComputeProgram* program) const;
    // Fills real with the real buffers of the handles; false (reported) past the limit.
    bool CollectRealComputeBuffers(uint32_t count, GfxComputeConstantBuffer** buffers,
                                   GfxComputeConstantBuffer** real) const;
    static bool CheckComputeBufferCount(uint32_t count);
    // Fills real (room for kMaxDrawVertexStreams) with the streams over real buffers; false
    // (reported) past the limit.
    static constexpr int32_t kMaxDrawVertexStreams = 16;
    bool CollectRealStreams(const VertexStreamSource* streams, int32_t count, VertexStreamSource* real) const;

    // ---- Render-surface bookkeeping
    ClientRenderSurface* NewSurfaceRecord(bool color, bool backBuffer);
    void SetBoundSurfacesTracking(int32_t value);
    void UpdateSurfaceLoadTracking(const RenderTargetSetup& setup);
    void CheckSurfaceSizes() const;
    int32_t CurrentTargetDimension(bool width) const;
    // The running subpass of the base's render pass, or null outside a pass.
    const RenderPassSubPass* CurrentSubPass() const;
    // Storage creation and texture binding: the command (surface, value), or the call on the
    // real surface after it took the record's description.
    bool RecordOrCallOnRealSurface(GfxCommandId id, RenderSurfaceBase* surface,
                                   bool (*call)(GfxDevice&, RenderSurfaceBase*, int32_t), int32_t value);
    // A state object for a description: the client's, made on first use together with the
    // real one (at once, or by the worker from the recorded command).
    template<class Desc>
    auto CreateStateObject(GfxCommandId id, const Desc& desc, auto createReal);

    void WriteTextureUpload(GfxCommandId id, TextureID texture, const TextureUploadDesc& upload, bool pointerFormAllowed);
    void WriteObjectName(GfxCommandId id, const void* object, const char* name);

    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_RealDevice = nullptr;
    GfxThreadableDevice* m_RealThreadable = nullptr;
    bool m_Threaded = false;
    bool m_Serializing = false;
    int32_t m_RecordingDepth = 0;
    RecordingContext m_Contexts[2];
    RecordingContext* m_CurrentContext = &m_Contexts[0];
    GfxCommandWriter m_Writer;
    GfxCommandWriter m_QueueWriter;
    // The values of one stage while a shader bind is written.
    dynamic_array<uint8_t> m_ValueScratch{kMemGfxDevice};
    StateObjects m_StateObjects;
    ThreadedVertexDeclarationCache* m_VertexDeclarations = nullptr;

    RectInt m_Viewport;
    RectInt m_Scissor;
    int32_t m_ScissorState = kScissorUnset;
    RenderSurfaceBase* m_ActiveColor[RenderTargetSetup::kMaxColorTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    int32_t m_ActiveColorCount = 1;
    bool m_RandomWriteActive = false;
    int32_t m_OwnershipNesting = 0;
    uint32_t m_LastCPUFence = 0;
    bool m_CachedClientStateFlag = false;
    int32_t m_PresentCount = 0;
    bool m_PresentPending = false;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
};

inline bool GfxDeviceClient::IsGateOpen(GfxCommandId id) const
{
    bool open;
    switch (GetGfxCommandGate(id))
    {
        case GfxCommandGate::kSerializing: open = m_Serializing; break;
        case GfxCommandGate::kQueue: open = m_Threaded; break;
        default: open = m_Threaded || m_Serializing; break;
    }
    // Only the worker answers a command the client waits for: without a queue the real
    // device runs it at once.
    if (GetGfxCommandAfter(id) == kGfxAfterWait)
        open = open && m_Threaded;
    return open;
}

// Operations whose effect cannot be part of a list replayed later: recording one makes the
// recording unusable.
constexpr bool InvalidatesRecording(GfxCommandId id)
{
    switch (id)
    {
        case kGfxCmdDestroyGpuProgram:
        case kGfxCmdDestroySubProgram:
        case kGfxCmdUploadTexture2D:
        case kGfxCmdUploadTextureSubData2D:
        case kGfxCmdUploadTextureCube:
        case kGfxCmdUploadTexture3D:
        case kGfxCmdUploadTexture2DArray:
        case kGfxCmdUploadTextureCubeArray:
        case kGfxCmdGetTextureInfo:
        case kGfxCmdUploadTextureLevel:
        case kGfxCmdCopyTexture:
        case kGfxCmdCopyTextureElement:
        case kGfxCmdCopyTextureRegion:
        case kGfxCmdSetComputeBufferData:
        case kGfxCmdCreateComputeProgram:
        case kGfxCmdSetTextureName:
        case kGfxCmdSetRenderSurfaceName:
        case kGfxCmdSetBufferName:
        case kGfxCmdSetGpuProgramName:
        case kGfxCmdDebugMarkerHook:
        case kGfxCmdAsyncResourceUpload:
        case kGfxCmdWaitOnAsyncUpload: return true;
        default: return false;
    }
}

inline GfxCommandWriter& GfxDeviceClient::BeginCommand(GfxCommandId id)
{
    if (InvalidatesRecording(id))
        MarkRecordingInvalid();
    GfxCommandWriter& writer = GetGfxCommandAfter(id) == kGfxAfterWait ? m_QueueWriter : m_Writer;
    writer.Write<uint32_t>(id);
    return writer;
}

inline void GfxDeviceClient::EndCommand(GfxCommandId id)
{
    const GfxCommandAfter after = GetGfxCommandAfter(id);
    if (after == kGfxAfterWait)
    {
        m_QueueWriter.Submit();
        WaitForReply();
    }
    else if (after == kGfxAfterSubmit)
    {
        m_Writer.Submit();
    }
}
