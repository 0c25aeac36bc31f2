#include "game/input/PlayerInputMap.h"

#include "api/time/Time.h"
#include "api/input/Input.h"
#include "game/util/GameText.h"
#include "inputmap/InputMap.h"

namespace Game
{
namespace
{
using TolvaEngine::KeyCode;

// Game controller buttons travel as key codes from 330 on (button 0 of any controller).
constexpr int32_t kControllerButton = 330;
// The touch bridge's three buttons.
constexpr int32_t kTouchButtons = 3;

struct ActionRow
{
    const char* name;
    KeyCode key;
    int32_t controllerButton;
    int32_t touchButton;  // -1: none
};

// The touch buttons are the level's on-screen "<", ">" and "^".
const ActionRow kActionTable[] = {
    {Text::kLeftAction, KeyCode::LeftArrow, 4, 0},
    {Text::kRightAction, KeyCode::RightArrow, 5, 1},
    {Text::kUpAction, KeyCode::UpArrow, 3, -1},
    {Text::kJumpAction, KeyCode::Space, 0, 2},
    {Text::kFireAction, KeyCode::Return, 2, -1},
};
} // namespace

inputmap::Player* MapPlayerInput(int32_t playerId)
{
    inputmap::Player* player = inputmap::Kit::AddPlayer(playerId);
    player->AddCustomController(Text::kTouchControllerName, kTouchButtons);
    for (const ActionRow& row : kActionTable)
        if (!player->HasAction(row.name))
            player->MapAction({row.name, {int32_t(row.key), kControllerButton + row.controllerButton},
                               row.touchButton < 0 ? "" : Text::kTouchControllerName, row.touchButton});
    inputmap::Kit::SetReady(true);
    return player;
}

void SamplePlayerInput(inputmap::Player* player)
{
    player->Sample(TolvaEngine::Time::get_frameCount(), TolvaEngine::Time::get_time(),
                   [](int32_t key) { return TolvaEngine::Input::GetKey(KeyCode(key)); });
}
} // namespace Game
