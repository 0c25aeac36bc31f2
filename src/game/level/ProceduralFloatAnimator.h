#pragma once
// Animates a procedural texture: raises one float input of its material steadily with game
// time and has the material make its textures again every frame.
#include "api/components/MonoBehaviour.h"
#include "api/rendering/ProceduralMaterial.h"

namespace Game
{
using cilnat::Ref;

class ProceduralFloatAnimator : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ProceduralFloatAnimator, TolvaEngine::MonoBehaviour)
public:
    ProceduralFloatAnimator() {}
    CIL_FIELD(public, Ref<TolvaEngine::ProceduralMaterial>, material);
    // Increase of the input per second; no bound.
    CIL_FIELD(public, float, rate) = 1.0f;

    CIL_METHOD(public, void, Update, ());
};
} // namespace Game
