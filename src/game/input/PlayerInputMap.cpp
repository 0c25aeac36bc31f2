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

// The touch bridge's three buttons.
constexpr int32_t kTouchButtons = 3;

struct ActionRow
{
    const char* name;
    KeyCode key;
    KeyCode controllerButton;  // of any controller
    int32_t touchButton;  // -1: none
};

// The touch buttons are the level's on-screen "<", ">" and "^". A gamepad reports its D-pad as
// buttons 4 to 7 (up, right, down, left) and its A and X buttons as 14 and 15: the D-pad runs and
// aims up, A jumps, X fires.
const ActionRow kActionTable[] = {
    {Text::kLeftAction, KeyCode::LeftArrow, KeyCode::JoystickButton7, 0},
    {Text::kRightAction, KeyCode::RightArrow, KeyCode::JoystickButton5, 1},
    {Text::kUpAction, KeyCode::UpArrow, KeyCode::JoystickButton4, -1},
    {Text::kJumpAction, KeyCode::Space, KeyCode::JoystickButton14, 2},
    {Text::kFireAction, KeyCode::Return, KeyCode::JoystickButton15, -1},
};
} // namespace

inputmap::Player* MapPlayerInput(int32_t playerId)
{
    inputmap::Player* player = inputmap::Kit::AddPlayer(playerId);
    player->AddCustomController(Text::kTouchControllerName, kTouchButtons);
    for (const ActionRow& row : kActionTable)
        if (!player->HasAction(row.name))
            player->MapAction({row.name, {int32_t(row.key), int32_t(row.controllerButton)},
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
