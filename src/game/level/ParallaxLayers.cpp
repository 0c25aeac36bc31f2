/*
 * Shifts each layer by a share of the camera's x movement since the last frame, then stores the
 * camera's position for the next one.
 */
#include "game/level/ParallaxLayers.h"

#include "api/time/Time.h"
#include "api/transforms/Transform.h"

namespace Game
{
using TolvaEngine::Vector3;

void ParallaxLayers::Start() { previousPosition = get_transform()->get_position(); }

void ParallaxLayers::Update()
{
    const float from = previousPosition.x;
    const float to = get_transform()->get_position().x;
    for (int32_t i = 0; i < layers->Length(); ++i)
    {
        Ref<TolvaEngine::Transform> layer = (*layers)[i];
        layer->set_position(Vector3::Lerp(layer->get_position(), LayerTarget(i, from, to), smoothing * TolvaEngine::Time::get_deltaTime()));
    }
    previousPosition = get_transform()->get_position();
}

Vector3 ParallaxLayers::LayerTarget(int32_t index, float from, float to)
{
    const Vector3 at = (*layers)[index]->get_position();
    // With scale 0.5, step 0.2 and the camera going from 10 to 12, layer 0 aims 1 unit left and
    // layer 2 aims 1.4.
    return Vector3(at.x + parallaxScale * (from - to) * (layerStep * float(index) + 1.0f), at.y, at.z);
}
} // namespace Game
