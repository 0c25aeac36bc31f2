/*
 * Pulling the lever plays its sound and both animations and throws the object at once, and also
 * arms a countdown that Update runs down to the delayed sound. Start has to run before the first
 * pull, because it looks up the animators and the body that Pull uses.
 */
#include "game/level/LeverLauncher.h"

#include "api/audio/AudioSource.h"
#include "api/math/Vector2.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
namespace
{
constexpr float kLaunchSpeed = 40.0f;
} // namespace

// The lever and gate objects must be set; the thrown object is optional.
void LeverLauncher::Start()
{
    leverAnimator = leverObject->GetComponent<TolvaEngine::Animator>();
    gateAnimator = gateObject->GetComponent<TolvaEngine::Animator>();
    if (launched != nullptr)
        launchedBody = launched->GetComponent<TolvaEngine::Rigidbody2D>();
}

void LeverLauncher::Update()
{
    if (!armed)
        return;
    soundDelay -= TolvaEngine::Time::get_deltaTime();
    if (soundDelay <= 0.0f)
    {
        PlayOwnOneShot(this, delayedSound, 1.0f);
        armed = false;
    }
}

void LeverLauncher::Pull()
{
    PlayOwnOneShot(this, pullSound, 1.0f);
    PlayNamedState(leverAnimator, Text::kLeverPullState);
    armed = true;
    PlayNamedState(gateAnimator, Text::kLeverGateState);
    if (launched == nullptr)
        return;
    // A kinematic body is not moved by forces, so it is made dynamic before the throw. Equal
    // speeds on both axes send it up and to the right at 45 degrees.
    launchedBody->set_isKinematic(false);
    launchedBody->set_velocity(TolvaEngine::Vector2(kLaunchSpeed, kLaunchSpeed));
    launched->GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(launchedSprite);
}
} // namespace Game
