#pragma once
// A stage point of the level-select map with its level entries: locked until the progress count
// reaches its threshold and its prerequisite is completed, it selects its current entry when
// tapped, counts the cleared entries and completes after the last one. A just-completed stage
// celebrates on its node: it wobbles and flashes, hatches with a burst and a shake, and reveals
// a ring of objects that spiral out around it; the final stage also switches the music.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/rendering/Renderer.h"
#include "api/rendering/Shader.h"
#include "api/rendering/Sprite.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class LevelSelectManager;

class StageNode : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(StageNode, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;
    using Transforms = cilnat::Array<cilnat::Ref<TolvaEngine::Transform>>;

    StageNode() {}

    // The stage's level entries in play order.
    CIL_FIELD(public, cilnat::Ref<Objects>, entries);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, unlockedMarker);
    CIL_FIELD(public, cilnat::Ref<LevelSelectManager>, levelSelect);
    CIL_FIELD(public, int32_t, requiredProgress) = 0;
    CIL_FIELD(public, cilnat::Ref<StageNode>, prerequisite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, completedSprite);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, sparklePrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, ambientPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, sparkleClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, revealClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, orbitEndClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, musicClip);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::BoxCollider2D>, nodeCollider);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, nodeRenderer);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::SpriteRenderer>, flashRenderer);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, ambientCentre);
    // They circle the node after the reveal; the first also shows the node's sprite.
    CIL_FIELD(public, cilnat::Ref<Transforms>, orbiters);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Sprite>, orbiterSprite);
    CIL_FIELD(public, float, orbitSpacing) = 1.0f;
    CIL_FIELD(public, float, orbitRadius) = 1.0f;
    CIL_FIELD(public, float, orbitGrowth) = 0.1f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_RUNTIME_FIELD(public, bool, locked) = true;
    // The current entry, which is also the number of cleared entries.
    CIL_FIELD(public, int32_t, entryIndex) = 0;
    CIL_RUNTIME_FIELD(public, bool, completed) = false;
    CIL_FIELD(public, bool, celebrated) = false;
    CIL_RUNTIME_FIELD(public, bool, orbiting) = false;
    CIL_RUNTIME_FIELD(public, float, orbitTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::AudioSource>, audioSource);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, flashShader);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Shader>, normalShader);
    CIL_RUNTIME_FIELD(public, TolvaEngine::Color, baseColor) = TolvaEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnMouseDown, ());

    CIL_METHOD(public, void, CheckUnlock, ());
    CIL_METHOD(public, void, Unlock, ());

    // Reached by name: the map's invocation and the animation events of the node's states.
    CIL_METHOD(public, void, StartCelebration, ());
    CIL_METHOD(public, void, AdvanceEntry, ());
    CIL_METHOD(public, void, SpawnSparkle, ());
    CIL_METHOD(public, void, Hatch, ());
    CIL_METHOD(public, void, PlaySound, (cilnat::Ref<TolvaEngine::AudioClip> clip));
    CIL_METHOD(public, void, SlowMotionReveal, (float delay));
    CIL_METHOD(public, void, EndSlowMotion, ());
    CIL_METHOD(public, void, Reveal, ());
    CIL_METHOD(public, void, SpawnAmbient, ());
    CIL_METHOD(public, void, HideFirstOrbiter, ());

    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, WobbleRoutine, (float duration));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FlashRoutine, (int32_t count));
};
} // namespace Game
