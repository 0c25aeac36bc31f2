#pragma once
// The device client over the recording device, with the test worker installed as the worker
// maker; and a drain that decodes what the client published so far on the test's thread.
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/recording/GfxDeviceRecording.h"
#include "gfx/threaded/GfxCommandDecoder.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "TestGfxDeviceWorker.h"

class ScopedTestWorkers
{
public:
    ScopedTestWorkers() { m_Previous = SetGfxDeviceWorkerCreateFunction(&TestGfxDeviceWorker::Create); }
    ~ScopedTestWorkers() { SetGfxDeviceWorkerCreateFunction(m_Previous); }

private:
    GfxDeviceWorkerCreateFunction m_Previous;
};

// A client (threaded or forwarding) that owns a recording device; the worker's thread is not
// started, so the test reads the queue itself.
struct ClientOverRecording
{
    explicit ClientOverRecording(bool threaded, size_t queueSize = GfxDeviceClient::kCommandQueueSize)
    {
        client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, threaded, queueSize);
        real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)();
        client->SetRealDevice(real);
        real->ClearCalls();
        if (client->GetCommandQueue() != nullptr)
            decoder = std::make_unique<GfxCommandDecoder>(*client->GetCommandQueue());
    }
    ~ClientOverRecording() { DeleteLabelled(client, kMemGfxDevice); }

    ThreadedStreamBuffer& Queue() { return *client->GetCommandQueue(); }
    size_t WritePosition() { return Queue().GetWritePosition(); }

    // Every published command not read yet.
    std::vector<GfxDecodedCommand> Drain()
    {
        std::vector<GfxDecodedCommand> commands;
        ThreadedStreamBuffer& queue = Queue();
        GfxDecodedCommand command;
        while (queue.GetWriterPublishedPosition() != queue.GetReaderPublishedPosition() && decoder->ReadCommand(command))
            commands.push_back(command);
        return commands;
    }
    // Publishes what was written, then drains.
    std::vector<GfxDecodedCommand> SubmitAndDrain()
    {
        Queue().WriteSubmitData();
        return Drain();
    }

    ScopedTestWorkers workers;
    GfxDeviceClient* client = nullptr;
    GfxDeviceRecording* real = nullptr;
    std::unique_ptr<GfxCommandDecoder> decoder;
};
