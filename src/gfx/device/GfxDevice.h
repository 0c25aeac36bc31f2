#pragma once
// The one interface through which every renderer, texture, mesh, shader and camera draws, and
// its device-independent base: built-in shader values with the transforms, the render state
// values the back ends apply at draw time, the stereo part, render surface bookkeeping,
// texture and compute IDs, default vertex buffers, deferred constant-buffer updates, geometry
// jobs, frame statistics and state snapshots.
//
// Operations without a body here are required: every concrete device implements them. The
// others have the default written next to them; "no effect" operations may be called at any
// time. Operations that set state store it and mark the render state dirty so the next draw
// applies it. The interface is not thread-safe: the device belongs to the thread that uses
// it, except for the ID counters, which are atomic.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/handles/GenerationalIndexAllocator.h"
#include "core/jobs/JobQueue.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4f.h"
#include "core/memory/MemLabel.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"
#include "gfx/batching/DynamicBatchState.h"
#include "gfx/batching/GPUSkinning.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDeviceStats.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/GfxStates.h"
#include "gfx/device/ImmediateMode.h"
#include "gfx/device/RenderPassSetup.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/stereo/SinglePassStereoState.h"
#include "objects/transform/TransformType.h"

class DynamicVBO;
class SharedMeshData;
class GfxDevice;
class GfxSharedObject;
class GpuProgram;
class GPUSkinPoseBuffer;
class ShaderPropertySheet;
class SubProgramObject;
class VertexDeclaration;
struct DynamicVBOChunkHandle;
struct GfxComputeConstantBuffer;
struct GfxComputeProgram;

// What a compute kernel binds for a dispatch, as parallel arrays per kind. Random-write flags
// with bit 31 set name a texture, otherwise a buffer; a random-write slot with bit 31 set is
// an image unit (the low bits), otherwise a storage-buffer binding.
struct GfxComputeResources
{
    int32_t textureCount = 0;
    const int32_t* textureIDs = nullptr;
    const int32_t* textureMips = nullptr;
    const int32_t* textureBindPoints = nullptr;
    int32_t samplerCount = 0;
    const int32_t* samplerSlots = nullptr;
    int32_t bufferCount = 0;
    const int32_t* bufferValues = nullptr;
    const int32_t* bufferBindings = nullptr;
    // Counter binding and byte offset of each buffer (-1: no counter).
    const int32_t* bufferCounters = nullptr;
    const int32_t* bufferCounterOffsets = nullptr;
    int32_t randomWriteCount = 0;
    const int32_t* randomWriteBufferValues = nullptr;
    const int32_t* randomWriteTextureIDs = nullptr;
    const int32_t* randomWriteMips = nullptr;
    const uint32_t* randomWriteFlags = nullptr;
    const int32_t* randomWriteSlots = nullptr;
};

// A value of a compute kernel: a constant-buffer member or a loose uniform. Data type 0 is
// float, 1 int, others unsigned; the offset is the byte offset in the buffer or, for a loose
// uniform, the GL location; an array size of 0 or less means no array.
struct ComputeShaderParam
{
    int32_t nameID = 0;
    int32_t kind = 0;
    int32_t offset = 0;
    int32_t arraySize = 0;
    int32_t rows = 1;
    int32_t columns = 1;
};
struct GfxTextureParams;
struct ComputeShaderCB;
struct ComputeShaderKernel;
class GpuProgramParamSet;
struct GpuProgramCreationParams;
struct ImageReference;
struct MeshChannelLayout;
struct ScaleRecord;
struct SkinMeshInfo;
struct VertexChannelsLayout;


// Bits of the matrix-changed flags.
enum GfxMatrixChangedFlags : uint32_t
{
    kGfxViewMatrixChanged = 1,
    kGfxProjectionMatrixChanged = 2,
};

// ReloadResources flags.
enum GfxReloadFlags : uint32_t
{
    kGfxReloadRenderTextures = 1,
    kGfxReloadShaders = 2,
    kGfxReloadTextures = 4,
};

// Kinds of default vertex buffers.
enum DefaultVertexBufferKind : int32_t
{
    kDefaultVertexBufferColorsAndCoords = 0,
    kDefaultVertexBufferNormalTangent = 1,
};

// The render state values saved and restored with the device state.
struct GfxDeviceRenderState
{
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    int32_t singlePassStereo = 0;
    int32_t stereoActiveEye = kStereoActiveEyeBoth;
    bool invertProjection = false;
    bool reverseCulling = false;
    int32_t forceCullMode = -1;
    float depthBias = 0.0f;
    float slopeDepthBias = 0.0f;
    bool renderStateDirty = true;
};

// What SaveState copies and RestoreState copies back.
struct GfxDeviceStateSnapshot
{
    BuiltinShaderParamValues builtins;
    Matrix4x4f worldMatrix;
    Matrix4x4f requestedProjection;
    Matrix4x4f worldViewMatrix;
    bool worldDirty = true;
    GfxDeviceRenderState renderState;
};

// The record a geometry job fills: where its vertices and indices go and how many bytes fit.
struct GeometryJobData
{
    void* vertexData = nullptr;
    uint32_t vertexSize = 0;
    void* indexData = nullptr;
    uint32_t indexSize = 0;
    void* userData = nullptr;
};

// One geometry job: its handle (the low 24 bits name its slot), the record the job fills and
// the vertex and index ranges it writes. Dynamic jobs give the vertex stride their range is
// aligned to; their buffers and offsets are ignored.
struct GeometryJobInstruction
{
    uint32_t handle = 0;
    GeometryJobData* data = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    uint32_t vertexOffset = 0;
    uint32_t vertexSize = 0;
    uint32_t vertexStride = 1;
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexOffset = 0;
    uint32_t indexSize = 0;
};

// A record of ExecuteJobs: the device it runs on and what to do with the job's result.
class GfxDeviceJobRecord
{
public:
    GfxDevice* device = nullptr;
    virtual void Complete(void* result) = 0;

protected:
    ~GfxDeviceJobRecord() = default;
};
typedef void* (*GfxDeviceJobFunction)(GfxDeviceJobRecord* record, void* userData);

// A GPU program sub-object the shader code hands back for destruction.
class SubProgramObject
{
public:
    virtual void Release() = 0;

protected:
    ~SubProgramObject() = default;
};

typedef void (*GfxPluginCallback)(int32_t eventID, void* data);
typedef void (*GfxPluginRenderCallback)(void* userData);
typedef void (*GfxTextureUpdateCallback)(int32_t eventID, void* data);
// What a plug-in's texture update works on: the device fills the texture's format (the
// texture format code), size and bytes per pixel and calls the plug-in with event 7; the
// plug-in may point texData at new level-0 pixels, which the device uploads before calling it
// with event 8.
struct GfxTextureUpdateParams
{
    void* texData = nullptr;
    uint32_t userData = 0;
    uint32_t textureID = 0;
    uint32_t format = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 0;
};
// What a plug-in custom blit receives with event 6 (InvokePluginCallbackFixed). The destination
// is the colour surface the engine holds; the device hands the callback the surface its own
// thread draws into.
struct PluginCustomBlitParams
{
    uint32_t sourceTextureID = 0;
    RenderSurfaceBase* destination = nullptr;
    uint32_t command = 0;
    uint32_t argument1 = 0;
    uint32_t argument2 = 0;
};
inline constexpr int32_t kGfxPluginTextureUpdateStart = 7;
inline constexpr int32_t kGfxPluginTextureUpdateEnd = 8;
typedef void (*GeometryJobsScheduledCallback)(const JobWaitHandle& fence, void* userData);

class GfxDevice
{
public:
    explicit GfxDevice(MemLabelId label);
    // A concrete device's destructor calls CompleteGeometryJobs first, while its buffers exist.
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // ---- Lifetime, state reset and device queries
    // Forgets cached render state: reverse culling off, no forced cull mode, state dirty.
    virtual void InvalidateState();
    // Around a native plug-in's use of the graphics API.
    virtual void BeginPluginEvent() { InvalidateState(); }
    virtual void EndPluginEvent() { InvalidateState(); }
    virtual int32_t GetBackendInfoValue() { return 0; }
    virtual void SetCapabilityValue(int32_t value);
    virtual void SetDeviceValue(int32_t value) { m_DeviceValue = value; }
    // Flag bits: 1 colour, 2 depth, 4 stencil.
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, uint32_t stencil) = 0;
    // Flips the projection's Y axis.
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void InvokeNativeHook() {}
    virtual int32_t GetRenderJobCount() const { return 1; }
    virtual int32_t GetRenderJobBatchSize() const { return 128; }

    // ---- State objects and fixed-function state
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int32_t stencilRef) = 0;
    // Changes the stencil reference alone, keeping the current stencil state.
    virtual void SetStencilReference(int32_t) {}
    virtual void SetDeviceFlag(bool value) { m_DeviceFlag = value; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetReverseCulling(bool enable) = 0;
    // -1 none, 0 off, 1 and 2 the two faces.
    virtual void SetForceCullMode(int32_t mode) = 0;
    virtual void SetWireframe(bool enable) = 0;
    virtual bool GetWireframe() const = 0;

    // ---- Transforms and stereo
    // SetWorldMatrix, then the front-face winding from the odd-negative-scale bit.
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    // Makes the eye's stereo view and projection the device's current ones.
    virtual void GetStereoMatrixForEye(int32_t eye);
    virtual void SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    virtual Matrix4x4f GetStereoMatrix(int32_t eye, int32_t kind) const;
    virtual void SetStereoViewport(int32_t eye, const RectInt& rect);
    virtual void SetStereoScissorRect(const RectInt& left, const RectInt& right);
    virtual void UpdateConstantBufferRange(int32_t, int32_t, int32_t, int32_t) {}
    // Mask: 1 left, 2 right, 3 both.
    virtual void SetStereoActiveEye(int32_t eyeMask);
    virtual void UpdateStereoState() { m_Stereo.UpdateStereoState(); }
    virtual void ApplyStereoState() { m_Stereo.ApplyStereoState(); }
    virtual const Matrix4x4f& GetWorldViewMatrix();
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const { return m_BuiltinParamValues.matrices[kShaderMatView]; }
    // The projection as requested, before the device conversion.
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_RequestedProjection; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const { return m_BuiltinParamValues.matrices[kShaderMatProj]; }
    // Converts a projection in place for this device's clip space.
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesMinusOneToOneClipDepth,
                                                 bool invertY) const;
    virtual void SetFrontFaceWinding(bool clockwise) = 0;

    // ---- Viewport and scissor
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual RectInt GetViewportForRendering() const { return GetViewport(); }
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // ---- Textures and GPU programs
    virtual void SetTextures(ShaderType stage, int32_t count, const GfxTextureBinding* bindings) = 0;
    // One 64-bit word per sampler: bind point low, sampler state high.
    virtual void SetTexturesHook(ShaderType, int32_t, const uint64_t*) {}
    virtual void SetTextureParams(TextureID texture, const GfxTextureParams& params) = 0;
    virtual void SetShaderPropertiesCopied(const ShaderPropertySheet& properties) = 0;
    virtual void SetShaderPropertiesShared(const ShaderPropertySheet& properties)
    {
        SetShaderPropertiesCopied(properties);
    }
    // The engine's GPU program factory: the back ends' creation hooks by type and renderer;
    // none for a type this build or renderer cannot run. An unknown type is logged.
    virtual GpuProgram* CreateGpuProgram(int32_t programType, const uint8_t* source, size_t sourceSize,
                                         GpuProgramCreationParams& params);
    // Programs and parameters per stage (kShaderTypeCount entries each), with the sheets their
    // values come from: the material's (may be null) and the global one (null: the default
    // pass context's).
    virtual void SetShadersMainThread(const GpuProgram* const* programs, const GpuProgramParamSet* const* params,
                                      const ShaderPropertySheet* material, const ShaderPropertySheet* global) = 0;
    virtual bool IsShaderActive(ShaderType stage) const = 0;
    virtual void DestroyGpuProgram(GpuProgram* program) = 0;
    virtual void DestroySubProgram(SubProgramObject* object)
    {
        if (object != nullptr)
            object->Release();
    }

    // ---- Constant buffers, buffers and drawing
    virtual void UpdateConstantBuffer(ConstantBufferKey, const void*, uint32_t) {}
    // Stereo rendering reads buffer `target` (`size` bytes) from `left` for the left eye and
    // from `right` for the right eye; back ends without stereo constant buffers ignore it.
    virtual void SetStereoConstantBufferMapping(const char*, const char*, const char*, int32_t) {}
    // From now on the buffers of keys are those of resizedKeys, whose per-instance arrays
    // hold instanceArraySize elements (0: the buffers as declared).
    virtual void SetConstantBuffers(int32_t, const ConstantBufferKey*, const ConstantBufferKey*, int32_t) {}
    // One temporary block (label TempAlloc, 16-byte aligned) per size.
    virtual void AllocateConstantBufferUpdateData(void** outBlocks, const uint32_t* sizes, int32_t count);
    // Waits for the fence, then uploads each block with UpdateConstantBuffer and frees it.
    virtual void UpdateConstantBuffersAfterFence(JobWaitHandle fence, void** blocks, const ConstantBufferKey* keys,
                                                 const uint32_t* sizes, int32_t count);
    virtual GfxBuffer* CreateBuffer(const GfxBufferDesc& desc, const void* initialData) = 0;
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data) = 0;
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout&) { return nullptr; }
    // A buffer of at least max(vertexCount, 1) elements of the kind's default values (16 bytes
    // for kind 0, 28 for kind 1); the element size goes to outStride.
    virtual GfxBuffer* GetDefaultVertexBuffer(int32_t kind, uint32_t vertexCount, uint32_t* outStride);
    virtual void DrawBuffers(GfxBuffer*, uint32_t, const VertexStreamSource*, int32_t, const DrawBuffersRange*, int32_t,
                             VertexDeclaration*)
    {
    }
    virtual void DrawBuffersIndirect(GfxBuffer*, const VertexStreamSource*, int32_t, VertexDeclaration*,
                                     GfxPrimitiveType, ComputeBufferID, uint32_t)
    {
    }

    // ---- Geometry jobs and shared data
    virtual void ScheduleGeometryJobs(JobFunc function, const GeometryJobInstruction* instructions, uint32_t count);
    // The jobs run as one parallel batch: the function receives the array of their data
    // records and its index. The chunk they share is written to outChunk. The scheduled
    // callback runs in every case, with no fence when no chunk was had and nothing runs.
    virtual void ScheduleDynamicGeometryJobs(JobForEachFunc function, GeometryJobsScheduledCallback scheduled,
                                             void* scheduledUserData, const GeometryJobInstruction* instructions,
                                             uint32_t count, GfxPrimitiveType renderMode,
                                             DynamicVBOChunkHandle* outChunk);
    virtual void ReleaseGeometryJobHandle(uint32_t handle);
    // Drops one reference of a mesh block that draws used (the last one frees it).
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    // Waits for a dynamic geometry job that still fills a chunk and releases that chunk; the
    // dynamic buffer calls it before handing out or drawing chunks (its own thread only).
    void CompletePendingDynamicChunk() { CompleteDynamicGeometryChunk(); }
    virtual void CompleteGeometryJobs();
    virtual void SyncPendingJobs();
    virtual void AddSetPassCallStat() { ++m_Stats.draw.setPassCalls; }
    virtual void ReleaseSharedObject(GfxSharedObject* object);
    // Drops one reference of a texture's pixel block (a SharedTextureData) that an upload
    // read; the threaded device drops it on the render thread after the uploads before it.
    virtual void ReleaseSharedTextureData(GfxSharedObject* data);

    // ---- Dynamic batching: meshes transformed and rebased into one chunk, drawn once
    // Opens a batch when the DynamicVBO grants a chunk (quads: maxIndices / 4 * 6).
    virtual void BeginDynamicBatching(uint32_t drawChannels, uint32_t transformChannels, uint32_t vertexStride,
                                      VertexDeclaration* declaration, uint32_t maxVertices, uint32_t maxIndices,
                                      int32_t topology);
    // Adds a mesh's vertices (transformed by matrix) and 16-bit indices; nothing without an
    // open batch or past its limits. options: the vertex transform's flags and colour
    // (TransformVerticesStrided), for example a sprite's baked colour and flips.
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const MeshChannelLayout& layout, uint32_t firstVertex,
                                  uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                                  uint64_t options = 0);
    // Releases and draws the chunk with an identity world matrix of the given type and adds
    // the batch to the frame statistics; nothing without an open batch.
    virtual void EndDynamicBatching(int32_t transformType);
    const DynamicBatchState& GetDynamicBatchState() const { return m_Batch; }

    // ---- GPU skinning
    // Skins with the built-in skinning compute shader (nothing without it).
    virtual void SkinOnGPU(GfxBuffer* source, GfxBuffer* skin, GfxBuffer* pose, GfxBuffer* destination,
                           uint32_t vertexCount, uint32_t bonesPerVertex, uint32_t channelMask)
    {
        m_Skinning.Skin(source, skin, pose, destination, vertexCount, bonesPerVertex, channelMask);
    }
    // Waits for the job that computes the bone matrices (when its fence is set), writes them
    // into the pose buffer (bone count x 64 bytes at offset 0) and releases the job's data.
    virtual void UpdateComputeSkinPoseBuffer(GfxBuffer* pose, SkinMeshInfo* info);
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() { return nullptr; }
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const SkinMeshInfo*) {}
    virtual void SkinOnGPUTransformFeedback(const SkinMeshInfo*) {}

    // ---- Render surfaces
    virtual RenderSurfaceBase* CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t depth, TextureDimension dim,
                                                        int32_t format, uint32_t createFlags);
    virtual RenderSurfaceBase* CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height,
                                                        int32_t samples, int32_t depth, TextureDimension dim,
                                                        int32_t depthFormat, uint32_t createFlags);
    // Nothing for a null or back-buffer surface; otherwise frees it and clears the pointer.
    virtual void DestroyRenderSurface(RenderSurfaceBase*& surface);
    virtual void ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void ResolveDepthIntoTexture(RenderSurfaceBase*, RenderSurfaceBase*) {}
    virtual void DiscardContents(RenderSurfaceBase* surface) = 0;
    virtual void RenderTargetHook(RenderSurfaceBase*) {}
    // Told before a draw overwrites the whole active target (its old contents are not needed).
    virtual void BeforeFullOverwrite() {}
    // The next pass keeps what the active colour and depth surfaces hold (they are loaded, not
    // dropped); a device without load actions has nothing to do.
    virtual void KeepActiveSurfaceContents() {}
    // Bits the render loops OR into their stencil reference values; none on a device that
    // keeps no stencil bits of its own.
    virtual int32_t GetExtraStencilRefBits() const { return 0; }
    virtual void RenderSurfaceHook(RenderSurfaceBase*) {}
    // The render loops' word that what the active surfaces (or one surface) hold need not be
    // kept: the render-thread client forgets how they were used this frame through the two
    // hooks above; the real devices have nothing pending to clear.
    void ClearActiveSurfacesPendingFlag() { RenderTargetHook(nullptr); }
    void ClearSurfacePendingFlag(RenderSurfaceBase* surface) { RenderSurfaceHook(surface); }
    virtual RenderSurfaceBase* GetActiveRenderColorSurface(int32_t index) const = 0;
    virtual RenderSurfaceBase* GetActiveRenderDepthSurface() const = 0;
    virtual int32_t GetActiveRenderTargetCount() const = 0;
    // Fills colour surfaces 0 .. count-1 and the depth surface; returns the count.
    virtual int32_t GetActiveRenderTargets(RenderSurfaceBase** outColor, RenderSurfaceBase** outDepth) const;
    virtual int32_t GetCurrentTargetWidth() const;
    virtual int32_t GetCurrentTargetHeight() const;
    virtual bool IsCurrentTargetBackBuffer() const;
    virtual RenderSurfaceBase* GetBackBufferColorSurface() const { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepthSurface() const { return m_BackBufferDepth; }
    // Copies both records into the device's back-buffer records and marks them back buffer.
    virtual void SetBackBufferColorDepthSurface(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    virtual void TargetSetupHook(const ScaleRecord&) {}
    virtual size_t GetRenderSurfaceRecordSize(bool color) const = 0;
    virtual RenderSurfaceBase* AllocRenderSurface(bool color);
    virtual void DeallocRenderSurface(RenderSurfaceBase* surface);
    virtual bool CreateColorSurfaceStorage(RenderSurfaceBase* surface, int32_t format) = 0;
    virtual bool CreateDepthSurfaceStorage(RenderSurfaceBase* surface, int32_t depthFormat) = 0;
    virtual void ColorSurfaceHook(RenderSurfaceBase*) {}
    virtual void DepthSurfaceHook(RenderSurfaceBase*) {}
    virtual void SurfaceUpdateHook(RenderSurfaceBase*) {}
    virtual void SurfaceRegionHook(RenderSurfaceBase*) {}
    // Told the dynamic-resolution factors of a registered surface.
    virtual void SurfaceResetHook(RenderSurfaceBase*, int32_t, float, float) {}
    virtual void DestroyRenderSurfaceStorage(RenderSurfaceBase* surface) = 0;
    virtual void CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    // Binds the surface's texture ID to the source's texture.
    virtual void UpdateSurfaceTexture(RenderSurfaceBase*, TextureID) {}
    // Both back ends accept any format up to the capabilities' maximum render texture size.
    virtual bool IsRenderTargetSizeValid(int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat) const;
    virtual void PrepareRenderSurface(RenderSurfaceBase*, uint32_t) {}

    // Whether render textures can be made on this device at all.
    virtual bool CanMakeRenderTextures() const { return false; }

    // ---- Textures
    virtual TextureID AllocateTextureID();
    virtual void FreeTextureID(TextureID) {}
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, const TextureUploadDesc& upload) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const TextureUploadDesc& upload) = 0;
    virtual void UploadTextureCube(TextureID texture, const TextureUploadDesc& upload) = 0;
    virtual void UploadTexture3D(TextureID texture, const TextureUploadDesc& upload) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID, const TextureUploadDesc&) {}
    virtual void UploadTextureCubeArray(TextureID, const TextureUploadDesc&) {}
    virtual void GenerateMips(RenderSurfaceBase*) {}
    virtual void CopyTexture(TextureID, TextureID) {}
    virtual void CopyTextureElement(TextureID, int32_t, int32_t, TextureID, int32_t, int32_t) {}
    virtual void CopyTextureRegion(TextureID, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, TextureID, int32_t,
                                   int32_t, int32_t, int32_t)
    {
    }
    virtual void GetTextureInfo(TextureID, int32_t* outWidth, int32_t* outHeight);
    // Writes one level of a 2D texture (mip level, width, height, data, data size, format).
    virtual void UploadTextureLevel(TextureID, int32_t, int32_t, int32_t, const void*, size_t, int32_t) {}
    virtual bool IsReadyToRender() const = 0;
    virtual void FrameHook() {}

    // ---- Frames, presentation and ownership
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameForEye(int32_t) { PresentFrame(); }
    // Passes the frame index to the device's DynamicVBO, made on demand.
    virtual void DynamicVBOFrameAdvance(uint32_t frameIndex);
    virtual bool IsValidState() { return true; }
    virtual bool HandleInvalidState() { return true; }
    virtual void Flush() {}
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence() { return 0; }
    virtual uint32_t GetNextCPUFence() { return 0; }
    virtual void WaitOnCPUFence(uint32_t) {}
    virtual void AcquireThreadOwnership() {}
    virtual void ReleaseThreadOwnership() {}

    // ---- Immediate mode: vertex by vertex into the DynamicVBO (no back end overrides these)
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    // Units 0 to 3; others are ignored.
    virtual void ImmediateTexCoord(int32_t unit, float x, float y, float z);
    // Ignored while a primitive is open; a channel mask of -1 means all channels.
    virtual void ImmediateBegin(GfxPrimitiveType type, int32_t channelMask);
    virtual void ImmediateEnd();

    // ---- Read-back and per-draw
    virtual bool CaptureScreenshot(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int32_t x, int32_t y, int32_t width, int32_t height,
                               int32_t destX, int32_t destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceBase* surface, int32_t x, int32_t y, int32_t width,
                                       int32_t height) = 0;
    // Applies the built-in matrices and pending state before a draw.
    virtual void BeforeDrawCall() = 0;
    virtual void SetupStereoForDraw() {}
    virtual void SetActiveContext(void*) {}

    // ---- Statistics and depth bias
    // Clears the counters and the frame time; the settings values stay.
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats() { m_SavedStats.draw = m_Stats.draw; }
    virtual void RestoreDrawStats() { m_Stats.draw = m_SavedStats.draw; }
    virtual void StatsHook() {}
    // Every raster state applied afterwards adds them to its own depth bias and slope.
    virtual void SetGlobalDepthBias(float bias, float slopeBias);
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias) const;

    // ---- Debug names, formats, native access and plug-ins
    virtual void SetTextureName(TextureID, const char*) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase*, const char*) {}
    virtual void SetBufferName(GfxBuffer*, const char*) {}
    virtual void SetGpuProgramName(GpuProgram*, const char*) {}
    virtual void DebugMarkerHook() {}
    virtual int32_t GetDefaultRTFormat() const { return 0; }
    virtual int32_t GetDefaultHDRRTFormat() const { return 2; }
    // The device's part of a reflection probe's capture key: a pooled capture is reused only
    // for the same value. Devices here keep captures apart per probe.
    virtual uint64_t GetReflectionProbeCaptureValue(int32_t probeInstanceID) const { return uint64_t(uint32_t(probeInstanceID)); }
    virtual void* GetNativeDevicePointer() { return nullptr; }
    virtual intptr_t GetNativeTexturePointer(TextureID) { return 0; }
    virtual void* GetNativeBufferPointer(GfxBuffer*) { return nullptr; }
    virtual RenderSurfaceBase* ResolveRenderSurface(RenderSurfaceBase* surface) { return surface; }
    virtual void InvokePluginCallback(GfxPluginCallback callback, int32_t eventID, void* data);
    // The data is a PluginCustomBlitParams, 32 bytes (the threaded client sends a copy of it,
    // its destination made the real surface).
    virtual void InvokePluginCallbackFixed(GfxPluginCallback callback, void* data)
    {
        InvokePluginCallback(callback, 6, data);
    }
    // The data is a GfxTextureUpdateParams (32 bytes; the threaded client sends a copy of it).
    virtual void UpdateTextureFromPlugin(GfxTextureUpdateCallback, void*) {}
    // BeginPluginEvent, the callback, EndPluginEvent.
    virtual void RunPluginRenderCallback(GfxPluginRenderCallback callback, void* userData);
    // Delivers a device event (its type) to the native plug-ins' device-event callbacks
    // (NotifyPluginsOfDeviceEvent) on the device's thread.
    virtual void ExecuteDeviceCallback(int32_t eventType);

    // ---- Compute
    virtual ComputeBufferID AllocateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID) {}
    virtual void SetComputeBufferData(ComputeBufferID, const void*, size_t, size_t) {}
    virtual void GetComputeBufferData(ComputeBufferID, void*, size_t, size_t) {}
    virtual void SetComputeBufferCounterValue(ComputeBufferID, uint32_t) {}
    virtual void CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
    virtual void SetRandomWriteTargetTexture(int32_t, TextureID) {}
    virtual void SetRandomWriteTargetBuffer(int32_t, ComputeBufferID) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() const { return false; }
    virtual GfxComputeProgram* CreateComputeProgram(const uint8_t*, size_t) { return nullptr; }
    virtual void DestroyComputeProgram(GfxComputeProgram*&) {}
    // Binds the program for the dispatches that follow.
    virtual void SetComputeProgram(GfxComputeProgram*) {}
    // Fills a kernel's binding lists from the program's reflection: the constant-buffer
    // bindings always anew; the texture, sampler, buffer and random-write parameters anew, or
    // with update only their bind points; constant buffers the list lacks and the loose
    // uniforms are appended to the two lists.
    virtual void ResolveComputeProgramResources(GfxComputeProgram*, ComputeShaderKernel&, std::vector<ComputeShaderCB>&,
                                                std::vector<ComputeShaderParam>&, bool)
    {
    }
    // One constant buffer per size into outBuffers (null where none could be made).
    virtual void CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, GfxComputeConstantBuffer** outBuffers);
    virtual void DestroyComputeConstantBuffers(uint32_t, GfxComputeConstantBuffer**) {}
    // Writes the bytes of each buffer whose bit is set in dirtyMask (sizes[i] bytes at
    // offsets[i] in data) and binds every buffer with a bind point (>= 0) at it.
    virtual void UpdateComputeConstantBuffers(uint32_t, GfxComputeConstantBuffer**, uint32_t, const uint32_t*,
                                              const uint32_t*, const int32_t*, const uint8_t*, size_t)
    {
    }
    // Binds a kernel's textures, buffers and random-write resources for the next dispatch.
    virtual void UpdateComputeResources(const GfxComputeResources&) {}
    // Sets a loose uniform of the program from byteSize bytes of data.
    virtual void SetComputeUniform(GfxComputeProgram*, const ComputeShaderParam&, uint32_t, const void*) {}
    virtual void DispatchComputeProgram(GfxComputeProgram*, uint32_t, uint32_t, uint32_t) {}
    virtual void DispatchComputeProgramIndirect(GfxComputeProgram*, ComputeBufferID, uint32_t) {}
    virtual void ComputeHook() {}

    // ---- Procedural draws
    virtual void DrawNullGeometry(GfxPrimitiveType, int32_t, int32_t) {}
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t) {}
    virtual void DrawIndexedInstanced(GfxPrimitiveType, GfxBuffer*, int32_t, int32_t, int32_t) {}
    virtual void DrawIndexedIndirect(GfxPrimitiveType, GfxBuffer*, ComputeBufferID, uint32_t) {}

    // ---- Stereo targets and queries
    virtual void SetStereoTarget(int32_t) {}
    // Tells the device the default framebuffer's depth (and stencil) need not be kept,
    // whatever is bound; a device that cannot drop them does nothing.
    virtual void DiscardBackBufferDepth() {}
    // The back end's own object behind a render surface; null when it has none to hand out.
    virtual void* GetNativeRenderSurfacePointer(RenderSurfaceBase*) { return nullptr; }
    // Called before each display renders; reports the colour and depth surfaces that display
    // renders into, or none (null) when the device keeps no per-display targets.
    virtual void SelectDisplayTarget(int32_t, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
    {
        color = nullptr;
        depth = nullptr;
    }
    virtual void ResetStereoTarget() {}
    // Passed to the stereo part only when it differs from the current mode.
    virtual void SetSinglePassStereo(int32_t mode);
    virtual bool QuerySupportFlag() const { return true; }
    virtual bool GetClientStateFlag() const { return false; }
    virtual int32_t GetFrameSyncValue() const { return 0; }
    virtual int32_t RefreshBackBuffer() { return 0; }
    // Passes the two values to the VR device when one is registered.
    virtual void ForwardToVRDevice(int32_t first, int32_t second);
    // Hand a GPU sample (kind, value, ID) with this device to the GPU sample recorder, and
    // report kind 2 for an ID until the recorder's step says the record is complete; nothing
    // without a recorder.
    virtual void ReportGpuSample(int32_t kind, int32_t value, int32_t id);
    virtual void FlushGpuSamples(int32_t id, void* record, uint64_t count, int32_t kind);

    // ---- State snapshots, threads and jobs
    virtual void SaveState(GfxDeviceStateSnapshot& snapshot) const;
    virtual void RestoreState(const GfxDeviceStateSnapshot& snapshot);
    virtual void CopyStateFrom(const GfxDevice& other);
    // Whether the player loop's per-frame device maintenance may skip this device.
    virtual bool SkipsFrameMaintenance() const { return true; }
    virtual void SetOwnerThread(ThreadId) {}
    // Waits for the fence, then runs the function for each record on this device and hands
    // the result to the record.
    virtual void ExecuteJobs(uint32_t count, GfxDeviceJobFunction function, GfxDeviceJobRecord** records,
                             void* userData, JobWaitHandle fence);
    // The asynchronous texture upload: one pass within a time slice (milliseconds) with a
    // buffer size (megabytes), stopping after `waitFor` when it is not 0; and the wait until
    // one texture's request (with its fence generation) is done. The base runs them on the
    // calling thread through the device services, with this device doing the uploads.
    virtual void AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB, TextureID waitFor);
    virtual void WaitOnAsyncUpload(TextureID texture, void* request, uint32_t generation, int32_t bufferSizeMB);
    virtual void* CreateAsyncDataRecord() { return nullptr; }
    virtual void PrepareAsyncData(void** outPointer, void* data) { *outPointer = data; }
    virtual void ReleaseAsyncData(void** pointer) { *pointer = nullptr; }
    virtual void AsyncHookA() {}
    virtual void AsyncHookB() {}

    // ---- Render targets
    // Made with the device's memory label; the base deletes it.
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    // Callers validate with ValidateSetRenderTargets first.
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;
    virtual bool IsGpuRequestComplete(GfxGpuRequestHandle) { return true; }
    virtual void ReleaseGpuRequest(GfxGpuRequestHandle) {}
    // The pass recorded by ValidateBeginRenderPass. The base runs each subpass as render
    // targets with clears and binds its input attachments as "_TolvaFBInput0" to "_TolvaFBInput7";
    // devices with native passes replace all three.
    virtual void BeginRenderPass();
    virtual void NextSubPass();
    virtual void EndRenderPass() {}

    // ---- Non-virtual operations
    // DrawBuffers with the index buffer's format value, or 2 without an index buffer.
    void DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int32_t streamCount,
                                    const DrawBuffersRange* ranges, int32_t rangeCount,
                                    VertexDeclaration* declaration);
    int32_t GetStereoActiveEye() const { return m_RenderState.stereoActiveEye; }
    // True unless side-by-side stereo is on and the eye's bit (1 left, 2 right; exchanged with
    // swap) is missing from the mask.
    bool IsStereoEyeEnabled(int32_t eye, int32_t eyeMask, bool swapEyes) const;
    void SetStereoEnabled(bool enabled) { m_Stereo.SetEnabled(enabled); }
    RectInt GetStereoViewport(int32_t eye) const { return m_Stereo.GetStereoViewport(eye); }
    SinglePassStereoState& GetStereoImpl() { return m_Stereo; }
    bool GetInvertProjectionMatrix() const { return m_RenderState.invertProjection; }
    bool GetReverseCullingFlag() const { return m_RenderState.reverseCulling; }
    int32_t GetForceCullMode() const { return m_RenderState.forceCullMode; }
    uint32_t GetMatrixChangedFlags() const { return m_MatrixChangedFlags; }
    void ClearMatrixChangedFlags() { m_MatrixChangedFlags = 0; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const GfxDeviceRenderState& GetRenderState() const { return m_RenderState; }
    // Distinct for every device the process makes (a later device may reuse an earlier one's
    // address): what caches of a device's objects check.
    uint64_t GetCreationSerial() const { return m_CreationSerial; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedStats; }
    bool IsCollectingFrameStats() const { return m_CollectingStats; }
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    int32_t GetDeviceValue() const { return m_DeviceValue; }
    bool GetDeviceFlag() const { return m_DeviceFlag; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    MemLabelId GetMemoryLabel() const { return m_MemoryLabel; }

    // Whether CreateGpuProgram will refuse the type (never on the null renderer).
    bool IsGpuProgramTypeUnavailable(int32_t programType) const;
    const ImmediateModeState& GetImmediateModeState() const { return m_Immediate; }
    // -1 outside a render pass.
    int32_t GetCurrentSubPass() const { return m_CurrentSubPass; }
    const RenderPassSetup& GetRenderPass() const { return m_RenderPass; }
    const dynamic_array<RenderSubPassActions>& GetRenderSubPassActions() const { return m_SubPassActions; }
    int32_t GetFramebufferInputID(int32_t index) const { return m_FramebufferInputIDs[index]; }

    // Makes the DynamicVBO on first use (under a process-wide mutex).
    DynamicVBO& GetDynamicVBO();
    // Deletes the DynamicVBO; back ends call it when they lose or destroy the device.
    void ReleaseDeviceDynamicVBO();
    // Back ends: both default buffers for one vertex when they start; the immediate-mode
    // state (an open primitive is dropped) and the default buffers when they end.
    void CreateDefaultVertexBuffers();
    void DestroyDeviceResources();
    // The back ends' CreateBuffer and DeleteBuffer enter and remove their buffers.
    void LinkBuffer(GfxBuffer* buffer);
    void UnlinkBuffer(GfxBuffer* buffer);
    GfxBuffer* GetBufferListHead() const { return m_BufferListHead; }
    // A record of the source's kind sharing its texture under a new texture ID.
    RenderSurfaceBase* CreateRenderSurfaceAlias(TextureID newTexture, const RenderSurfaceBase* source);
    // Flag 4 reloads every texture, flag 2 reports that shaders cannot be reloaded, flag 1
    // makes the back buffer active again and refreshes every render texture.
    void ReloadResources(uint32_t flags);
    // Whether a device clear covers the whole current target for this viewport.
    bool ViewportCoversRenderTarget(const RectInt& viewport) const;
    // A handle for a geometry job slot.
    uint32_t AllocateGeometryJobHandle();
    // Releases a handle of this device's table alone; false when it was not live. The device
    // client keeps the handles while the real device keeps the slots of the same indices.
    bool ReleaseGeometryJobHandleEntry(uint32_t handle);
    void ReleaseAllGeometryJobHandles();
    // Waits for the job of a slot and ends its buffer writes, whatever handle named it.
    void CompleteGeometryJobSlotAt(uint32_t index);
    // Device work that SyncPendingJobs waits for.
    void AddPendingJobFence(const JobWaitHandle& fence);

    // Shader capability level (20 .. 50) of a feature mask.
    static int32_t GetShaderCapabilityLevel(uint32_t featureFlags);
    // The largest centred rectangle of the source's aspect inside the target; an empty source
    // gives an empty rectangle.
    static RectInt FitRectPreservingAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                           int32_t targetHeight);
    // Mirrors a rectangle vertically inside a back-buffer surface or one with the never-flip
    // bit; other surfaces leave it unchanged.
    static RectInt FlipRectForSurface(const RenderSurfaceBase* surface, const RectInt& rect);

protected:
    friend bool ValidateSetRenderTargets(GfxDevice& device, const RenderTargetSetup& setup);
    friend void ValidateBeginRenderPass(GfxDevice& device, const RenderPassSetup& pass);
    friend void ValidateNextSubPass(GfxDevice& device);
    friend void ValidateEndRenderPass(GfxDevice& device);

    void MarkRenderStateDirty() { m_RenderState.renderStateDirty = true; }
    void SetRenderer(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    void SetInsideFrame(bool inside) { m_InsideFrame = inside; }

    MemLabelId m_MemoryLabel;
    uint64_t m_CreationSerial;
    SinglePassStereoState m_Stereo;
    BuiltinShaderParamValues m_BuiltinParamValues;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_RequestedProjection;
    Matrix4x4f m_WorldViewMatrix;
    bool m_WorldDirty = true;
    GfxDeviceRenderState m_RenderState;
    uint32_t m_MatrixChangedFlags = 0;

    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_CollectingStats = false;
    double m_FrameStatsStartTime = 0.0;

    GfxBuffer* m_DefaultVertexBuffers[2] = {nullptr, nullptr};
    bool m_DeviceFlag = false;
    GfxDeviceRenderer m_Renderer = kGfxRendererNull;
    bool m_InsideFrame = false;
    int32_t m_DeviceValue = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;

    int32_t m_CurrentSubPass = -1;
    RenderPassSetup m_RenderPass;
    dynamic_array<RenderSubPassActions> m_SubPassActions;
    int32_t m_FramebufferInputIDs[kMaxFramebufferInputs];
    DynamicBatchState m_Batch;
    GPUSkinningState m_Skinning;

private:
    struct GeometryJobSlot
    {
        JobWaitHandle fence;
        GfxBuffer* vertexBuffer = nullptr;
        uint32_t vertexSize = 0;
        GfxBuffer* indexBuffer = nullptr;
        uint32_t indexSize = 0;
    };
    struct DynamicGeometryChunk;

    GfxBuffer* MakeDefaultVertexBuffer(int32_t kind, uint32_t vertexCount);
    RenderSurfaceBase* CreateRenderSurface(bool color, TextureID texture, int32_t width, int32_t height, int32_t samples,
                                           int32_t depth, TextureDimension dim, int32_t format, uint32_t createFlags);
    void CompleteGeometryJobSlot(GeometryJobSlot& slot);
    void CompleteDynamicGeometryChunk();
    void WaitForGeometryJobs();
    void RegisterForDynamicResolution(RenderSurfaceBase* surface) const;
    bool QualifiesForDynamicResolution(const RenderSurfaceBase* surface) const;
    void RecomputeViewProjection();
    // Asks the DynamicVBO for a fresh chunk of the open primitive's type; false leaves it closed.
    bool BeginImmediateChunk();
    // Draws the open chunk (when a vertex program is bound) and closes it.
    void EndImmediateChunk();

    Mutex m_GeometryJobMutex;
    dynamic_array<GeometryJobSlot> m_GeometryJobSlots;
    GenerationalIndexAllocator m_GeometryJobHandles;
    DynamicGeometryChunk* m_DynamicGeometryChunk = nullptr;
    dynamic_array<JobWaitHandle> m_PendingJobFences;

    DynamicVBO* m_DynamicVBO = nullptr;
    GfxBuffer* m_BufferListHead = nullptr;
    ImmediateModeState m_Immediate;
};

// The device's scissor rectangle, or scissoring off: how a saved scissor state is put back
// after a light pass narrowed it.
void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device);
