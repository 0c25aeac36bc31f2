#include "game/actors/StompBoss.h"

#include "cilnat/Coroutine.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;

void StompBoss::Start() {}
void StompBoss::FixedUpdate() {}
void StompBoss::Update() {}
void StompBoss::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D>) {}
void StompBoss::BeginEntrance(Ref<TolvaEngine::MonoBehaviour>) { PlayEntrance(); }
void StompBoss::JumpToNextTarget() {}
void StompBoss::FinishSummon() {}
void StompBoss::SummonMinion() {}
void StompBoss::StartCharge() {}
void StompBoss::ResumeAfterPause() {}
void StompBoss::PlaySound(Ref<TolvaEngine::AudioClip>) {}
void StompBoss::SummonBombPair() {}
void StompBoss::SpitFire() {}
void StompBoss::Leap() {}
void StompBoss::Hop() {}
void StompBoss::EndEntrance() {}
Ref<IEnumerator> StompBoss::ShakeAndSmoke(int32_t) { co_return; }
void StompBoss::DropPhaseTwoEffect() {}
void StompBoss::GuardLowHealth() {}
void StompBoss::StopSlide() {}
void StompBoss::Shoot() {}
void StompBoss::ShowBossHud() {}
void StompBoss::DestroySelf() {}
void StompBoss::PlayEntrance() {}
void StompBoss::ShakeScreen(float) {}
void StompBoss::Defeat() {}
void StompBoss::PauseFor(float) {}
} // namespace Game
