#include "game/level/StepBlast.h"

#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
constexpr float kBlastFireVolume = 0.5f;
} // namespace

void StepBlast::Fire()
{
    for (const Ref<TolvaEngine::GameObject>& effect : {firstEffectPrefab, secondEffectPrefab})
    {
        SpawnHere(this, effect);
        // An effect's scripts may remove the blast as they wake.
        GAME_RETURN_IF_GONE();
    }
    audioSource->PlayOneShot(fireClip, kBlastFireVolume);
    // The jump's length is whole units; the product wraps as the script runtime's does.
    const int32_t units = int32_t(uint32_t(stepDistance) * uint32_t(stepDirection));
    get_transform()->Translate(Vector3::get_right() * float(units));
    Invoke(Named(Text::kBlastDestroyMethod), lifeTime);
}

void StepBlast::DestroySelf() { TolvaEngine::Object::Destroy(get_gameObject()); }
} // namespace Game
