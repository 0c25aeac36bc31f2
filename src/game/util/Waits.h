#pragma once
// The wait a coroutine yields to resume after that many seconds of game time.
#include "api/time/YieldInstructions.h"

namespace Game
{
inline cilnat::Ref<TolvaEngine::WaitForSeconds> WaitFor(float seconds) { return cilnat::NewObject<TolvaEngine::WaitForSeconds>(seconds); }
} // namespace Game
