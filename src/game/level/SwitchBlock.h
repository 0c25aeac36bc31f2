#pragma once
// A block that switches off and back on: off, it shows its inactive sprite, stops its mover and
// its animator and may come back on by itself after a delay. It also flashes white for a frame
// and plays sounds on demand.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Sprite.h"
#include "cilnat/System/Collections/IEnumerator.h"
#include "game/level/parts/BulletMover.h"

namespace Game
{
class SwitchBlock : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SwitchBlock, TolvaEngine::MonoBehaviour)
public:
    SwitchBlock() {}

    // Seconds from SwitchOff to SwitchOn; 0 or less stays off.
    CIL_FIELD(public, float, reactivateDelay) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, activeSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, inactiveSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, switchEffect);

    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    // The block's own mover, stopped while it is off.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<BulletMover>, linkedBehaviour);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, flashShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, normalShader);

    CIL_METHOD(public, void, Start, ());
    // Reached by name.
    CIL_METHOD(public, void, SwitchOff, ());
    CIL_METHOD(public, void, SwitchOn, ());
    CIL_METHOD(public, void, WakeIfAbove, (cilnat::Ref<TolvaEngine::Transform> other));
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FlashOnce, ());

private:
    // The effect's scripts wake inside the spawn and may remove the block: false when they did.
    bool SpawnEffect();
};
} // namespace Game
