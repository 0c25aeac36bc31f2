/*
 * Implements the part of the graphics device that does not depend on a back end: transform state,
 * frame statistics, the dynamic vertex buffer and the small services that other code reaches
 * through a device. Matrix setters write into the built-in value block and raise dirty flags;
 * derived matrices are rebuilt either at once or on the next request. The projection is held
 * twice, as the caller passed it and as converted to the device's clip space, so conversions
 * always start from the unconverted one. Snapshots copy this state from device to device. Many
 * remaining methods forward to a service or supply a plain default result.
 */
#include "gfx/device/GfxDevice.h"

#include <atomic>

#include "core/jobs/JobSystem.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/GfxSharedObject.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/SharedMeshData.h"
#include "gfx/mesh/SkinMeshInfo.h"
#include "gfx/plugins/PluginInterfaceRegistry.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/timing/GpuSampleRecorder.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/platform/PlatformClock.h"
#include "player/services/TextureServices.h"

namespace
{
// Shared by every device, so an ID handed out by one device is not handed out again by another
// until the counter wraps.
std::atomic<int32_t> gTextureIDCounter{0};
std::atomic<uint32_t> gComputeBufferIDCounter{0};

// One mutex for all devices. Being a function-local static, it is constructed on first use, and
// the language makes that construction thread-safe.
Mutex& DynamicVBOCreationMutex()
{
    static Mutex mutex;
    return mutex;
}
}

// Puts 1 in the x of light position slots 8 to 15, both ends included, and clears the matrices. A
// device therefore holds zero matrices, not identities, until the setters have run.
BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (int i = kShaderVecLightPosition0; i <= kShaderVecLightPosition7; ++i)
        vectors[i].x = 1.0f;
    for (Matrix4x4f& m : matrices)
        m.SetZero();
}

namespace
{
// Incremented before use, so the first device gets serial 1.
std::atomic<uint64_t> gDeviceCreationCount{0};
}

// The body runs after all members are constructed, which matters because m_Stereo receives a
// reference to this device and is initialised only at the end. Framebuffer input names are turned
// into property IDs once here, so later code can compare IDs instead of strings.
GfxDevice::GfxDevice(MemLabelId label)
    : m_MemoryLabel(label)
    , m_CreationSerial(++gDeviceCreationCount)
    , m_Stereo(*this)
    , m_SubPassActions(label)
    , m_GeometryJobSlots(label)
    , m_GeometryJobHandles(label)
    , m_PendingJobFences(label)
{
    m_Immediate.ResetCurrentVertex();
    for (int i = 0; i < kMaxFramebufferInputs; ++i)
        m_FramebufferInputIDs[i] = GetPropertyID(GetFramebufferInputName(i));
    // Every device starts with the eye scale-offsets written and outside single-pass mode; a
    // back end initialises the stereo state again once its own implementation exists.
    m_Stereo.Initialize(nullptr);
}

GfxDevice::~GfxDevice()
{
    // A device's own destructor runs CompleteGeometryJobs while its buffers still exist; here
    // only jobs that may still be writing are waited for.
    WaitForGeometryJobs();
    // Returns at once if a derived destructor has already released the buffer.
    ReleaseDeviceDynamicVBO();
    // Buffers still listed belong to the back end; only the list is let go.
    m_BufferListHead = nullptr;
    // The qualified call names the base implementation explicitly: by now the derived part of the
    // object is gone, so no override can take part in freeing these surfaces.
    if (m_BackBufferColor != nullptr)
        GfxDevice::DeallocRenderSurface(m_BackBufferColor);
    if (m_BackBufferDepth != nullptr)
        GfxDevice::DeallocRenderSurface(m_BackBufferDepth);
}

// ---- Lifetime and state

void GfxDevice::InvalidateState()
{
    // Only the culling overrides and the current immediate-mode vertex are reset; matrices, depth
    // bias and stereo settings are not touched here.
    m_RenderState.reverseCulling = false;
    m_RenderState.forceCullMode = -1;
    MarkRenderStateDirty();
    m_Immediate.ResetCurrentVertex();
}

void GfxDevice::SetCapabilityValue(int32_t value)
{
    // Stored in the graphics caps rather than in the device, so SaveState and RestoreState do not
    // carry it.
    GetGraphicsCaps().deviceCapabilityValue = value;
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The early return is essential: the flip below negates the current elements, so running it
    // twice for the same setting would undo it.
    if (m_RenderState.invertProjection == enable)
        return;
    m_RenderState.invertProjection = enable;
    MarkRenderStateDirty();
    // Gives shaders the sign of the flip: -1 while the projection is inverted, 1 otherwise.
    m_BuiltinParamValues.vectors[kShaderVecProjectionParams].x = enable ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.matrices[kShaderMatProj];
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
    m_MatrixChangedFlags |= kGfxProjectionMatrixChanged;
    // The projection was changed in place, so the combined matrix has to follow.
    // m_RequestedProjection keeps the caller's matrix without the flip.
    RecomputeViewProjection();
}

// ---- Transforms

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int32_t transformType)
{
    SetWorldMatrix(matrix);
    // An odd number of negative scale axes mirrors the geometry and reverses its triangle winding,
    // so the front face has to be switched along with the matrix.
    SetFrontFaceWinding((transformType & kOddNegativeScale) != 0);
}

// Only stores the matrix. The product with the view is left to GetWorldViewMatrix, so several
// world changes without a read in between cost no multiplication.
void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    m_WorldDirty = true;
    m_BuiltinParamValues.stateDirty = true;
}

// Also resets the world matrix to identity, so callers must set the view first and the world
// matrix after it; the other order loses the world matrix.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    Matrix4x4f* matrices = m_BuiltinParamValues.matrices;
    matrices[kShaderMatView] = matrix;
    // The affine inverse relies on a last row of 0, 0, 0, 1, so a matrix with a perspective part
    // must not be passed as the view.
    InvertMatrix4x4Affine(matrix, matrices[kShaderMatInvView]);
    m_WorldMatrix.SetIdentity();
    m_WorldDirty = true;
    RecomputeViewProjection();
    m_MatrixChangedFlags |= kGfxViewMatrixChanged;
    // A single view set while stereo is on applies to both eyes; eyes that differ need
    // SetStereoMatrix afterwards.
    if (m_Stereo.IsEnabled())
    {
        m_Stereo.SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixView, matrix);
        m_Stereo.SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixView, matrix);
    }
}

// Converts the matrix for the device but does not rebuild the view-projection product. That keeps
// its old value until UpdateViewProjectionMatrix or SetViewMatrix runs.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Matrix4x4f& projection = m_BuiltinParamValues.matrices[kShaderMatProj];
    projection = matrix;
    // The real device knows its clip space; a device used on its own converts for itself.
    const GfxDevice& converter = IsRealGfxDevice() ? GetRealGfxDevice() : *this;
    // The flip setting comes from this device even when the real device does the conversion.
    converter.CalculateDeviceProjectionMatrix(projection, GetGraphicsCaps().usesMinusOneToOneClipDepth,
                                              m_RenderState.invertProjection);
    m_RequestedProjection = matrix;
    m_MatrixChangedFlags |= kGfxProjectionMatrixChanged;
    m_BuiltinParamValues.stateDirty = true;
    if (m_Stereo.IsEnabled())
    {
        // The eyes receive the unconverted matrix, because GetStereoMatrixForEye converts it when
        // loading it. Storing the converted one would apply the depth mapping twice.
        m_Stereo.SetStereoMatrix(kStereoscopicEyeLeft, kStereoMatrixProjection, matrix);
        m_Stereo.SetStereoMatrix(kStereoscopicEyeRight, kStereoMatrixProjection, matrix);
    }
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    RecomputeViewProjection();
}

void GfxDevice::RecomputeViewProjection()
{
    Matrix4x4f* matrices = m_BuiltinParamValues.matrices;
    MultiplyMatrices4x4(matrices[kShaderMatProj], matrices[kShaderMatView], matrices[kShaderMatViewProj]);
    m_BuiltinParamValues.stateDirty = true;
}

// Returns nothing: it loads the eye's view and projection into the device's current matrices,
// replacing those set before, and rebuilds the inverse view and the view-projection product.
void GfxDevice::GetStereoMatrixForEye(int32_t eye)
{
    Matrix4x4f* matrices = m_BuiltinParamValues.matrices;
    matrices[kShaderMatView] = m_Stereo.GetStereoMatrix(eye, kStereoMatrixView);
    InvertMatrix4x4Affine(matrices[kShaderMatView], matrices[kShaderMatInvView]);
    m_RequestedProjection = m_Stereo.GetStereoMatrix(eye, kStereoMatrixProjection);
    matrices[kShaderMatProj] = m_RequestedProjection;
    CalculateDeviceProjectionMatrix(matrices[kShaderMatProj], GetGraphicsCaps().usesMinusOneToOneClipDepth,
                                    m_RenderState.invertProjection);
    RecomputeViewProjection();
    m_MatrixChangedFlags |= kGfxViewMatrixChanged | kGfxProjectionMatrixChanged;
}

void GfxDevice::SetStereoMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    m_Stereo.SetStereoMatrix(eye, kind, matrix);
}

Matrix4x4f GfxDevice::GetStereoMatrix(int32_t eye, int32_t kind) const
{
    return m_Stereo.GetStereoMatrix(eye, kind);
}

void GfxDevice::SetStereoViewport(int32_t eye, const RectInt& rect)
{
    m_Stereo.SetEyeViewport(eye, rect);
}

void GfxDevice::SetStereoScissorRect(const RectInt& left, const RectInt& right)
{
    const RectInt rects[2] = {left, right};
    m_Stereo.SetEyeScissorRects(rects, true);
}

void GfxDevice::SetStereoActiveEye(int32_t eyeMask)
{
    m_RenderState.stereoActiveEye = eyeMask;
    MarkRenderStateDirty();
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    // SetWorldMatrix and SetViewMatrix raise this flag because either one makes the cached product
    // stale.
    if (m_WorldDirty)
    {
        MultiplyMatrices4x4(m_BuiltinParamValues.matrices[kShaderMatView], m_WorldMatrix, m_WorldViewMatrix);
        m_WorldDirty = false;
    }
    return m_WorldViewMatrix;
}

// Turns a projection with clip depth from -w to w into the device's convention, in place. It must
// run exactly once on an unconverted matrix, since a second pass would remap the depth again.
void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& m, bool usesMinusOneToOneClipDepth, bool invertY) const
{
    const bool reversedDepth = GetGraphicsCaps().usesReversedDepth;
    if (usesMinusOneToOneClipDepth)
    {
        // The depth range already fits here, so reversing it takes no more than a sign change of
        // the depth row.
        if (reversedDepth)
        {
            for (int column = 0; column < 4; ++column)
                m.Get(2, column) = -m.Get(2, column);
        }
        return;
    }
    if (invertY)
    {
        for (int column = 0; column < 4; ++column)
            m.Get(1, column) = -m.Get(1, column);
    }
    // Maps depth from -w..w to 0..w as z' = 0.5z + 0.5w. With w = 1, near -1 becomes 0 and far 1
    // becomes 1; with the reversed scale of -0.5, near becomes 1 and far becomes 0.
    const float scale = reversedDepth ? -0.5f : 0.5f;
    for (int column = 0; column < 4; ++column)
        m.Get(2, column) = scale * m.Get(2, column) + 0.5f * m.Get(3, column);
}

void GfxDevice::SetSinglePassStereo(int32_t mode)
{
    if (m_Stereo.GetSinglePassStereo() == mode)
        return;
    m_Stereo.SetSinglePassMode(mode);
    m_RenderState.singlePassStereo = mode;
}

bool GfxDevice::IsStereoEyeEnabled(int32_t eye, int32_t eyeMask, bool swapEyes) const
{
    // The eye mask counts only in side-by-side mode; in other modes both eyes are reported as
    // enabled.
    if (m_Stereo.GetSinglePassStereo() != kSinglePassStereoSideBySide)
        return true;
    int32_t bit = eye == kStereoscopicEyeLeft ? kStereoActiveEyeLeft : kStereoActiveEyeRight;
    // Swapping tests the opposite eye's bit. For the left eye with only the right bit in the mask,
    // the result is false without the swap and true with it.
    if (swapEyes)
        bit = bit == kStereoActiveEyeLeft ? kStereoActiveEyeRight : kStereoActiveEyeLeft;
    return (eyeMask & bit) != 0;
}

// ---- Drawing

void GfxDevice::DrawBuffersWithIndexBuffer(GfxBuffer* indexBuffer, const VertexStreamSource* streams,
                                           int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount,
                                           VertexDeclaration* declaration)
{
    // An index buffer carries its index format in its description, so the caller need not pass it;
    // without a buffer the format value 2 marks a draw that has no indices.
    const uint32_t indexFormat = indexBuffer != nullptr ? indexBuffer->GetDesc().format : kGfxIndexFormatNone;
    DrawBuffers(indexBuffer, indexFormat, streams, streamCount, ranges, rangeCount, declaration);
}

// The caller fills the 16-byte aligned blocks and hands them to UpdateConstantBuffersAfterFence,
// which frees them under the same memory label. Blocks that are never handed over stay allocated.
void GfxDevice::AllocateConstantBufferUpdateData(void** outBlocks, const uint32_t* sizes, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        outBlocks[i] = MemoryAllocate(sizes[i], 16, kMemTempAlloc, kAllocateOptionNone, __FILE__, __LINE__);
}

void GfxDevice::UpdateConstantBuffersAfterFence(JobWaitHandle fence, void** blocks, const ConstantBufferKey* keys,
                                                const uint32_t* sizes, int32_t count)
{
    // Jobs may still be filling the blocks, so the wait has to come before the first upload.
    if (fence.IsValid())
        WaitForJobCompletion(fence);
    for (int32_t i = 0; i < count; ++i)
    {
        UpdateConstantBuffer(keys[i], blocks[i], sizes[i]);
        MemoryFree(blocks[i], kMemTempAlloc);
        // Cleared in the caller's array so that the freed block is not used again through it.
        blocks[i] = nullptr;
    }
}

void GfxDevice::ReleaseSharedObject(GfxSharedObject* object)
{
    if (object != nullptr)
        object->Release();
}

void GfxDevice::ReleaseSharedTextureData(GfxSharedObject* data)
{
    if (data != nullptr)
        data->Release();
}

// Takes over the skinning data: whether or not anything is uploaded, a non-null info is released
// at the end and must not be used by the caller afterwards.
void GfxDevice::UpdateComputeSkinPoseBuffer(GfxBuffer* pose, SkinMeshInfo* info)
{
    if (info == nullptr)
        return;
    // Needed even when nothing will be uploaded, because the jobs must be finished with the data
    // before it is released.
    if (info->fence.IsValid())
        WaitForJobCompletion(info->fence);
    if (pose != nullptr && info->boneCount > 0 && info->poseMatrices != nullptr)
        SetComputeBufferData(ComputeBufferID(pose->GetDesc().bufferID), info->poseMatrices,
                             size_t(info->boneCount) * sizeof(Matrix4x4f), 0);
    ReleaseSkinningJobData(info);
}

// ---- Textures and compute

TextureID GfxDevice::AllocateTextureID()
{
    // fetch_add returns the old value, so the added 1 makes the first ID 1, not 0. Relaxed order
    // is enough because only the uniqueness of the number matters, not the order of other memory
    // writes.
    return TextureID(gTextureIDCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

ComputeBufferID GfxDevice::AllocateComputeBufferID()
{
    return ComputeBufferID(gComputeBufferIDCounter.fetch_add(1, std::memory_order_relaxed) + 1);
}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    TextureIdMapSet(texture, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMapRemove(texture);
}

void GfxDevice::GetTextureInfo(TextureID, int32_t* outWidth, int32_t* outHeight)
{
    // The base has no texture to look at and answers 1 by 1. Either pointer may be null if the
    // caller wants just one dimension.
    if (outWidth != nullptr)
        *outWidth = 1;
    if (outHeight != nullptr)
        *outHeight = 1;
}

void GfxDevice::CreateComputeConstantBuffers(uint32_t count, const uint32_t*, GfxComputeConstantBuffer** outBuffers)
{
    // The base creates no buffers, but it fills every output so that callers read null rather than
    // leftover values.
    for (uint32_t i = 0; i < count; ++i)
        outBuffers[i] = nullptr;
}

// ---- Frames

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::DynamicVBOFrameAdvance(uint32_t frameIndex)
{
    GetDynamicVBO().SetFrame(frameIndex);
}

// Creates the buffer on first request. The reference stays valid until ReleaseDeviceDynamicVBO; a
// request after that creates a new buffer.
DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
    {
        Mutex::AutoLock lock(DynamicVBOCreationMutex());
        // Tested again under the lock, since another thread may have created the buffer while this
        // one waited.
        if (m_DynamicVBO == nullptr)
            m_DynamicVBO = CreateDynamicVBO();
    }
    return *m_DynamicVBO;
}

void GfxDevice::ReleaseDeviceDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        return;
    // The open geometry chunk and the immediate-mode chunk are closed before the deletion, as both
    // still need the buffer.
    CompleteDynamicGeometryChunk();
    // An open immediate-mode chunk lives in the buffer's memory.
    m_Immediate.Close();
    DeleteLabelled(m_DynamicVBO, m_MemoryLabel);
    // Makes a second release do nothing and lets GetDynamicVBO create the buffer afresh.
    m_DynamicVBO = nullptr;
}

// ---- Statistics and depth bias

void GfxDevice::ResetFrameStats()
{
    m_Stats.draw = GfxDeviceDrawStats();
    m_Stats.upload = GfxDeviceUploadStats();
}

void GfxDevice::BeginFrameStats()
{
    m_CollectingStats = true;
    m_FrameStatsStartTime = GetTimeSinceStartup();
}

void GfxDevice::EndFrameStats()
{
    m_CollectingStats = false;
    // Adds to the total, so several begin and end pairs between two resets sum up: spans of 4 and
    // 6 give 10. The difference is taken before narrowing to float, which keeps precision when the
    // clock value is large.
    m_Stats.draw.frameTime += static_cast<float>(GetTimeSinceStartup() - m_FrameStatsStartTime);
}

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_RenderState.depthBias = bias;
    m_RenderState.slopeDepthBias = slopeBias;
    MarkRenderStateDirty();
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias) const
{
    bias = m_RenderState.depthBias;
    slopeBias = m_RenderState.slopeDepthBias;
}

// ---- Plug-ins

void GfxDevice::InvokePluginCallback(GfxPluginCallback callback, int32_t eventID, void* data)
{
    if (callback != nullptr)
        callback(eventID, data);
}

void GfxDevice::RunPluginRenderCallback(GfxPluginRenderCallback callback, void* userData)
{
    // The begin and end calls surround even a null callback, so they stay paired.
    BeginPluginEvent();
    if (callback != nullptr)
        callback(userData);
    EndPluginEvent();
}

void GfxDevice::ExecuteDeviceCallback(int32_t eventType)
{
    NotifyPluginsOfDeviceEvent(GetRenderer(), eventType, this);
}

// ---- VR device and GPU samples

void GfxDevice::ForwardToVRDevice(int32_t first, int32_t second)
{
    if (IVRDevice* vrDevice = GetIVRDevice())
        vrDevice->ReceiveFromGfxDevice(first, second);
}

void GfxDevice::ReportGpuSample(int32_t kind, int32_t value, int32_t id)
{
    if (GpuSampleRecorder* recorder = GetGpuSampleRecorder())
        recorder->Report(*this, kind, value, id);
}

// Drives the recorder until it reports the record complete, alternating a flush report with a
// step. Without a recorder the record is left untouched, so callers must not assume it was filled.
void GfxDevice::FlushGpuSamples(int32_t id, void* record, uint64_t count, int32_t kind)
{
    GpuSampleRecorder* recorder = GetGpuSampleRecorder();
    if (recorder == nullptr)
        return;
    // A recorder that never completes the record must not hold the device's thread forever.
    constexpr int32_t kMaxFlushSteps = 1024;
    for (int32_t step = 0; step < kMaxFlushSteps; ++step)
    {
        recorder->Report(*this, kGpuSampleKindFlush, 0, id);
        if (recorder->Step(id, record, count, kind))
            return;
    }
    // Reached only when all 1024 steps failed to complete the record; the method still returns
    // normally, with no sign to the caller except this log message.
    ErrorStringMsg("GPU samples of %d were not complete after %d steps", id, kMaxFlushSteps);
}

// ---- State snapshots and jobs

void GfxDevice::SaveState(GfxDeviceStateSnapshot& snapshot) const
{
    // The world-view product is saved together with its dirty flag, so a stale product is still
    // known to be stale after a restore. Stereo matrices and m_MatrixChangedFlags are not part of
    // the snapshot.
    snapshot.builtins = m_BuiltinParamValues;
    snapshot.worldMatrix = m_WorldMatrix;
    snapshot.requestedProjection = m_RequestedProjection;
    snapshot.worldViewMatrix = m_WorldViewMatrix;
    snapshot.worldDirty = m_WorldDirty;
    snapshot.renderState = m_RenderState;
}

void GfxDevice::RestoreState(const GfxDeviceStateSnapshot& snapshot)
{
    m_BuiltinParamValues = snapshot.builtins;
    m_WorldMatrix = snapshot.worldMatrix;
    m_RequestedProjection = snapshot.requestedProjection;
    m_WorldViewMatrix = snapshot.worldViewMatrix;
    m_WorldDirty = snapshot.worldDirty;
    m_RenderState = snapshot.renderState;
}

void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    GfxDeviceStateSnapshot snapshot;
    other.SaveState(snapshot);
    RestoreState(snapshot);
}

// Runs the jobs one after another on the calling thread, in array order, once the fence's group
// has finished. When it returns, every record has been completed.
void GfxDevice::ExecuteJobs(uint32_t count, GfxDeviceJobFunction function, GfxDeviceJobRecord** records,
                            void* userData, JobWaitHandle fence)
{
    WaitForJobGroup(fence);
    for (uint32_t i = 0; i < count; ++i)
    {
        // Set before the call because the job function receives only its record and userData, and
        // finds the device through the record.
        records[i]->device = this;
        records[i]->Complete(function(records[i], userData));
    }
}

// ---- Queries

void GfxDevice::ReloadResources(uint32_t flags)
{
    GfxDeviceServices& services = GetGfxDeviceServices();
    if (flags & kGfxReloadTextures)
        services.ReloadAllTextures();
    if (flags & kGfxReloadShaders)
        ErrorString("Cannot reload shaders on this platform");
    if (flags & kGfxReloadRenderTextures)
    {
        // The back buffer is made active before the refresh, so that no render texture is the
        // active target while they are refreshed.
        GetTextureServices().SetBackBufferActive();
        services.RefreshAllRenderTextures();
    }
}

// Turns capability bits into a shader level such as 45. Complete masks pick a starting index,
// later steps can only raise it, and the table at the end translates it.
int32_t GfxDevice::GetShaderCapabilityLevel(uint32_t f)
{
    // A mask counts only when all its bits are present, whereas bit() tests a single one.
    auto has = [f](uint32_t mask) { return (f & mask) == mask; };
    auto bit = [f](int n) { return (f & (1u << n)) != 0; };

    int level;
    if (has(0x3DFF7))
        level = 7;
    else if (has(0x1FF7))
        level = 4;
    else if (has(0xFF7))
        level = 3;
    else if (has(0xE3))
        level = 2;
    else if (!bit(0) || !bit(5))
        level = bit(0) ? 0 : -1;
    else
        level = 1;

    // Catches sets that have bits 14 and 15 but lack bit 12: 0xCFF7 starts at index 3 through
    // 0xFF7 and is raised to 5, giving 45.
    if (level <= 3 && has(0xCFF7))
        level = 5;

    if (level < 6)
    {
        // 0x31FF7 starts at index 4 through 0x1FF7 and is raised to 6. Bit 14 is absent, so the
        // 0x24000 test below fails and the result is 46.
        if (has(0x31FF7))
            level = 6;
        if (level <= 6)
        {
            // From here single bits are enough, and the tests go upwards so that the highest match
            // wins. For example, 0x1001 starts at index 0 and bit 12 raises it to 4, giving 40.
            if (level < 2 && bit(4))
                level = 2;
            if (level < 3 && (bit(10) || bit(11)))
                level = 3;
            if (level < 4 && bit(12))
                level = 4;
            if (level < 5 && bit(14))
                level = 5;
            if (level < 6 && bit(17))
                level = 6;
            if (has(0x24000) || bit(18))
                level = 7;
        }
    }
    // Still -1 means that bit 0 is missing and no later test matched, as with no bits at all; this
    // gives 30 and also keeps the table index from being negative.
    if (level == -1)
        level = 2;

    static const int32_t kLevels[8] = {20, 25, 30, 35, 40, 45, 46, 50};
    return kLevels[level];
}

RectInt GfxDevice::FitRectPreservingAspect(int32_t sourceWidth, int32_t sourceHeight, int32_t targetWidth,
                                           int32_t targetHeight)
{
    // A source without area has no aspect to keep: nothing of it is placed.
    if (sourceWidth <= 0 || sourceHeight <= 0 || targetWidth <= 0 || targetHeight <= 0)
        return RectInt();
    // Widened to 64 bits because the product of two 32-bit sizes can overflow.
    const int64_t sw = sourceWidth, sh = sourceHeight, tw = targetWidth, th = targetHeight;
    int64_t width, height;
    // Compares the aspect ratios by cross-multiplying, which avoids rounding. A source narrower
    // than the target fills the height: 1000x1000 in 1920x1080 gives 1080x1080 at x = 420.
    if (sw * th < sh * tw)
    {
        height = th;
        width = sw * th / sh;
    }
    else
    {
        // A wider or equal source fills the width: 1920x1080 in 1024x1024 gives 1024x576 at y =
        // 224. Division rounds down, so an extremely flat source can end up with height 0.
        width = tw;
        height = sh * tw / sw;
    }
    return RectInt(static_cast<int32_t>((tw - width) / 2), static_cast<int32_t>((th - height) / 2),
                   static_cast<int32_t>(width), static_cast<int32_t>(height));
}

void GfxDevice::AsyncResourceUpload(int32_t timeSliceMs, int32_t bufferSizeMB, TextureID waitFor)
{
    GetGfxDeviceServices().AsyncResourceUpload(*this, timeSliceMs, bufferSizeMB, waitFor);
}

void GfxDevice::WaitOnAsyncUpload(TextureID texture, void* request, uint32_t generation, int32_t bufferSizeMB)
{
    GetGfxDeviceServices().WaitOnAsyncUpload(*this, texture, request, generation, bufferSizeMB);
}

void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device)
{
    // The rectangle is ignored when the scissor is turned off.
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}
