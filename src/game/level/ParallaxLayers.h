#pragma once
// Sits on the camera and scrolls background layers against the camera's horizontal motion:
// each layer by a larger factor than the one before it, eased in by a lerp, so the layers
// seem to lie at growing depths.
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"

namespace Game
{
using cilnat::Ref;

class ParallaxLayers : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ParallaxLayers, TolvaEngine::MonoBehaviour)
public:
    ParallaxLayers() {}
    CIL_FIELD(public, Ref<cilnat::Array<Ref<TolvaEngine::Transform>>>, layers);
    CIL_FIELD(public, float, parallaxScale) = 0.0f;
    // The extra factor each further layer index adds.
    CIL_FIELD(public, float, layerStep) = 0.0f;
    // Lerp factor per second toward a layer's target.
    CIL_FIELD(public, float, smoothing) = 0.0f;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());

    // Where the layer at the index heads for when the camera moved from x `from` to x `to`.
    TolvaEngine::Vector3 LayerTarget(int32_t index, float from, float to);

private:
    CIL_FIELD(private, TolvaEngine::Vector3, previousPosition);
};
} // namespace Game
