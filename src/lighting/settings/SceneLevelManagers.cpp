/*
 * Finds a scene's own level manager from the scene handle and the global manager index.
 */
#include "lighting/settings/SceneLevelManagers.h"

#include "files/scenes/RuntimeSceneManager.h"
#include "objects/managers/GameManager.h"

Object* GetSceneLevelManager(int32_t sceneHandle, int managerIndex)
{
    // Level managers start at kOcclusionCullingSettingsIndex; an index outside their range gives
    // null.
    const int slot = managerIndex - kOcclusionCullingSettingsIndex;
    RuntimeSceneManager* manager = GetRuntimeSceneManagerPtr();
    if (manager == nullptr || slot < 0 || slot >= kLevelManagerCount)
        return nullptr;
    RuntimeScene* scene = manager->GetSceneByHandle(sceneHandle);
    return scene != nullptr ? PPtrToObject(scene->GetLevelManager(slot)) : nullptr;
}
