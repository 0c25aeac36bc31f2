#include "game/level/SpringPad.h"

#include "api/audio/AudioSource.h"
#include "api/objects/GameObject.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
namespace
{
constexpr float kSpringVolume = 0.5f;

bool IsPlayer(const cilnat::Ref<TolvaEngine::Collider2D>& other)
{
    return other->get_gameObject()->get_tag() == Named(Text::kPlayerTag);
}
} // namespace

void SpringPad::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void SpringPad::PlayState(const char* state) { animator->Play(TolvaEngine::Animator::StringToHash(Named(state))); }

void SpringPad::PlayerEntered(cilnat::Ref<TolvaEngine::Collider2D> other)
{
    if (IsPlayer(other))
        PlayState(Text::kSpringPressState);
}

void SpringPad::PlayerLeft(cilnat::Ref<TolvaEngine::Collider2D> other)
{
    if (IsPlayer(other) && !used)
        PlayState(Text::kSpringReleaseState);
}

void SpringPad::Bounce()
{
    used = true;
    GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(bounceSound, kSpringVolume);
    PlayState(Text::kSpringBounceState);
}
} // namespace Game
