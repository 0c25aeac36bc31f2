/*
 * Recycles GL data buffers by usage and size, so that storage the GPU may still read is set aside
 * instead of being overwritten. A released buffer goes straight to its usage's free pool if the
 * GPU is done with it, and otherwise waits in pendingRelease. AdvanceFrame closes the frame,
 * learns which earlier frames are complete, and moves finished buffers from the waiting list to
 * the pools. AcquireBuffer takes from the pools first and creates a buffer only when nothing fits.
 * All of this rests on two frame counters compared with each buffer's lastUseFrame.
 */
#include "gles/BufferManagerGLES.h"

#include <algorithm>

#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gles/GLWrapperGLES.h"

namespace
{
BufferManagerGLES* gBufferManager = nullptr;

// Keeps an out-of-range usage from indexing past the freeBuffers array.
bool IsPooledUsage(int32_t usage)
{
    return usage >= 0 && usage < kDataBufferUsageCount;
}

uint64_t MinBufferSize()
{
    return uint64_t(std::max(GetGraphicsCaps().gles.minBufferSize, 0));
}

void FreeDataBuffer(DataBufferGLES* buffer)
{
    TOLVA_DELETE(buffer, kMemGfxDevice);
}
} // namespace

BufferManagerGLES::BufferManagerGLES(GLWrapperGLES& wrapper) : m_Wrapper(wrapper)
{
}

BufferManagerGLES::~BufferManagerGLES()
{
    DeleteAll(false);
    // The list holds bare GL sync handles, so emptying it would not delete them.
    for (auto& fence : fences)
        m_Wrapper.gl.glDeleteSync(fence.first);
}

BufferManagerGLES& BufferManagerGLES::Get()
{
    if (gBufferManager == nullptr)
        gBufferManager = TOLVA_NEW_ALIGNED(BufferManagerGLES, kMemGfxDevice, 16)(*GLWrapperGLES::GetCurrent());
    return *gBufferManager;
}

void BufferManagerGLES::Destroy()
{
    TOLVA_DELETE(gBufferManager, kMemGfxDevice);
}

// With frame 6 completed and frame 9 current, a buffer last used in frame 8 is in flight, while
// one last used in frame 6 is not.
bool BufferManagerGLES::IsInFlight(const DataBufferGLES& buffer) const
{
    // A use stamped after the current frame belongs to an earlier life of the counter.
    return buffer.lastUseFrame <= currentFrame && lastCompletedFrame < buffer.lastUseFrame;
}

DataBufferGLES* BufferManagerGLES::AcquireBuffer(uint64_t size, int32_t usage, bool zeroFill)
{
    const uint64_t minSize = MinBufferSize();
    if (IsPooledUsage(usage))
    {
        std::multimap<uint64_t, DataBufferGLES*>& pool = freeBuffers[usage];
        auto found = pool.lower_bound(size);
        // Compute buffers are reused at their exact size only; others up to half as large again.
        const uint64_t limit = usage == kDataBufferCompute ? size : std::max(size * 3 / 2, minSize);
        // lower_bound gives the smallest buffer that is big enough, so if it exceeds the limit,
        // the rest of the pool does too. A 1000-byte vertex request accepts up to 1500 bytes, or
        // up to the minimum size where that is larger.
        if (found != pool.end() && found->first <= limit)
        {
            DataBufferGLES* buffer = found->second;
            pool.erase(found);
            if (zeroFill)
            {
                buffer->EnsureStorage(buffer->size);
                m_Wrapper.ClearBuffer(buffer->buffer, GetDataBufferTargetClass(usage), 0, size);
            }
            return buffer;
        }
    }
    const uint64_t newSize = usage == kDataBufferCompute ? size : std::max(size, minSize);
    return TOLVA_NEW_ALIGNED(DataBufferGLES, kMemGfxDevice, 16)(*this, newSize, usage, zeroFill);
}

void BufferManagerGLES::FileFree(DataBufferGLES* buffer)
{
    if (!IsPooledUsage(buffer->usage))
    {
        // Nothing asks for an invalid usage again: such a buffer is not kept.
        FreeDataBuffer(buffer);
        return;
    }
    freeBuffers[buffer->usage].emplace(buffer->size, buffer);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    if (IsInFlight(*buffer))
        pendingRelease.push_back(buffer);
    else
        FileFree(buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    if (GetGraphicsCaps().gles.hasFenceSync)
    {
        GLEntryPointsGLES& gl = m_Wrapper.gl;
        while (!fences.empty())
        {
            // A zero timeout polls without blocking. Fences complete in the order they were
            // issued, so the first unsignalled one ends the search.
            const GLenum result = gl.glClientWaitSync(fences.front().first, 0, 0);
            if (result != GL_ALREADY_SIGNALED)
                break;
            lastCompletedFrame = fences.front().second;
            gl.glDeleteSync(fences.front().first);
            fences.pop_front();
        }
        // Tagged with the frame now ending, hence issued before currentFrame moves on.
        fences.emplace_back(gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), currentFrame);
    }
    else
    {
        // This counter starts at 0 and currentFrame at 4, and both rise by one per call. A buffer
        // used in frame 10 is therefore finished when frame 14 begins.
        ++lastCompletedFrame;
    }
    ++currentFrame;

    for (size_t i = 0; i < pendingRelease.size();)
    {
        DataBufferGLES* buffer = pendingRelease[i];
        if (IsInFlight(*buffer))
        {
            ++i;
            continue;
        }
        // Fills the gap with the last element, which has not been checked yet, so i stays where it
        // is.
        pendingRelease[i] = pendingRelease.back();
        pendingRelease.pop_back();
        FileFree(buffer);
    }

    if (currentFrame % kPruneInterval == 0)
        Prune();
}

void BufferManagerGLES::Prune()
{
    // Big buffers go sooner: the size adds up to 50 frames' worth to the idle time.
    for (std::multimap<uint64_t, DataBufferGLES*>& pool : freeBuffers)
    {
        for (auto it = pool.begin(); it != pool.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float idle = float(uint32_t(currentFrame - buffer->lastUseFrame));
            // One point per 6000 bytes: a 600,000-byte buffer reaches the cap of 50 and qualifies
            // after 9 idle frames, a 600-byte one only after 59.
            const float score = idle + std::min(float(double(buffer->size) * 0.00016666666), 50.0f);
            if (score >= kPruneScore && !IsInFlight(*buffer))
            {
                it = pool.erase(it);
                FreeDataBuffer(buffer);
            }
            else
            {
                ++it;
            }
        }
    }
}

void BufferManagerGLES::DeleteAll(bool keepNames)
{
    auto drop = [keepNames](DataBufferGLES* buffer) {
        // A name from a lost context may belong to something else in the new one, so it is cleared
        // before the object is freed.
        if (keepNames)
            buffer->buffer = 0;
        FreeDataBuffer(buffer);
    };
    for (DataBufferGLES* buffer : pendingRelease)
        drop(buffer);
    pendingRelease.clear();
    for (std::multimap<uint64_t, DataBufferGLES*>& pool : freeBuffers)
    {
        for (auto& entry : pool)
            drop(entry.second);
        pool.clear();
    }
}

void BufferManagerGLES::DropAllAfterContextLoss()
{
    DeleteAll(true);
    // The fences belonged to the lost context.
    fences.clear();
}
