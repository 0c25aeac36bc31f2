#pragma once
// The shell entry points the device layer calls, through a table the shell installs at
// start-up. Until then the selected rendering API is 0 (none) and the notices have no effect.
#include <cstdint>

struct GfxDeviceStats;

// Rendering API codes the shell selects.
enum TolvaRenderingAPI : int32_t
{
    kTolvaRenderingAPINone = 0,
    kTolvaRenderingAPIOpenGLES2 = 2,
    kTolvaRenderingAPIOpenGLES3 = 3,
    kTolvaRenderingAPIMetal = 4,
};

struct GfxShellHooks
{
    int32_t (*TolvaSelectedRenderingAPI)();
    // Graphics is up (sent once the device exists).
    void (*TolvaNotifyGfxInited)();
    // A device presented a frame: the shell fills its statistics record from the device's
    // statistics and the player's frame times and presents every display.
    void (*PresentFrameToShell)(const GfxDeviceStats& deviceStats);

    // The OpenGL ES context glue. The contexts are the shell's platform contexts, handed over
    // as opaque pointers.
    // Sets up the main display's context for the API (2 or 3) and makes it current; answers
    // whether a master context exists.
    bool (*CreateMasterContextGLES)(int32_t api);
    // Makes the shell's current context (the main display's) current on the calling thread.
    bool (*AcquireContextGLES)();
    // Makes no context current on the calling thread.
    void (*ReleaseContextGLES)();
    // The context current on the calling thread, or null.
    void* (*CurrentContextGLES)();
    // Sets lost when the context was lost (the device then needs a reset); answers success.
    bool (*CheckDeviceResetGLES)(bool* lost);
    bool (*IsDeviceStateValidGLES)();

    // The platform's physical memory in megabytes, 0 when it cannot tell.
    int32_t (*GetPhysicalMemoryMB)();
};

const GfxShellHooks& GetGfxShellHooks();
// Null restores the defaults; null entries of a table fall back to their default.
void SetGfxShellHooks(const GfxShellHooks* hooks);
