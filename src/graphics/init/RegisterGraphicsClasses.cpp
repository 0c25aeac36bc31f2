#include "graphics/init/RegisterGraphicsClasses.h"

#include "graphics/quality/QualitySettings.h"

void RegisterGraphicsClasses()
{
    QualitySettings::RegisterClass();
}
