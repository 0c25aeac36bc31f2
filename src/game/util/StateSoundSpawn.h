#pragma once
// What a behaviour does to its own object in one call, in every folder of the game: an
// animator state played by its name, a one-shot sound on its own audio source, and copies of
// a prefab at its own position and rotation.
#include "api/animation/Animator.h"
#include "api/audio/AudioClip.h"
#include "api/audio/AudioSource.h"
#include "api/components/Component.h"
#include "api/objects/GameObject.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/OwnMessages.h"

namespace Game
{
inline void PlayNamedState(const cilnat::Ref<TolvaEngine::Animator>& animator, const char* state)
{
    animator->Play(TolvaEngine::Animator::StringToHash(Named(state)));
}

// The state from its start, whether or not it shows: a play of the state that shows is kept
// out by a request for another one in the same frame, and a state that is asked again must run
// its events again.
inline void RestartNamedState(const cilnat::Ref<TolvaEngine::Animator>& animator, const char* state)
{
    animator->Play(TolvaEngine::Animator::StringToHash(Named(state)), -1, 0.0f);
}

// The object's own source plays the clip once at the volume.
inline void PlayOwnOneShot(const cilnat::Ref<TolvaEngine::Component>& self, const cilnat::Ref<TolvaEngine::AudioClip>& clip,
                           float volume)
{
    self->GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(clip, volume);
}

// A copy of the original (a prefab or one of its components) at the script's position and
// rotation. Its scripts wake inside the call and may remove the script: callers check IsGone
// before going on.
template<class T>
cilnat::Ref<T> SpawnHere(TolvaEngine::Component* self, const cilnat::Ref<T>& original)
{
    cilnat::Ref<TolvaEngine::Transform> transform = self->get_transform();
    return TolvaEngine::Object::Instantiate(original, transform->get_position(), transform->get_rotation());
}

// Copies of the prefab at the script's position and rotation, one after the other, until the
// count is reached or a copy's wake removed the script.
inline void SpawnCopiesHere(TolvaEngine::Component* self, const cilnat::Ref<TolvaEngine::GameObject>& prefab, int count)
{
    for (int i = 0; i < count; ++i)
    {
        SpawnHere(self, prefab);
        if (IsGone(self))
            return;
    }
}
} // namespace Game
