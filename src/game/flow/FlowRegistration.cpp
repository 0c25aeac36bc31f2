// The classes of the game flow, the level manager and the options panel, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "cilnat/Registration.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/HintEntry.h"
#include "game/flow/LevelManager.h"
#include "game/flow/OptionsPanel.h"
#include "game/flow/SaveKeptNotice.h"

namespace Game
{
void RegisterFlow(cilnat::ImageBuilder& image)
{
    image.Class<GameFlowManager>();
    image.Class<SaveKeptNotice>();
    image.Class<LevelManager>();
    image.Class<OptionsPanel>();
    // The level's hints.
    image.Class<HintEntry>(kSerializableClass);
}
} // namespace Game
