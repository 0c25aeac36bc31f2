/*
 * Prepares a box at Start by looking up two shaders and matching the object's name to a reward
 * index, then answers separate calls. Collect changes the animation and drawing order, Bounce
 * pushes the body up and starts a coroutine by name, and BreakApart spawns random pieces and
 * destroys the object. FlashWhite needs the shaders that Start found.
 */
#include "game/level/RewardBox.h"

#include "api/math/Random.h"
#include "api/math/Vector2.h"
#include "api/objects/Object.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;

namespace
{
constexpr float kBounceLift = 40.0f;
constexpr float kFlashStep = 0.03f;
constexpr int32_t kFlashes = 3;
constexpr int32_t kCollectedOrder = 5;
} // namespace

void RewardBox::Start()
{
    flashShader = TolvaEngine::Shader::Find(Named(Text::kFlashShaderName));
    normalShader = TolvaEngine::Shader::Find(Named(Text::kSpriteShaderName));
    IdentifyReward();
}

void RewardBox::IdentifyReward()
{
    const struct
    {
        const char* name;
        int32_t index;
    } rewards[] = {{Text::kSecondRewardName, 2}, {Text::kThirdRewardName, 3}, {Text::kFourthRewardName, 4}};
    Ref<System::String> name = get_gameObject()->get_name();
    // A name outside the table leaves rewardIndex at its scene value.
    for (const auto& reward : rewards)
        if (name == Named(reward.name))
            rewardIndex = reward.index;
}

void RewardBox::Collect()
{
    PlayNamedState(rewardAnimator, Text::kRewardCollectedState);
    orderRenderer->set_sortingOrder(kCollectedOrder);
}

void RewardBox::Bounce()
{
    const TolvaEngine::Vector2 velocity = bounceBody->get_velocity();
    // Sideways speed is dropped and the lift adds to the vertical speed: falling at -10 becomes
    // rising at 30.
    bounceBody->set_velocity(TolvaEngine::Vector2(0.0f, velocity.y + kBounceLift));
    StartCoroutine(Named(Text::kFlashWhiteMethod));
}

Ref<System::Collections::IEnumerator> RewardBox::FlashWhite()
{
    flashRenderer->get_material()->set_shader(normalShader);
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kFlashStep);
    for (int32_t flash = 0; flash < kFlashes; ++flash)
    {
        flashRenderer->get_material()->set_shader(flashShader);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kFlashStep);
        flashRenderer->get_material()->set_shader(normalShader);
        // No wait follows the last flash, as the shader is already normal. The waits are 1 + 3 + 2
        // = 6 steps of 0.03, at least about 0.18 seconds.
        if (flash + 1 < kFlashes)
            co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kFlashStep);
    }
}

void RewardBox::BreakApart()
{
    for (int32_t i = 0; i < pieceCount; ++i)
    {
        // The upper bound of the integer Range is exclusive, so pick is a valid index while pieces
        // is not empty; the same piece may come up twice.
        const int32_t pick = TolvaEngine::Random::Range(0, pieces->Length());
        SpawnHere(this, (*pieces)[pick]);
        // A piece's own scripts may take the box with them.
        GAME_RETURN_IF_GONE();
    }
    TolvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game
