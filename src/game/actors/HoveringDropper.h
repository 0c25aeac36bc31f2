#pragma once
// A flying enemy that hangs above the player: every physics step it pushes its body toward a
// point hoverHeight above the player, faces the player and drops an object at a fixed interval (a push
// per drawn frame would grow with the frame rate). A halt stops it
// in place and calls the resume 4 s later; each hit its health takes halts it, so a shot flyer
// lets go of the player for a while. The player is looked up when it starts, so that the
// first physics step of a level never runs before the look-up.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"

namespace Game
{
class HoveringDropper : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(HoveringDropper, TolvaEngine::MonoBehaviour)
public:
    HoveringDropper() {}

    // Dropped at the flyer's position and rotation.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefab);
    CIL_FIELD(public, float, dropInterval) = 0.0f;
    // The force toward the aim point.
    CIL_FIELD(public, float, thrust) = 0.0f;
    // How far above the player's position it aims. The default suits a player about a unit
    // tall; where the player is many units tall the flyer must aim above its head, or it sits
    // on the player and every drop starts inside it, faster than anyone can step away.
    CIL_FIELD(public, float, hoverHeight) = 6.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, resumeEffectPrefab);
    // Where a halt invokes the resume; normally this component.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::MonoBehaviour>, partner);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, target);
    // The last unit direction to the aim point.
    CIL_RUNTIME_FIELD(public, TolvaEngine::Vector3, heading);
    CIL_RUNTIME_FIELD(public, bool, stopped) = false;
    // Seconds to the next drop: the first comes in the first step.
    CIL_RUNTIME_FIELD(public, float, dropTimer) = 0.0f;

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, FixedUpdate, ());
    // Reached by name (messages or invokes).
    CIL_METHOD(public, void, Halt, ());
    CIL_METHOD(public, void, Resume, ());
    // The hit message of the health beside it.
    CIL_METHOD(public, void, OnHit, ()) { Halt(); }
};
} // namespace Game
