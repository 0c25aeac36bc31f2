/*
 * Creates, hands out and destroys the graphics device, and tracks which thread owns the real one.
 * InitializeGfxDevice settles a threading mode and passes the renderer down through
 * CreateGfxDeviceForRenderer and CreateClientGfxDevice to CreateGfxDevice, which finds the
 * backend. gMainDevice and gRealDevice are the same object in the direct modes; otherwise the main
 * one is a client in front of the real one. Between start-up and DestroyGfxDevice,
 * GfxDeviceFrameMaintenance runs from a player loop slot.
 */
#include "gfx/device/GfxDeviceSetup.h"

#include <map>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/config/CommandLine.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadPlatform.h"
#include "gfx/caches/TextureIdMap.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDeviceReleaseQueue.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxThreadableDevice.h"
#include "gfx/device/GfxDeviceServices.h"
#include "gfx/device/PlayerGfxDeviceAdapter.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/null/GfxDeviceNull.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/services/TextureServices.h"

namespace
{
// The player loop's slot of the per-frame device maintenance (the update phase's row 72).
constexpr int kGfxDeviceFrameMaintenanceSlot = 72;

GfxDevice* gMainDevice = nullptr;
GfxDevice* gRealDevice = nullptr;
ThreadId gRealDeviceOwner{};
GfxThreadingMode gRequestedMode = kGfxThreadingModeNotSet;
// The mode the last creation settled on; it may differ from the requested one, which device
// creation leaves alone.
GfxThreadingMode gEffectiveMode = kGfxThreadingModeDirect;
GfxDeviceCreateFunction gCreateOverride = nullptr;

// A function-local static is built on first use, so a backend registered from another file's
// static initializer finds the map ready.
std::map<int32_t, GfxDeviceCreateFunction>& Backends()
{
    static std::map<int32_t, GfxDeviceCreateFunction> backends;
    return backends;
}

bool IsThreadableRenderer(int32_t renderer)
{
    switch (renderer)
    {
        case 2: case 4: case 12: case 13: case 14: case 16: case 18: case 20: case 21: case 22: case 23:
            return true;
        default:
            return false;
    }
}

bool KeepsDirectJobsMode(int32_t renderer)
{
    return renderer == 13 || renderer == 18 || renderer == 21 || renderer == 23;
}

// The first match wins: an explicit request, then non-threaded for a session that is not
// interactive, then direct when player settings exist and turn multithreading off. After that the
// processor count decides: 1 gives direct, 2 or more gives threaded.
GfxThreadingMode DecideThreadingMode()
{
    if (gRequestedMode != kGfxThreadingModeNotSet)
        return gRequestedMode;
    if (!IsInteractiveSession())
        return kGfxThreadingModeNonThreaded;
    GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.HasPlayerSettings() && !services.GetMobileMTRenderingBaked())
        return kGfxThreadingModeDirect;
    return GetProcessorCount() > 1 ? kGfxThreadingModeThreaded : kGfxThreadingModeDirect;
}
}

void GetGfxThreadingModeFromArguments()
{
    // With several switches present, direct beats st and st beats mt; with none, an earlier
    // request stays in force.
    if (HasCommandLineArgument("force-gfx-direct"))
        gRequestedMode = kGfxThreadingModeDirect;
    else if (HasCommandLineArgument("force-gfx-st"))
        gRequestedMode = kGfxThreadingModeNonThreaded;
    else if (HasCommandLineArgument("force-gfx-mt"))
        gRequestedMode = kGfxThreadingModeThreaded;
}

GfxThreadingMode GetRequestedGfxThreadingMode()
{
    return gRequestedMode;
}

void SetRequestedGfxThreadingMode(GfxThreadingMode mode)
{
    gRequestedMode = mode;
}

GfxThreadingMode GetGfxThreadingMode()
{
    return gEffectiveMode;
}

GfxDeviceRenderer GetRendererFromRenderingAPI(int32_t api)
{
    switch (api)
    {
        case kTolvaRenderingAPIOpenGLES2: return kGfxRendererOpenGLES20;
        case kTolvaRenderingAPIOpenGLES3: return kGfxRendererOpenGLES3x;
        case kTolvaRenderingAPIMetal: return kGfxRendererMetal;
        // An unknown API is no error here, but without a create override the null renderer yields
        // a device only when the null-gfx-device argument is present.
        default: return kGfxRendererNull;
    }
}

GfxDevice* InitializeGfxDevice()
{
    // Settled before the callbacks and the creation, since CreateGfxDeviceForRenderer starts from
    // this mode and may change it.
    gEffectiveMode = DecideThreadingMode();
    GlobalCallbacks::Get().beforeGfxDeviceCreation.Invoke();

    CreateTextureIdMap();
    const int32_t renderer = GetRendererFromRenderingAPI(GetGfxShellHooks().TolvaSelectedRenderingAPI());
    GfxDevice* device = CreateGfxDeviceForRenderer(renderer, 0);
    if (device == nullptr)
    {
        // Nothing of a failed start-up stays behind.
        DestroyTextureIdMap();
        return nullptr;
    }

    gMainDevice = device;
    InstallPlayerGfxDeviceAdapter();
    // Tested after creation, because a renderer that cannot be threaded has switched the mode to
    // direct by now.
    if (gEffectiveMode == kGfxThreadingModeDirect)
    {
        gRealDevice = device;
        gRealDeviceOwner = GetCurrentThreadID();
        device->SetOwnerThread(gRealDeviceOwner);
    }

    GfxDeviceServices& services = GetGfxDeviceServices();
    GetGraphicsCaps().FinishDeviceCaps(services.GetPhysicalMemoryMB(), device->GetRenderer());
    services.CreateRenderTextureGlobalState();
    if (GetGraphicsCaps().usesGpuRequestQueue)
        services.CreateGpuRequestQueue();
    GfxDeviceReleaseQueue::Create();
    GetTextureServices().SetBackBufferActive();
    GetPlayerLoopSlots().steps[kGfxDeviceFrameMaintenanceSlot] = &GfxDeviceFrameMaintenance;
    // The layouts declared by static objects get their shared formats.
    StaticVertexFormat::InitializeAll();
    // The device, its caps, the release queue and the shared vertex formats are in place by now,
    // so the callbacks can use them.
    GetGfxDeviceInitializeCallbacks().Invoke();
    GetGfxShellHooks().TolvaNotifyGfxInited();
    return device;
}

CallbackArray& GetGfxDeviceInitializeCallbacks()
{
    static CallbackArray callbacks;
    return callbacks;
}

CallbackArray& GetGfxDeviceCleanupCallbacks()
{
    static CallbackArray callbacks;
    return callbacks;
}

GfxDevice* CreateGfxDeviceForRenderer(int32_t renderer, uint32_t flags)
{
    const GfxThreadingMode before = gEffectiveMode;
    // CreateClientGfxDevice branches on gEffectiveMode, so the mode is adjusted first and put back
    // if no device results. Renderer 3 is forced to direct; in direct-jobs mode renderer 13 stays
    // as it is and renderer 4 moves to threaded jobs.
    if (!IsThreadableRenderer(renderer))
        gEffectiveMode = kGfxThreadingModeDirect;
    else if (gEffectiveMode == kGfxThreadingModeDirectJobs && !KeepsDirectJobsMode(renderer))
        gEffectiveMode = kGfxThreadingModeThreadedJobs;

    GfxDevice* device = CreateClientGfxDevice(renderer, flags);
    if (device == nullptr)
        gEffectiveMode = before;
    return device;
}

GfxDevice* CreateClientGfxDevice(int32_t renderer, uint32_t)
{
    // In the direct modes the backend's device is returned without a client in front, owned by the
    // calling thread.
    if (gEffectiveMode == kGfxThreadingModeDirect || gEffectiveMode == kGfxThreadingModeDirectJobs)
    {
        GfxDevice* device = CreateGfxDevice(renderer);
        if (device == nullptr)
            return nullptr;
        SetRealGfxDevice(device);
        SetRealGfxDeviceThreadOwnership(GetCurrentThreadID());
        return device;
    }

    const bool threaded = gEffectiveMode != kGfxThreadingModeNonThreaded;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    GfxDeviceClient* client =
        TOLVA_NEW_ALIGNED(GfxDeviceClient, kMemGfxDevice, 32)(kMemGfxDevice, threaded, GfxDeviceClient::kCommandQueueSize);
    GfxDevice* real = CreateGfxDevice(renderer);
    if (real == nullptr)
    {
        DeleteLabelled(client, kMemGfxDevice);
        return nullptr;
    }
    client->SetRealDevice(real);
    SetRealGfxDevice(real);
    // A non-threaded client gets no worker but goes through the same steps. The real device is
    // attached before the worker starts, so the worker never runs without one.
    if (client->IsThreaded())
        client->StartWorkerThread();
    // The worker ends up owning the real device, which runs its thread set-up on the way.
    client->AcquireThreadOwnership();
    // The hook runs between acquire and release, while this thread holds the device. A device that
    // is not a GfxThreadableDevice gives null in the cast and is skipped.
    if (GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(real))
        threadable->ThreadableHook();
    client->ReleaseThreadOwnership();
    return client;
}

GfxDevice* CreateGfxDevice(int32_t renderer)
{
    const ThreadId previousOwner = gRealDeviceOwner;
    // The calling thread is recorded as owner before the backend runs, so
    // IsRealGfxDeviceThreadOwner already answers true for it during creation.
    gRealDeviceOwner = GetCurrentThreadID();
    if (gRealDevice != nullptr)
        gRealDevice->SetOwnerThread(gRealDeviceOwner);

    GfxDevice* device = nullptr;
    // The override comes ahead of the null renderer and the registry, and its null result is
    // final: no backend is tried after it.
    if (gCreateOverride != nullptr)
    {
        device = gCreateOverride(renderer);
    }
    else if (renderer == kGfxRendererNull)
    {
        if (HasCommandLineArgument("null-gfx-device"))
            device = TOLVA_NEW(GfxDeviceNull, kMemGfxDevice)(kMemGfxDevice);
    }
    else
    {
        // find is used because operator[] would add an empty entry for an unknown renderer.
        auto it = Backends().find(renderer);
        if (it != Backends().end() && it->second != nullptr)
            device = it->second(renderer);
    }
    if (device == nullptr)
        gRealDeviceOwner = previousOwner;
    return device;
}

void RegisterGfxDeviceBackend(int32_t renderer, GfxDeviceCreateFunction create)
{
    // A second registration for the same renderer replaces the first.
    Backends()[renderer] = create;
}

void SetGfxDeviceCreateOverride(GfxDeviceCreateFunction create)
{
    gCreateOverride = create;
}

GfxDevice& GetGfxDevice()
{
    // Needs an existing device; callers that cannot be sure ask IsGfxDevice first.
    return *gMainDevice;
}

bool IsGfxDevice()
{
    return gMainDevice != nullptr;
}

GfxDevice& GetRealGfxDevice()
{
    return *gRealDevice;
}

bool IsRealGfxDevice()
{
    return gRealDevice != nullptr;
}

void SetRealGfxDevice(GfxDevice* device)
{
    gRealDevice = device;
}

void SetRealGfxDeviceThreadOwnership(ThreadId owner)
{
    gRealDeviceOwner = owner;
    if (gRealDevice != nullptr)
        gRealDevice->SetOwnerThread(owner);
}

bool IsRealGfxDeviceThreadOwner()
{
    // pthread_t may be an opaque type, so the threads are compared with pthread_equal rather than
    // ==.
    return pthread_equal(GetCurrentThreadID(), gRealDeviceOwner) != 0;
}

ScopedRealDeviceOwnership::ScopedRealDeviceOwnership()
{
    // A thread that already owns the real device takes nothing here. Otherwise the device is
    // remembered, so the destructor releases the one that was acquired even if gMainDevice has
    // changed since.
    if (gMainDevice == nullptr || IsRealGfxDeviceThreadOwner())
        return;
    m_Device = gMainDevice;
    m_Device->AcquireThreadOwnership();
}

ScopedRealDeviceOwnership::~ScopedRealDeviceOwnership()
{
    if (m_Device != nullptr)
        m_Device->ReleaseThreadOwnership();
}

void SyncPendingJobsOnMainDevice()
{
    if (gMainDevice != nullptr)
        gMainDevice->SyncPendingJobs();
}

bool IsGpuRequestCompleteOnRealDevice(GfxGpuRequestHandle handle)
{
    // Without a real device the answer is false, so a request is not reported complete merely
    // because the device is gone.
    return gRealDevice != nullptr && gRealDevice->IsGpuRequestComplete(handle);
}

void ReleaseGpuRequestOnRealDevice(GfxGpuRequestHandle handle)
{
    if (gRealDevice != nullptr)
        gRealDevice->ReleaseGpuRequest(handle);
}

void DestroyGfxDevice()
{
    if (gMainDevice == nullptr)
        return;
    // The cleanup callbacks run while gMainDevice is still set, so they can reach the device. It
    // is cleared before the delete, so IsGfxDevice answers false during the rest of the teardown
    // and a second call returns at once.
    GetGfxDeviceCleanupCallbacks().Invoke();
    GfxDevice* device = gMainDevice;
    gMainDevice = nullptr;
    StaticVertexFormat::ReleaseAll();
    // The formats outlive the device; the declarations it made for them do not.
    ForgetMeshVertexDeclarations();
    RemovePlayerGfxDeviceAdapter();
    // In direct mode the main device is the real one: no pointer to it may outlive it.
    if (gRealDevice == device)
        gRealDevice = nullptr;
    DeleteLabelled(device, kMemGfxDevice);
    GetGraphicsCaps().ClearTexts();

    GfxDeviceServices& services = GetGfxDeviceServices();
    services.ReleaseShaderDeviceCaches();
    DestroyTextureIdMap();
    services.ReleaseRenderTextureGlobalState();
    services.ReleaseGpuRequestQueue();
    GfxDeviceReleaseQueue::Destroy();
}

void DestroyRealGfxDevice()
{
    if (gRealDevice == nullptr)
        return;
    // Both pointers are cleared before the delete, so code run by the destructor finds no
    // half-destroyed device through them. In the direct modes gMainDevice is the same object and
    // has to go too.
    GfxDevice* device = gRealDevice;
    gRealDevice = nullptr;
    if (gMainDevice == device)
        gMainDevice = nullptr;
    DeleteLabelled(device, kMemGfxDevice);
}

void GfxDeviceFrameMaintenance()
{
    // DestroyGfxDevice does not take this step out of its loop slot, so the null test keeps it
    // idle until there is a device again.
    if (gMainDevice == nullptr || gMainDevice->SkipsFrameMaintenance())
        return;
    SyncPendingJobsOnMainDevice();
    gMainDevice->DynamicVBOFrameAdvance(DynamicVBO::AdvanceFrame());
    GfxDeviceServices& services = GetGfxDeviceServices();
    if (services.HasGpuRequestQueue())
        services.ProcessGpuRequestQueue();
    if (GfxDeviceReleaseQueue* queue = GfxDeviceReleaseQueue::Get())
        queue->Update();
}
