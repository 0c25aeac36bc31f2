// The classes of the keyboard demos, the hittable target and the sprite-sheet walker, in "GameScripts.dll".
#include "game/GameRegistration.h"

#include "cilnat/Registration.h"
#include "game/demos/HittableTarget.h"
#include "game/demos/KeyboardCharacter.h"
#include "game/demos/SavedSpawner.h"
#include "game/demos/SpriteSheetWalker.h"

namespace Game
{
void RegisterDemos(cilnat::ImageBuilder& image)
{
    image.Class<HittableTarget>();
    image.Class<DemoCharacter>();
    image.Class<KeyboardCharacter>();
    image.Class<ArrowKeyController>();
    image.Class<SpriteSheetWalker>();
    image.Class<SavedSpawner>();
}
} // namespace Game
