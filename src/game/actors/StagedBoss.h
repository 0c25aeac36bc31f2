#pragma once
// A stationary boss that drops hazards around itself on two timers and grows more dangerous
// with each stage; every hit on its hittable part advances the stage, and the ninth ends the
// fight. The hit relay sits on that part: it lifts the boss's invulnerability once the shield
// children under it are down to one.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Renderer.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/actors/Damageable.h"
#include "game/flow/LevelManager.h"

namespace Game
{
class StagedBoss : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(StagedBoss, TolvaEngine::MonoBehaviour)
public:
    StagedBoss() {}

    // Dropped at every stage.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hazardA);
    CIL_FIELD(public, float, intervalA) = 2.0f;
    // Dropped from stage 2 on.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, hazardB);
    CIL_FIELD(public, float, intervalB) = 2.5f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    // The base pause between attacks, from stage 4 on.
    CIL_FIELD(public, float, attackInterval) = 4.0f;
    CIL_FIELD(public, cilnat::Ref<LevelManager>, hud);
    // Replaces the hazards left at the end.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstEffect);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, flashRenderer);

    // At 0 the first hazardA drops in the first frame.
    CIL_RUNTIME_FIELD(public, float, timerA) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, timerB) = 0.0f;
    CIL_RUNTIME_FIELD(public, float, attackTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, int32_t, stage) = 0;
    CIL_RUNTIME_FIELD(public, bool, finished) = false;

    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, AdvanceStage, ());
    // The flash overlay shows, flickers ten times and ends hidden. Started by name.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, VictoryFlash, ());

private:
    // Somewhere across 200 units around the boss; at a drawn height, else 48 above it.
    void Drop(cilnat::Ref<TolvaEngine::GameObject> hazard, bool drawnRise);
    void PopHazards();
};

class BossHitRelay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BossHitRelay, TolvaEngine::MonoBehaviour)
public:
    BossHitRelay() {}

    CIL_FIELD(public, cilnat::Ref<Damageable>, bossHealth);
    CIL_FIELD(public, cilnat::Ref<StagedBoss>, boss);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefab);

    CIL_METHOD(public, void, Update, ());
    // Reached by name: messages and animation events.
    CIL_METHOD(public, void, OnBossHit, ());
    // The hit message of the health component beside it: every hit is a stage.
    CIL_METHOD(public, void, OnHit, ()) { OnBossHit(); }
    CIL_METHOD(public, void, DropBelow, ());
};
} // namespace Game
