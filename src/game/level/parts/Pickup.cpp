#include "game/level/parts/Pickup.h"

#include "api/animation/Animator.h"
#include "api/rendering/Renderer.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
namespace
{
constexpr int32_t kBigPickupAmount = 10;
constexpr int32_t kCollectedOrder = 10;
constexpr int32_t kRaisedFlagOrder = 5;

// Plays the state on the object's animator and draws its renderer at the order.
void ShowPart(TolvaEngine::MonoBehaviour& self, const char* state, int32_t order)
{
    PlayNamedState(self.GetComponent<TolvaEngine::Animator>(), state);
    self.GetComponent<TolvaEngine::Renderer>()->set_sortingOrder(order);
}
} // namespace

void Pickup::Collect()
{
    collected = true;
    ShowPart(*this, amount == kBigPickupAmount ? Text::kCollectBigState : Text::kCollectState, kCollectedOrder);
}

void GoalFlag::Raise() { ShowPart(*this, Text::kFlagRaiseState, kRaisedFlagOrder); }
} // namespace Game
