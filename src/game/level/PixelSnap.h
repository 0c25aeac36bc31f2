#pragma once
// Keeps its object on whole world units (on half units for an odd snap size), so a sprite
// sits on pixel boundaries; any movement between frames is floored onto the grid.
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector2.h"

namespace Game
{
class PixelSnap : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(PixelSnap, TolvaEngine::MonoBehaviour)
public:
    PixelSnap() {}
    CIL_FIELD(public, TolvaEngine::Vector2, snapSize) = TolvaEngine::Vector2(1.0f, 1.0f);

    CIL_METHOD(public, void, SetSnapSize, (TolvaEngine::Vector2 size)) { snapSize = size; }
    CIL_METHOD(public, void, Update, ());
};

// Marks objects in the scene data; no fields, no behaviour.
class SceneMarker : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SceneMarker, TolvaEngine::MonoBehaviour)
public:
    SceneMarker() {}
};
} // namespace Game
