#pragma once
// The consuming side of the threaded device: on its own thread "TolvaGfxDeviceWorker" the
// worker reads the device client's commands and performs them on the real device, and tells
// the client when a command it waits for, a present or a CPU fence has been executed. This
// header holds what the client and every worker share: the thread, the real device, the three
// semaphores the client sleeps on, the completed-fence count, the presented frame and the
// statistics copy, with the command steps that touch them. The command loop itself (Run) is
// the concrete worker's.
#include <atomic>
#include <cstdint>

#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "gfx/device/GfxDeviceStats.h"

class AtomicQueue;
class GfxDevice;
class GpuProgram;
class Thread;
class ThreadedDisplayList;
class ThreadedStreamBuffer;
struct GpuProgramCreationParams;
struct RenderPassSetup;

// A GPU program the client wants made on the real device. The client sleeps on done until the
// worker has stored the program (or none) through result.
struct GpuProgramRequest
{
    int32_t programType = 0;
    const uint8_t* source = nullptr;
    size_t sourceSize = 0;
    GpuProgramCreationParams* params = nullptr;
    GpuProgram** result = nullptr;
    Semaphore done;
};

// CPU fences count up from 1 and skip 0 when they wrap: 0 means "no fence".
constexpr uint32_t NextCPUFence(uint32_t fence)
{
    return fence == 0xFFFFFFFFu ? 1 : fence + 1;
}

class GfxDeviceWorker
{
public:
    static constexpr const char* kThreadName = "TolvaGfxDeviceWorker";
    static constexpr size_t kThreadStackSize = 0x40000;

    explicit GfxDeviceWorker(ThreadedStreamBuffer* stream);
    // Stops the thread (StopThread) if the client has not.
    virtual ~GfxDeviceWorker();
    GfxDeviceWorker(const GfxDeviceWorker&) = delete;
    GfxDeviceWorker& operator=(const GfxDeviceWorker&) = delete;

    // The command loop: reads and performs commands from the stream until one ends it.
    virtual void Run(ThreadedStreamBuffer& stream) = 0;
    // Replays a display list's recorded bytes at once (the client calls it itself when it
    // does not serialize).
    virtual void RunDisplayList(ThreadedDisplayList& list) = 0;
    // Any processor; the highest of the engine's thread priorities.
    virtual int32_t GetThreadProcessorMask() const { return -1; }
    virtual int32_t GetThreadPriority() const;

    void SetRealDevice(GfxDevice* device) { m_RealDevice = device; }
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    ThreadedStreamBuffer* GetStream() const { return m_Stream; }
    bool HasThread() const { return m_Thread != nullptr; }
    bool OwnsDevice() const { return m_OwnsDevice.load(std::memory_order_acquire); }

    // Starts the thread: the calling thread gives the real device up, the worker thread takes
    // it and runs the loop. False (reported) when the system cannot make the thread.
    bool StartThread();
    // Waits for the thread to end and forgets it; the client has sent its quit command first.
    // The client calls it before it frees the stream the thread reads and deletes the worker:
    // the thread runs the concrete worker's loop, which must not outlive the stream or the
    // concrete worker's part of the object.
    void StopThread();

    // ---- What the client sleeps on
    Semaphore& GetReplySemaphore() { return m_ReplySemaphore; }
    Semaphore& GetPresentSemaphore() { return m_PresentSemaphore; }
    Semaphore& GetFenceSemaphore() { return m_FenceSemaphore; }
    // CPU fences executed so far (wraps, skipping 0).
    uint32_t GetCompletedFence() const { return m_CompletedFence.load(std::memory_order_acquire); }
    int32_t GetPresentedFrame() const { return m_PresentedFrame.load(std::memory_order_acquire); }
    // The real device's statistics as the worker copied them last.
    void CopyStats(GfxDeviceStats& out);

    // ---- Command steps that answer the client
    // A command the client waits for is done.
    void SignalReply() { m_ReplySemaphore.Signal(); }
    // Presents (eye -1: the whole frame), signals the present when asked and records the frame.
    void Present(bool signal, int32_t eye, int32_t presentNumber);
    void CompleteCPUFence();
    // The main thread borrows the real device, then gives it back.
    void LendDevice();
    void TakeDeviceBack();
    // Copies the real device's statistics for the client.
    void PublishStats();
    // Queues a program request for the next ServeProgramRequests (any thread).
    void EnqueueProgramRequest(GpuProgramRequest* request);
    // Makes every program queued so far on the real device, storing each result before
    // waking its requester.
    void ServeProgramRequests();
    // A pass as the stream carries it (client surfaces): begun on the real device through its
    // validation, with the real surfaces.
    void BeginRenderPass(RenderPassSetup& pass);

protected:
    // Where the completed-fence count stands (a worker taking over a count).
    void SetCompletedFence(uint32_t fence) { m_CompletedFence.store(fence, std::memory_order_release); }

private:
    static void* ThreadEntry(void* worker);
    void RunThread();

    ThreadedStreamBuffer* m_Stream;
    AtomicQueue* m_ProgramRequests;
    GfxDevice* m_RealDevice = nullptr;
    Thread* m_Thread = nullptr;
    Semaphore m_PresentSemaphore;
    Semaphore m_FenceSemaphore;
    Semaphore m_ReplySemaphore;
    Mutex m_StatsMutex;
    GfxDeviceStats m_Stats;
    std::atomic<uint32_t> m_CompletedFence{0};
    std::atomic<int32_t> m_PresentedFrame{0};
    std::atomic<bool> m_OwnsDevice{false};
};

// The client makes its worker (GfxDeviceClient::NewWorker), allocated with the graphics
// device's label: the render worker (GfxRenderWorker) unless a maker is installed (tests
// install theirs).
typedef GfxDeviceWorker* (*GfxDeviceWorkerCreateFunction)(ThreadedStreamBuffer* stream);
// Null removes it; returns the previous one.
GfxDeviceWorkerCreateFunction SetGfxDeviceWorkerCreateFunction(GfxDeviceWorkerCreateFunction create);
