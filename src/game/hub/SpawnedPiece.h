#pragma once
// The physical piece the hub's showcase drops onto the stage for the shown item: held in place
// while shown, released to physics when the next item is shown. It takes its parts from its
// own object when it wakes: the body and animator beside it, the front renderer on its first
// child (which shows the item's sprite) and the back one on its second.
#include "api/animation/Animator.h"
#include "api/components/MonoBehaviour.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"

namespace Game
{
class SpawnedPiece : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpawnedPiece, TolvaEngine::MonoBehaviour)
public:
    SpawnedPiece() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, front);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, back);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_FIELD(public, bool, held) = true;

    CIL_METHOD(public, void, Awake, ());
};
} // namespace Game
