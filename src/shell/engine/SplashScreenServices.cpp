/*
 * Routes the player's splash calls through one replaceable pointer, which leads either to defaults
 * that show no splash or to an adapter over the engine's splash functions.
 */
#include "shell/engine/SplashScreenServices.h"

#include "graphics/splash/SplashScreen.h"

namespace
{
SplashScreenServices gNullSplash;
// Never null: the setter turns null into the default object, so the getter can dereference without
// a check.
SplashScreenServices* gSplash = &gNullSplash;

class EngineSplashScreen final : public SplashScreenServices
{
public:
    bool IsEnabled() override { return IsSplashScreenEnabled(); }
    void Begin() override { BeginSplashScreen(); }
    int32_t GetState() override { return GetSplashScreenState(); }
    // Asking moves the sequence on (unless held).
    void Update() override { (void)IsSplashScreenFinished(); }
    bool IsFinished() override
    {
        // Reads the state instead of calling IsSplashScreenFinished, which would move the sequence
        // on. A disabled splash never leaves the not-started state, so that pair counts as
        // finished; not started but enabled does not.
        const SplashScreenState state = GetSplashScreenState();
        return state == kSplashFinished || (state == kSplashNotStarted && !IsSplashScreenEnabled());
    }
    void BeginFade(float) override { EndSplashScreen(); }
    void SetHold(bool hold) override { PauseSplashScreen(hold); }
};
EngineSplashScreen gEngineSplash;
} // namespace

SplashScreenServices& GetSplashScreenServices()
{
    return *gSplash;
}

void SetSplashScreenServices(SplashScreenServices* services)
{
    gSplash = services != nullptr ? services : &gNullSplash;
}

void InstallEngineSplashScreenServices()
{
    SetSplashScreenServices(&gEngineSplash);
}

void RemoveEngineSplashScreenServices()
{
    if (gSplash != &gEngineSplash)
        return;
    SetSplashScreenServices(nullptr);
    // A later start-up in the same process shows the splash from its beginning.
    ResetSplashScreen();
}
