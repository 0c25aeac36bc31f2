#pragma once
// A render worker over a ring stream that the test writes with the command writer, replaying
// on a recording device; the test steps the worker on its own thread.
#include <cstdint>

#include "GfxClientTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/threaded/GfxCommandTable.h"
#include "gfx/threaded/GfxCommandWriter.h"
#include "gfx/threaded/GfxRenderWorker.h"

class SteppedRenderWorker final : public GfxRenderWorker
{
public:
    using GfxRenderWorker::GfxRenderWorker;
    using GfxDeviceWorker::SetCompletedFence;
};

struct WorkerOverStream
{
    explicit WorkerOverStream(size_t size = 0x10000)
        : stream(ThreadedStreamBuffer::kModeThreaded, size, kMemGfxThread), writer(&stream), worker(&stream)
    {
        real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice);
        worker.SetRealDevice(real);
    }
    ~WorkerOverStream() { DeleteLabelled(real, kMemGfxDevice); }

    // A command id; the payload follows through writer.
    GfxCommandWriter& Begin(uint32_t id)
    {
        writer.Write<uint32_t>(id);
        return writer;
    }
    void Viewport(int32_t x)
    {
        Begin(kGfxCmdSetViewport).Write(RectInt{x, 0, 8, 8});
    }
    // Publishes what was written and runs commands until that much was read.
    void RunAll()
    {
        writer.Submit();
        while (stream.GetReadPosition() != stream.GetWritePosition())
            worker.RunCommand(stream);
    }

    ThreadedStreamBuffer stream;
    GfxCommandWriter writer;
    SteppedRenderWorker worker;
    GfxDeviceRecording* real = nullptr;
};

// A threaded client whose queue a render worker reads on the test's thread.
struct SteppedClient
{
    explicit SteppedClient(size_t queueSize = GfxDeviceClient::kCommandQueueSize)
        : device(true, queueSize), worker(device.client->GetCommandQueue())
    {
        worker.SetRealDevice(device.real);
    }
    // Runs every command published so far.
    void Step()
    {
        ThreadedStreamBuffer& queue = device.Queue();
        queue.WriteSubmitData();
        while (queue.GetReadPosition() != queue.GetWritePosition())
            worker.RunCommand(queue);
    }
    size_t WritePosition() { return device.WritePosition(); }

    ClientOverRecording device;
    SteppedRenderWorker worker;
};

// A client over a recording device with the render worker: in threading mode 1 (forwarding;
// the worker replays display lists on the calling thread) or 2 (the worker on its own thread).
struct ClientOverRenderWorker
{
    explicit ClientOverRenderWorker(bool threaded, GfxDeviceRenderer renderer = kGfxRendererNull)
    {
        client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, threaded);
        real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice, renderer);
        client->SetRealDevice(real);
        if (threaded)
            started = client->StartWorkerThread();
        Sync();
        real->ClearCalls();
    }
    ~ClientOverRenderWorker() { DeleteLabelled(client, kMemGfxDevice); }
    // Everything recorded so far has reached the real device.
    void Sync() { client->FinishRendering(); }

    GfxDeviceClient* client = nullptr;
    GfxDeviceRecording* real = nullptr;
    bool started = true;
};
