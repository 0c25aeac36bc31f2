/*
 * Decodes a threaded device's command stream and acts on it well enough for a test to observe the
 * client side. Run and RunDisplayList decode commands, append a copy of each to m_Commands and
 * pass it to Perform. Perform deals with replies, presents, fences and handle lifetimes itself and
 * leaves the rest to Replay, which calls the real device. A command that neither knows is still
 * answered when the command table says the client waits after it, so the client does not hang. The
 * command list is shared between threads under m_Mutex, and the present gate is an atomic flag
 * with a semaphore.
 */
#pragma once
// A small render worker for the device client's tests: it decodes the command queue by the
// table, keeps every command it read, answers the commands the client waits for (writing
// fixed results), presents, executes CPU fences, lends and takes back the real device, makes
// and frees render surfaces, frees the handles whose delete commands it reads, and replays
// immediate mode, constant buffers, render passes and program requests on the real device.
// Presents may be held back by a gate.
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/memory/MemoryManager.h"
#include "core/threads/Semaphore.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/threaded/ClientResourceHandles.h"
#include "gfx/threaded/GfxCommandDecoder.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedDisplayList.h"

// Commands(), Count(), CloseGate() and Open() may be called while another thread is inside Run.
class TestGfxDeviceWorker final : public GfxDeviceWorker
{
public:
    // What GetTextureInfo answers.
    static constexpr int32_t kTextureWidth = 640;
    static constexpr int32_t kTextureHeight = 360;

    explicit TestGfxDeviceWorker(ThreadedStreamBuffer* stream) : GfxDeviceWorker(stream) {}

    static GfxDeviceWorker* Create(ThreadedStreamBuffer* stream)
    {
        // The caller receives a new worker allocated under kMemGfxDevice, seen through its base
        // type.
        return TOLVA_NEW(TestGfxDeviceWorker, kMemGfxDevice)(stream);
    }

    void Run(ThreadedStreamBuffer& stream) override
    {
        // The loop ends either when the decoder has no further command to give or when Perform
        // returns false, which it does for kGfxCmdQuit alone.
        GfxCommandDecoder decoder(stream);
        GfxDecodedCommand command;
        while (decoder.ReadCommand(command))
        {
            // Kept before it is performed: the client may look as soon as it is answered.
            {
                // The lock covers just the append. Perform can block on the gate, and holding
                // m_Mutex there would make Commands() and Count() wait until the present was let
                // through.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Commands.push_back(command);
            }
            if (!Perform(command))
                break;
        }
    }

    // The recorded commands are read and kept like the queue's, up to the list's end.
    void RunDisplayList(ThreadedDisplayList& list) override
    {
        ThreadedStreamBuffer recorded;
        // The stream is laid over the list's own bytes, so the list has to stay alive and
        // unchanged until the loop is done.
        recorded.CreateOverExternalBuffer(list.GetRecordedBytes().data(), list.GetRecordedBytes().size());
        GfxCommandDecoder decoder(recorded);
        GfxDecodedCommand command;
        // The id is tested only after a successful read. The end marker is consumed but neither
        // kept nor performed, so it does not show up in Commands() or Count().
        while (decoder.ReadCommand(command) && command.id != kGfxCmdEndOfDisplayList)
        {
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Commands.push_back(command);
            }
            Perform(command);
        }
    }

    // Presents wait for Open() once the gate is closed.
    void CloseGate() { m_Gated = true; }
    // Opening signals the semaphore but leaves m_Gated set, so each later present waits again and
    // needs a signal of its own.
    void Open() { m_Gate.Signal(); }

    std::vector<GfxDecodedCommand> Commands() const
    {
        // Returns a copy made under the lock, which the caller can walk while the worker goes on
        // appending.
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
                // The reply goes out before the loop ends, because the client waits for the worker
                // to acknowledge the quit.
                SignalReply();
                return false;
            case kGfxCmdAcquireThreadOwnership: LendDevice(); break;
            case kGfxCmdReleaseThreadOwnership: TakeDeviceBack(); break;
            case kGfxCmdInsertCPUFence: CompleteCPUFence(); break;
            case kGfxCmdPresentFrameForEye:
            {
                // Waits after the command was kept and before Present, so a test can see that the
                // present was read while its effects are still held back.
                if (m_Gated)
                    m_Gate.Wait();
                const GfxCmdPresent present = command.Value<GfxCmdPresent>(0);
                Present(present.signal != 0, present.eye, present.presentNumber);
                break;
            }
            case kGfxCmdGetTextureInfo:
            {
                const GfxCmdTextureInfo info = command.Value<GfxCmdTextureInfo>(0);
                // info is a local copy, but result points at the client's memory. Both values must
                // be stored before SignalReply, since the waiting client may read them as soon as
                // it wakes.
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
                // The command carries the handle itself. Commands are read in order, so those
                // queued earlier that name the handle have been performed by the time it is freed.
                DeleteLabelled(command.Value<ThreadedBuffer*>(0), kMemGfxThread);
                break;
            case kGfxCmdAllocRenderSurface:
                // The real surface is stored in the client's record, where later commands naming
                // that record can find it.
                AsClientSurface(command.Value<RenderSurfaceBase*>(0))->realSurface =
                    GetRealDevice()->AllocRenderSurface(command.Value<GfxCmdBool>(1).value != 0);
                break;
            case kGfxCmdDeallocRenderSurface:
            {
                RenderSurfaceBase* record = command.Value<RenderSurfaceBase*>(0);
                // The real surface has to be fetched while the record still exists. A record
                // without one is simply freed.
                if (RenderSurfaceBase* real = RealSurfaceOf(record))
                    GetRealDevice()->DeallocRenderSurface(real);
                MemoryFree(record, kMemGfxThread);
                break;
            }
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
                    // Item 1 is a packed array of pointers addressed by byte offset: with 8-byte
                    // pointers the third cell, i = 2, is at byte 16. Null entries are skipped.
                    ClientComputeConstantBuffer* cell = command.Value<ClientComputeConstantBuffer*>(1, i * sizeof(void*));
                    if (cell != nullptr)
                        DeleteLabelled(cell, kMemGfxThread);
                }
                break;
            }
            default:
                // Replay runs first, and a command it handles gets no reply here. For the others
                // the command table decides whether the client is waiting.
                if (!Replay(command) && GetGfxCommandAfter(GfxCommandId(command.id)) == kGfxAfterWait)
                    SignalReply();
                break;
        }
        return true;
    }

    // The elements of an array item.
    template<class T>
    static std::vector<T> Elements(const GfxDecodedCommand& command, size_t item)
    {
        const std::vector<uint8_t>& bytes = command.items[item].bytes;
        // The element count comes from the byte length, so 12 bytes give three int32_t. T must be
        // trivially copyable, as the bytes are copied straight in.
        std::vector<T> elements(bytes.size() / sizeof(T));
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!elements.empty())
            std::memcpy(elements.data(), bytes.data(), elements.size() * sizeof(T));
        return elements;
    }

    // BeginRenderPass's pass as it travelled: the attachments name client surfaces.
    static RenderPassSetup DecodeRenderPass(const GfxDecodedCommand& command)
    {
        RenderPassSetup pass;
        const std::vector<uint8_t>& lists = command.items[1].bytes;
        size_t offset = 0;
        // A read that would pass the end leaves out untouched, which is why count and readOnly
        // start at zero. The offset advances anyway, so the reads after it fail too.
        auto take = [&](void* out, size_t size) {
            if (offset + size <= lists.size())
                std::memcpy(out, lists.data() + offset, size);
            offset += size;
        };
        pass.subPasses.resize_initialized(size_t(command.Value<uint64_t>(0)));
        for (RenderPassSubPass& subPass : pass.subPasses)
        {
            // Each subpass is packed as input list, colour list and a 32-bit read-only flag, a
            // list being a 64-bit count followed by its indices. One input and two colours take 12
            // + 16 + 4 = 32 bytes.
            for (dynamic_array<int32_t>* indices : {&subPass.inputAttachments, &subPass.colorAttachments})
            {
                uint64_t count = 0;
                take(&count, sizeof(count));
                indices->resize_uninitialized(size_t(count));
                take(indices->data(), size_t(count) * sizeof(int32_t));
            }
            uint32_t readOnly = 0;
            take(&readOnly, sizeof(readOnly));
            subPass.depthReadOnly = readOnly != 0;
        }
        for (const RenderPassAttachment& attachment : Elements<RenderPassAttachment>(command, 3))
            pass.attachments.push_back(attachment);
        pass.depthAttachmentIndex = command.Value<int32_t>(4);
        return pass;
    }

    // The operations replayed on the real device; false for the others.
    bool Replay(const GfxDecodedCommand& command)
    {
        // Every command without a case in Perform arrives here, so the real device must be set
        // before such a command is read.
        GfxDevice& real = *GetRealDevice();
        auto f = [&command](size_t item) { return command.Value<float>(item); };
        switch (command.id)
        {
            case kGfxCmdImmediateVertex: real.ImmediateVertex(f(0), f(1), f(2)); return true;
            case kGfxCmdImmediateNormal: real.ImmediateNormal(f(0), f(1), f(2)); return true;
            case kGfxCmdImmediateColor: real.ImmediateColor(f(0), f(1), f(2), f(3)); return true;
            case kGfxCmdImmediateTexCoordAll: real.ImmediateTexCoordAll(f(0), f(1), f(2)); return true;
            // Item 0 is an integer here, so the float components start at item 1.
            case kGfxCmdImmediateTexCoord: real.ImmediateTexCoord(command.Value<int32_t>(0), f(1), f(2), f(3)); return true;
            case kGfxCmdImmediateBegin:
            {
                const GfxCmdImmediateBegin begin = command.Value<GfxCmdImmediateBegin>(0);
                real.ImmediateBegin(GfxPrimitiveType(begin.primitiveType), begin.channelMask);
                return true;
            }
            case kGfxCmdImmediateEnd: real.ImmediateEnd(); return true;
            case kGfxCmdUpdateConstantBuffer:
            {
                const GfxCmdConstantBufferUpdate update = command.Value<GfxCmdConstantBufferUpdate>(0);
                // With size zero, item 1 is not touched and the device gets null.
                real.UpdateConstantBuffer(update.key, update.size > 0 ? command.items[1].bytes.data() : nullptr,
                                          uint32_t(update.size));
                return true;
            }
            case kGfxCmdSetConstantBuffers:
            {
                const std::vector<ConstantBufferKey> keys = Elements<ConstantBufferKey>(command, 1);
                const std::vector<ConstantBufferKey> resized = Elements<ConstantBufferKey>(command, 2);
                real.SetConstantBuffers(int32_t(command.Value<uint64_t>(0)), keys.data(), resized.data(),
                                        command.Value<int32_t>(3));
                return true;
            }
            case kGfxCmdUpdateConstantBuffersAfterFence:
            {
                const GfxCmdConstantBuffersAfterFence header = command.Value<GfxCmdConstantBuffersAfterFence>(0);
                std::vector<void*> blocks = Elements<void*>(command, 1);
                const std::vector<ConstantBufferKey> keys = Elements<ConstantBufferKey>(command, 2);
                std::vector<uint32_t> sizes;
                // Sizes travel as 64-bit values and are narrowed to the 32 bits the device call
                // takes.
                for (uint64_t size : Elements<uint64_t>(command, 3))
                    sizes.push_back(uint32_t(size));
                real.UpdateConstantBuffersAfterFence(header.fence, blocks.data(), keys.data(), sizes.data(),
                                                     int32_t(header.count));
                return true;
            }
            case kGfxCmdBeginRenderPass:
            {
                RenderPassSetup pass = DecodeRenderPass(command);
                // The attachments still name client surfaces, so the pass goes to the inherited
                // BeginRenderPass and not straight to real.
                BeginRenderPass(pass);
                return true;
            }
            case kGfxCmdNextSubPass: ValidateNextSubPass(real); return true;
            case kGfxCmdEndRenderPass: ValidateEndRenderPass(real); return true;
            case kGfxCmdCreateGpuProgram: ServeProgramRequests(); return true;
        }
        return false;
    }

    mutable std::mutex m_Mutex;
    std::vector<GfxDecodedCommand> m_Commands;
    // Atomic because the gate can be closed on one thread while the worker tests it on another.
    std::atomic<bool> m_Gated{false};
    Semaphore m_Gate;
};
