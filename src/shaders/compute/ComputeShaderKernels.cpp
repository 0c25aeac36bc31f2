/*
 * Holds the parameter values and resource bindings of one compute shader and hands them to the
 * graphics device when a kernel is dispatched. PrepareBindings comes first: it lays out the
 * constant buffers in one memory block and makes a binding record per kernel. The setters then
 * write into the block or the records, marking changed constant buffers in m_DirtyMask. Each
 * dispatch goes through CheckKernel, which uploads that state, and afterwards clears the dirty
 * bits of the buffers the kernel uses. Shaders with a non-zero instance ID can also be looked up
 * through a mutex-guarded map.
 */
#include "shaders/compute/ComputeShaderKernels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDeviceSetup.h"

namespace
{

// May be null; SetTextureParam then binds textures without asking.
ComputeTextureSkipQuery gTextureSkipQuery = nullptr;

bool IsOpenGLRenderer(int32_t renderer)
{
    return renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x || renderer == kGfxRendererOpenGLCore;
}

// The bytes a constant-buffer member takes: matrices and array elements are padded to
// 16-byte columns.
uint32_t ParamByteSize(const ComputeShaderParam& param)
{
    // A 4x4 matrix takes 4 * 16 = 64 bytes, an array of two such matrices 128, an array of three
    // vectors 48, and a single 3-column vector only 12. The last array element counts with its
    // padding.
    if (param.rows >= 2)
        return uint32_t(param.columns) * 16u * uint32_t(param.arraySize >= 1 ? param.arraySize : 1);
    if (param.arraySize >= 1)
        return 16u * uint32_t(param.arraySize);
    return uint32_t(param.columns) * 4u;
}

// The live shaders by instance ID (shaders may be made on a loading thread).
std::mutex gLiveShadersMutex;
// A function-local static is built on first use, so a shader constructed during static
// initialization finds the map ready. Callers hold gLiveShadersMutex while using the returned
// reference.
std::unordered_map<int32_t, ComputeShaderKernels*>& LiveShaders()
{
    static std::unordered_map<int32_t, ComputeShaderKernels*> shaders;
    return shaders;
}
} // namespace

void SetComputeTextureSkipQuery(ComputeTextureSkipQuery query)
{
    gTextureSkipQuery = query;
}

ComputeTextureSkipQuery GetComputeTextureSkipQuery()
{
    return gTextureSkipQuery;
}

ComputeShaderKernels::ComputeShaderKernels(int32_t instanceID, GfxDevice* device) : m_InstanceID(instanceID), m_Device(device)
{
    // ID 0 means unregistered: such a shader works but Find never returns it.
    if (m_InstanceID == 0)
        return;
    std::lock_guard<std::mutex> lock(gLiveShadersMutex);
    // A later shader with the same ID takes over the entry; the destructor allows for that.
    LiveShaders()[m_InstanceID] = this;
}

ComputeShaderKernels* ComputeShaderKernels::Find(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The lock covers the lookup only, so the caller has to make sure the shader outlives its use
    // of the pointer.
    std::lock_guard<std::mutex> lock(gLiveShadersMutex);
    auto found = LiveShaders().find(instanceID);
    return found != LiveShaders().end() ? found->second : nullptr;
}

GfxDevice& ComputeShaderKernels::Device() const
{
    // A device given at construction takes precedence over the global one. Code that may run
    // without any device asks HasDevice first.
    return m_Device != nullptr ? *m_Device : GetGfxDevice();
}

bool ComputeShaderKernels::HasDevice() const
{
    return m_Device != nullptr || IsGfxDevice();
}

ComputeShaderKernels::~ComputeShaderKernels()
{
    DestroyConstantBuffers();
    if (m_InstanceID == 0)
        return;
    std::lock_guard<std::mutex> lock(gLiveShadersMutex);
    auto found = LiveShaders().find(m_InstanceID);
    // The entry may by now belong to a newer shader with the same ID, which must stay registered.
    if (found != LiveShaders().end() && found->second == this)
        LiveShaders().erase(found);
}

void ComputeShaderKernels::DestroyConstantBuffers()
{
    // Without a device its shutdown has taken the buffers back already.
    if (HasDevice())
        Device().DestroyComputeConstantBuffers(uint32_t(kMaxConstantBuffers), m_ConstantBuffers);
    // Nulling the handles makes a repeated call harmless: both PrepareBindings and the destructor
    // come through here.
    std::fill(std::begin(m_ConstantBuffers), std::end(m_ConstantBuffers), nullptr);
}

// Finds the variant for a renderer and adds an empty one when nothing fits, so this is not a pure
// lookup. Outside OpenGL the first variant of the renderer is taken. For OpenGL an exact API level
// wins; only a request for the running renderer may fall back to a lower level.
ComputeShaderVariant* ComputeShaderKernels::GetCompatibleVariant(int32_t renderer, int32_t apiLevel)
{
    const bool automatic = renderer == kRunningRenderer;
    int32_t familyLow = 1;
    int32_t familyHigh = 12;
    if (automatic)
    {
        // Without a device the search runs for renderer 0.
        renderer = HasDevice() ? int32_t(Device().GetRenderer()) : 0;
        if (IsOpenGLRenderer(renderer))
        {
            apiLevel = GetGraphicsCaps().gles.level;
            // Levels 1 to 4 and 5 to 12 form separate families, and the fallback never crosses
            // from one to the other.
            const bool es = apiLevel >= 1 && apiLevel <= 4;
            familyLow = es ? 1 : 5;
            familyHigh = es ? 4 : 12;
        }
    }
    ComputeShaderVariant* best = nullptr;
    for (ComputeShaderVariant& variant : m_Variants)
    {
        if (variant.renderer != renderer)
            continue;
        if (!IsOpenGLRenderer(renderer))
            return &variant;
        if (variant.apiLevel == apiLevel)
            return &variant;
        // Keeps the highest level below the running one. At level 8 with variants 3, 6 and 7,
        // variant 3 is outside the family 5 to 12, 6 is taken first and 7 then replaces it.
        if (automatic && variant.apiLevel >= familyLow && variant.apiLevel <= familyHigh && variant.apiLevel < apiLevel &&
            (best == nullptr || variant.apiLevel > best->apiLevel))
            best = &variant;
    }
    if (best != nullptr)
        return best;
    // Stored under the resolved renderer and level, so the next equal request finds this entry
    // instead of adding another.
    ComputeShaderVariant empty;
    empty.renderer = renderer;
    empty.apiLevel = apiLevel;
    m_Variants.push_back(std::move(empty));
    return &m_Variants.back();
}

bool ComputeShaderKernels::PrepareBindings()
{
    // Both limits are checked before anything is changed, so a failed call leaves the previous
    // bindings, block and buffers in place.
    ComputeShaderVariant& variant = RunningVariant();
    if (variant.constantBuffers.size() > size_t(kMaxConstantBuffers))
    {
        LogMessageFormat(kLogError, __LINE__, "Compute shader has %i constant buffers; at most %i are supported",
                         int32_t(variant.constantBuffers.size()), kMaxConstantBuffers);
        return false;
    }
    for (const ComputeShaderKernel& kernel : variant.kernels)
    {
        const size_t most = std::max({kernel.constantBuffers.size(), kernel.textures.size(), kernel.samplers.size(), kernel.buffers.size(),
                                      kernel.randomWrites.size()});
        // The binding records hold 16 entries per kind; the lists come from shader data.
        if (most > size_t(ComputeKernelBindings::kMaxSlots))
        {
            LogMessageFormat(kLogError, __LINE__, "Compute kernel binds %i resources of one kind; at most %i are supported", int32_t(most),
                             ComputeKernelBindings::kMaxSlots);
            return false;
        }
    }
    // Starts every kernel from a default record, dropping programs and resources bound before.
    m_Bindings.assign(variant.kernels.size(), ComputeKernelBindings());
    uint32_t offset = 0;
    for (size_t i = 0; i < variant.constantBuffers.size(); ++i)
    {
        // Buffers lie back to back in m_Block: sizes 64, 32 and 16 give offsets 0, 64 and 96 and a
        // block of 112 bytes. A negative size counts as 0.
        m_Offsets[i] = offset;
        m_Sizes[i] = uint32_t(std::max(variant.constantBuffers[i].byteSize, 0));
        offset += m_Sizes[i];
    }
    m_Block.resize_initialized(offset, 0);
    // The old buffers must go before the create call below fills the same handle array. Without a
    // device the handles stay null and the call still succeeds.
    DestroyConstantBuffers();
    if (!variant.constantBuffers.empty() && HasDevice())
        Device().CreateComputeConstantBuffers(uint32_t(variant.constantBuffers.size()), m_Sizes, m_ConstantBuffers);
    return true;
}

void ComputeShaderKernels::LogKernelError(const char* format, int32_t kernel) const
{
    // The format must take exactly one int; text beyond 95 characters is cut off.
    char text[96];
    std::snprintf(text, sizeof(text), format, kernel);
    LogMessage(text, 0, "", 0, kLogError, m_InstanceID);
}

ComputeKernelBindings* ComputeShaderKernels::GetKernelBindings(int32_t kernel)
{
    // Tests both ends because callers pass signed indices. The pointer leads into m_Bindings and
    // does not survive another PrepareBindings.
    return kernel >= 0 && kernel < GetKernelCount() ? &m_Bindings[size_t(kernel)] : nullptr;
}

// Looks for the name in the constant buffers first and stops at the first match. Only a name found
// in none of them is tried as a plain uniform, in every kernel.
void ComputeShaderKernels::SetValueParam(int32_t nameID, uint32_t byteCount, const void* source)
{
    ComputeShaderVariant& variant = RunningVariant();
    const size_t bufferCount = std::min(variant.constantBuffers.size(), size_t(kMaxConstantBuffers));
    for (size_t i = 0; i < bufferCount; ++i)
    {
        for (const ComputeShaderParam& param : variant.constantBuffers[i].params)
        {
            if (param.nameID != nameID)
                continue;
            // Surplus source bytes are dropped: 16 bytes given for a single 3-column vector copy
            // only 12.
            const uint32_t size = std::min(byteCount, ParamByteSize(param));
            // Offsets come from shader data: a value that would land outside the block is refused.
            const uint64_t start = uint64_t(m_Offsets[i]) + uint64_t(std::max(param.offset, 0));
            if (param.offset < 0 || start + size > m_Block.size())
            {
                LogMessageFormat(kLogError, __LINE__, "Compute shader value (%i) lies outside its constant buffer", nameID);
                return;
            }
            if (size != 0 && source != nullptr)
                std::memcpy(m_Block.data() + start, source, size);
            // Bit i stands for constant buffer i, which limits kMaxConstantBuffers to the 32 bits
            // of the mask. The bit is set even if a null source left the bytes unchanged.
            m_DirtyMask |= 1u << i;
            return;
        }
    }
    for (ComputeKernelBindings& bindings : m_Bindings)
        for (const ComputeShaderParam& uniform : bindings.uniforms)
            if (uniform.nameID == nameID)
                Device().SetComputeUniform(bindings.program, uniform, byteCount, source);
}

bool ComputeShaderKernels::SetTextureParam(int32_t kernel, int32_t nameID, TextureID texture, int32_t mip)
{
    ComputeKernelBindings* bindings = GetKernelBindings(kernel);
    if (bindings == nullptr)
        return false;
    // A skipped texture reports success and the slot keeps what it had. ID 0 is never put to the
    // query and always reaches the slot.
    if (texture.m_ID != 0 && gTextureSkipQuery != nullptr && gTextureSkipQuery(texture))
        return true;
    const ComputeShaderKernel& layout = RunningVariant().kernels[size_t(kernel)];
    // There is no break here: each texture slot with this name gets the texture, while the
    // random-write loop below stops at its first match.
    for (size_t i = 0; i < layout.textures.size(); ++i)
    {
        if (layout.textures[i].fields[0] == nameID)
        {
            bindings->textureIDs[i] = texture.m_ID;
            bindings->textureMips[i] = mip;
        }
    }
    for (size_t i = 0; i < layout.randomWrites.size(); ++i)
    {
        if (layout.randomWrites[i].fields[0] == nameID)
        {
            bindings->randomWriteTextureIDs[i] = texture.m_ID;
            bindings->randomWriteMips[i] = mip;
            // A random-write slot can hold a texture or a buffer; the flag records which was set
            // last, and SetBufferParam clears it.
            bindings->randomWriteFlags[i] |= ComputeKernelBindings::kTextureFlag;
            break;
        }
    }
    // A name the kernel does not use is not an error; false means only a bad kernel index.
    return true;
}

bool ComputeShaderKernels::SetBufferParam(int32_t kernel, int32_t nameID, int32_t value)
{
    ComputeKernelBindings* bindings = GetKernelBindings(kernel);
    if (bindings == nullptr)
    {
        // Unlike SetTextureParam, a bad kernel index is logged here as well as returned.
        LogKernelError("Kernel index (%i) out of range", kernel);
        return false;
    }
    const ComputeShaderKernel& layout = RunningVariant().kernels[size_t(kernel)];
    for (size_t i = 0; i < layout.buffers.size(); ++i)
    {
        if (layout.buffers[i].fields[0] == nameID)
        {
            bindings->bufferValues[i] = value;
            break;
        }
    }
    for (size_t i = 0; i < layout.randomWrites.size(); ++i)
    {
        if (layout.randomWrites[i].fields[0] == nameID)
        {
            bindings->randomWriteBufferValues[i] = value;
            // The texture ID stays in its array; the cleared flag alone marks the slot as a
            // buffer.
            bindings->randomWriteFlags[i] &= ~ComputeKernelBindings::kTextureFlag;
            break;
        }
    }
    return true;
}

// More than a test: on success the kernel's program is set on the device and its constants and
// resources are handed over, so the caller can dispatch right away. The checks run from platform
// support to kernel index to program, and nothing reaches the device unless all three pass.
bool ComputeShaderKernels::CheckKernel(int32_t kernel)
{
    if ((GetGraphicsCaps().featureFlags & kGfxFeatureCompute) == 0)
    {
        LogMessage("Platform does not support compute shaders", 0, "", 0, kLogError, m_InstanceID);
        return false;
    }
    ComputeKernelBindings* bindings = GetKernelBindings(kernel);
    if (bindings == nullptr)
    {
        LogKernelError("Kernel index (%i) out of range", kernel);
        return false;
    }
    if (bindings->program == nullptr)
    {
        LogKernelError("Kernel at index (%i) is invalid", kernel);
        return false;
    }
    GfxDevice& device = Device();
    device.SetComputeProgram(bindings->program);
    const ComputeShaderVariant& variant = RunningVariant();
    const ComputeShaderKernel& layout = variant.kernels[size_t(kernel)];
    const uint32_t bufferCount = uint32_t(std::min(variant.constantBuffers.size(), size_t(kMaxConstantBuffers)));
    // The whole block goes along with the dirty mask. Clearing the mask is left to the dispatch
    // functions, since it depends on which buffers the kernel binds.
    device.UpdateComputeConstantBuffers(bufferCount, m_ConstantBuffers, m_DirtyMask, m_Offsets, m_Sizes, bindings->constantBufferBindPoints,
                                        m_Block.data(), m_Block.size());
    // Counts come from the variant's layout and the arrays from the binding record. Both use the
    // same slot order, which the setters rely on too. The struct only points into the record, so
    // it is filled anew for each dispatch.
    GfxComputeResources resources;
    resources.textureCount = int32_t(layout.textures.size());
    resources.textureIDs = bindings->textureIDs;
    resources.textureMips = bindings->textureMips;
    resources.textureBindPoints = bindings->textureBindPoints;
    resources.samplerCount = int32_t(layout.samplers.size());
    resources.samplerSlots = bindings->samplerSlots;
    resources.bufferCount = int32_t(layout.buffers.size());
    resources.bufferValues = bindings->bufferValues;
    // The three rows of bufferSlots hold, per buffer, its binding, its counter and its counter
    // offset.
    resources.bufferBindings = bindings->bufferSlots[0];
    resources.bufferCounters = bindings->bufferSlots[1];
    resources.bufferCounterOffsets = bindings->bufferSlots[2];
    resources.randomWriteCount = int32_t(layout.randomWrites.size());
    resources.randomWriteBufferValues = bindings->randomWriteBufferValues;
    resources.randomWriteTextureIDs = bindings->randomWriteTextureIDs;
    resources.randomWriteMips = bindings->randomWriteMips;
    resources.randomWriteFlags = bindings->randomWriteFlags;
    resources.randomWriteSlots = bindings->randomWriteSlots;
    device.UpdateComputeResources(resources);
    return true;
}

bool ComputeShaderKernels::DispatchComputeShader(int32_t kernel, uint32_t x, uint32_t y, uint32_t z)
{
    if (!CheckKernel(kernel))
        return false;
    ComputeKernelBindings& bindings = m_Bindings[size_t(kernel)];
    Device().DispatchComputeProgram(bindings.program, x, y, z);
    // Only buffers with a bind point in this kernel lose their dirty bit; the others stay marked
    // for a later kernel. With mask binary 101 and a kernel that binds buffer 0 alone, 100
    // remains.
    for (int32_t i = 0; i < kMaxConstantBuffers; ++i)
        if (bindings.constantBufferBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
    return true;
}

bool ComputeShaderKernels::DispatchComputeShaderIndirect(int32_t kernel, ComputeBufferID arguments, uint32_t offset)
{
    if (!CheckKernel(kernel))
        return false;
    ComputeKernelBindings& bindings = m_Bindings[size_t(kernel)];
    // The group counts come from the arguments buffer, at the given offset, instead of from the
    // caller. Preparation and dirty-bit handling must match DispatchComputeShader.
    Device().DispatchComputeProgramIndirect(bindings.program, arguments, offset);
    for (int32_t i = 0; i < kMaxConstantBuffers; ++i)
        if (bindings.constantBufferBindPoints[i] >= 0)
            m_DirtyMask &= ~(1u << i);
    return true;
}

void ComputeShaderKernels::SetBufferParam(uint32_t kernel, int32_t nameID, GfxBuffer* buffer)
{
    // The casts select the int overload. A null buffer is stored as value 0, and an index such as
    // 0xFFFFFFFF turns into -1 and is refused there. The result is dropped, so a bad index shows
    // only in the log.
    SetBufferParam(int32_t(kernel), nameID, buffer != nullptr ? int32_t(buffer->GetDesc().bufferID) : 0);
}

void ComputeShaderKernels::Dispatch(uint32_t kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ)
{
    // Failures are not passed on; CheckKernel has logged them.
    DispatchComputeShader(int32_t(kernel), groupsX, groupsY, groupsZ);
}

namespace ComputeBuffer
{
void SetCounterValue(GfxDevice& device, GfxBuffer* buffer, uint32_t typeBits, uint32_t value)
{
    // Only append and counter buffers have a counter to set; for other types, a null buffer or
    // buffer ID 0 the call does nothing.
    if (buffer == nullptr || buffer->GetDesc().bufferID == 0 || (typeBits & (kAppend | kCounter)) == 0)
        return;
    device.SetComputeBufferCounterValue(ComputeBufferID(buffer->GetDesc().bufferID), value);
}

void CopyCount(GfxDevice& device, GfxBuffer* source, uint32_t sourceTypeBits, GfxBuffer* destination, uint32_t offset)
{
    if (source == nullptr || destination == nullptr || source->GetDesc().bufferID == 0 || destination->GetDesc().bufferID == 0)
        return;
    // The warning does not stop the copy below; the offset is passed on as given.
    if (offset % 4 != 0)
        LogMessage("dstOffsetBytes must be a multiple of 4", 0, "", 0, kLogWarning, 0);
    // Only the source needs a counter; the destination's type is not looked at. A source without
    // one is skipped silently.
    if ((sourceTypeBits & (kAppend | kCounter)) != 0)
        device.CopyComputeBufferCount(ComputeBufferID(source->GetDesc().bufferID), ComputeBufferID(destination->GetDesc().bufferID),
                                              offset);
}
} // namespace ComputeBuffer
