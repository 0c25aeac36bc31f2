#include "player/init/PlayerSceneServices.h"

#include "player/init/PlayerStartup.h"
#include "player/platform/ShellInputDevices.h"
#include "objects/managers/GameManager.h"
#include "player/services/PlayerManagedCalls.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/RuntimeInitializeOnLoadManager.h"
#include "player/time/TimeManager.h"

namespace
{
PlayerSceneServices gPlayerSceneServices;
} // namespace

int32_t PlayerSceneServices::GetSceneCount()
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? int32_t(settings->GetScenes().size()) : 0;
}

core::string PlayerSceneServices::GetScenePath(int32_t index)
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr || index < 0 || size_t(index) >= settings->GetScenes().size())
        return core::string();
    return settings->GetScenes()[size_t(index)];
}

core::string PlayerSceneServices::GetLevelPathName(int32_t index)
{
    const BuildSettings* settings = GetBuildSettings();
    return settings != nullptr ? settings->GetLevelPathName(index) : core::string();
}

int32_t PlayerSceneServices::GetSceneIndex(const char* name)
{
    const BuildSettings* settings = GetBuildSettings();
    if (settings == nullptr || name == nullptr)
        return -1;
    const core::string wanted(name);
    const int32_t index = settings->GetSceneBuildIndex(wanted);
    if (index != -1 || wanted.find('/') == core::string::npos)
        return index;
    return settings->GetSceneBuildIndex(CompleteScenePath(wanted));
}

void PlayerSceneServices::RunInitializeOnLoadAfterSceneLoad()
{
    if (RuntimeInitializeOnLoadManager* manager = GetRuntimeInitializeOnLoadManager())
        RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(*manager, false);
}

void PlayerSceneServices::HideKeyboard() { GetShellInputDevices().HideKeyboard(); }

void PlayerSceneServices::DestroyWorld() { DestroySceneObjectsForLoad(); }
void PlayerSceneServices::RunAfterSceneLoadSteps() { ResetAfterSceneLoad(); }

void PlayerSceneServices::TimeDidFinishLoadingLevel()
{
    if (TimeManager* time = GetTimeManager())
        time->ResetAfterLevelLoad();
}

void PlayerSceneServices::NotifySceneLoaded(int32_t sceneHandle, int32_t mode)
{
    if (IsGameManagerLoaded(kScriptManagerIndex))
        GetPlayerManagedCalls().SceneLoaded(sceneHandle, mode);
}

void PlayerSceneServices::NotifySceneUnloaded(int32_t sceneHandle)
{
    if (IsGameManagerLoaded(kScriptManagerIndex))
        GetPlayerManagedCalls().SceneUnloaded(sceneHandle);
}

void PlayerSceneServices::NotifyActiveSceneChanged(int32_t previousHandle, int32_t newHandle)
{
    if (IsGameManagerLoaded(kScriptManagerIndex))
        GetPlayerManagedCalls().ActiveSceneChanged(previousHandle, newHandle);
}

void InstallPlayerSceneServices() { SetSceneServices(&gPlayerSceneServices); }

void RemovePlayerSceneServices()
{
    if (&GetSceneServices() == &gPlayerSceneServices)
        SetSceneServices(nullptr);
}
