#pragma once
// A background figure that walks along x at its own speed, slightly different for every
// walker, and some seconds after it has left the screen jumps back to where it started, so
// that it crosses the view again and again. Its walk animation starts at a random offset, so
// that walkers do not move in step.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"

namespace Game
{
class LoopingWalker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(LoopingWalker, TolvaEngine::MonoBehaviour)
public:
    LoopingWalker() {}

    // Units per second; a positive scale x walks toward negative x.
    CIL_FIELD(public, float, speed) = 0.0f;

    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector2, startPosition);
    // A return is pending, or the walker is on screen.
    CIL_RUNTIME_FIELD(public, bool, returnScheduled) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { returnScheduled = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { returnScheduled = false; }
    // Reached by name (a coroutine start and invokes).
    CIL_METHOD(public, void, PausePlayback, ());
    CIL_METHOD(public, void, ReturnToStart, ());
    CIL_METHOD(public, void, ResumeAnimation, ());
};
} // namespace Game
