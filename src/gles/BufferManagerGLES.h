#pragma once
// The process-wide recycler of data buffers. It learns when the GPU has finished with a
// buffer (through fences, or a fixed lag of four frames without them), hands finished
// buffers to requests of the same usage and a similar size, and deletes buffers nobody has
// used for a while.
#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "gles/DataBufferGLES.h"

class GLWrapperGLES;
struct __GLsync;

class alignas(16) BufferManagerGLES
{
public:
    static constexpr uint32_t kFirstFrame = 4;
    static constexpr uint32_t kPruneInterval = 10;
    static constexpr float kPruneScore = 59.0f;

    explicit BufferManagerGLES(GLWrapperGLES& wrapper);
    // Deletes every pending and free buffer.
    ~BufferManagerGLES();
    BufferManagerGLES(const BufferManagerGLES&) = delete;
    BufferManagerGLES& operator=(const BufferManagerGLES&) = delete;

    // The single instance over the current wrapper, made on first use.
    static BufferManagerGLES& Get();
    // Device shutdown: deletes every pooled buffer and the instance; a later Get makes a new one.
    static void Destroy();

    DataBufferGLES* AcquireBuffer(uint64_t size, int32_t usage, bool zeroFill);
    void ReleaseBuffer(DataBufferGLES* buffer);
    // Once per frame, at its end.
    void AdvanceFrame();
    // After a lost context: forgets every pooled buffer without deleting its GL name.
    void DropAllAfterContextLoss();

    bool IsInFlight(const DataBufferGLES& buffer) const;
    GLWrapperGLES& GetWrapper() const { return m_Wrapper; }

    uint32_t currentFrame = kFirstFrame;
    uint32_t lastCompletedFrame = 0;
    std::vector<DataBufferGLES*> pendingRelease;
    std::multimap<uint64_t, DataBufferGLES*> freeBuffers[kDataBufferUsageCount];
    std::list<std::pair<__GLsync*, uint32_t>> fences;

private:
    void FileFree(DataBufferGLES* buffer);
    void Prune();
    void DeleteAll(bool keepNames);

    GLWrapperGLES& m_Wrapper;
};
