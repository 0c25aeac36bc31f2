#pragma once
// The game's persistent state and scene flow. So far it holds the coins and the points of the
// current level, and the reward coroutine through which the level's pickups pay them.
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class GameFlowManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GameFlowManager, TolvaEngine::MonoBehaviour)
public:
    GameFlowManager() {}

    // The manager whose Awake ran last.
    CIL_STATIC_FIELD(public, cilnat::Ref<GameFlowManager>, Instance);

    CIL_FIELD(public, int32_t, coins) = 0;
    CIL_FIELD(public, int32_t, points) = 0;

    CIL_METHOD(public, void, Awake, ());
    // Started by name with the amount boxed; runs at once.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, AddCoins, (int32_t amount));
};
} // namespace Game
