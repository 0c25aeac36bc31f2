#pragma once
// A small render worker for the device client's tests: it decodes the command queue by the
// table, keeps every command it read, answers the commands the client waits for (writing
// fixed results), presents, executes CPU fences, lends and takes back the real device, and
// frees the handles whose delete commands it reads. Presents may be held back by a gate.
#include <atomic>
#include <mutex>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/threaded/ClientResourceHandles.h"
#include "gfx/threaded/GfxCommandDecoder.h"
#include "gfx/threaded/GfxDeviceWorker.h"

class TestGfxDeviceWorker final : public GfxDeviceWorker
{
public:
    // What GetTextureInfo answers.
    static constexpr int32_t kTextureWidth = 640;
    static constexpr int32_t kTextureHeight = 360;

    explicit TestGfxDeviceWorker(ThreadedStreamBuffer* stream) : GfxDeviceWorker(stream) {}

    static GfxDeviceWorker* Create(ThreadedStreamBuffer* stream)
    {
        return TOLVA_NEW(TestGfxDeviceWorker, kMemGfxDevice)(stream);
    }

    void Run(ThreadedStreamBuffer& stream) override
    {
        GfxCommandDecoder decoder(stream);
        GfxDecodedCommand command;
        while (decoder.ReadCommand(command))
        {
            // Kept before it is performed: the client may look as soon as it is answered.
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Commands.push_back(command);
            }
            if (!Perform(command))
                break;
        }
    }

    // Presents wait for Open() once the gate is closed.
    void CloseGate() { m_Gated = true; }
    void Open() { m_Gate.Signal(); }

    std::vector<GfxDecodedCommand> Commands() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Commands;
    }
    size_t Count(uint32_t id) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        size_t count = 0;
        for (const GfxDecodedCommand& command : m_Commands)
            count += command.id == id ? 1 : 0;
        return count;
    }

private:
    // False ends the loop.
    bool Perform(const GfxDecodedCommand& command)
    {
        switch (command.id)
        {
            case kGfxCmdQuit:
                SignalReply();
                return false;
            case kGfxCmdAcquireThreadOwnership: LendDevice(); break;
            case kGfxCmdReleaseThreadOwnership: TakeDeviceBack(); break;
            case kGfxCmdInsertCPUFence: CompleteCPUFence(); break;
            case kGfxCmdPresentFrameForEye:
            {
                if (m_Gated)
                    m_Gate.Wait();
                const GfxCmdPresent present = command.Value<GfxCmdPresent>(0);
                Present(present.signal != 0, present.eye, present.presentNumber);
                break;
            }
            case kGfxCmdGetTextureInfo:
            {
                const GfxCmdTextureInfo info = command.Value<GfxCmdTextureInfo>(0);
                info.result[0] = kTextureWidth;
                info.result[1] = kTextureHeight;
                SignalReply();
                break;
            }
            case kGfxCmdCaptureScreenshot:
                *command.Value<GfxCmdScreenshot>(0).result = true;
                SignalReply();
                break;
            case kGfxCmdDeleteBuffer:
                DeleteLabelled(command.Value<ThreadedBuffer*>(0), kMemGfxThread);
                break;
            case kGfxCmdDeallocRenderSurface:
                MemoryFree(command.Value<void*>(0), kMemGfxThread);
                break;
            case kGfxCmdDeleteGPUSkinPoseBuffer:
                DeleteLabelled(command.Value<ThreadedGPUSkinPoseBuffer*>(0), kMemGfxThread);
                break;
            case kGfxCmdDestroyComputeProgram:
                DeleteLabelled(command.Value<ClientComputeProgram*>(0), kMemGfxThread);
                break;
            case kGfxCmdDestroyComputeConstantBuffers:
            {
                const uint32_t count = command.Value<uint32_t>(0);
                for (uint32_t i = 0; i < count; ++i)
                {
                    ClientComputeConstantBuffer* cell = command.Value<ClientComputeConstantBuffer*>(1, i * sizeof(void*));
                    if (cell != nullptr)
                        DeleteLabelled(cell, kMemGfxThread);
                }
                break;
            }
            default:
                if (GetGfxCommandAfter(GfxCommandId(command.id)) == kGfxAfterWait)
                    SignalReply();
                break;
        }
        return true;
    }

    mutable std::mutex m_Mutex;
    std::vector<GfxDecodedCommand> m_Commands;
    std::atomic<bool> m_Gated{false};
    Semaphore m_Gate;
};
