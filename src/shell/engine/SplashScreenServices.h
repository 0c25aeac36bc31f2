#pragma once
// The engine splash screen as the player's frame step and sensor update drive it: whether
// it is enabled, its stage, its fade and the hold of its clock while the first scene
// finishes loading behind it. The splash subsystem installs itself; until then no splash is
// shown (disabled, finished), and the first scene loads before the first frame.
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
    virtual void BeginFade(float /*seconds*/) {}
    // A held clock stops the fade where it is until released.
    virtual void SetHold(bool /*hold*/) {}
};

SplashScreenServices& GetSplashScreenServices();
// Null restores the defaults.
void SetSplashScreenServices(SplashScreenServices* services);
