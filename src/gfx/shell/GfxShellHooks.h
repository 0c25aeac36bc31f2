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
};

const GfxShellHooks& GetGfxShellHooks();
// Null restores the defaults; null entries of a table fall back to their default.
void SetGfxShellHooks(const GfxShellHooks* hooks);
