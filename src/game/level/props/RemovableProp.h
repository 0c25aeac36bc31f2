/*
 * Declares a component whose one flag decides whether a removal request destroys its object; the
 * body and both renderers must be assigned before Freeze runs, the audio source before PlayClip.
 */
#pragma once
// A prop that goes when told, unless something froze it first.
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"

namespace Game
{
class RemovableProp : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RemovableProp, TolvaEngine::MonoBehaviour)
public:
    RemovableProp() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, spriteRenderer);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Renderer>, backRenderer);
    // Starts true, so RemoveUnlessKept does nothing until scene data or other code clears it.
    CIL_FIELD(public, bool, keep) = true;

    CIL_METHOD(public, void, Freeze, ());
    CIL_METHOD(public, void, RemoveUnlessKept, ());
    CIL_METHOD(public, void, PlayClip, (cilnat::Ref<TolvaEngine::AudioClip> clip));
};
} // namespace Game
