// Compute programs, random-write targets, append/counter values and the memory-barrier
// bookkeeping that makes shader writes visible to later reads.
//
// Most uses only mark a barrier bit pending; each draw or dispatch issues one glMemoryBarrier
// for the pending bits its kind of operation needs. Write stamps (the command count at the
// write) keep resources not written since the last barrier from asking for another.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/ComputeKernelRecords.h"
#include "gles/BufferGLES.h"
#include "gles/BufferManagerGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/GlslReflectionGLES.h"

namespace
{
// These are indexes into m_BarrierStamps and arguments for BarrierBit, not GL bit numbers. GL
// leaves a gap in its mask: image access is 0x20, which is bit 5, yet its index here is 4. Passing
// 1 << index straight to glMemoryBarrier would therefore name the wrong barrier from index 4
// upward.
constexpr int32_t kTextureFetchBarrier = 3;
constexpr int32_t kImageAccessBarrier = 4;
constexpr int32_t kCommandBarrier = 5;
constexpr int32_t kBufferUpdateBarrier = 8;
constexpr int32_t kAtomicCounterBarrier = 11;
constexpr int32_t kStorageBarrier = 12;
// Room for 256 four-byte counters, so byte offsets 0 to 1023 map to slots 0 to 255 and
// m_CounterSlots needs an entry for each of them.
constexpr uint32_t kCounterBufferSize = 1024;
// Skips the data binding in BindComputeBuffer while the write stamps and the counter are still
// handled. The value has bit 30 set, so it must be ruled out before the texture-buffer bits are
// tested.
constexpr int32_t kSkipBinding = 0x7FFFFFFF;
// The top two bits of a binding select a texture-buffer view instead of a storage block, and bit
// 31 tells a sampled view from an image. So 0x80000003 is a sampled view on unit 3, 0x40000002 is
// an image on unit 2, and a plain 5 is storage binding 5.
constexpr uint32_t kTextureBufferBindingBits = 0xC0000000u;
constexpr uint32_t kSampledTextureBufferBit = 0x80000000u;
// Texture-buffer views read their buffer as 32-bit floats.
constexpr uint32_t kTextureBufferViewFormat = 49;
constexpr uint32_t kGLTextureBuffer = 0x8C2A;
constexpr uint32_t kViewWithoutSampler = 0xFFFFFFFFu;
constexpr uint32_t kGLSRGB8 = 0x8C41;
constexpr uint32_t kGLSRGB8Alpha8 = 0x8C43;
constexpr uint32_t kGLRGB8 = 0x8051;
constexpr uint32_t kGLRGBA8 = 0x8058;
constexpr uint32_t kGLReadWrite = 0x88BA;
constexpr int32_t kComputeStage = 5;

bool HasCompute()
{
    return (GetGraphicsCaps().featureFlags & kGfxFeatureCompute) != 0;
}

// A reflected value as a kernel's value record: the location (loose uniforms) or the byte
// offset (constant-buffer members) in the offset field.
ComputeShaderParam ComputeParamOf(const ValueParam& value)
{
    // SetComputeUniform hands the offset field to GL as a uniform location, so only records made
    // from loose uniforms may go there. In a constant-buffer member the same field is a byte
    // offset.
    ComputeShaderParam param;
    param.nameID = value.name;
    param.kind = value.type;
    param.offset = value.index;
    param.arraySize = value.arraySize;
    param.rows = value.rowCount;
    param.columns = value.columnCount;
    return param;
}

// Builds an entry with the field order the kernel lists share: name ID in field 0, binding in
// field 2, and for buffers the counter's binding and offset in fields 3 and 4. The defaults of -1
// mean that the entry has no counter.
ComputeKernelParam KernelParam(int32_t a, int32_t b, int32_t c, int32_t d = -1, int32_t e = -1)
{
    ComputeKernelParam param;
    param.fields[0] = a;
    param.fields[1] = b;
    param.fields[2] = c;
    param.fields[3] = d;
    param.fields[4] = e;
    return param;
}

// Linear search in which the first entry with the name wins. The pointer refers into the array, so
// it must not be kept across anything that adds or removes entries.
ComputeKernelParam* FindKernelParam(dynamic_array<ComputeKernelParam>& list, int32_t nameID)
{
    for (ComputeKernelParam& param : list)
        if (param.fields[0] == nameID)
            return &param;
    return nullptr;
}
} // namespace

// ---- Barriers

void GfxDeviceGLES::ApplyPendingBarriers()
{
    if (m_PendingBarriers == 0)
        return;
    const uint32_t bits = m_PendingBarriers & m_EnabledBarriers;
    if (bits != 0)
    {
        if (m_Api.gl.glMemoryBarrier != nullptr)
            m_Api.gl.glMemoryBarrier(bits);
        // The stamp is taken before the count advances. With the count at 10, a target bound for
        // this command carries write stamp 11 and the barrier gets 10, so the next use sees 11 >
        // 10 and asks for a new barrier. Once a barrier is stamped 11, that write asks for nothing
        // more.
        for (int32_t i = 0; i < 13; ++i)
            if (bits & BarrierBit(i))
                m_BarrierStamps[i] = m_CommandCount;
        m_PendingBarriers &= ~bits;
    }
    ++m_CommandCount;
    m_EnabledBarriers = kBarriersAfterApply;
}

// ---- Random-write targets

void GfxDeviceGLES::SetRandomWriteTargetTexture(int32_t index, TextureID texture)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        LogMessage("Random write target index out of bounds", 0, "", 0, kLogWarning, 0);
        return;
    }
    // High-water mark of the slots in use, which lets ClearRandomWriteTargets stop early. It must
    // grow before or with each slot that is set, or the clear would leave that slot filled.
    m_RandomWriteMaxIndex = std::max(m_RandomWriteMaxIndex, index);
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = ComputeBufferID();
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int32_t index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        LogMessage("Random write target index out of bounds", 0, "", 0, kLogWarning, 0);
        return;
    }
    m_RandomWriteMaxIndex = std::max(m_RandomWriteMaxIndex, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = TextureID();
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int32_t i = 0; i <= m_RandomWriteMaxIndex; ++i)
    {
        m_RandomWriteTextures[i] = TextureID();
        m_RandomWriteBuffers[i] = ComputeBufferID();
    }
    // With -1 the loop above runs zero times, so clearing twice in a row costs nothing.
    m_RandomWriteMaxIndex = -1;
}

// Binds level 0 of a texture, with its layers, as a read-write image and marks it as written by
// the coming command. An empty ID, an unknown texture, or an sRGB texture on a device without
// texture views leaves the unit as it was.
void GfxDeviceGLES::BindImageTarget(TextureID texture, int32_t unit)
{
    if (texture.m_ID == 0)
        return;
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    uint32_t format = record->internalFormat;
    uint32_t name = record->glName;
    if (format == kGLSRGB8 || format == kGLSRGB8Alpha8)
    {
        // Images cannot be sRGB: the shader writes through a linear view of the storage.
        const uint32_t linear = format == kGLSRGB8 ? kGLRGB8 : kGLRGBA8;
        // The view is created once and cached on the record. It shares the texture's storage and
        // covers its whole mip and layer range, so writes through it land in the sRGB texture
        // itself.
        if (record->linearViewName == 0)
        {
            if (!GetGraphicsCaps().gles.hasTextureViews || m_Api.gl.glTextureView == nullptr)
                return;
            record->linearViewName = m_Api.GenTexture();
            m_Api.gl.glTextureView(record->linearViewName, record->glTarget, record->glName, linear, 0, uint32_t(record->mipCount), 0,
                                   uint32_t(record->depth));
        }
        format = linear;
        name = record->linearViewName;
    }
    // Compares against the earlier write, so it has to come before the new stamp below. In the
    // other order the texture would ask for a barrier against a write that has not happened yet.
    if (record->writeStamp > m_BarrierStamps[kImageAccessBarrier])
        m_PendingBarriers |= BarrierBit(kImageAccessBarrier);
    // One past the current count, because the write happens in the command still to come. Even a
    // barrier issued right before that command gets a lower stamp and cannot be mistaken for one
    // that covers the write.
    record->writeStamp = m_CommandCount + 1;
    if (m_Api.gl.glBindImageTexture != nullptr)
        m_Api.gl.glBindImageTexture(uint32_t(unit), name, 0, GL_TRUE, 0, kGLReadWrite, format);
}

// Returns null for an ID that is not registered; the map holds plain pointers and the result
// carries no ownership.
BufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID buffer) const
{
    const auto found = m_ComputeBuffers.find(buffer.m_ID);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

// Returns the texture record through which shaders see the buffer as a texture, creating it on
// first use and keeping its ID in the buffer's compute state. Needs a non-null computeState, which
// BindComputeBuffer checks first. Null means that texture buffers are not supported, the buffer
// has no storage yet, or no record could be made.
TextureRecordGLES* GfxDeviceGLES::TextureBufferView(BufferGLES& buffer)
{
    if (!GetGraphicsCaps().gles.hasTextureBuffers || buffer.dataBuffer == nullptr)
        return nullptr;
    ComputeBufferStateGLES& state = *buffer.computeState;
    TextureRecordGLES* view = state.textureID != 0 ? FindTextureRecordGLES(TextureID(int32_t(state.textureID))) : nullptr;
    if (view == nullptr)
    {
        const TextureID id = AllocateTextureID();
        view = FindOrCreateTextureRecord(id);
        if (view == nullptr)
            return nullptr;
        view->glTarget = kGLTextureBuffer;
        view->glName = m_Api.GenTexture();
        view->format = kTextureBufferViewFormat;
        view->internalFormat = m_Api.GetTables().GetFormat(kTextureBufferViewFormat).internalFormat;
        state.textureID = uint32_t(id.m_ID);
        // Zero never names a real GL buffer, so the comparison below is sure to attach the storage
        // to the new view.
        state.textureBufferName = 0;
    }
    // A whole-buffer upload may have moved the buffer to fresh storage: the view follows it.
    if (state.textureBufferName != buffer.dataBuffer->buffer)
    {
        m_Api.AttachTextureBuffer(view->glName, kTextureBufferViewFormat, buffer.dataBuffer->buffer);
        state.textureBufferName = buffer.dataBuffer->buffer;
    }
    return view;
}

// Clears the slot only while this buffer still owns it. A slot that has since passed to another
// buffer stays with its new owner, whose live value is in it.
void GfxDeviceGLES::BufferServices::ReleaseCounterSlot(int32_t slot, const BufferGLES* buffer)
{
    if (slot >= 0 && slot < kCounterSlotCount && m_Device.m_CounterSlots[slot] == buffer)
        m_Device.m_CounterSlots[slot] = nullptr;
}

// Treats the buffer as written by the program, so its next use asks for a storage barrier even if
// the shader only read it.
void GfxDeviceGLES::BindProgramComputeBuffer(int32_t bindIndex, ComputeBufferID buffer, int32_t counterBinding, int32_t counterOffset)
{
    BindComputeBuffer(buffer, bindIndex, counterBinding, counterOffset, true, true);
}

// Binds a buffer's data and, when a counter is given, its append/counter value. The data goes to a
// storage block, a sampled view or an image depending on the top bits of binding. Counters live in
// one shared GL buffer, where m_CounterSlots records which compute buffer owns each four-byte
// slot; the rest of the method moves values in and out of it.
void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int32_t binding, int32_t counterBinding, int32_t counterOffset, bool recordUse,
                                      bool marksWritten)
{
    BufferGLES* buffer = id.m_ID != 0 ? FindComputeBuffer(id) : nullptr;
    if (buffer == nullptr || buffer->computeState == nullptr)
        return;
    ComputeBufferStateGLES& state = *buffer->computeState;
    // Storage is made on first use only: swapping it would lose what shaders wrote.
    if (buffer->dataBuffer == nullptr)
        buffer->EnsureBuffer(buffer->dataBuffer, buffer->GetDesc().size, buffer->usage);
    // Reflection gives -1 to a buffer with no block of its own (a lone counter): its bits
    // would read as a texture-buffer binding, so it binds nothing.
    if (binding != kSkipBinding && binding != -1)
    {
        const uint32_t bits = uint32_t(binding);
        if ((bits & kTextureBufferBindingBits) == 0)
        {
            m_Api.BindStorageBuffer(binding, buffer->dataBuffer->buffer);
        }
        else if (TextureRecordGLES* view = TextureBufferView(*buffer))
        {
            if ((bits & kSampledTextureBufferBit) != 0)
            {
                // Fetches see what a kernel wrote into the buffer or through the view only
                // after a texture-fetch barrier.
                if (std::max(view->writeStamp, state.gpuWriteStamp) > m_BarrierStamps[kTextureFetchBarrier])
                    m_PendingBarriers |= BarrierBit(kTextureFetchBarrier);
                SetTexture(m_Api, m_State, view->glName, kGLTextureBuffer, bits & 0xFFFFu, kViewWithoutSampler);
            }
            else
            {
                BindImageTarget(TextureID(int32_t(state.textureID)), int32_t(bits & ~kTextureBufferBindingBits));
            }
        }
    }
    if (recordUse)
        buffer->dataBuffer->RecordUse();
    // Tested before the stamp is renewed below, so it reacts to earlier writes and not to the one
    // this binding announces.
    if (state.gpuWriteStamp > m_BarrierStamps[kStorageBarrier])
        m_PendingBarriers |= BarrierBit(kStorageBarrier);
    // The command barrier covers indirect arguments read from a buffer. A dispatch does not issue
    // it, so the bit stays pending until a command whose mask has it.
    if ((buffer->GetDesc().target & 0x40) != 0 && state.gpuWriteStamp > m_BarrierStamps[kCommandBarrier])
        m_PendingBarriers |= BarrierBit(kCommandBarrier);
    if (marksWritten)
        state.gpuWriteStamp = m_CommandCount + 1;

    // A negative binding or offset means no counter, and a slot the buffer already holds is left
    // alone.
    if (counterBinding < 0 || counterOffset < 0)
        return;
    // The offset comes from the program: one past the shared buffer would write outside it.
    if (uint32_t(counterOffset) >= kCounterBufferSize)
    {
        LogMessageFormat(kLogError, __LINE__, "Counter offset (%i) is outside the counter buffer", counterOffset);
        return;
    }
    state.counterBinding = counterBinding;
    state.counterOffset = uint32_t(counterOffset);
    if (m_CounterBuffer == nullptr)
        m_CounterBuffer = BufferManagerGLES::Get().AcquireBuffer(kCounterBufferSize, kDataBufferCounterStaging, true);
    // Each counter is four bytes, so offset 8 is slot 2 and the highest slot, 255, starts at
    // offset 1020.
    const int32_t slot = counterOffset / 4;
    BufferGLES* owner = m_CounterSlots[slot];
    if (owner != nullptr && owner != buffer)
    {
        // The slot's value goes home to its previous owner before the slot changes hands.
        if (owner->computeState != nullptr)
        {
            BarrierIfNewer(owner->computeState->counterStamp, kAtomicCounterBarrier);
            if (owner->counterBuffer != nullptr)
                owner->counterBuffer->CopyFrom(*m_CounterBuffer, uint64_t(slot) * 4, 0, 4);
            // The former owner no longer has a slot, so later reads and rebinds of its counter
            // fall back to its own counterBuffer, which has just received the value.
            owner->computeState->counterSlot = -1;
        }
        m_CounterSlots[slot] = nullptr;
    }
    // The buffer is new to this slot, so its value has to be brought in. If it still owns another
    // slot, that one holds the latest value: moving from slot 2 to slot 5 copies bytes 8 to 11
    // onto 20 to 23. Otherwise its own counterBuffer supplies the value. The two slots differ
    // here, so the ranges cannot overlap, which GL requires for a copy within one buffer.
    if (m_CounterSlots[slot] != buffer)
    {
        BarrierIfNewer(state.counterStamp, kAtomicCounterBarrier);
        const int32_t previous = state.counterSlot;
        if (previous >= 0 && m_CounterSlots[previous] == buffer)
            m_CounterBuffer->CopyFrom(*m_CounterBuffer, uint64_t(previous) * 4, uint64_t(slot) * 4, 4);
        else if (buffer->counterBuffer != nullptr)
            m_CounterBuffer->CopyFrom(*buffer->counterBuffer, 0, uint64_t(slot) * 4, 4);
    }
    else if (state.counterStamp > m_BarrierStamps[kAtomicCounterBarrier])
    {
        m_PendingBarriers |= BarrierBit(kAtomicCounterBarrier);
    }
    state.counterStamp = m_CommandCount;
    // The old slot is given up only now, because the copy above relies on its ownership entry to
    // know that the value there is still this buffer's.
    if (state.counterSlot >= 0 && state.counterSlot != slot && m_CounterSlots[state.counterSlot] == buffer)
        m_CounterSlots[state.counterSlot] = nullptr;
    state.counterSlot = slot;
    m_CounterSlots[slot] = buffer;
    m_Api.BindAtomicCounterBuffer(counterBinding, m_CounterBuffer->buffer);
}

// ---- Compute buffer data and counters

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size, size_t offset)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || buffer->computeState == nullptr || data == nullptr)
        return;
    const uint64_t whole = buffer->GetDesc().size;
    if (size == 0)
        size = whole;
    // The offset is checked first so that the subtraction cannot wrap, and offset + size is never
    // formed, since that sum could overflow. For a 256-byte buffer, offset 200 leaves room for 56
    // bytes.
    if (offset > whole || size > whole - offset)
    {
        LogMessageFormat(kLogError, __LINE__, "Compute buffer data of %zu bytes at %zu does not fit the buffer", size, offset);
        return;
    }
    ComputeBufferStateGLES& state = *buffer->computeState;
    BarrierIfNewer(state.gpuWriteStamp, kBufferUpdateBarrier);
    // Fresh storage only for a whole-buffer upload (or none yet): a partial one keeps the rest.
    if (buffer->dataBuffer == nullptr || size == whole)
        buffer->EnsureBuffer(buffer->dataBuffer, whole, buffer->usage);
    buffer->dataBuffer->Upload(offset, size, data);
    // The upload is stamped like a shader write, so a later bind of the buffer can ask for
    // barriers on its account.
    state.gpuWriteStamp = m_CommandCount;
    if (m_BarrierStamps[kBufferUpdateBarrier] < state.gpuWriteStamp)
        m_PendingBarriers |= BarrierBit(kBufferUpdateBarrier);
}

// Copies buffer contents back to the CPU. On a bad range, a failed mapping or a buffer without
// storage, the destination is left untouched and the caller gets no result code. Unlike in
// SetComputeBufferData, a size of 0 is not widened to the whole buffer.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size, size_t offset)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || buffer->computeState == nullptr || destination == nullptr || buffer->dataBuffer == nullptr)
        return;
    const uint64_t whole = buffer->GetDesc().size;
    if (offset > whole || size > whole - offset)
    {
        LogMessageFormat(kLogError, __LINE__, "Compute buffer read of %zu bytes at %zu does not fit the buffer", size, offset);
        return;
    }
    // Must come before the mapping: shader writes are not coherent with mapped reads until a
    // buffer-update barrier, so the copy could return old contents.
    BarrierIfNewer(buffer->computeState->gpuWriteStamp, kBufferUpdateBarrier);
    const void* mapped = buffer->dataBuffer->Map(offset, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, size);
    buffer->dataBuffer->Unmap();
}

// Stores the value in the buffer's own counterBuffer and, while the buffer owns a shared slot,
// there too. Programs count in the slot, so writing only the private copy would have no effect
// until the slot was lost, when the old slot value would overwrite it.
void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    BufferGLES* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || buffer->computeState == nullptr || buffer->counterBuffer == nullptr)
        return;
    buffer->counterBuffer->Upload(0, 4, &value);
    const int32_t slot = buffer->computeState->counterSlot;
    if (slot >= 0 && m_CounterSlots[slot] == buffer && m_CounterBuffer != nullptr)
        m_CounterBuffer->Upload(uint64_t(slot) * 4, 4, &value);
}

// Copies a four-byte counter value into another buffer at a byte offset. The source must have been
// bound with a counter at least once, since that is what sets its counterBinding; otherwise
// nothing is copied.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID sourceID, ComputeBufferID destinationID, uint32_t offset)
{
    BufferGLES* source = FindComputeBuffer(sourceID);
    BufferGLES* destination = FindComputeBuffer(destinationID);
    if (source == nullptr || destination == nullptr || source->computeState == nullptr || destination->computeState == nullptr ||
        source->computeState->counterBinding < 0 || m_CounterBuffer == nullptr)
        return;
    // Widened to 64 bits because in 32 bits an offset of 0xFFFFFFFE plus 4 would wrap to 2 and
    // pass the test.
    if (uint64_t(offset) + 4 > destination->GetDesc().size)
    {
        LogMessageFormat(kLogError, __LINE__, "Counter copy at %u does not fit the destination buffer", offset);
        return;
    }
    BarrierIfNewer(source->computeState->gpuWriteStamp, kBufferUpdateBarrier);
    BarrierIfNewer(source->computeState->gpuWriteStamp, kAtomicCounterBarrier);
    BarrierIfNewer(destination->computeState->gpuWriteStamp, kBufferUpdateBarrier);
    if (destination->dataBuffer == nullptr)
        destination->EnsureBuffer(destination->dataBuffer, destination->GetDesc().size, destination->usage);
    // While the source owns its slot, the shared buffer has the current value and the private copy
    // may be behind. After eviction it is the other way round, as the slot then counts for another
    // buffer.
    const int32_t slot = source->computeState->counterSlot;
    if (slot >= 0 && m_CounterSlots[slot] == source)
        destination->dataBuffer->CopyFrom(*m_CounterBuffer, source->computeState->counterOffset, offset, 4);
    else if (source->counterBuffer != nullptr)
        destination->dataBuffer->CopyFrom(*source->counterBuffer, 0, offset, 4);
}

// ---- Compute programs

GfxComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* source, size_t size)
{
    if (!HasCompute() || source == nullptr)
        return nullptr;
    // The source comes with a length and need not end in a zero byte, whereas the compile call
    // takes a C string; the copy supplies the terminator.
    const std::string text(reinterpret_cast<const char*>(source), size);
    uint32_t shader = m_Api.CompileShader(kComputeStage, text.c_str());
    if (!m_Api.CheckShader(shader))
        return nullptr;
    uint32_t program = m_Api.CreateComputeProgram(shader);
    if (!m_Api.CheckProgram(program))
    {
        LogMessage("ERROR: Unable to link compute shader!", 0, "", 0, kLogError, 0);
        m_Api.DeleteProgram(program);
        return nullptr;
    }
    GfxComputeProgram* result = TOLVA_NEW(GfxComputeProgram, kMemGfxDevice)();
    result->glProgram = program;
    return result;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void GfxDeviceGLES::DestroyComputeProgram(GfxComputeProgram*& program)
{
    if (program == nullptr)
        return;
    m_Api.DeleteProgram(program->glProgram);
    TOLVA_DELETE(program, kMemGfxDevice);
    program = nullptr;
}

void GfxDeviceGLES::SetComputeProgram(GfxComputeProgram* program)
{
    if (program != nullptr)
        SetProgram(m_Api, m_State, program->glProgram, false, 0, 0);
}

// Sets a loose uniform directly on the program object, so the program need not be current. Kind 0
// is float, 1 is signed and other kinds are set as unsigned. A GL entry point that was not loaded
// makes the call a quiet no-op.
void GfxDeviceGLES::SetComputeUniform(GfxComputeProgram* program, const ComputeShaderParam& uniform, uint32_t byteSize, const void* data)
{
    if (program == nullptr || data == nullptr)
        return;
    // An array size of 0 marks a plain uniform and counts as one element. A 4x4 matrix array of 2
    // expects 4 * 4 * 2 = 32 values, that is 128 bytes.
    const int32_t count = std::max(uniform.arraySize, 1);
    const int32_t expected = uniform.rows * uniform.columns * count;
    const int32_t given = int32_t(byteSize / 4);
    // Extra data is harmless because GL reads only count elements. Too little data has to stop the
    // call, or GL would read past the end of the caller's memory.
    if (given > expected)
        LogMessageFormat(kLogWarning, __LINE__,
                         "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being "
                         "discarded.",
                         given, expected);
    else if (given < expected)
    {
        LogMessageFormat(kLogError, __LINE__,
                         "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", given,
                         expected);
        return;
    }
    const GLEntryPointsGLES& gl = m_Api.gl;
    const GLuint name = program->glProgram;
    const GLint location = uniform.offset;
    // Vectors come as one column of several rows or one row of several columns.
    const bool vector = uniform.rows == 1 || uniform.columns == 1;
    const int32_t width = vector ? std::max(uniform.rows, uniform.columns) : 0;
    if (uniform.kind == 0)
    {
        const GLfloat* v = static_cast<const GLfloat*>(data);
        using VectorSetter = PFNGLPROGRAMUNIFORM1FVPROC;
        using MatrixSetter = PFNGLPROGRAMUNIFORMMATRIX2FVPROC;
        if (vector)
        {
            const VectorSetter setters[4] = {gl.glProgramUniform1fv, gl.glProgramUniform2fv, gl.glProgramUniform3fv, gl.glProgramUniform4fv};
            if (width >= 1 && width <= 4 && setters[width - 1] != nullptr)
                setters[width - 1](name, location, count, v);
            return;
        }
        // [columns - 2][rows - 2]
        const MatrixSetter matrices[3][3] = {
            {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
            {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
            {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv}};
        if (uniform.columns >= 2 && uniform.columns <= 4 && uniform.rows >= 2 && uniform.rows <= 4)
        {
            // GL names these setters columns first, so 2 columns by 3 rows is Matrix2x3, found at
            // [0][1]. The data is passed untransposed and is therefore read column by column.
            const MatrixSetter setter = matrices[uniform.columns - 2][uniform.rows - 2];
            if (setter != nullptr)
                setter(name, location, count, GL_FALSE, v);
        }
        return;
    }
    const int32_t rows = vector ? width : uniform.rows;
    // Keeps rows - 1 inside the four-entry setter tables below.
    if (rows < 1 || rows > 4)
        return;
    if (uniform.kind == 1)
    {
        const PFNGLPROGRAMUNIFORM1IVPROC setters[4] = {gl.glProgramUniform1iv, gl.glProgramUniform2iv, gl.glProgramUniform3iv,
                                                       gl.glProgramUniform4iv};
        if (setters[rows - 1] != nullptr)
            setters[rows - 1](name, location, count, static_cast<const GLint*>(data));
        return;
    }
    const PFNGLPROGRAMUNIFORM1UIVPROC setters[4] = {gl.glProgramUniform1uiv, gl.glProgramUniform2uiv, gl.glProgramUniform3uiv,
                                                    gl.glProgramUniform4uiv};
    if (setters[rows - 1] != nullptr)
        setters[rows - 1](name, location, count, static_cast<const GLuint*>(data));
}

// ---- Compute constant buffers

void GfxDeviceGLES::CreateComputeConstantBuffers(uint32_t count, const uint32_t* sizes, GfxComputeConstantBuffer** outBuffers)
{
    if (outBuffers == nullptr)
        return;
    const bool compute = HasCompute();
    for (uint32_t i = 0; i < count; ++i)
    {
        outBuffers[i] = nullptr;
        if (!compute || sizes == nullptr || sizes[i] == 0)
            continue;
        GfxComputeConstantBuffer* buffer = TOLVA_NEW(GfxComputeConstantBuffer, kMemGfxDevice)();
        buffer->size = sizes[i];
        // Zeroed like the shader's block, so a buffer no value was set for reads zeros.
        buffer->data = BufferManagerGLES::Get().AcquireBuffer(sizes[i], kDataBufferConstant, true);
        m_ComputeConstantBuffers.insert(buffer);
        outBuffers[i] = buffer;
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers)
{
    if (buffers == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        GfxComputeConstantBuffer* buffer = buffers[i];
        // The set is searched by pointer value before anything is dereferenced, so a handle that
        // was already destroyed, or that appears twice in the array, is skipped rather than freed
        // again.
        if (buffer == nullptr || m_ComputeConstantBuffers.erase(buffer) == 0)
            continue;
        if (buffer->data != nullptr)
            buffer->data->Release();
        TOLVA_DELETE(buffer, kMemGfxDevice);
        buffers[i] = nullptr;
    }
}

// Uploads the constant buffers whose dirty bit is set, then binds them along with the unchanged
// ones. Data is one block shared by the buffers, and offsets and sizes give each one's part of it.
// A negative bind point or an unknown handle skips that buffer.
void GfxDeviceGLES::UpdateComputeConstantBuffers(uint32_t count, GfxComputeConstantBuffer** buffers, uint32_t dirtyMask,
                                                 const uint32_t* offsets, const uint32_t* sizes, const int32_t* bindPoints,
                                                 const uint8_t* data, size_t dataSize)
{
    if (buffers == nullptr || bindPoints == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        GfxComputeConstantBuffer* buffer = buffers[i];
        if (bindPoints[i] < 0 || buffer == nullptr || m_ComputeConstantBuffers.count(buffer) == 0)
            continue;
        // The mask has 32 bits, and shifting by 32 or more is undefined, hence the index test. A
        // mask of 5 updates buffers 0 and 2.
        if (i < 32 && (dirtyMask & (1u << i)) != 0 && offsets != nullptr && sizes != nullptr)
        {
            // The ranges come from shader data: one outside the block is not read.
            if (data == nullptr || uint64_t(offsets[i]) + sizes[i] > dataSize)
            {
                LogMessageFormat(kLogError, __LINE__, "Compute constant buffer %u: %u bytes at %u lie outside the %zu-byte block", i,
                                 sizes[i], offsets[i], dataSize);
                // A buffer with a bad range is not bound either, so the bind point keeps what it
                // had.
                continue;
            }
            // Orphaning: storage a dispatch may still read is swapped for a fresh buffer, as is
            // one too small for the bytes.
            if (buffer->data == nullptr || buffer->data->IsInFlight() || buffer->data->size < sizes[i])
            {
                if (buffer->data != nullptr)
                    buffer->data->Release();
                buffer->data = BufferManagerGLES::Get().AcquireBuffer(sizes[i], kDataBufferConstant, false);
                buffer->size = sizes[i];
            }
            if (sizes[i] != 0)
                buffer->data->Upload(0, sizes[i], data + offsets[i]);
        }
        if (buffer->data == nullptr)
            continue;
        m_Api.BindUniformBuffer(bindPoints[i], buffer->data->buffer);
        // Recorded at every bind, changed or not, so that the in-flight test in a later update can
        // tell that this storage is in use.
        buffer->data->RecordUse();
    }
}

// Frees the buffers still registered. Callers' pointers are not nulled, but since the set is
// emptied, passing them to the update or destroy method afterwards is ignored.
void GfxDeviceGLES::ReleaseComputeConstantBuffers()
{
    for (GfxComputeConstantBuffer* buffer : m_ComputeConstantBuffers)
    {
        if (buffer->data != nullptr)
            buffer->data->Release();
        TOLVA_DELETE(buffer, kMemGfxDevice);
    }
    m_ComputeConstantBuffers.clear();
}

// Binds a kernel's inputs and then its random-write targets. Inputs go first because binding a
// target renews its write stamp; a resource used both ways would otherwise be compared with the
// write still to come and ask for a needless barrier.
void GfxDeviceGLES::UpdateComputeResources(const GfxComputeResources& resources)
{
    for (int32_t i = 0; i < resources.textureCount; ++i)
    {
        const TextureID texture(resources.textureIDs[i]);
        const TextureRecordGLES* record = texture.m_ID != 0 ? FindTextureRecordGLES(texture) : nullptr;
        if (record == nullptr)
            continue;
        if (record->writeStamp > m_BarrierStamps[kTextureFetchBarrier])
            m_PendingBarriers |= BarrierBit(kTextureFetchBarrier);
        // Only the low 16 bits are the texture unit. ResolveComputeProgramResources preserves the
        // upper half when it refreshes a unit, so that half can be non-zero here.
        const int32_t unit = resources.textureBindPoints[i] & 0xFFFF;
        // A missing or negative sampler slot becomes 0.
        const int32_t sampler = i < resources.samplerCount && resources.samplerSlots != nullptr ? resources.samplerSlots[i] : 0;
        SetTexture(m_Api, m_State, record->glName, record->glTarget, uint32_t(unit), uint32_t(std::max(sampler, 0)));
    }
    for (int32_t i = 0; i < resources.bufferCount; ++i)
    {
        const int32_t counter = resources.bufferCounters != nullptr ? resources.bufferCounters[i] : -1;
        const int32_t counterOffset = resources.bufferCounterOffsets != nullptr ? resources.bufferCounterOffsets[i] : -1;
        BindComputeBuffer(ComputeBufferID(uint32_t(resources.bufferValues[i])), resources.bufferBindings[i], counter, counterOffset, true,
                          false);
    }
    for (int32_t i = 0; i < resources.randomWriteCount; ++i)
    {
        // The top bit of the flags says that the target is a texture, bound as an image. Other
        // targets are buffers, bound without a counter and marked as written.
        if (resources.randomWriteFlags[i] & 0x80000000u)
            BindImageTarget(TextureID(resources.randomWriteTextureIDs[i]), resources.randomWriteSlots[i] & 0x7FFFFFFF);
        else
            BindComputeBuffer(ComputeBufferID(uint32_t(resources.randomWriteBufferValues[i])), resources.randomWriteSlots[i], -1, -1, false,
                              true);
    }
}

// Fills a kernel's resource lists from the linked program. Without update the lists are rebuilt.
// With update, existing entries are matched by name ID and only their binding fields are
// rewritten, so what the caller stored in the other fields survives; names not yet listed are not
// added. Constant buffers are the exception, as the kernel's list of them is rebuilt both ways.
void GfxDeviceGLES::ResolveComputeProgramResources(GfxComputeProgram* program, ComputeShaderKernel& kernel,
                                                   std::vector<ComputeShaderCB>& constantBuffers,
                                                   std::vector<ComputeShaderParam>& uniforms, bool update)
{
    if (program == nullptr)
        return;
    if (!update)
    {
        kernel.textures.clear();
        kernel.samplers.clear();
        kernel.buffers.clear();
        kernel.randomWrites.clear();
    }
    kernel.constantBuffers.clear();
    SetProgram(m_Api, m_State, program->glProgram, false, 0, 0);
    GpuProgramParamSet params;
    ReflectGlslProgramParameters(program->glProgram, params, nullptr);
    GLint groupSize[3] = {1, 1, 1};
    m_Api.gl.glGetProgramiv(program->glProgram, GL_COMPUTE_WORK_GROUP_SIZE, groupSize);
    for (int i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = groupSize[i];

    // Appended in both modes; the caller's list is not cleared here.
    for (const ValueParam& value : params.valueParams)
        uniforms.push_back(ComputeParamOf(value));

    // A constant buffer another kernel listed already keeps its members.
    for (const ConstantBufferParam& buffer : params.constantBuffers)
    {
        auto listed = std::find_if(constantBuffers.begin(), constantBuffers.end(),
                                   [&](const ComputeShaderCB& cb) { return cb.nameID == buffer.name; });
        if (listed == constantBuffers.end())
        {
            ComputeShaderCB cb;
            cb.nameID = buffer.name;
            cb.byteSize = buffer.size;
            constantBuffers.push_back(cb);
            // push_back may move the storage and invalidate the iterator, so it is taken again
            // from the new end.
            listed = constantBuffers.end() - 1;
        }
        if (listed->params.empty())
            for (const ValueParam& member : buffer.valueParams)
                listed->params.push_back(ComputeParamOf(member));
        kernel.constantBuffers.push_back(KernelParam(buffer.name, -1, buffer.bindIndex));
    }

    for (const BufferParam& buffer : params.bufferParams)
    {
        if (!update)
        {
            kernel.buffers.push_back(KernelParam(buffer.name, -1, buffer.index, buffer.backendValue, buffer.counterOffset));
            continue;
        }
        ComputeKernelParam* entry = FindKernelParam(kernel.buffers, buffer.name);
        // A buffer may have been listed among the random writes instead, so both lists are
        // searched before it is given up.
        if (entry == nullptr)
            entry = FindKernelParam(kernel.randomWrites, buffer.name);
        if (entry == nullptr)
            continue;
        // The counter fields are set or cleared as a pair, so an entry that had a counter before
        // does not keep a stale offset once the program has none for it.
        const bool counter = buffer.backendValue >= 0;
        entry->fields[2] = buffer.index;
        entry->fields[3] = counter ? buffer.backendValue : -1;
        entry->fields[4] = counter ? buffer.counterOffset : -1;
    }

    // Textures are matched by their name ID (the first field of every entry).
    if (update)
    {
        // Walks backwards because erasing shifts the later entries down; those have been visited
        // already. Samplers run parallel to the textures by index, so both lists must lose the
        // same position or later textures would pick up a neighbour's sampler.
        for (size_t i = kernel.textures.size(); i-- > 0;)
        {
            const int32_t nameID = kernel.textures[i].fields[0];
            const auto texture = std::find_if(params.textureParams.begin(), params.textureParams.end(),
                                              [&](const TextureParam& t) { return t.name == nameID; });
            if (texture == params.textureParams.end())
            {
                kernel.textures.erase(kernel.textures.begin() + std::ptrdiff_t(i));
                if (i < kernel.samplers.size())
                    kernel.samplers.erase(kernel.samplers.begin() + std::ptrdiff_t(i));
                continue;
            }
            int32_t& unit = kernel.textures[i].fields[2];
            // Replaces the unit and keeps the upper half: 0x00020003 with a new index of 5 becomes
            // 0x00020005.
            unit = int32_t((uint32_t(unit) & 0xFFFF0000u) | (uint32_t(texture->index) & 0xFFFFu));
            if (i < kernel.samplers.size())
                kernel.samplers[i].second = texture->index;
        }
    }
    else
    {
        for (const TextureParam& texture : params.textureParams)
        {
            kernel.textures.push_back(KernelParam(texture.name, -1, texture.index));
            // Added together with the texture to keep the two lists at equal length.
            kernel.samplers.push_back(std::make_pair(-1, 0));
        }
    }

    for (const UAVParam& target : params.uavParams)
    {
        if (!update)
            kernel.randomWrites.push_back(KernelParam(target.name, -1, target.index));
        else if (ComputeKernelParam* entry = FindKernelParam(kernel.randomWrites, target.name))
            entry->fields[2] = target.index;
    }
}

// The mask has to be set right before the barriers are applied, and the barriers have to precede
// the dispatch, so that the kernel sees earlier shader writes. Pending bits outside the dispatch
// mask wait for a later command.
void GfxDeviceGLES::DispatchComputeProgram(GfxComputeProgram* program, uint32_t x, uint32_t y, uint32_t z)
{
    if (program == nullptr)
        return;
    SetProgram(m_Api, m_State, program->glProgram, false, 0, 0);
    m_EnabledBarriers = kBarriersDispatch;
    ApplyPendingBarriers();
    m_Api.DispatchCompute(x, y, z);
}

// Same sequence as the direct dispatch, with the group counts read by the GPU from the arguments
// buffer at a byte offset. Without a program or an existing GL buffer nothing is dispatched and
// the pending barriers stay as they are.
void GfxDeviceGLES::DispatchComputeProgramIndirect(GfxComputeProgram* program, ComputeBufferID arguments, uint32_t offset)
{
    if (program == nullptr || arguments.m_ID == 0)
        return;
    const uint32_t argumentBuffer = ComputeBufferName(arguments);
    if (argumentBuffer == 0)
        return;
    SetProgram(m_Api, m_State, program->glProgram, false, 0, 0);
    m_EnabledBarriers = kBarriersDispatch;
    ApplyPendingBarriers();
    // The dispatch mask has no command barrier: arguments a kernel wrote get theirs here.
    const BufferGLES* buffer = FindComputeBuffer(arguments);
    if (buffer->computeState != nullptr)
        BarrierIfNewer(buffer->computeState->gpuWriteStamp, kCommandBarrier);
    m_Api.DispatchComputeIndirect(argumentBuffer, offset);
}
