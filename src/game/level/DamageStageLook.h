#pragma once
// Gives an enemy a worn look in two steps as its hit points fall below 70 % and then 40 %, with
// a sound each time, trails smoke around it and bursts it into three pieces at the end.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Sprite.h"
#include "game/actors/EnemyHealth.h"
#include "game/level/parts/BulletMover.h"

namespace Game
{
class DamageStageLook : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(DamageStageLook, TolvaEngine::MonoBehaviour)
public:
    DamageStageLook() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, stageOneSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, stageTwoSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, stageOneSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, stageTwoSound);
    // Spawned every frame while set.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, smokeTrail);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPieceA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPieceB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPieceC);

    CIL_RUNTIME_FIELD(public, int32_t, stage) = 0;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<EnemyHealth>, enemyHealth);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    // The enemy's own mover, stopped when it bursts.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<BulletMover>, linkedBehaviour);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    // Reached by name: animation events, and the death message of the enemy's health.
    CIL_METHOD(public, void, BurstApart, ());
    // The enemy's health sends this when its hit points run out: the worn enemy bursts apart.
    CIL_METHOD(public, void, OnDeath, ()) { BurstApart(); }

private:
    void NextStage(float hp, float max);
};
} // namespace Game
