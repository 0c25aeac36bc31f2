#pragma once
// A coin or health pick-up the player collects: it plays its collect state (the big one for an
// amount of 10) and comes to the front.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"

namespace Game
{
class Pickup : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Pickup, TolvaEngine::MonoBehaviour)
public:
    Pickup() {}

    CIL_FIELD(public, int32_t, amount) = 0;
    CIL_RUNTIME_FIELD(public, bool, collected) = false;

    CIL_METHOD(public, void, Collect, ());
};

// The flag at a level's goal, raised when the player reaches it.
class GoalFlag : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(GoalFlag, TolvaEngine::MonoBehaviour)
public:
    GoalFlag() {}

    CIL_METHOD(public, void, Raise, ());
};
} // namespace Game
