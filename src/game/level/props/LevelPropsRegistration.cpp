// The classes of the level props and small enemies, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "cilnat/Registration.h"
#include "game/level/props/BouncingBlob.h"
#include "game/level/props/Crate.h"
#include "game/level/props/PatrolShooter.h"
#include "game/level/props/RemovableProp.h"
#include "game/level/props/Respawner.h"

namespace Game
{
void RegisterLevelProps(cilnat::ImageBuilder& image)
{
    image.Class<Crate>();
    image.Class<RemovableProp>();
    image.Class<BouncingBlob>();
    image.Class<Respawner>();
    image.Class<PatrolShooter>();
}
} // namespace Game
