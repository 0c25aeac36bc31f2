// The device client's life, its streams and the recording pattern, frame pacing, CPU fences,
// device ownership, statistics and the state it mirrors for its getters.
#include "gfx/threaded/GfxDeviceClient.h"

#include <atomic>
#include <cmath>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "core/threads/ThreadedStreamBuffer.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gfx/dynres/DynamicResolutionRegistry.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedVertexDeclarationCache.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/platform/PlatformClock.h"

namespace
{
// The writer's waits for ring space: when the current one began and the total since the
// frame statistics began. Written by the thread that drives the client.
std::atomic<double> gMainThreadWaitStart{0.0};
// Process-wide, because the hook that updates it is a static function without a client pointer.
// BeginFrameStats sets it back to zero and EndFrameStats takes it off the frame time, both on the
// recording path.
std::atomic<double> gMainThreadWaitTotal{0.0};

const char* const kSurfaceSizeMismatch = "Dimensions of color surface does not match dimensions of depth surface";
}

// ---- Life

GfxDeviceClient::GfxDeviceClient(MemLabelId label, bool threaded, size_t queueSize)
    : GfxDevice(label), m_StateObjects(kMemGfxThread)
{
    m_Threaded = threaded;
    // A queue size of 0 leaves context 0 without a stream, so an unthreaded client hands null to
    // the worker factory and to both writers below.
    CreateStreams(threaded ? queueSize : 0);
    m_Worker = NewWorker(m_Contexts[0].stream);
    if (m_Threaded && m_Worker == nullptr)
    {
        // A queue nobody reads would fill up and stall: without a worker the client forwards.
        TOLVA_DELETE(m_Contexts[0].stream, kMemGfxThread);
        m_Threaded = false;
    }
    // The two flags differ later on: m_Threaded says that a queue and a worker exist, while
    // m_Serializing drops to false whenever this thread holds the real device and calls it
    // directly.
    m_Serializing = m_Threaded;
    m_Writer.SetStream(m_Contexts[0].stream);
    m_QueueWriter.SetStream(m_Contexts[0].stream);
    if (m_Contexts[0].stream != nullptr)
        m_Contexts[0].stream->SetWriterIdleHook(&GfxDeviceClient::MainThreadWaitHook);

    ResetBuiltinMatrices();
    m_ActiveColorCount = 1;
    // The records exist before there is a real device. Their realSurface is filled in by
    // RefreshBackBufferRecords once SetRealDevice gets one. They come from kMemGfxThread and the
    // destructor has to free them with that same label.
    m_BackBufferColor = NewSurfaceRecord(true, true);
    m_BackBufferDepth = NewSurfaceRecord(false, true);
    m_VertexDeclarations = ThreadedVertexDeclarationCache::Acquire();
}

GfxDeviceClient::~GfxDeviceClient()
{
    // Everything down to DestroyDeviceResources runs while the worker, the streams and the real
    // device still exist, so cleanup that records commands or calls the device still has something
    // to reach.
    CompleteGeometryJobs();
    ReleaseDeviceDynamicVBO();
    ThreadedVertexDeclarationCache::Release(m_VertexDeclarations);
    m_VertexDeclarations = nullptr;
    DeleteDefaultBufferWrappers();
    DestroyDeviceResources();

    // The quit command is recorded only for a running thread. If StartWorkerThread was never
    // called, the queue has no reader to act on it.
    if (m_Threaded && m_RealDevice != nullptr && m_Worker != nullptr && m_Worker->HasThread())
    {
        BeginCommand(kGfxCmdQuit);
        EndCommand(kGfxCmdQuit);
    }
    // The worker's thread reads the streams and runs the concrete worker: it ends before
    // either goes.
    if (m_Worker != nullptr)
        m_Worker->StopThread();
    for (RecordingContext& context : m_Contexts)
    {
        if (context.stream != nullptr)
            TOLVA_DELETE(context.stream, kMemGfxThread);
    }
    if (m_Worker != nullptr)
        TOLVA_DELETE(m_Worker, kMemGfxDevice);

    // The worker's thread has ended: the real device comes back to this thread to be destroyed.
    if (m_RealDevice != nullptr)
    {
        SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
        // The real device may be the registered global one or one that only this client holds.
        // Exactly one of the two branches destroys it, so it is not freed twice.
        if (IsRealGfxDevice() && &GetRealGfxDevice() == m_RealDevice)
            DestroyRealGfxDevice();
        else
            DeleteLabelled(m_RealDevice, kMemGfxDevice);
        m_RealDevice = nullptr;
    }
    // The base would free the back-buffer records with its own label.
    MemoryFree(m_BackBufferColor, kMemGfxThread);
    MemoryFree(m_BackBufferDepth, kMemGfxThread);
    // The base destructor runs after this body; the nulls keep it from freeing the two records a
    // second time.
    m_BackBufferColor = nullptr;
    m_BackBufferDepth = nullptr;
}

// Context 0 gets the ring that the worker's thread reads, and only when queueSize is above 0.
// Context 1 gets a growable buffer in either mode. Recording starts out in context 0.
void GfxDeviceClient::CreateStreams(size_t queueSize)
{
    if (queueSize > 0)
    {
        m_Contexts[0].stream = TOLVA_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)(
            ThreadedStreamBuffer::kModeThreaded, queueSize, kMemGfxThread);
    }
    m_Contexts[1].stream = TOLVA_NEW_ALIGNED(ThreadedStreamBuffer, kMemGfxThread, 64)(
        ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxThread);
    m_CurrentContext = &m_Contexts[0];
}

// Has to be called before StartWorkerThread, which refuses to run without a device. A null device
// detaches: the renderer becomes the null one and the cached flag is cleared, and the early return
// keeps the later steps from using the missing device.
void GfxDeviceClient::SetRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    // Null when the device does not implement the threadable interface, so m_RealDevice can be set
    // while this pointer is not.
    m_RealThreadable = dynamic_cast<GfxThreadableDevice*>(device);
    if (m_Worker != nullptr)
        m_Worker->SetRealDevice(device);
    if (device == nullptr)
    {
        SetRenderer(kGfxRendererNull);
        m_CachedClientStateFlag = false;
        return;
    }
    SetRenderer(device->GetRenderer());
    m_CachedClientStateFlag = device->GetClientStateFlag();
    RefreshBackBufferRecords();
    if (GetGraphicsCaps().requiresDefaultVertexBuffers)
        WrapDefaultVertexBuffers();
}

// True means that the worker's thread is running. False covers both a client that had nothing to
// start and a failed start; after a failed start the client has lost its ring and works by
// forwarding.
bool GfxDeviceClient::StartWorkerThread()
{
    if (!m_Threaded || m_Worker == nullptr || m_RealDevice == nullptr)
        return false;
    if (m_Worker->StartThread())
        return true;
    // Nobody would read the queue: the client forwards every call instead.
    TOLVA_DELETE(m_Contexts[0].stream, kMemGfxThread);
    m_Writer.SetStream(nullptr);
    m_QueueWriter.SetStream(nullptr);
    // Both flags have to go. With m_Threaded left set, BeginFrame and WaitOnCPUFence could block
    // on semaphores that no thread signals; with m_Serializing left set, the client would still
    // count as recording although its writers have no stream.
    m_Threaded = false;
    m_Serializing = false;
    return false;
}

// Only realSurface changes. The client records keep their addresses, so pointers to them held
// elsewhere stay valid when the real back buffer is replaced. Needs a non-null m_RealDevice.
void GfxDeviceClient::RefreshBackBufferRecords()
{
    AsClientSurface(m_BackBufferColor)->realSurface = m_RealDevice->GetBackBufferColorSurface();
    AsClientSurface(m_BackBufferDepth)->realSurface = m_RealDevice->GetBackBufferDepthSurface();
}

// ---- The recording pattern

void GfxDeviceClient::SubmitCommands()
{
    m_Writer.Submit();
}

void GfxDeviceClient::WaitForReply()
{
    // Blocks until the worker signals. The command that asks for the reply has to be submitted
    // first: the worker cannot see unsubmitted data, and both threads could then wait for each
    // other.
    m_Worker->GetReplySemaphore().Wait();
}

// The stream calls this with a nonzero value when the writer goes to sleep and with 0 when it
// wakes. A sleep noted at 10.0 and a wake at 10.25 add 0.25 to the total.
void GfxDeviceClient::MainThreadWaitHook(int sleeping)
{
    const double now = GetTimeSinceStartup();
    if (sleeping)
    {
        gMainThreadWaitStart.store(now, std::memory_order_relaxed);
        return;
    }
    const double waited = now - gMainThreadWaitStart.load(std::memory_order_relaxed);
    // A separate load and store are enough in place of an atomic add because one thread does the
    // writing. The atomic type lets other threads read a whole value.
    gMainThreadWaitTotal.store(gMainThreadWaitTotal.load(std::memory_order_relaxed) + waited, std::memory_order_relaxed);
}

double GfxDeviceClient::GetMainThreadWaitTime()
{
    return gMainThreadWaitTotal.load(std::memory_order_relaxed);
}

// ---- Lifetime and queries

void GfxDeviceClient::ResetBuiltinMatrices()
{
    m_WorldMatrix.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    for (int matrix : {kShaderMatProj, kShaderMatView, kShaderMatInvView, kShaderMatViewProj})
        m_BuiltinParamValues.matrices[matrix].SetIdentity();
    m_BuiltinParamValues.stateDirty = true;
}

// Shows the pattern that most calls here follow: update the client's own state first, then either
// call the real device at once when the gate is closed, or record the command for the worker. The
// client's state is therefore current in both modes, even before the worker gets to the command.
void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    ResetBuiltinMatrices();
    if (!IsGateOpen(kGfxCmdInvalidateState))
    {
        m_RealDevice->InvalidateState();
        return;
    }
    BeginCommand(kGfxCmdInvalidateState);
    EndCommand(kGfxCmdInvalidateState);
}

int32_t GfxDeviceClient::GetBackendInfoValue()
{
    // Answers 0 before a real device is set. The getters that follow have no such check and need
    // the device.
    return m_RealDevice != nullptr ? m_RealDevice->GetBackendInfoValue() : 0;
}

int32_t GfxDeviceClient::GetRenderJobCount() const
{
    // This getter and the similar ones below ask the real device directly on the calling thread.
    // They neither record a command nor take ownership, so they do not wait for queued work.
    return m_RealDevice->GetRenderJobCount();
}

int32_t GfxDeviceClient::GetRenderJobBatchSize() const
{
    return m_RealDevice->GetRenderJobBatchSize();
}

bool GfxDeviceClient::QuerySupportFlag() const
{
    return m_RealDevice->QuerySupportFlag();
}

int32_t GfxDeviceClient::GetDefaultRTFormat() const
{
    return m_RealDevice->GetDefaultRTFormat();
}

int32_t GfxDeviceClient::GetDefaultHDRRTFormat() const
{
    return m_RealDevice->GetDefaultHDRRTFormat();
}

uint64_t GfxDeviceClient::GetReflectionProbeCaptureValue(int32_t probeInstanceID) const
{
    return m_RealDevice->GetReflectionProbeCaptureValue(probeInstanceID);
}

bool GfxDeviceClient::CanMakeRenderTextures() const
{
    return m_RealDevice->CanMakeRenderTextures();
}

bool GfxDeviceClient::IsRenderTargetSizeValid(int32_t width, int32_t height, int32_t colorFormat, int32_t depthFormat) const
{
    return m_RealDevice->IsRenderTargetSizeValid(width, height, colorFormat, depthFormat);
}

bool GfxDeviceClient::IsValidState()
{
    // A missing device counts as valid. HandleInvalidState relies on this: it returns early in
    // that case and does not reach its call on the real device.
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

bool GfxDeviceClient::IsReadyToRender() const
{
    // A threaded client reports ready without asking the real device; only an unthreaded one
    // passes the question on.
    return m_Threaded || m_RealDevice->IsReadyToRender();
}

void* GfxDeviceClient::GetNativeDevicePointer()
{
    // The native pointers are fetched between an acquire and a release, so in threaded mode the
    // call is made while this thread owns the device. Without threading both calls return at once.
    AcquireThreadOwnership();
    void* pointer = m_RealDevice->GetNativeDevicePointer();
    ReleaseThreadOwnership();
    return pointer;
}

intptr_t GfxDeviceClient::GetNativeTexturePointer(TextureID texture)
{
    AcquireThreadOwnership();
    const intptr_t pointer = m_RealDevice->GetNativeTexturePointer(texture);
    ReleaseThreadOwnership();
    return pointer;
}

void* GfxDeviceClient::GetNativeBufferPointer(GfxBuffer* buffer)
{
    // Tested before the acquire, so a null buffer costs no ownership change.
    if (buffer == nullptr)
        return nullptr;
    AcquireThreadOwnership();
    void* pointer = m_RealDevice->GetNativeBufferPointer(RealBuffer(buffer));
    ReleaseThreadOwnership();
    return pointer;
}

bool GfxDeviceClient::HandleInvalidState()
{
    if (IsValidState())
        return true;
    // Geometry jobs are finished and an open frame is closed before the device is asked to
    // recover. The frame is reopened only if recovery succeeded and one was open before; after a
    // failure the client is left outside a frame, and a later EndFrame does nothing.
    CompleteGeometryJobs();
    const bool insideFrame = IsInsideFrame();
    if (insideFrame)
        EndFrame();
    AcquireThreadOwnership();
    const bool handled = m_RealDevice->HandleInvalidState();
    ReleaseThreadOwnership();
    if (insideFrame && handled)
        BeginFrame();
    return handled;
}

// ---- Frame pacing

void GfxDeviceClient::BeginFrame()
{
    SetInsideFrame(true);
    m_BuiltinParamValues.stateDirty = true;
    if (!IsGateOpen(kGfxCmdBeginFrame))
    {
        m_RealDevice->BeginFrame();
    }
    else
    {
        // The main thread runs at most one frame ahead: the previous present must have run,
        // unless a stereo device paces the frames itself.
        IVRDevice* vrDevice = GetIVRDevice();
        const bool pacedByVRDevice = vrDevice != nullptr && vrDevice->HandlesFramePacing();
        // Each pending present stands for one signal, so the wait and the clearing of the flag
        // belong together. When a VR device does the pacing, the flag stays set and later presents
        // ask for no further signal. At most one is then outstanding, and the next BeginFrame that
        // paces itself takes it.
        if (!pacedByVRDevice && m_PresentPending && m_Threaded)
        {
            m_Worker->GetPresentSemaphore().Wait();
            m_PresentPending = false;
        }
        BeginCommand(kGfxCmdBeginFrame);
        EndCommand(kGfxCmdBeginFrame);
    }
    m_CachedClientStateFlag = m_RealDevice->GetClientStateFlag();
}

void GfxDeviceClient::EndFrame()
{
    // Makes a second EndFrame, or one without a BeginFrame, harmless: no command is recorded and
    // FrameHook does not run.
    if (!IsInsideFrame())
        return;
    SetInsideFrame(false);
    m_BuiltinParamValues.stateDirty = true;
    if (!IsGateOpen(kGfxCmdEndFrame))
    {
        m_RealDevice->EndFrame();
    }
    else
    {
        BeginCommand(kGfxCmdEndFrame);
        EndCommand(kGfxCmdEndFrame);
    }
    FrameHook();
}

void GfxDeviceClient::FrameHook()
{
    m_VertexDeclarations->PublishPending();
}

void GfxDeviceClient::PresentFrameForEye(int32_t eye)
{
    // Done in both modes before the gate is tested, so the back buffer's tracking from this frame
    // does not carry over into the next.
    AsClientSurface(m_BackBufferColor)->loadTracking = kSurfaceLoadNone;
    AsClientSurface(m_BackBufferDepth)->loadTracking = kSurfaceLoadNone;
    if (!IsGateOpen(kGfxCmdPresentFrameForEye))
    {
        // An eye of -1 means a present for no particular eye and maps to PresentFrame. On the
        // recording path the -1 travels unchanged in the command's eye field.
        if (eye == -1)
            m_RealDevice->PresentFrame();
        else
            m_RealDevice->PresentFrameForEye(eye);
        return;
    }
    // Only the first of several presents without a BeginFrame between them asks for the
    // signal, matching the one wait of the next BeginFrame.
    const bool wasPending = m_PresentPending;
    // With two presents in one frame, say eyes 0 and 1, the first finds the flag clear and sends
    // signal 1, and the second finds it set and sends 0. The next BeginFrame waits once.
    m_PresentPending = true;
    // Counts recorded presents; forwarded ones have already returned above.
    ++m_PresentCount;
    GfxCmdPresent present{};
    present.signal = wasPending ? 0 : 1;
    present.eye = eye;
    present.presentNumber = m_PresentCount;
    BeginCommand(kGfxCmdPresentFrameForEye).Write(present);
    EndCommand(kGfxCmdPresentFrameForEye);
}

// ---- CPU fences

uint32_t GfxDeviceClient::InsertCPUFence()
{
    // Without recording there is no fence, and 0 is returned. In an unthreaded client
    // WaitOnCPUFence returns at once whatever value it is given.
    if (!IsGateOpen(kGfxCmdInsertCPUFence))
        return 0;
    BeginCommand(kGfxCmdInsertCPUFence);
    EndCommand(kGfxCmdInsertCPUFence);
    // The fence number is not sent with the command. The client counts for itself, so its count
    // matches the worker's completed count only if every recorded fence command advances both by
    // the same step.
    m_LastCPUFence = NextCPUFence(m_LastCPUFence);
    return m_LastCPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    // Tells the number that the next recorded fence will get, without inserting it. WaitOnCPUFence
    // rejects this number until InsertCPUFence has really run.
    return m_Threaded ? NextCPUFence(m_LastCPUFence) : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded)
        return;
    // Rejects a fence that has not been inserted yet, since waiting for it could last forever. The
    // signed difference survives wrap-around: with a last fence of 0xFFFFFFFF, fence 2 gives 3 and
    // is refused, while fence 0xFFFFFFFE gives -1 and passes.
    if (static_cast<int32_t>(fence - m_LastCPUFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // The completed number is compared again after every wake-up, because a signal may belong to
    // an earlier fence. Waiting for 7 with 5 completed gives 2 and sleeps; once 7 is completed the
    // difference is 0 and the loop ends.
    while (static_cast<int32_t>(fence - m_Worker->GetCompletedFence()) >= 1)
        m_Worker->GetFenceSemaphore().Wait();
}

// ---- Device ownership

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    // Only the outermost acquire does the work. A native pointer query inside an already owned
    // section raises the count from 1 to 2 and returns, and its release brings it back to 1
    // without giving the device up.
    if (++m_OwnershipNesting != 1)
        return;
    // Recorded while m_Serializing is still true, so the request reaches the worker through the
    // queue, behind all commands recorded earlier. Only after the handover is the flag cleared,
    // and from then on calls on this thread go to the real device directly.
    BeginCommand(kGfxCmdAcquireThreadOwnership);
    EndCommand(kGfxCmdAcquireThreadOwnership);
    m_RealDevice->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
    m_Serializing = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    // A release without an acquisition has nothing to give back.
    if (!m_Threaded || m_OwnershipNesting == 0)
        return;
    if (--m_OwnershipNesting != 0)
        return;
    // The acquire in reverse: this thread gives the device up first, then recording is switched
    // back on, and the release command is the first to go through the queue again. Work recorded
    // afterwards stays behind it.
    m_RealDevice->ReleaseThreadOwnership();
    m_Serializing = true;
    BeginCommand(kGfxCmdReleaseThreadOwnership);
    EndCommand(kGfxCmdReleaseThreadOwnership);
}

// ---- Statistics

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    if (!IsGateOpen(kGfxCmdResetFrameStats))
    {
        m_RealDevice->ResetFrameStats();
        return;
    }
    BeginCommand(kGfxCmdResetFrameStats);
    EndCommand(kGfxCmdResetFrameStats);
}

void GfxDeviceClient::BeginFrameStats()
{
    AsClientSurface(m_BackBufferColor)->loadTracking = kSurfaceLoadNone;
    AsClientSurface(m_BackBufferDepth)->loadTracking = kSurfaceLoadNone;
    GfxDevice::BeginFrameStats();
    if (!IsGateOpen(kGfxCmdBeginFrameStats))
    {
        m_RealDevice->BeginFrameStats();
        return;
    }
    gMainThreadWaitTotal.store(0.0, std::memory_order_relaxed);
    BeginCommand(kGfxCmdBeginFrameStats);
    EndCommand(kGfxCmdBeginFrameStats);
}

void GfxDeviceClient::EndFrameStats()
{
    // The base call has to come before the subtraction further down, which adjusts the frame time
    // held in m_Stats.
    GfxDevice::EndFrameStats();
    if (!IsGateOpen(kGfxCmdEndFrameStats))
    {
        m_RealDevice->EndFrameStats();
        return;
    }
    // The main thread's frame time leaves out its waits for ring space.
    m_Stats.draw.frameTime -= static_cast<float>(gMainThreadWaitTotal.load(std::memory_order_relaxed));
    BeginCommand(kGfxCmdEndFrameStats);
    EndCommand(kGfxCmdEndFrameStats);
}

void GfxDeviceClient::SaveDrawStats()
{
    // The client and the real device each keep statistics, so both sets are saved here and both
    // are put back by RestoreDrawStats. The recorded command makes the worker's side change at the
    // right place among the draws.
    GfxDevice::SaveDrawStats();
    if (!IsGateOpen(kGfxCmdSaveDrawStats))
    {
        m_RealDevice->SaveDrawStats();
        return;
    }
    BeginCommand(kGfxCmdSaveDrawStats);
    EndCommand(kGfxCmdSaveDrawStats);
}

void GfxDeviceClient::RestoreDrawStats()
{
    GfxDevice::RestoreDrawStats();
    if (!IsGateOpen(kGfxCmdRestoreDrawStats))
    {
        m_RealDevice->RestoreDrawStats();
        return;
    }
    BeginCommand(kGfxCmdRestoreDrawStats);
    EndCommand(kGfxCmdRestoreDrawStats);
}

void GfxDeviceClient::StatsHook()
{
    if (!IsGateOpen(kGfxCmdStatsHook))
    {
        // An unthreaded client replaces its whole m_Stats with the real device's figures.
        m_Stats = m_RealDevice->GetFrameStats();
        return;
    }
    // Copied before the command is recorded, so the figures are those the worker holds at this
    // moment and do not include the effect of this StatsHook command.
    CopyWorkerStats();
    BeginCommand(kGfxCmdStatsHook);
    EndCommand(kGfxCmdStatsHook);
}

void GfxDeviceClient::CopyWorkerStats()
{
    m_Worker->CopyStats(m_Stats);
}

// ---- Mirrored state

void GfxDeviceClient::SetDeviceFlag(bool value)
{
    GfxDevice::SetDeviceFlag(value);
    // No command is recorded for this flag. It is kept per recording context, so setting it
    // changes the current context and leaves the other one as it was.
    m_CurrentContext->deviceFlag = value;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (!IsGateOpen(kGfxCmdSetSRGBWrite))
    {
        m_RealDevice->SetSRGBWrite(enable);
        return;
    }
    // Sent as a 32-bit word because Write refuses bool at compile time. The code that reads the
    // command has to take four bytes, with the value 0 or 1.
    BeginCommand(kGfxCmdSetSRGBWrite).Write<uint32_t>(enable ? 1 : 0);
    EndCommand(kGfxCmdSetSRGBWrite);
}

void GfxDeviceClient::SetWireframe(bool enable)
{
    m_Wireframe = enable;
    if (!IsGateOpen(kGfxCmdSetWireframe))
    {
        m_RealDevice->SetWireframe(enable);
        return;
    }
    BeginCommand(kGfxCmdSetWireframe).Write<uint32_t>(enable ? 1 : 0);
    EndCommand(kGfxCmdSetWireframe);
}

void GfxDeviceClient::SetReverseCulling(bool enable)
{
    m_RenderState.reverseCulling = enable;
    MarkRenderStateDirty();
    if (!IsGateOpen(kGfxCmdSetReverseCulling))
    {
        m_RealDevice->SetReverseCulling(enable);
        return;
    }
    BeginCommand(kGfxCmdSetReverseCulling).Write<uint32_t>(enable ? 1 : 0);
    EndCommand(kGfxCmdSetReverseCulling);
}

void GfxDeviceClient::SetForceCullMode(int32_t mode)
{
    m_RenderState.forceCullMode = mode;
    MarkRenderStateDirty();
    if (!IsGateOpen(kGfxCmdSetForceCullMode))
    {
        m_RealDevice->SetForceCullMode(mode);
        return;
    }
    BeginCommand(kGfxCmdSetForceCullMode).Write(mode);
    EndCommand(kGfxCmdSetForceCullMode);
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (!IsGateOpen(kGfxCmdSetViewport))
    {
        m_RealDevice->SetViewport(rect);
        return;
    }
    BeginCommand(kGfxCmdSetViewport).Write(rect);
    EndCommand(kGfxCmdSetViewport);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_Scissor = rect;
    m_ScissorState = 1;
    if (!IsGateOpen(kGfxCmdSetScissorRect))
    {
        m_RealDevice->SetScissorRect(rect);
        return;
    }
    BeginCommand(kGfxCmdSetScissorRect).Write(rect);
    EndCommand(kGfxCmdSetScissorRect);
}

void GfxDeviceClient::DisableScissor()
{
    // Only the state is cleared. m_Scissor keeps the last rectangle, so it has a meaning only
    // while m_ScissorState is 1.
    m_ScissorState = 0;
    if (!IsGateOpen(kGfxCmdDisableScissor))
    {
        m_RealDevice->DisableScissor();
        return;
    }
    BeginCommand(kGfxCmdDisableScissor);
    EndCommand(kGfxCmdDisableScissor);
}

void GfxDeviceClient::CopyStateFrom(const GfxDevice& other)
{
    GfxDevice::CopyStateFrom(other);
    // The other device's bound targets are not taken over. Until the next SetRenderTargets this
    // client reports no colour target, no depth and a count of 0.
    for (RenderSurfaceBase*& surface : m_ActiveColor)
        surface = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    // The sRGB write state is copied only from another client; with any other kind of device the
    // current value stays.
    if (const GfxDeviceClient* client = dynamic_cast<const GfxDeviceClient*>(&other))
        m_SRGBWrite = client->m_SRGBWrite;
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage) const
{
    // The range test comes first, so an invalid stage yields false and does not index outside the
    // array.
    return stage >= 0 && stage < kShaderTypeCount && m_CurrentContext->stageActive[stage];
}

bool GfxDeviceClient::HasActiveRandomWriteTarget() const
{
    return GetGraphicsCaps().hasRandomWriteTargets && m_RandomWriteActive;
}

// ---- Render targets

// Inside a render pass the targets are those of the running subpass (a native pass never
// sets them through SetRenderTargets).
RenderSurfaceBase* GfxDeviceClient::GetActiveRenderColorSurface(int32_t index) const
{
    if (const RenderPassSubPass* subPass = CurrentSubPass())
    {
        if (index < 0 || size_t(index) >= subPass->colorAttachments.size())
            return nullptr;
        // A subpass lists indices into the attachments of the whole pass, not surfaces. With
        // colorAttachments {2, 0}, index 0 gives attachment 2 and index 1 gives attachment 0.
        return m_RenderPass.attachments[size_t(subPass->colorAttachments[size_t(index)])].surface;
    }
    return index >= 0 && index < RenderTargetSetup::kMaxColorTargets ? m_ActiveColor[index] : nullptr;
}

RenderSurfaceBase* GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    if (CurrentSubPass() != nullptr)
    {
        // Depth is chosen for the whole pass, so every subpass reports the same surface. A
        // negative index means that the pass has none.
        const int32_t depth = m_RenderPass.depthAttachmentIndex;
        return depth >= 0 ? m_RenderPass.attachments[size_t(depth)].surface : nullptr;
    }
    return m_ActiveDepth;
}

int32_t GfxDeviceClient::GetActiveRenderTargetCount() const
{
    if (const RenderPassSubPass* subPass = CurrentSubPass())
        return int32_t(subPass->colorAttachments.size());
    return m_ActiveColorCount;
}

int32_t GfxDeviceClient::CurrentTargetDimension(bool width) const
{
    // Colour target 0 stands for the whole set of targets. Without one the size is 0, even when a
    // depth surface is bound.
    const ClientRenderSurface* surface = AsClientSurface(GetActiveRenderColorSurface(0));
    if (surface == nullptr)
        return 0;
    int32_t value = width ? surface->width : surface->height;
    // A record with size 0 takes its size from the real surface, if there is one. Width and height
    // are decided separately.
    if (value == 0 && surface->realSurface != nullptr)
        value = width ? surface->realSurface->width : surface->realSurface->height;
    if ((surface->flags & kSurfaceDynamicScale) != 0)
    {
        const DynamicResolutionRegistry& registry = GetDynamicResolutionRegistry();
        const float scale = width ? registry.WidthScale() : registry.HeightScale();
        // Rounded up, so a fraction of a pixel still counts: 1921 at a scale of 0.5 is 960.5 and
        // gives 961.
        value = static_cast<int32_t>(std::ceil(static_cast<float>(value) * scale));
    }
    return value;
}

int32_t GfxDeviceClient::GetCurrentTargetWidth() const
{
    return CurrentTargetDimension(true);
}

int32_t GfxDeviceClient::GetCurrentTargetHeight() const
{
    return CurrentTargetDimension(false);
}

bool GfxDeviceClient::IsCurrentTargetBackBuffer() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0);
    return surface != nullptr && surface->backBuffer != 0;
}

void GfxDeviceClient::SetBoundSurfacesTracking(int32_t value)
{
    if (!IsCollectingFrameStats())
        return;
    // Bounded by the array size as well, because m_ActiveColorCount is stored exactly as the
    // caller's setup gave it.
    for (int32_t i = 0; i < m_ActiveColorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
    {
        if (m_ActiveColor[i] != nullptr)
            AsClientSurface(m_ActiveColor[i])->loadTracking = value;
    }
    if (m_ActiveDepth != nullptr)
        AsClientSurface(m_ActiveDepth)->loadTracking = value;
}

// Compares the targets still bound with the coming setup, so it has to run before SetRenderTargets
// overwrites m_ActiveColor and m_ActiveDepth.
void GfxDeviceClient::UpdateSurfaceLoadTracking(const RenderTargetSetup& setup)
{
    if (!IsCollectingFrameStats())
        return;
    // Looks through every colour slot and the depth slot. A surface that only moves from slot 0 to
    // slot 1 therefore counts as still bound and keeps its tracking value.
    auto stillBound = [&setup](const RenderSurfaceBase* surface) {
        for (int32_t i = 0; i < setup.colorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
        {
            if (setup.color[i] == surface)
                return true;
        }
        return setup.depth == surface;
    };
    auto resolve = [&stillBound](RenderSurfaceBase* surface) {
        if (surface == nullptr || stillBound(surface))
            return;
        ClientRenderSurface* record = AsClientSurface(surface);
        // A surface with no tracked load stays that way; any other value becomes resolved when the
        // surface is unbound.
        if (record->loadTracking != kSurfaceLoadNone)
            record->loadTracking = kSurfaceLoadResolved;
    };
    for (int32_t i = 0; i < m_ActiveColorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
        resolve(m_ActiveColor[i]);
    resolve(m_ActiveDepth);
}

void GfxDeviceClient::CheckSurfaceSizes() const
{
    const RenderSurfaceBase* color = m_ActiveColor[0];
    const RenderSurfaceBase* depth = m_ActiveDepth;
    // Only colour target 0 is compared with depth, and a back-buffer colour is left out. A
    // mismatch gives a warning, and the targets are set all the same.
    if (color == nullptr || depth == nullptr || color->backBuffer)
        return;
    if (color->width != depth->width || color->height != depth->height)
        WarningString(kSurfaceSizeMismatch);
}

void GfxDeviceClient::RenderTargetHook(RenderSurfaceBase*)
{
    // The surface passed in is ignored; the tracking of every bound target is cleared.
    SetBoundSurfacesTracking(kSurfaceLoadNone);
}

void GfxDeviceClient::RenderSurfaceHook(RenderSurfaceBase* surface)
{
    if (surface != nullptr && IsCollectingFrameStats())
        AsClientSurface(surface)->loadTracking = kSurfaceLoadNone;
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    UpdateSurfaceLoadTracking(setup);
    // Slots from colorCount upwards are set to null, so no surface from an earlier, larger setup
    // stays behind in the mirror.
    for (int32_t i = 0; i < RenderTargetSetup::kMaxColorTargets; ++i)
        m_ActiveColor[i] = i < setup.colorCount ? setup.color[i] : nullptr;
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = setup.colorCount;
    m_RenderState.mipLevel = setup.mipLevel;
    m_RenderState.cubemapFace = setup.cubemapFace;
    m_RenderState.depthSlice = setup.depthSlice;
    CheckSurfaceSizes();

    if (IsGateOpen(kGfxCmdSetRenderTargets))
    {
        // The recorded setup carries the client's surface pointers as they are; the translation to
        // real surfaces below belongs to the forwarding path.
        BeginCommand(kGfxCmdSetRenderTargets).Write(setup);
        EndCommand(kGfxCmdSetRenderTargets);
        return;
    }
    // A surface whose real one is not made yet stands for the back buffer.
    RenderTargetSetup real = setup;
    // The translation works on a copy, so the mirrored targets remain client surfaces and the
    // getters above can go on treating them as such.
    RenderSurfaceBase* realBackColor = RealSurfaceOf(m_BackBufferColor);
    for (int32_t i = 0; i < setup.colorCount && i < RenderTargetSetup::kMaxColorTargets; ++i)
    {
        RenderSurfaceBase* surface = RealSurfaceOf(setup.color[i]);
        real.color[i] = surface != nullptr ? surface : realBackColor;
    }
    RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
    real.depth = depth != nullptr ? depth : RealSurfaceOf(m_BackBufferDepth);
    ValidateSetRenderTargets(*m_RealDevice, real);
}
