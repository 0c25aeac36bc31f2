#pragma once
// The classes the GI Mesa suites' object world registers: the engine's up to the lighting library.
#include "camera/init/RegisterCameraClasses.h"
#include "files/init/RegisterFilesClasses.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "player/init/RegisterPlayerClasses.h"
#include "shaders/init/RegisterShadersClasses.h"

namespace gimesa
{
inline void RegisterGIClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
    RegisterLightingClasses();
}
} // namespace gimesa
