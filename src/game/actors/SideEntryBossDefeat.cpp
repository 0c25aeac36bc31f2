// The side-entry boss's defeat: the arena is cleared, time slows to a quarter, the boss is thrown
// up, freezes at the top and bursts in a chain of tinted explosions before it flies off.
#include "api/audio/AudioSource.h"
#include "api/components/Camera.h"
#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/actors/BossDefeat.h"
#include "game/actors/SideEntryBoss.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;


void SideEntryBoss::Defeat()
{
    for (Ref<GameObject> part : {phaseTwoPart, companionPart})
    {
        TolvaEngine::Object::Instantiate(blastPrefab, part->get_transform()->get_position(), TolvaEngine::Quaternion::get_identity());
        GAME_RETURN_IF_GONE();
        TolvaEngine::Object::Destroy(part);
    }
    if (!BossDefeat::ClearTagged(*this, Text::kEnemyTag, {Text::kDefeatClearedFirst, Text::kDefeatClearedSecond, Text::kDefeatClearedThird},
                                 blastPrefab) ||
        !BossDefeat::ClearTagged(*this, Text::kHazardTag, {Text::kDefeatClearedHazard}, puffPrefab))
        return;
    Shake(1.0f, 0.12f);
    GAME_RETURN_IF_GONE();
    player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
    damageable->hud->musicSource->Stop();

    Ref<GameObject> self = get_gameObject();
    self->set_tag(Named(Text::kDefeatedTag));
    defeated = true;
    Ref<TolvaEngine::Rigidbody2D> body = GetComponent<TolvaEngine::Rigidbody2D>();
    body->set_gravityScale(BossDefeat::kGravity);

    BossDefeat::ShowOverlay(defeatOverlay);

    TolvaEngine::Time::set_timeScale(BossDefeat::kSlowMotion);
    PlayNamedState(animator, Text::kBossDefeatState);
    PlaySound(roarSound);

    Ref<GameObject> piece = BossDefeat::LaunchPiece(*this, defeatPiecePrefab);
    if (piece == nullptr)
        return;
    // Thrown away from the player; a player level with the boss counts as on its left.
    BossDefeat::Throw(*this, piece, player->get_transform()->get_position().x > get_transform()->get_position().x);
}

Ref<IEnumerator> SideEntryBoss::DeathExplosions()
{
    return BossDefeat::Explosions(Ref<TolvaEngine::MonoBehaviour>(this), {puffPrefab, blastPrefab, sparkPrefab, blastTint}, finalSound,
                                  jumpSound, bodyCollider, rewardPrefab, rewardPoint);
}
} // namespace Game
