#pragma once
// Plays the object's two sounds and stops its audio source, for animation events of its clips.
// The source is looked up at each call.
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"

namespace Game
{
using cilnat::Ref;

class SoundRelay : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SoundRelay, TolvaEngine::MonoBehaviour)
public:
    SoundRelay() {}
    CIL_FIELD(public, Ref<TolvaEngine::AudioClip>, loudSound);
    CIL_FIELD(public, Ref<TolvaEngine::AudioClip>, normalSound);

    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) {}
    // Reached by animation events.
    CIL_METHOD(public, void, PlayLoudSound, ());
    CIL_METHOD(public, void, PlayNormalSound, ());
    CIL_METHOD(public, void, StopSound, ());
};
} // namespace Game
