#include "game/flow/GameFlowManager.h"

#include "cilnat/Coroutine.h"

namespace Game
{
void GameFlowManager::Awake() { Instance = this; }

cilnat::Ref<System::Collections::IEnumerator> GameFlowManager::AddCoins(int32_t amount)
{
    points += amount;
    coins += amount;
    co_return;
}
} // namespace Game
