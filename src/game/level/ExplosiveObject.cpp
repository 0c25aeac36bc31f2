#include "game/level/ExplosiveObject.h"

#include "api/animation/Animator.h"
#include "api/audio/AudioSource.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
namespace
{
constexpr float kExplosiveVolume = 0.5f;
} // namespace

void ExplosiveObject::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

void ExplosiveObject::SetOff()
{
    armed = false;
    GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(blastSound, kExplosiveVolume);
    animator->Play(TolvaEngine::Animator::StringToHash(Named(Text::kExplosiveSetOffState)));
    for (const cilnat::Ref<TolvaEngine::GameObject>& effect : {firstEffect, secondEffect})
    {
        cilnat::Ref<TolvaEngine::Transform> transform = get_transform();
        TolvaEngine::Object::Instantiate(effect, transform->get_position(), transform->get_rotation());
        if (IsGone(this))
            return;
    }
    if (cilnat::Ref<TolvaEngine::Rigidbody2D> body = GetComponent<TolvaEngine::Rigidbody2D>(); body != nullptr)
        body->set_simulated(false);
}
} // namespace Game
