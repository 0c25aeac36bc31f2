/*
 * Hands out the installed services object, or a built-in default when none is installed, and holds
 * the default answers that take more than a constant.
 */
#include "gfx/device/GfxDeviceServices.h"

#include "gfx/device/RenderSurface.h"

#include "gfx/shell/GfxShellHooks.h"
#include "player/settings/PlayerSettings.h"

namespace
{
GfxDeviceServices gDefaultServices;
GfxDeviceServices* gServices = nullptr;
}

GfxDeviceServices& GetGfxDeviceServices()
{
    return gServices != nullptr ? *gServices : gDefaultServices;
}

GfxDeviceServices* SetGfxDeviceServices(GfxDeviceServices* services)
{
    // Passing the returned pointer back later restores the earlier state, null included.
    GfxDeviceServices* previous = gServices;
    gServices = services;
    return previous;
}

bool GfxDeviceServices::HasPlayerSettings()
{
    return GetPlayerSettings() != nullptr;
}

bool GfxDeviceServices::GetMobileMTRenderingBaked()
{
    const PlayerSettings* settings = GetPlayerSettings();
    return settings != nullptr && settings->mobileMTRenderingBaked;
}

uint64_t GfxDeviceServices::GetPhysicalMemoryMB()
{
    const int32_t megabytes = GetGfxShellHooks().GetPhysicalMemoryMB();
    // Zero or a negative report becomes 0; cast directly, -1 would turn into a huge size.
    return megabytes > 0 ? uint64_t(megabytes) : 0;
}

BuiltinTexEnvValue GfxDeviceServices::GetDefaultTextureSlot(int32_t dimension, bool multisampled)
{
    BuiltinTexEnvValue slot;
    // The multisampled flag wins over the dimension: whatever is passed, the slot says 2D.
    slot.values[1] = multisampled ? int32_t(kTexDim2D) : dimension;
    slot.values[4] = multisampled ? 1 : 0;
    return slot;
}
