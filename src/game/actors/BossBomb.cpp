#include "game/actors/BossBomb.h"

#include "cilnat/Coroutine.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;

void BossBomb::Start() {}
void BossBomb::Update() {}
void BossBomb::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D>) {}
void BossBomb::Burst() {}
Ref<IEnumerator> BossBomb::BurstSequence() { co_return; }
} // namespace Game
