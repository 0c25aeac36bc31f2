#pragma once
// The player's answers to what pause and quit ask of it: a pause-state change makes the time
// manager's next frame a fixed 0.02-second step, and the quit flags that an application
// quit sets and scripts may clear are the input manager's, which the shell's frame step
// reads. Without an input manager the flags fall back to the base record. The settings
// questions are answered by the loaded build and player settings. Suspension and quit switch
// the screen manager's cursor lock off. After a pause change and at clean-up the shell's
// preferences store is written out.
#include "objects/application/ApplicationPause.h"

class PlayerApplicationServices : public ApplicationServices
{
public:
    bool HasBuildSettings() override;
    bool HasPlayerSettings() override;
    void TimeSetPauseResync() override;
    void ScreenReleaseCursorLock() override;
    void ScreenResetCursorState() override;
    // Pause, resume and quit write the preferences store out through the shell.
    void WritePreferences() override;
    // The scripts' low-memory subscribers, while scripts exist.
    void SendLowMemoryToScripts() override;
    void SetQuitFlags() override;
    bool AnyQuitFlagSet() override;
    void ClearQuitFlags() override;
};

// Installs the process's player services as the application services (start-up), and puts
// the defaults back (shutdown).
void InstallPlayerApplicationServices();
void RemovePlayerApplicationServices();
