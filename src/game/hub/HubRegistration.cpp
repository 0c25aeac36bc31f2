// The classes of the hub, its items, racks, areas and route, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "cilnat/Registration.h"
#include "game/hub/HubController.h"
#include "game/hub/HubItem.h"
#include "game/hub/HubProgressMark.h"
#include "game/hub/HubReturnButton.h"
#include "game/hub/ItemGroup.h"
#include "game/hub/ItemRack.h"
#include "game/hub/LevelTracker.h"
#include "game/hub/RouteWalker.h"
#include "game/hub/SpawnedPiece.h"
#include "game/hub/UnlockableArea.h"

namespace Game
{
// Adds the hub's script types to the image the caller passes in, one Class call per type, and
// keeps no state of its own.
void RegisterHub(cilnat::ImageBuilder& image)
{
    image.Class<HubController>();
    image.Class<HubItem>();
    // Registered with the serializable flag, unlike the other classes here; HubController holds an
    // array of these in its groups field.
    image.Class<ItemGroup>(kSerializableClass);
    image.Class<ItemRack>();
    image.Class<SpawnedPiece>();
    image.Class<UnlockableArea>();
    image.Class<RouteNode>();
    image.Class<RouteWalker>();
    image.Class<LevelTracker>();
    image.Class<HubReturnButton>();
    image.Class<HubProgressMark>();
}
} // namespace Game
