#pragma once
// Shakes the object it sits on (the game keeps one on the main camera) by a random walk for a
// while, then puts it back where it stood under its parent when the shake began.
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
using cilnat::Ref;

class ShakeEffect : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ShakeEffect, TolvaEngine::MonoBehaviour)
public:
    ShakeEffect() {}

    // A shake during a shake keeps the first rest position and takes the new magnitude; the
    // earliest duration to end stops it, and each later one restores the position again.
    CIL_METHOD(public, void, Shake, (float magnitude, float duration));
    CIL_METHOD(public, void, Update, ());

    float Magnitude() const { return magnitude; }
    bool Shaking() const { return shaking; }

private:
    CIL_METHOD(private, cilnat::Ref<System::Collections::IEnumerator>, StopShakeAfter, (float duration));

    CIL_FIELD(private, float, magnitude) = 0.0f;
    CIL_FIELD(private, TolvaEngine::Vector3, restPosition);
    CIL_FIELD(private, bool, shaking) = false;
};
} // namespace Game
