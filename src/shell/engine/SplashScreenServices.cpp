#include "shell/engine/SplashScreenServices.h"

namespace
{
SplashScreenServices gNullSplash;
SplashScreenServices* gSplash = &gNullSplash;
}

SplashScreenServices& GetSplashScreenServices()
{
    return *gSplash;
}

void SetSplashScreenServices(SplashScreenServices* services)
{
    gSplash = services != nullptr ? services : &gNullSplash;
}
