#pragma once
// The player's actions on the input-mapping kit: "Left", "Right", "Up", "Jump" and "Fire",
// each from its arrow key, Space or Return, from a button of the game controller, and
// "Left", "Right" and "Jump" from the touch buttons' controller (buttons 0, 1 and 2). The game
// maps them when the player wakes.
#include <cstdint>

namespace inputmap
{
class Player;
}

namespace Game
{
// The kit's player under the id with the actions mapped (and the touch controller added),
// the kit made ready. Mapping twice changes nothing.
inputmap::Player* MapPlayerInput(int32_t playerId);
// Reads this frame's keys into the player's actions: once per frame, however often called.
void SamplePlayerInput(inputmap::Player* player);
} // namespace Game
