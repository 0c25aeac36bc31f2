#pragma once
// Destructible scenery. A breakable block is a solid block that other scripts break: it shakes
// and flashes white on demand, and a break shakes the camera and bursts it into five waves of
// debris (the caller decides what becomes of the block). A split breakable breaks by itself
// when the player or the ground touches its trigger: it plays its split, leaves two mirrored
// halves and goes shortly after.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Shader.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class BreakableBlock : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(BreakableBlock, TolvaEngine::MonoBehaviour)
public:
    BreakableBlock() {}

    // A and B come in every wave of debris, C in every other one.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefabA);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefabB);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, debrisPrefabC);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, breakSound);
    // Whose material the flash switches.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, blockRenderer);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, flashShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, normalShader);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Break, ());
    // Coroutines started by name.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, ScatterDebris, ());
    // Each of the times moves the block 2 to the left and back, 0.03 s apart.
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, ShakeBlock, (int32_t times));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FlashBlock, ());

private:
    void SpawnDebris(const cilnat::Ref<TolvaEngine::GameObject>& prefab);
};

class SplitBreakable : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SplitBreakable, TolvaEngine::MonoBehaviour)
public:
    SplitBreakable() {}

    // The half, spawned twice.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, piecePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, breakSound);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, mirroredPiece);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnTriggerEnter2D, (cilnat::Ref<TolvaEngine::Collider2D> other));
};
} // namespace Game
