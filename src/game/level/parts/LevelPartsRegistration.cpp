// The classes of the level pieces the player touches, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "cilnat/Registration.h"
#include "game/level/parts/Activator.h"
#include "game/level/parts/BulletMover.h"
#include "game/level/parts/CameraZones.h"
#include "game/level/parts/LevelMarkers.h"
#include "game/level/parts/Pickup.h"
#include "game/level/parts/Switches.h"

namespace Game
{
void RegisterLevelParts(cilnat::ImageBuilder& image)
{
    // The level pieces the player touches.
    image.Class<BulletMover>();
    image.Class<CameraRig>();
    image.Class<CameraZone>();
    image.Class<PlatformSwitch>();
    image.Class<TopSwitch>();
    image.Class<Activator>();
    image.Class<ExitDoor>();
    image.Class<Pickup>();
    image.Class<TimeBonus>();
    image.Class<GoalMarker>();
    image.Class<GoalFlag>();
    image.Class<MusicZone>();
    image.Class<EnemyRelease>();
    image.Class<HitReceiver>();
    image.Class<FlagHolder>();
}
} // namespace Game
