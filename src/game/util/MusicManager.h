#pragma once
// The music in play and the track asked for next. It only keeps the request: the scenes
// change the music themselves.
#include "api/components/MonoBehaviour.h"

namespace Game
{
class MusicManager : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(MusicManager, TolvaEngine::MonoBehaviour)
public:
    MusicManager() {}

    CIL_STATIC_FIELD(public, cilnat::Ref<MusicManager>, instance);
    CIL_FIELD(public, cilnat::Ref<System::String>, currentTrack);
    CIL_FIELD(public, cilnat::Ref<System::String>, requestedTrack);

    CIL_METHOD(public, void, Awake, ()) { instance = this; }
    // Asks for the track unless it is already playing; nothing without a manager.
    CIL_STATIC_METHOD(public, void, RequestTrack, (cilnat::Ref<System::String> track));
};

// Asks the music manager for the tap track whenever the screen is tapped or clicked.
class TapMusicTrigger : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(TapMusicTrigger, TolvaEngine::MonoBehaviour)
public:
    TapMusicTrigger() {}

    CIL_STATIC_FIELD(public, cilnat::Ref<TapMusicTrigger>, Instance);

    CIL_METHOD(public, void, Awake, ()) { Instance = this; }
    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnEnable, ()) {}
    CIL_METHOD(public, void, OnDisable, ()) {}
    CIL_METHOD(public, void, OnDestroy, ());
};
} // namespace Game
