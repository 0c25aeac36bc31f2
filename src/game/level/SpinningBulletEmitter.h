#pragma once
// Turns steadily about its own z axis and, each time the space key goes down, sends a pooled
// bullet flying from its position at its current angles. The emitter that woke last is kept
// class-wide.
#include "api/components/MonoBehaviour.h"

namespace Game
{
using cilnat::Ref;

class SpinningBulletEmitter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpinningBulletEmitter, TolvaEngine::MonoBehaviour)
public:
    SpinningBulletEmitter() {}
    CIL_STATIC_FIELD(public, Ref<SpinningBulletEmitter>, instance);

    CIL_METHOD(public, void, Awake, ()) { instance = this; }
    CIL_METHOD(public, void, OnDestroy, ());
    CIL_METHOD(public, void, Update, ());
};
} // namespace Game
