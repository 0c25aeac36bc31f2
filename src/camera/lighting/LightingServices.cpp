#include "camera/lighting/LightingServices.h"

#include "core/memory/MemoryManager.h"

namespace
{
NullLightingServices gNullLightingServices;
LightingServices* gLightingServices = &gNullLightingServices;
} // namespace

ShadowMapCache* NullLightingServices::CreateShadowMapCache(MemLabelId label)
{
    return TOLVA_NEW(NullShadowMapCache, label)();
}

LightingServices& GetLightingServices()
{
    return *gLightingServices;
}

void SetLightingServices(LightingServices* services)
{
    gLightingServices = services != nullptr ? services : &gNullLightingServices;
}
