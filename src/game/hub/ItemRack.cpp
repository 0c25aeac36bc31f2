#include "game/hub/ItemRack.h"

namespace Game
{
void ItemRack::Reveal() { ready = true; }
} // namespace Game
