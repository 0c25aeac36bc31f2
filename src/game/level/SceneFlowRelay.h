#pragma once
// Hands a button or animation event over to the game flow manager: the end of the level, or the
// change to the destination scene.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class SceneFlowRelay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SceneFlowRelay, TolvaEngine::MonoBehaviour)
public:
    SceneFlowRelay() {}

    // Both reached by name; without a flow manager each fails at its call.
    CIL_METHOD(public, void, EndLevel, ());
    CIL_METHOD(public, void, GoToDestinationScene, ());
};
} // namespace Game
