#include "game/level/PixelSnap.h"

#include <cmath>

#include "api/transforms/Transform.h"

namespace Game
{
namespace
{
// An odd size centres the object on a half unit.
float HalfStep(float size) { return std::fmod(size, 2.0f) > 0.0f ? size * 0.5f : 0.0f; }
} // namespace

void PixelSnap::Update()
{
    const TolvaEngine::Vector3 at = get_transform()->get_position();
    get_transform()->set_position(TolvaEngine::Vector3(std::floor(at.x) + HalfStep(snapSize.x), std::floor(at.y) + HalfStep(snapSize.y),
                                                       std::floor(at.z)));
}
} // namespace Game
