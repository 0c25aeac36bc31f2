/*
 * Registers the library's three engine classes by calling each one's own RegisterClass in turn.
 */
#include "lighting/init/RegisterLightingClasses.h"

#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"

void RegisterLightingClasses()
{
    RenderSettings::RegisterClass();
    LightmapSettings::RegisterClass();
    LightProbes::RegisterClass();
}
