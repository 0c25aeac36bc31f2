#pragma once
// The device client over the recording device, with the test worker installed as the worker
// maker; a drain that decodes what the client published so far on the test's thread; and a
// client made by the engine's creation path whose test worker runs on its own thread.
#include <memory>
#include <vector>

#include "../GfxTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/device/GfxDeviceSetup.h"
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
    explicit ClientOverRecording(bool threaded, size_t queueSize = GfxDeviceClient::kCommandQueueSize,
                                 GfxDeviceRenderer renderer = kGfxRendererNull)
    {
        client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, threaded, queueSize);
        real = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice, renderer);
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

// The bytes of a value or a region, as a decoded command item holds them.
inline std::vector<uint8_t> BytesOf(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    return std::vector<uint8_t>(bytes, bytes + size);
}
template<class T>
std::vector<uint8_t> BytesOf(const T& value)
{
    return BytesOf(&value, sizeof(T));
}

// The real device the creation path made last.
inline GfxDeviceRecording* gCreatedDevice = nullptr;

inline GfxDevice* CreateRecordingDevice(int32_t renderer)
{
    gCreatedDevice = TOLVA_NEW(GfxDeviceRecording, kMemGfxDevice)(kMemGfxDevice, GfxDeviceRenderer(renderer));
    return gCreatedDevice;
}

// A client whose test worker runs on its own thread, made by the engine's creation path for
// the rendering API's renderer.
struct ThreadedClient
{
    explicit ThreadedClient(int32_t api = kTolvaRenderingAPINone) : shell(api)
    {
        SetRequestedGfxThreadingMode(kGfxThreadingModeThreaded);
        SetGfxDeviceCreateOverride(&CreateRecordingDevice);
        device = InitializeGfxDevice();
        client = dynamic_cast<GfxDeviceClient*>(device);
        worker = client != nullptr ? static_cast<TestGfxDeviceWorker*>(client->GetWorker()) : nullptr;
        real = gCreatedDevice;
    }
    ~ThreadedClient()
    {
        DestroyGfxDevice();
        SetGfxDeviceCreateOverride(nullptr);
        SetRequestedGfxThreadingMode(kGfxThreadingModeNotSet);
    }

    ScopedTestWorkers workers;
    RecordingGfxServices services;
    ScopedShellHooks shell;
    GfxDevice* device = nullptr;
    GfxDeviceClient* client = nullptr;
    TestGfxDeviceWorker* worker = nullptr;
    GfxDeviceRecording* real = nullptr;
};
