#pragma once
// The render worker: on the thread "TolvaGfxDeviceWorker" it reads the device client's
// commands one at a time and performs them on the real device, with the client's handles
// turned into the real objects they hold. It also replays display lists and nested streams,
// makes the real objects behind the client's proxies, fills and draws the chunks of the
// client's threaded dynamic buffer, and answers the client's waits (replies, presents, CPU
// fences, GPU-program requests).
//
// Payloads are trusted: only the client writes them. The worker checks nothing in them but the
// range of a buffer write.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/threaded/GfxDeviceWorker.h"

class GfxCommandReader;

class GfxRenderWorker : public GfxDeviceWorker
{
public:
    // The read position is released at least every this many commands.
    static constexpr uint32_t kCommandsPerRelease = 64;

    explicit GfxRenderWorker(ThreadedStreamBuffer* stream);

    // Runs commands until one ends the loop (quit, or the end of a recorded stream).
    void Run(ThreadedStreamBuffer& stream) override;
    // Reads and performs one command; true ends the loop.
    bool RunCommand(ThreadedStreamBuffer& stream);
    // Replays a list's recorded bytes (as patched) up to their end command.
    void RunDisplayList(ThreadedDisplayList& list) override;
    // Logs an id this worker does not perform; nothing of its payload is skipped.
    virtual void ReportUnhandledCommand(uint32_t id);

    // A data block as the client wrote it: by pointer (the client keeps the memory), streamed
    // into the scratch buffer when it is larger than half the ring, else in place after
    // releasing the read position so the bytes stay protected until ReleaseBufferData.
    const void* ReadBufferData(GfxCommandReader& reader, size_t size, bool byPointer);
    // The device has used the block: releases the read position and frees the scratch buffer.
    void ReleaseBufferData(GfxCommandReader& reader);

    uint32_t GetLastCommand() const { return m_LastCommand; }
    bool IsScratchInUse() const { return m_Scratch.capacity() != 0; }
    const uint8_t* GetScratchData() const { return m_Scratch.data(); }

    // The reader's idle hook: odd when the worker starts waiting for commands, even when the
    // wait ends. The waits add up between BeginFrameStats and EndFrameStats.
    static void WorkerIdleHook(int sleeping);
    // Nanoseconds waited since the last BeginFrameStats.
    static uint64_t GetAccumulatedWaitNanoseconds();
    static void ResetAccumulatedWait();

private:
    bool RunCommandWithId(uint32_t id, GfxCommandReader& reader);
    void RunDynamicVBOReleaseChunk(GfxCommandReader& reader);
    void RunDynamicVBODrawChunk(GfxCommandReader& reader);
    // The real buffer's chunk that holds a client chunk's bytes, for the rest of the frame.
    void RememberRealChunk(const DynamicVBOChunkHandle& client, const DynamicVBOChunkHandle& real);
    DynamicVBOChunkHandle RealChunkFor(const DynamicVBOChunkHandle& client) const;
    struct ChunkPair
    {
        DynamicVBOChunkHandle client;
        DynamicVBOChunkHandle real;
    };
    std::vector<ChunkPair> m_RealChunks;
    void RunDisplayListCall(GfxCommandReader& reader);
    void RunTextureUpload(uint32_t id, GfxCommandReader& reader);
    void RunBufferWrite(GfxCommandReader& reader);

    dynamic_array<uint8_t> m_Scratch{kMemDynamicArray};
    uint32_t m_LastCommand = 0;
};
