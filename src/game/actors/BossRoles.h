#pragma once
// What a boss's health-bar intro asks of the boss: its entrance, and the controller that
// waits until the intro is over and then names the part of it the player can hurt.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class IBossEntrance : public cilnat::Interface
{
    CIL_INTERFACE(IBossEntrance)
public:
    // Runs the entrance; a coroutine of it runs on the runner, the boss's health component.
    CIL_ABSTRACT_METHOD(public, void, BeginEntrance, (cilnat::Ref<TolvaEngine::MonoBehaviour> runner));
};

class IBossController : public cilnat::Interface
{
    CIL_INTERFACE(IBossController)
public:
    CIL_ABSTRACT_METHOD(public, void, set_waiting, (bool value));
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<TolvaEngine::GameObject>, get_target, ());
};
} // namespace Game
