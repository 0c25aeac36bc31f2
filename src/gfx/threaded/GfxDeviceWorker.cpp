#include "gfx/threaded/GfxDeviceWorker.h"

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/AtomicQueue.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderPassSetup.h"
#include "gfx/threaded/ClientResourceHandles.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxRenderWorker.h"

namespace
{
GfxDeviceWorkerCreateFunction gCreateWorker = nullptr;
}

GfxDeviceWorkerCreateFunction SetGfxDeviceWorkerCreateFunction(GfxDeviceWorkerCreateFunction create)
{
    GfxDeviceWorkerCreateFunction previous = gCreateWorker;
    gCreateWorker = create;
    return previous;
}

GfxDeviceWorker* GfxDeviceClient::NewWorker(ThreadedStreamBuffer* stream)
{
    if (gCreateWorker != nullptr)
        return gCreateWorker(stream);
    return TOLVA_NEW(GfxRenderWorker, kMemGfxDevice)(stream);
}

GfxDeviceWorker::GfxDeviceWorker(ThreadedStreamBuffer* stream)
    : m_Stream(stream)
    , m_ProgramRequests(AtomicQueue::Create(kMemThread))
{
}

GfxDeviceWorker::~GfxDeviceWorker()
{
    StopThread();
    // Requesters wait for their programs, so nothing is left unless a client died waiting.
    while (AtomicQueueNode* node = m_ProgramRequests->Dequeue())
        TOLVA_FREE(kMemThread, node);
    AtomicQueue::Destroy(m_ProgramRequests, kMemThread);
}

void GfxDeviceWorker::StopThread()
{
    if (m_Thread == nullptr)
        return;
    m_Thread->WaitForExit(true);
    TOLVA_DELETE(m_Thread, kMemGfxDevice);
    m_Thread = nullptr;
}

int32_t GfxDeviceWorker::GetThreadPriority() const
{
    return kRealtimePriority;
}

bool GfxDeviceWorker::StartThread()
{
    m_Thread = TOLVA_NEW(Thread, kMemGfxDevice)();
    m_Thread->SetName(kThreadName);
    m_RealDevice->ReleaseThreadOwnership();
    m_Thread->SetPriority(GetThreadPriority());
    if (m_Thread->Run(&GfxDeviceWorker::ThreadEntry, this, kThreadStackSize, GetThreadProcessorMask()))
        return true;
    ErrorStringMsg("GfxDevice: could not start the render thread \"%s\"", kThreadName);
    TOLVA_DELETE(m_Thread, kMemGfxDevice);
    m_RealDevice->AcquireThreadOwnership();
    return false;
}

void* GfxDeviceWorker::ThreadEntry(void* worker)
{
    static_cast<GfxDeviceWorker*>(worker)->RunThread();
    return nullptr;
}

void GfxDeviceWorker::RunThread()
{
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    m_OwnsDevice.store(true, std::memory_order_release);
    Run(*m_Stream);
}

void GfxDeviceWorker::CopyStats(GfxDeviceStats& out)
{
    Mutex::AutoLock lock(m_StatsMutex);
    out = m_Stats;
}

void GfxDeviceWorker::PublishStats()
{
    Mutex::AutoLock lock(m_StatsMutex);
    m_Stats = m_RealDevice->GetFrameStats();
}

void GfxDeviceWorker::Present(bool signal, int32_t eye, int32_t presentNumber)
{
    if (eye == -1)
        m_RealDevice->PresentFrame();
    else
        m_RealDevice->PresentFrameForEye(eye);
    // The frame is counted before the client may wake and look at it.
    m_PresentedFrame.store(presentNumber, std::memory_order_release);
    if (signal)
        m_PresentSemaphore.Signal();
}

void GfxDeviceWorker::CompleteCPUFence()
{
    m_CompletedFence.store(NextCPUFence(m_CompletedFence.load(std::memory_order_relaxed)), std::memory_order_release);
    m_FenceSemaphore.Signal();
}

void GfxDeviceWorker::LendDevice()
{
    m_RealDevice->ReleaseThreadOwnership();
    m_OwnsDevice.store(false, std::memory_order_release);
    SignalReply();
}

void GfxDeviceWorker::TakeDeviceBack()
{
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    m_OwnsDevice.store(true, std::memory_order_release);
    SignalReply();
}

void GfxDeviceWorker::EnqueueProgramRequest(GpuProgramRequest* request)
{
    AtomicQueueNode* node =
        static_cast<AtomicQueueNode*>(TOLVA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicQueueNode), 16));
    node->SetData(0, request);
    node->SetData(1, nullptr);
    node->SetData(2, nullptr);
    m_ProgramRequests->Enqueue(node);
}

void GfxDeviceWorker::ServeProgramRequests()
{
    while (AtomicQueueNode* node = m_ProgramRequests->Dequeue())
    {
        GpuProgramRequest* request = static_cast<GpuProgramRequest*>(node->Data(0));
        TOLVA_FREE(kMemThread, node);
        *request->result =
            m_RealDevice->CreateGpuProgram(request->programType, request->source, request->sourceSize, *request->params);
        // The requester frees the request once woken: nothing of it is touched after this.
        request->done.Signal();
    }
}

void GfxDeviceWorker::BeginRenderPass(RenderPassSetup& pass)
{
    ToRealSurfaces(pass);
    ValidateBeginRenderPass(*m_RealDevice, pass);
}
