// The classes of the progress and save managers, the level-select map and object-state saving, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "cilnat/Registration.h"
#include "game/progress/GameProgressManager.h"
#include "game/progress/LevelEntry.h"
#include "game/progress/LevelSelectManager.h"
#include "game/progress/ObjectStateSaver.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/progress/RandomObjectShuffler.h"
#include "game/progress/SingleEntryNode.h"
#include "game/progress/SpawnRegistry.h"
#include "game/progress/StageNode.h"
#include "game/progress/StageUnlockIndicator.h"
#include "game/progress/TapToContinue.h"
#include "game/progress/UniqueId.h"
#include "game/progress/UpgradeItem.h"

namespace Game
{
void RegisterProgress(cilnat::ImageBuilder& image)
{
    image.Class<GameProgressManager>();
    image.Class<GameProgressManager::SceneStateStep>(cilnat::kTypeAttrNestedPublic | cilnat::kTypeAttrSealed).NestedIn<GameProgressManager>();
    image.Class<PersistentSaveManager>();
    image.Class<LevelSelectManager>();
    image.Class<LevelEntry>();
    image.Class<StageNode>();
    image.Class<UpgradeItem>();
    // The level-select map's nodes and screens, unique ids and object-state saving.
    image.Class<SingleEntryNode>();
    image.Class<TapToContinue>();
    image.Class<StageUnlockIndicator>();
    image.Class<UniqueId>();
    image.Class<SpawnRegistry>();
    image.Class<ObjectStateSaver>();
    image.Class<RandomObjectShuffler>();
}
} // namespace Game
