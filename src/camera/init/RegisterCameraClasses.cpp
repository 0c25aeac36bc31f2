#include "camera/init/RegisterCameraClasses.h"

#include "camera/settings/GraphicsSettings.h"

void RegisterCameraClasses()
{
    GraphicsSettings::RegisterClass();
}
