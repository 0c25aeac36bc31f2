/*
 * Keeps shader constants in CPU copies and brings them to GL uniform buffers at commit time.
 * Entries are found by a key of size and name, and then addressed by index. Writes change only the
 * CPU copy and set its dirty flag. Commit uploads the dirty copies and binds each buffer that has
 * a bind index, putting a stereo variant in its place when a single eye is drawn. Entries are only
 * ever appended, so an index stays valid until Clear.
 */
#include "gles/ConstantBufferGLES.h"

#include <cstring>

#include "core/logging/Log.h"
#include "gles/BufferManagerGLES.h"
#include "gles/DataBufferGLES.h"
#include "gles/GLWrapperGLES.h"

ConstantBufferListGLES::ConstantBufferListGLES(GLWrapperGLES& wrapper, BufferManagerGLES& manager) : m_Wrapper(wrapper), m_Manager(manager)
{
}

ConstantBufferListGLES::~ConstantBufferListGLES()
{
    Clear();
}

// The sum is taken in 64 bits so that it cannot wrap. For a 64-byte buffer, 32 bytes at offset 48
// are cut to 16, and a write at offset 64 or beyond gives 0.
uint32_t ConstantBufferListGLES::ClampedLength(ConstantBufferGLES& buffer, uint32_t offset, uint32_t length)
{
    // Offsets and lengths come from program reflection: never let them write past the copy.
    const uint64_t end = uint64_t(offset) + length;
    if (end <= buffer.size)
        return length;
    if (!buffer.reportedOverrun)
    {
        buffer.reportedOverrun = true;
        PrintConsoleError("Constant buffer write of %u bytes at offset %u runs past the buffer's %u bytes; the write is cut to fit\n", length,
                          offset, buffer.size);
    }
    return offset >= buffer.size ? 0 : buffer.size - offset;
}

int32_t ConstantBufferListGLES::FindIndex(uint64_t key) const
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].key == key)
            return int32_t(i);
    return -1;
}

// A null data pointer only looks up or creates the entry. Since the size is part of the key, the
// same name with two sizes makes two separate entries.
int32_t ConstantBufferListGLES::FindOrCreate(uint64_t key, const void* data, uint32_t length)
{
    const int32_t found = FindIndex(key);
    if (found >= 0)
    {
        ConstantBufferGLES& buffer = *m_Entries[size_t(found)].buffer;
        if (data != nullptr)
        {
            std::memcpy(buffer.data, data, ClampedLength(buffer, 0, length));
            buffer.dirty = true;
        }
        return found;
    }
    ConstantBufferGLES* buffer = new ConstantBufferGLES();
    buffer->size = uint32_t(key >> 32);
    // The parentheses zero the copy, so bytes that are never written upload as 0. The dirty flag
    // starts out true, which makes the first Commit upload even an untouched buffer.
    buffer->data = new uint8_t[buffer->size]();
    if (data != nullptr)
        std::memcpy(buffer->data, data, ClampedLength(*buffer, 0, length));
    buffer->gpuBuffer = m_Manager.AcquireBuffer(buffer->size, kDataBufferConstant, false);
    m_Entries.push_back(Entry{key, buffer});
    return int32_t(m_Entries.size() - 1);
}

// A negative bindIndex is ignored here; unbinding goes through ResetBindings or MoveBinding.
void ConstantBufferListGLES::SetBinding(int32_t index, int32_t bindIndex)
{
    if (IsValid(index) && bindIndex >= 0)
        m_Entries[size_t(index)].buffer->bindIndex = int16_t(bindIndex);
}

void ConstantBufferListGLES::MoveBinding(int32_t fromIndex, int32_t toIndex)
{
    if (!IsValid(fromIndex) || !IsValid(toIndex))
        return;
    ConstantBufferGLES& from = *m_Entries[size_t(fromIndex)].buffer;
    // Read before it is cleared, so moving a binding onto the same entry leaves it unchanged. An
    // unbound source makes the target unbound too.
    const int16_t bindIndex = from.bindIndex;
    from.bindIndex = -1;
    m_Entries[size_t(toIndex)].buffer->bindIndex = bindIndex;
}

void ConstantBufferListGLES::ResetBindings()
{
    for (Entry& entry : m_Entries)
        entry.buffer->bindIndex = -1;
}

void ConstantBufferListGLES::UpdateData(int32_t index, uint32_t offset, const void* source, uint32_t length)
{
    if (!IsValid(index))
        return;
    ConstantBufferGLES& buffer = *m_Entries[size_t(index)].buffer;
    const uint32_t fitting = ClampedLength(buffer, offset, length);
    if (fitting == 0)
        return;
    uint8_t* target = buffer.data + offset;
    // Redundant writes cost a comparison only.
    if (fitting == 4)
    {
        // memcpy avoids an unaligned read. The comparison is on bits, so 0.0 and -0.0 count as
        // different.
        uint32_t was, now;
        std::memcpy(&was, target, 4);
        std::memcpy(&now, source, 4);
        if (was == now)
            return;
    }
    else if (std::memcmp(target, source, fitting) == 0)
    {
        return;
    }
    std::memcpy(target, source, fitting);
    buffer.dirty = true;
}

// All three names are looked up with the same size, and the variants must already be in the list.
// A missing one is stored as null, and Commit then falls back to the target's own copy. The
// pointers survive growth of the list because each buffer is allocated on its own.
void ConstantBufferListGLES::SetStereoPair(uint32_t leftName, uint32_t rightName, uint32_t targetName, uint32_t size)
{
    const int32_t target = FindIndex(MakeKey(size, targetName));
    if (target < 0)
        return;
    const int32_t left = FindIndex(MakeKey(size, leftName));
    const int32_t right = FindIndex(MakeKey(size, rightName));
    ConstantBufferGLES& buffer = *m_Entries[size_t(target)].buffer;
    buffer.leftEye = left >= 0 ? m_Entries[size_t(left)].buffer : nullptr;
    buffer.rightEye = right >= 0 ? m_Entries[size_t(right)].buffer : nullptr;
}

void ConstantBufferListGLES::Commit(int32_t eye, bool stereoOnly)
{
    for (Entry& entry : m_Entries)
    {
        ConstantBufferGLES* buffer = entry.buffer;
        ConstantBufferGLES* source = buffer;
        if (eye != kEyeBoth)
        {
            // Equal pointers mean the buffer has no variants or the same one for both eyes, so
            // switching eyes changes nothing for it.
            if (stereoOnly && buffer->leftEye == buffer->rightEye)
                continue;
            ConstantBufferGLES* variant = eye == kEyeLeft ? buffer->leftEye : buffer->rightEye;
            if (variant != nullptr)
                source = variant;
        }
        if (source->dirty)
        {
            // Replace, rather than wait for, a GPU copy still in use.
            if (source->gpuBuffer->IsInFlight())
            {
                source->gpuBuffer->Release();
                source->gpuBuffer = m_Manager.AcquireBuffer(source->size, kDataBufferConstant, false);
            }
            source->gpuBuffer->Upload(0, source->size, source->data);
            source->dirty = false;
        }
        // The slot comes from the entry, the contents from the chosen variant: a target bound at 3
        // puts its left variant at 3 for the left eye. The bind follows the upload because the
        // upload may have replaced gpuBuffer.
        if (buffer->bindIndex >= 0)
            m_Wrapper.BindUniformBuffer(buffer->bindIndex, source->gpuBuffer->buffer);
    }
}

void ConstantBufferListGLES::MarkBoundInUse()
{
    for (Entry& entry : m_Entries)
        if (entry.buffer->gpuBuffer != nullptr && entry.buffer->bindIndex >= 0)
            entry.buffer->gpuBuffer->RecordUse();
}

// Hands the GL buffers back through the manager, which must therefore outlive this list. Indices
// and stereo pointers obtained earlier are invalid afterwards.
void ConstantBufferListGLES::Clear()
{
    for (Entry& entry : m_Entries)
    {
        delete[] entry.buffer->data;
        if (entry.buffer->gpuBuffer != nullptr)
            entry.buffer->gpuBuffer->Release();
        delete entry.buffer;
    }
    m_Entries.clear();
}
