#pragma once
// The engine splash screen as the player's frame step and sensor update drive it: whether
// it is enabled, its stage, its fade and the hold of its clock while the first scene
// finishes loading behind it. The player installs the engine's own splash at launch; until
// then no splash is shown (disabled, finished), and the first scene loads before the first
// frame.
#include <cstdint>

class SplashScreenServices
{
public:
    virtual ~SplashScreenServices() = default;
    // The player settings enable it.
    virtual bool IsEnabled() { return false; }
    virtual void Begin() {}
    // Above 1 once it has left the logo stage.
    virtual int32_t GetState() { return 0; }
    virtual void Update() {}
    virtual bool IsFinished() { return true; }
    // The final fade starts now; the engine's splash always fades in its own half second.
    virtual void BeginFade(float /*seconds*/) {}
    // A held clock stops the fade where it is until released.
    virtual void SetHold(bool /*hold*/) {}
};

SplashScreenServices& GetSplashScreenServices();
// Null restores the defaults.
void SetSplashScreenServices(SplashScreenServices* services);
// The engine's splash screen (graphics/splash) behind the services, and the defaults again.
void InstallEngineSplashScreenServices();
void RemoveEngineSplashScreenServices();
