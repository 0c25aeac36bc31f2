#pragma once
// Which device the engine renders through and on which thread the real device works: the
// process-wide device globals and their accessors, the threading mode, the creation of the
// real device for the selected rendering API, the order of creation at start-up and of
// destruction at shutdown, and the per-frame device maintenance.
//
// The globals are plain: they are written on the main thread during start-up and shutdown
// only.
#include <cstdint>

#include "core/callbacks/CallbackArray.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/GfxDeviceTypes.h"

class GfxDevice;

enum GfxThreadingMode : int32_t
{
    // The real device only, on the main thread.
    kGfxThreadingModeDirect = 0,
    // A device client that passes each call straight to the real device.
    kGfxThreadingModeNonThreaded = 1,
    // A device client recording for the render worker.
    kGfxThreadingModeThreaded = 2,
    // As mode 2; only the renderer check produces it.
    kGfxThreadingModeThreadedJobs = 3,
    // The real device only, as mode 0; nothing in this system produces it.
    kGfxThreadingModeDirectJobs = 4,
    kGfxThreadingModeNotSet = 6,
};

// The requested mode from the command line, in this order, the first switch present winning:
// "force-gfx-direct" 0, "force-gfx-st" 1, "force-gfx-mt" 2. Without any the request stays.
void GetGfxThreadingModeFromArguments();
GfxThreadingMode GetRequestedGfxThreadingMode();
// Start-up state for a new run (6: not set).
void SetRequestedGfxThreadingMode(GfxThreadingMode mode);
// The effective mode of the device made last.
GfxThreadingMode GetGfxThreadingMode();

// Start-up: decides the mode, creates the texture ID map and the device for the selected
// rendering API, then the graphics state that depends on it, and tells the shell. Null when
// no device could be made; nothing is left behind then.
GfxDevice* InitializeGfxDevice();
// The renderer the shell's rendering API selects: 2 -> 8, 3 -> 11, 4 -> 16, else 4.
GfxDeviceRenderer GetRendererFromRenderingAPI(int32_t api);
// Adjusts the effective mode for the renderer (only renderers 2, 4, 12, 13, 14, 16, 18, 20,
// 21, 22, 23 may run threaded), then makes the device; failure restores the mode.
GfxDevice* CreateGfxDeviceForRenderer(int32_t renderer, uint32_t flags);
// Makes the main device for the effective mode and records the real device and its owner.
GfxDevice* CreateClientGfxDevice(int32_t renderer, uint32_t flags);
// Records the calling thread as the real device's owner, then makes the real device of the
// renderer: the back end registered for it, or for renderer 4 the null device when the
// command line has "-null-gfx-device". Null for every other renderer.
GfxDevice* CreateGfxDevice(int32_t renderer);

// A back end's creation function for a renderer (installed by the back ends at start-up).
typedef GfxDevice* (*GfxDeviceCreateFunction)(int32_t renderer);
void RegisterGfxDeviceBackend(int32_t renderer, GfxDeviceCreateFunction create);
// Replaces the whole choice of CreateGfxDevice (tests install recording devices through it);
// null restores it.
void SetGfxDeviceCreateOverride(GfxDeviceCreateFunction create);

// The main device; callers that may run before creation test IsGfxDevice first.
GfxDevice& GetGfxDevice();
bool IsGfxDevice();
GfxDevice& GetRealGfxDevice();
bool IsRealGfxDevice();
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThreadOwnership(ThreadId owner);
bool IsRealGfxDeviceThreadOwner();
// Makes the calling thread own the real device for a scope, when a main device exists and the
// thread does not own it already (the render thread does while rendering is threaded), and
// gives it back when the scope ends, however it is left.
class ScopedRealDeviceOwnership
{
public:
    ScopedRealDeviceOwnership();
    ~ScopedRealDeviceOwnership();
    ScopedRealDeviceOwnership(const ScopedRealDeviceOwnership&) = delete;
    ScopedRealDeviceOwnership& operator=(const ScopedRealDeviceOwnership&) = delete;

private:
    GfxDevice* m_Device = nullptr;
};
// The device steps that pending-job syncs and the deferred GPU request queue take: the job
// sync of the device the engine renders through (nothing without one), and a request's
// completion query and release on the real device (not complete, and nothing, without one).
void SyncPendingJobsOnMainDevice();
bool IsGpuRequestCompleteOnRealDevice(GfxGpuRequestHandle handle);
void ReleaseGpuRequestOnRealDevice(GfxGpuRequestHandle handle);

// What other layers make with each main device and forget before it goes: the first list runs
// at the end of InitializeGfxDevice, the second at the start of DestroyGfxDevice (the device
// still current).
CallbackArray& GetGfxDeviceInitializeCallbacks();
CallbackArray& GetGfxDeviceCleanupCallbacks();

// Shutdown: destroys the main device, then the shader side's device caches, the texture ID
// map, the render-texture state and the GPU request queue. Nothing without a device.
void DestroyGfxDevice();
// Destroys the real device alone (the render worker's end).
void DestroyRealGfxDevice();

// The player loop's per-frame device step (installed into its slot 72 by InitializeGfxDevice):
// nothing for a device that skips it; otherwise the pending jobs, the dynamic vertex buffers'
// frame and one pass of the GPU request queue.
void GfxDeviceFrameMaintenance();
