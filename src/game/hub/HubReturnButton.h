#pragma once
// The button that closes an item's activity and goes back to the hub.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class HubReturnButton : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HubReturnButton, TolvaEngine::MonoBehaviour)
public:
    HubReturnButton() {}

    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) {}
    CIL_METHOD(public, void, ReturnToHub, ());
};
} // namespace Game
