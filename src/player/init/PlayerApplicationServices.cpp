#include "player/init/PlayerApplicationServices.h"

#include "objects/managers/GameManager.h"
#include "player/input/InputManager.h"
#include "player/platform/ScreenManager.h"
#include "player/platform/ShellScriptServices.h"
#include "player/services/PlayerManagedCalls.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "player/time/TimeManager.h"

namespace
{
PlayerApplicationServices gPlayerApplicationServices;
}

bool PlayerApplicationServices::HasBuildSettings() { return GetBuildSettings() != nullptr; }
bool PlayerApplicationServices::HasPlayerSettings() { return GetPlayerSettings() != nullptr; }

void PlayerApplicationServices::TimeSetPauseResync()
{
    if (TimeManager* time = GetTimeManager())
        time->MarkStepAfterPause();
}

void PlayerApplicationServices::ScreenReleaseCursorLock() { GetScreenManager().ApplyCursorLock(0); }
void PlayerApplicationServices::ScreenResetCursorState() { GetScreenManager().ApplyCursorLock(0); }

void PlayerApplicationServices::SendLowMemoryToScripts()
{
    if (IsGameManagerLoaded(kScriptManagerIndex))
        GetPlayerManagedCalls().LowMemory();
}

void PlayerApplicationServices::WritePreferences() { GetShellScriptServices().SavePreferences(); }

void PlayerApplicationServices::SetQuitFlags()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
    {
        ApplicationServices::SetQuitFlags();
        return;
    }
    input->SetShouldQuit(true);
    input->SetShouldQuitAndExit(true);
}

bool PlayerApplicationServices::AnyQuitFlagSet()
{
    const InputManager* input = GetInputManager();
    if (input == nullptr)
        return ApplicationServices::AnyQuitFlagSet();
    return input->GetShouldQuit() || input->GetShouldQuitAndExit();
}

void PlayerApplicationServices::ClearQuitFlags()
{
    InputManager* input = GetInputManager();
    if (input == nullptr)
    {
        ApplicationServices::ClearQuitFlags();
        return;
    }
    input->SetShouldQuit(false);
    input->SetShouldQuitAndExit(false);
}

void InstallPlayerApplicationServices() { SetApplicationServices(&gPlayerApplicationServices); }

void RemovePlayerApplicationServices()
{
    if (&GetApplicationServices() == &gPlayerApplicationServices)
        SetApplicationServices(nullptr);
}
