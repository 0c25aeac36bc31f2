// Recording a frame of 1,000 state changes and draws through the threaded device client (a
// render worker on its own thread reads and steps over every command) against the same calls
// made directly on the null device. "client_over_direct" is the client's recording time per
// frame over the direct device's in the same run.
#include <benchmark/benchmark.h>

#include <chrono>

#include "core/memory/MemoryManager.h"
#include "gfx/null/GfxDeviceNull.h"
#include "gfx/threaded/GfxCommandDecoder.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedDisplayList.h"

namespace
{
constexpr int kCallsPerFrame = 1000;

// Reads every command and performs only what the client waits for.
class SteppingWorker final : public GfxDeviceWorker
{
public:
    using GfxDeviceWorker::GfxDeviceWorker;
    // Lists are stepped through like the queue.
    void RunDisplayList(ThreadedDisplayList& list) override
    {
        ThreadedStreamBuffer recorded;
        recorded.CreateOverExternalBuffer(list.GetRecordedBytes().data(), list.GetRecordedBytes().size());
        GfxCommandDecoder decoder(recorded);
        GfxDecodedCommand command;
        while (decoder.ReadCommand(command) && command.id != kGfxCmdEndOfDisplayList)
        {
        }
    }
    void Run(ThreadedStreamBuffer& stream) override
    {
        GfxCommandDecoder decoder(stream);
        GfxDecodedCommand command;
        while (decoder.ReadCommand(command))
        {
            switch (command.id)
            {
                case kGfxCmdQuit: SignalReply(); return;
                case kGfxCmdAcquireThreadOwnership: LendDevice(); break;
                case kGfxCmdReleaseThreadOwnership: TakeDeviceBack(); break;
                case kGfxCmdPresentFrameForEye:
                {
                    const GfxCmdPresent present = command.Value<GfxCmdPresent>(0);
                    Present(present.signal != 0, present.eye, present.presentNumber);
                    break;
                }
                default:
                    if (GetGfxCommandAfter(GfxCommandId(command.id)) == kGfxAfterWait)
                        SignalReply();
                    break;
            }
        }
    }
};

GfxDeviceWorker* CreateSteppingWorker(ThreadedStreamBuffer* stream)
{
    return TOLVA_NEW(SteppingWorker, kMemGfxDevice)(stream);
}

// One frame: per five calls a viewport, a blend state, a world matrix, a stencil state and a
// draw. Timed from after BeginFrame, whose wait for the worker's previous present is pacing,
// not recording.
double RecordFrame(GfxDevice& device, GfxBuffer* buffer, const DeviceBlendState* blend,
                   const DeviceStencilState* stencil)
{
    device.BeginFrame();
    const auto start = std::chrono::steady_clock::now();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const VertexStreamSource stream{buffer, 16};
    DrawBuffersRange range;
    range.vertexCount = 3;
    for (int i = 0; i < kCallsPerFrame / 5; ++i)
    {
        device.SetViewport(RectInt(0, 0, 100 + i, 100));
        device.SetBlendState(blend);
        matrix.m_Data[12] = float(i);
        device.SetWorldMatrix(matrix);
        device.SetStencilState(stencil, i & 0xFF);
        device.DrawBuffers(nullptr, kGfxIndexFormatNone, &stream, 1, &range, 1, nullptr);
    }
    device.EndFrame();
    device.PresentFrame();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GfxDeviceClientRecording(benchmark::State& state)
{
    GfxDeviceWorkerCreateFunction previous = SetGfxDeviceWorkerCreateFunction(&CreateSteppingWorker);
    GfxDeviceClient* client = TOLVA_NEW(GfxDeviceClient, kMemGfxDevice)(kMemGfxDevice, true);
    client->SetRealDevice(TOLVA_NEW(GfxDeviceNull, kMemGfxDevice)(kMemGfxDevice));
    client->StartWorkerThread();
    GfxDeviceNull direct(kMemGfxDevice);

    GfxBufferDesc desc;
    desc.size = 4096;
    GfxBuffer* clientBuffer = client->CreateBuffer(desc, nullptr);
    GfxBuffer* directBuffer = direct.CreateBuffer(desc, nullptr);
    const DeviceBlendState* clientBlend = client->CreateBlendState(GfxBlendState());
    const DeviceBlendState* directBlend = direct.CreateBlendState(GfxBlendState());
    const DeviceStencilState* clientStencil = client->CreateStencilState(GfxStencilState());
    const DeviceStencilState* directStencil = direct.CreateStencilState(GfxStencilState());

    double clientSeconds = 0;
    double directSeconds = 0;
    for (auto _ : state)
    {
        clientSeconds += RecordFrame(*client, clientBuffer, clientBlend, clientStencil);
        directSeconds += RecordFrame(direct, directBuffer, directBlend, directStencil);
    }
    client->DeleteBuffer(clientBuffer);
    direct.DeleteBuffer(directBuffer);
    DeleteLabelled(client, kMemGfxDevice);
    SetGfxDeviceWorkerCreateFunction(previous);

    const double frames = double(state.iterations());
    state.counters["client_us_per_frame"] = clientSeconds * 1e6 / frames;
    state.counters["direct_us_per_frame"] = directSeconds * 1e6 / frames;
    state.counters["client_over_direct"] = clientSeconds / directSeconds;
}
BENCHMARK(BM_GfxDeviceClientRecording)->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK_MAIN();
