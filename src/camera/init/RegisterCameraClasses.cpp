#include "camera/init/RegisterCameraClasses.h"

#include "camera/camera/Camera.h"
#include "camera/settings/GraphicsSettings.h"

void RegisterCameraClasses()
{
    Camera::RegisterClass();
    GraphicsSettings::RegisterClass();
}
