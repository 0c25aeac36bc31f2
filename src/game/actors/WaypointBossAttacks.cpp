// The waypoint boss's attacks: the floor slam with its rebuild, the hazard rain, the volley, the
// strike, the drops, the side objects, the minions, the shots and the sounds.
#include "api/audio/AudioSource.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/actors/WaypointBoss.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector3;

namespace
{
// The floor pass steps this many blocks on from the last one.
constexpr int32_t kSlamStride = 5;
constexpr float kSlamShake = 2.0f;
constexpr float kSlamShakeTime = 0.25f;
constexpr float kSlamPause = 0.05f;
constexpr float kSlamRest = 2.0f;
constexpr float kRainFollowUpDelay = 0.95f;
constexpr float kRainWarningRise = 40.0f;
// Hazards fall at every third floor position, the draw choosing which.
constexpr int32_t kRainSpacing = 3;
constexpr float kVolleyPause = 0.2f;
constexpr float kDropRise = 16.0f;
// At most this many drops over the boss's life.
constexpr int32_t kMaxDrops = 3;
constexpr int32_t kBlastSpread = 8;
constexpr float kBlastRise = 16.0f;
constexpr float kShotAhead = 8.0f;
constexpr float kShotRise = 18.0f;
constexpr float kArmsDelay = 1.0f;
constexpr float kAttackVolume = 0.5f;
} // namespace

// Runs as a coroutine: floor blocks go one at a time, then one row, then after 2 s a minion comes,
// and from phase 1 on the floor returns after another 2 s. With 12 floor blocks and a row of 4,
// the removal takes 16 pauses of 0.05 s, or 0.8 s. In phase 0 the blocks stay switched off. An
// early exit leaves slamming true.
Ref<IEnumerator> WaypointBoss::SlamFloor()
{
    slamming = true;
    // The flash is started on the Damageable, so it belongs to that component and stopping the
    // boss's own coroutines does not end it.
    damageable->StartCoroutine(Named(Text::kFlyingFlashMethod));
    GAME_CO_RETURN_IF_GONE();
    Shake(kSlamShake, kSlamShakeTime);
    const int32_t count = floorBlocks->Length();
    int32_t index = 0;
    // The index moves before it is used, so block 0 does not go first. Twelve blocks fall in the
    // order 5, 10, 3, 8, 1, 6, 11, 4, 9, 2, 7, 0. Each block is reached once only while the count
    // is no multiple of the stride. With no blocks the body is skipped and the remainder by zero
    // is not computed.
    for (int32_t i = 0; i < count; ++i)
    {
        // Wrapped by the block count: fewer blocks than the stride still stay in range.
        index = (index + kSlamStride) % count;
        Ref<GameObject> block = (*floorBlocks)[index];
        TolvaEngine::Object::Instantiate(debrisPrefab, block->get_transform()->get_position(), TolvaEngine::Quaternion::get_identity());
        GAME_CO_RETURN_IF_GONE();
        block->SetActive(false);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kSlamPause);
    }
    // The phase is read here, after the floor pass, so a phase change during the pauses above
    // already decides which row falls.
    const Objects row = phase >= 2 ? slamRowHigh : slamRowLow;
    for (int32_t i = 0; i < row->Length(); ++i)
    {
        Ref<GameObject> block = (*row)[i];
        TolvaEngine::Object::Instantiate(debrisPrefab, block->get_transform()->get_position(), TolvaEngine::Quaternion::get_identity());
        GAME_CO_RETURN_IF_GONE();
        block->SetActive(false);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kSlamPause);
    }
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kSlamRest);
    if (!SpawnMinion())
        co_return;
    // The floor is rebuilt in the later phases only, with the objects of the phase the slam
    // reached this far in.
    if (const int32_t rebuilt = phase; rebuilt >= 1)
    {
        // The phase is held in a local across the wait below; if the boss changed phase in those 2
        // s, the restored objects would otherwise belong to another phase than the shown ones.
        SetAllActive(rebuilt == 1 ? phaseOneShowObjects : phaseTwoShowObjects, true);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kSlamRest);
        SetAllActive(floorBlocks, true);
        SetAllActive(slamRowHigh, true);
        SetAllActive(rebuilt == 1 ? phaseOneRestoreObjects : phaseTwoRestoreObjects, true);
    }
    // From here SummonMinion may spawn, as it acts only while this flag is false. The slam's own
    // minion goes through SpawnMinion directly and does not depend on it.
    slamCleared = false;
    slamming = false;
}

void WaypointBoss::RainHazards()
{
    Invoke(Named(Text::kFlyingRainFollowUp), kRainFollowUpDelay);
    const Vector3 p = get_transform()->get_position();
    Ref<GameObject> warning = Spawn(warningPrefab, Vector3(p.x, p.y + kRainWarningRise, 0.0f));
    if (warning == nullptr)
        return;
    // Parented to the boss, the warning keeps its height above it while the boss flies on.
    warning->get_transform()->set_parent(get_transform());
    PlayOnHealth(rainSound);
    // The upper bound is excluded, so the draw is -1, 0, 1 or 2. A draw of 0 takes positions 3, 6,
    // 9; 1 takes 2, 5, 8; both -1 and 2 take 1, 4, 7, which makes that set twice as likely. As i
    // starts at 1, the sum below is never negative.
    const int32_t h = Random::Range(-1, kRainSpacing);
    // The first position is never used.
    for (int32_t i = 1; i < floorPositions->Length(); ++i)
    {
        if ((h + i) % kRainSpacing != 0)
            continue;
        TolvaEngine::Object::Instantiate(hazardPrefab, (*floorPositions)[i], TolvaEngine::Quaternion::get_identity());
        GAME_RETURN_IF_GONE();
    }
}

Ref<IEnumerator> WaypointBoss::FireVolley()
{
    for (int32_t i = 0; i < volleyCount; ++i)
    {
        PlayOnHealth(volleySound);
        Ref<TolvaEngine::Transform> at = volleyPoint;
        // The point is read anew for each shot, so the volley follows the boss as it moves and
        // turns between pauses.
        TolvaEngine::Object::Instantiate(volleyPrefab, at->get_position(), at->get_rotation());
        GAME_CO_RETURN_IF_GONE();
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kVolleyPause);
    }
}

void WaypointBoss::Strike()
{
    if (Spawn(strikePrefab, strikePoint->get_position()) == nullptr)
        return;
    SetAllActive(thirdAttackObjects, false);
}

void WaypointBoss::DropItem()
{
    if (dropCount >= kMaxDrops)
        return;
    const Vector3 p = get_transform()->get_position();
    if (Spawn(dropPrefab, Vector3(p.x, p.y + kDropRise, 0.0f)) == nullptr)
        return;
    // Counted only after the spawn succeeded, so a failed one does not use up a drop.
    dropCount += 1;
}

void WaypointBoss::ShowSideObjects()
{
    sideObjectA->SetActive(true);
    sideObjectB->SetActive(true);
    // Switching objects on runs their own enable code, which may remove the boss, hence the test
    // before anything is spawned.
    GAME_RETURN_IF_GONE();
    for (const Ref<GameObject>& prefab : {debrisPrefab, sideEffectPrefab})
        for (const Ref<GameObject>& side : {sideObjectA, sideObjectB})
            if (Spawn(prefab, side->get_transform()->get_position()) == nullptr)
                return;
    Invoke(Named(Text::kFlyingArmsFollowUp), kArmsDelay);
}

void WaypointBoss::SummonMinion()
{
    if (!slamCleared)
        SpawnMinion();
}

bool WaypointBoss::SpawnMinion()
{
    Ref<GameObject> minion = Spawn(minionPrefab, minionPoint->get_position());
    if (minion == nullptr)
        return false;
    // A minion without a handler for the message is accepted. The handler runs at once and may
    // destroy the boss, so the return value is tested afterwards and lets SlamFloor stop.
    minion->SendMessage(Named(Text::kFlyingOwnerMessage), Ref<System::Object>(this), TolvaEngine::SendMessageOptions::DontRequireReceiver);
    return !IsGone(this);
}

void WaypointBoss::RandomBlast()
{
    const Vector3 p = get_transform()->get_position();
    // Whole numbers from -8 to 7: the blast lands up to 8 units beside the boss and between 8 and
    // 23 above it.
    const int32_t a = Random::Range(-kBlastSpread, kBlastSpread);
    const int32_t b = Random::Range(-kBlastSpread, kBlastSpread);
    if (Spawn(debrisPrefab, Vector3(p.x + float(a), p.y + kBlastRise + float(b), 0.0f)) == nullptr)
        return;
    Shake(1.0f, 0.12f);
}

void WaypointBoss::FireShots()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // The scale's sign mirrors the shots: at 1 the front shot starts 8 units to the right, at -1
    // to the left. Its size counts too, so a scale of 2 doubles the distance.
    const float s = transform->get_localScale().x;
    TolvaEngine::Object::Instantiate(frontShotPrefab, Vector3(p.x + s * kShotAhead, p.y + kShotRise, 0.0f),
                                     TolvaEngine::Quaternion::get_identity());
    GAME_RETURN_IF_GONE();
    TolvaEngine::Object::Instantiate(backShotPrefab, Vector3(p.x - s * kShotAhead, p.y + kShotRise, 0.0f),
                                     TolvaEngine::Quaternion::get_identity());
}

void WaypointBoss::Activate()
{
    waitingToStart = false;
    if (!bodyCollider->get_enabled())
        bodyCollider->set_enabled(true);
    mountComponent->set_enabled(true);
}

// The behaviour's object (the familiar) may have been beaten already.
void WaypointBoss::EnablePhaseOneBehaviour()
{
    if (phaseOneBehaviour != nullptr)
        phaseOneBehaviour->set_enabled(true);
}

void WaypointBoss::PlaySoundPair()
{
    PlayOnHealth(soundD);
    PlayOnHealth(soundC);
}

void WaypointBoss::PlayHurtSound()
{
    // An empty list fails here, as any index past a list does.
    PlayOnHealth((*hurtSounds)[Random::Range(0, hurtSounds->Length())]);
}

void WaypointBoss::PlaySoundA() { PlayOnHealth(soundA); }
void WaypointBoss::PlaySoundB() { PlayOnHealth(soundB); }
void WaypointBoss::PlayClip(Ref<TolvaEngine::AudioClip> clip) { PlayOnHealth(clip); }
} // namespace Game
