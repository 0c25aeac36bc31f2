#include "lighting/init/RegisterLightingClasses.h"

#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"

void RegisterLightingClasses()
{
    RenderSettings::RegisterClass();
    LightmapSettings::RegisterClass();
}
