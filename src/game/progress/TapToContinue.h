#pragma once
// On a screen that waits for the player: a press of the primary button asks for the map scene.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class TapToContinue : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TapToContinue, TolvaEngine::MonoBehaviour)
public:
    TapToContinue() {}

    // The one that woke last; nothing else reads it.
    CIL_STATIC_FIELD(public, cilnat::Ref<TapToContinue>, instance);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnDestroy, ());
    CIL_METHOD(public, void, Update, ());
};
} // namespace Game
