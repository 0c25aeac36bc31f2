#include "gfx/device/GfxDeviceServices.h"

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
    GfxDeviceServices* previous = gServices;
    gServices = services;
    return previous;
}
