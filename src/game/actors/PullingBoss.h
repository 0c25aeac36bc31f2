#pragma once
// A walking boss that paces its arena, turning at ground and platform pieces. An animation event
// makes it leap; it lands with a shake and is open to hits. After a wait it becomes invulnerable
// and pulls a carried object back into itself, grows a head, rises back to its height and walks
// on, faster as its health falls. Losing a third of its health since its last leap staggers it.
// Its health is the Damageable on the same object, whose hit and defeat messages reach
// StaggerCheck and Defeat; the defeat is the staged slow-motion one of the bosses.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/actors/Damageable.h"

namespace Game
{
class PullingBoss : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PullingBoss, TolvaEngine::MonoBehaviour)
public:
    PullingBoss() {}

    // Units per second; raised as the health falls.
    CIL_FIELD(public, float, walkSpeed) = 0.0f;
    // Units per second of the pull and of the rise.
    CIL_FIELD(public, float, pullSpeed) = 0.0f;
    // Seconds between step states while walking; lowered as the health falls.
    CIL_FIELD(public, float, stepInterval) = 2.0f;
    // Seconds from the landing to the next pull.
    CIL_FIELD(public, float, waitInterval) = 0.0f;
    // A child let out and pulled back; hidden between pulls.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, carriedObject);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, headPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefabA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefabB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, defeatPiecePrefab);
    // The blast and smoke carry sprites: the death explosions tint them.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, blastPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, smokePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sparkPrefab);
    CIL_FIELD(public, TolvaEngine::Color, blastTint) = TolvaEngine::Color(0.0f, 0.0f, 0.0f, 0.0f);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rewardPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, rewardPoint);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, dropSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, hitSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, leapSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, finalSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, flyOffSound);

    CIL_RUNTIME_FIELD(public, float, stepTimer) = 2.0f;
    CIL_RUNTIME_FIELD(public, float, waitTimer) = 0.0f;
    // The health at the last leap.
    CIL_RUNTIME_FIELD(public, float, healthMark) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, walking) = true;
    CIL_RUNTIME_FIELD(public, bool, pulling) = false;
    CIL_RUNTIME_FIELD(public, bool, rising) = false;
    CIL_RUNTIME_FIELD(public, bool, dying) = false;
    CIL_RUNTIME_FIELD(public, float, startY) = 0.0f;
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector3, carriedStart);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, head);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, player);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<Damageable>, damageable);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Collider2D>, bodyCollider);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnCollisionEnter2D, (cilnat::Ref<TolvaEngine::Collision2D> collision));
    // Reached by name.
    CIL_METHOD(public, void, Leap, ());
    CIL_METHOD(public, void, DropItem, ());
    CIL_METHOD(public, void, StaggerCheck, ());
    CIL_METHOD(public, void, Defeat, ());
    CIL_METHOD(public, void, OnHit, ()) { StaggerCheck(); }
    CIL_METHOD(public, void, OnDefeated, ()) { Defeat(); }
    CIL_METHOD(public, void, ClearDying, ()) { dying = false; }
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, DeathExplosions, ());
    // Sends the carried object out: faster walking below two thirds and one third of the health.
    CIL_METHOD(public, void, StartPull, ());

private:
    void UpdatePull();
    void PlaySound(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
};
} // namespace Game
