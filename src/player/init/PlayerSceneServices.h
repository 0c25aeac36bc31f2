#pragma once
// What scene loading asks of the player: the scene list and build indices come from the
// build settings, a single-mode load unloads the world with DestroySceneObjectsForLoad and
// resets the frame state with ResetAfterSceneLoad and
// restarts the level-load time, a first-scene load runs the on-load
// manager's after-lists once it has completed, and every load ends by telling the scripts'
// scene-loaded subscribers; unloads and active-scene changes reach their subscribers too. Without build settings the list is empty.
#include "files/scenes/RuntimeSceneManager.h"

class PlayerSceneServices : public SceneServices
{
public:
    int32_t GetSceneCount() override;
    core::string GetScenePath(int32_t index) override;
    // The build settings' level names, rebuilt from the scene list at each load.
    core::string GetLevelPathName(int32_t index) override;
    // The build index of a name or path; a path not in the list as given is tried again as
    // a full project path (CompleteScenePath).
    int32_t GetSceneIndex(const char* name) override;
    void RunInitializeOnLoadAfterSceneLoad() override;
    // A single-mode load first hides the shell's on-screen keyboard.
    void HideKeyboard() override;
    void DestroyWorld() override;
    void RunAfterSceneLoadSteps() override;
    // A single-mode load's end holds the game time for one frame (TimeManager::ResetAfterLevelLoad).
    void TimeDidFinishLoadingLevel() override;
    // Tell the scripts once the scene has woken, when a scene is unloaded and when the active
    // scene changes, while scripts exist.
    void NotifySceneLoaded(int32_t sceneHandle, int32_t mode) override;
    void NotifySceneUnloaded(int32_t sceneHandle) override;
    void NotifyActiveSceneChanged(int32_t previousHandle, int32_t newHandle) override;
};

// Installs the process's player scene services into the scene loader / puts the defaults
// back (only when they are still the installed ones).
void InstallPlayerSceneServices();
void RemovePlayerSceneServices();
