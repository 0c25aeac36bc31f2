/*
 * Wraps one GL buffer name whose storage is usually specified late. The constructor records size
 * and usage, and unless a zero fill is asked for, the first upload, map, copy or EnsureStorage
 * call gets the storage through Recreate. Uploads, maps and clears go to the manager's wrapper
 * with a target class derived from the usage. RecordUse stamps the manager's frame on the buffer,
 * while IsInFlight and Release leave the decision to the manager.
 */
#include "gles/DataBufferGLES.h"

#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/BufferManagerGLES.h"
#include "gles/GLEnumsGLES.h"
#include "gles/GLWrapperGLES.h"

namespace
{
// Indexed by DataBufferUsageGLES, so the order must follow that enum: usage 3, the GPU-written
// vertices, gives GL_STREAM_COPY.
constexpr uint32_t kGLUsageOfUsage[kDataBufferUsageCount] = {
    GL_STATIC_DRAW, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STREAM_COPY, GL_STATIC_DRAW, GL_DYNAMIC_DRAW,
    GL_STREAM_DRAW, GL_STATIC_DRAW,  GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW, GL_DYNAMIC_DRAW,
};

bool IsValidUsage(int32_t usage)
{
    return usage >= 0 && usage < kDataBufferUsageCount;
}
} // namespace

uint32_t GetDataBufferGLUsage(int32_t usage)
{
    if (IsValidUsage(usage))
        return kGLUsageOfUsage[usage];
    PrintConsole("ERROR: Invalid DataBufferGLES usage: %d", usage);
    return GL_DYNAMIC_DRAW;
}

// The copy-write target is preferred because binding to it disturbs no draw state, whereas the
// element array binding belongs to the bound vertex array object. With bindBuffersToAnyTarget set,
// vertex and index usages go to their own targets instead.
int32_t GetDataBufferTargetClass(int32_t usage)
{
    const GLESCaps& gles = GetGraphicsCaps().gles;
    const int32_t general = gles.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
    switch (usage)
    {
        case kDataBufferVertexStatic:
        case kDataBufferVertexDynamic:
        case kDataBufferVertexStream:
            return gles.bindBuffersToAnyTarget ? kGLBufferArray : general;
        case kDataBufferIndexStatic:
        case kDataBufferIndexDynamic:
        case kDataBufferIndexStream:
            if (gles.bindBuffersToAnyTarget)
                return kGLBufferElementArray;
            return gles.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferElementArray;
        case kDataBufferVertexGPUWritten:
        case kDataBufferUnused:
        case kDataBufferConstant:
        case kDataBufferCompute:
        case kDataBufferCounterStaging:
            return general;
        default:
            return kInvalidBufferTargetClassGLES;
    }
}

DataBufferGLES::DataBufferGLES(BufferManagerGLES& owner, uint64_t bytes, int32_t usageIndex, bool zeroFill)
    : manager(&owner), size(bytes), usage(usageIndex), glUsage(GetDataBufferGLUsage(usageIndex))
{
    if (!zeroFill)
        return;
    Recreate(size, nullptr);
    Wrapper().ClearBuffer(buffer, TargetClass(), 0, size);
}

DataBufferGLES::~DataBufferGLES()
{
    if (buffer != 0)
        Wrapper().DeleteBuffer(buffer);
}

GLWrapperGLES& DataBufferGLES::Wrapper() const
{
    return manager->GetWrapper();
}

int32_t DataBufferGLES::TargetClass() const
{
    // The wrapper indexes its binding cache by the class: an invalid usage binds where the
    // general buffers go rather than past the cache.
    const int32_t targetClass = GetDataBufferTargetClass(usage);
    if (targetClass != kInvalidBufferTargetClassGLES)
        return targetClass;
    return GetGraphicsCaps().gles.hasCopyBuffer ? kGLBufferCopyWrite : kGLBufferArray;
}

// An existing name is kept and only its storage is replaced, so the old contents are lost.
void DataBufferGLES::Recreate(uint64_t newSize, const void* data)
{
    GLWrapperGLES& wrapper = Wrapper();
    const int32_t targetClass = TargetClass();
    if (buffer != 0 && buffer != kGLNoName)
        wrapper.BufferData(buffer, targetClass, newSize, data, glUsage);
    else
        buffer = wrapper.CreateBuffer(targetClass, newSize, data, glUsage);
    size = newSize;
    allocated = true;
}

void DataBufferGLES::EnsureStorage(uint64_t wanted)
{
    // Never shrinks. With size 1000 and no storage yet, a wish for 600 specifies 1000 bytes; with
    // storage in place, a wish for 1500 replaces it with 1500 empty bytes.
    if (!allocated || size < wanted)
        Recreate(wanted > size ? wanted : size, nullptr);
}

void DataBufferGLES::Upload(uint64_t offset, uint64_t length, const void* data)
{
    if (!allocated)
    {
        // A whole upload specifies the storage with its data in one call.
        if (offset == 0 && length == size)
        {
            Recreate(size, data);
            return;
        }
        // A partial upload needs the full storage first, since BufferSubData can only write into
        // storage that exists.
        Recreate(size, nullptr);
    }
    if (data != nullptr)
        Wrapper().BufferSubData(buffer, TargetClass(), offset, length, data);
}

void* DataBufferGLES::Map(uint64_t offset, uint64_t length, uint32_t access)
{
    if (!allocated)
        Recreate(size, nullptr);
    // Set again by each map: true only when reading is asked for without writing.
    readOnlyMapping = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return Wrapper().MapBuffer(buffer, TargetClass(), offset, length, access);
}

void DataBufferGLES::Unmap()
{
    Wrapper().UnmapBuffer(buffer, TargetClass());
}

void DataBufferGLES::FlushMappedRange(uint64_t offset, uint64_t length)
{
    // Without ranged mapping this does nothing.
    if (GetGraphicsCaps().gles.hasMapBufferRange)
        Wrapper().FlushMappedBuffer(buffer, TargetClass(), offset, length);
}

void DataBufferGLES::CopyFrom(DataBufferGLES& source, uint64_t readOffset, uint64_t writeOffset, uint64_t length)
{
    if (!allocated)
        Recreate(size, nullptr);
    Wrapper().CopyBufferSubData(source.buffer, buffer, readOffset, writeOffset, length);
}

void DataBufferGLES::RecordUse()
{
    lastUseFrame = manager->currentFrame;
}

bool DataBufferGLES::IsInFlight() const
{
    return manager->IsInFlight(*this);
}

void DataBufferGLES::Release()
{
    manager->ReleaseBuffer(this);
}
