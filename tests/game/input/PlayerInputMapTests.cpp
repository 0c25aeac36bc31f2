// The player's actions as the game maps them: each held by its key, its gamepad button (the
// D-pad runs and aims up, A jumps, X fires) and, for the level's on-screen "<", ">" and "^", its
// touch button; nothing else holds it.
#include "GameTestWorld.h"

#include <set>

#include "api/input/KeyCode.h"
#include "game/input/PlayerInputMap.h"
#include "game/util/GameText.h"
#include "inputmap/InputMap.h"

namespace GameTests
{
namespace
{
using TolvaEngine::KeyCode;

struct PlayerActionRow
{
    const char* action;
    KeyCode key;
    KeyCode padButton;
    int32_t touchButton;  // -1: none
};

const PlayerActionRow kPlayerActions[] = {
    {Game::Text::kLeftAction, KeyCode::LeftArrow, KeyCode::JoystickButton7, 0},
    {Game::Text::kRightAction, KeyCode::RightArrow, KeyCode::JoystickButton5, 1},
    {Game::Text::kUpAction, KeyCode::UpArrow, KeyCode::JoystickButton4, -1},
    {Game::Text::kJumpAction, KeyCode::Space, KeyCode::JoystickButton14, 2},
    {Game::Text::kFireAction, KeyCode::Return, KeyCode::JoystickButton15, -1},
};

class PlayerInputMapTest : public GameTest
{
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        inputmap::Kit::Shutdown();
    }
    void TearDown() override
    {
        inputmap::Kit::Shutdown();
        GameTest::TearDown();
    }
    // The actions held after one sample with these keys down and this touch button pressed.
    std::set<std::string> HeldWith(std::set<int32_t> keys, int32_t touchButton)
    {
        inputmap::Player* player = Game::MapPlayerInput(0);
        inputmap::CustomController* touch = player->GetCustomController(Game::Text::kTouchControllerName);
        for (int32_t b = 0; b < 3; ++b)
            touch->SetButtonValue(b, b == touchButton);
        ++m_Frame;
        player->Sample(m_Frame, 0.02 * double(m_Frame), [&](int32_t key) { return keys.count(key) != 0; });
        std::set<std::string> held;
        for (const PlayerActionRow& row : kPlayerActions)
            if (player->Held(row.action))
                held.insert(row.action);
        return held;
    }
    int64_t m_Frame = 0;
};

TEST_F(PlayerInputMapTest, EachActionIsHeldByItsKeyPadButtonAndTouchButtonOnly)
{
    for (const PlayerActionRow& row : kPlayerActions)
    {
        SCOPED_TRACE(row.action);
        const std::set<std::string> only = {row.action};
        EXPECT_EQ(HeldWith({int32_t(row.key)}, -1), only);
        EXPECT_EQ(HeldWith({int32_t(row.padButton)}, -1), only);
        if (row.touchButton >= 0)
        {
            EXPECT_EQ(HeldWith({}, row.touchButton), only);
        }
    }
    EXPECT_EQ(HeldWith({}, -1), std::set<std::string>{});
    // The pad's D-pad down and its B and Y buttons hold nothing.
    EXPECT_EQ(HeldWith({int32_t(KeyCode::JoystickButton6), int32_t(KeyCode::JoystickButton12), int32_t(KeyCode::JoystickButton13)}, -1),
              std::set<std::string>{});
}
} // namespace
} // namespace GameTests
