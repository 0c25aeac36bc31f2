#pragma once
// Ends a level by rising out of it with its rider. It takes the rider aboard as it wakes (the
// rider's controller held, carried as its child); its animation and messages drive it by name:
// it starts rising with a sound, switches off its float and plays a state on a linked object,
// cues a sound, and at the end hands over to the game flow: the level's end (unless it carries
// the exempt name), the cleared level's results on the tally scene, and it hides itself, the
// rider let go where it was carried.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"

namespace Game
{
class ExitRiser : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ExitRiser, TolvaEngine::MonoBehaviour)
public:
    ExitRiser() {}

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, linkedObject);
    // Units up a frame, not scaled by the frame time.
    CIL_FIELD(public, float, riseStep) = 5.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, linkSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, cueSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, riseSound);
    // The player it carries away; none rises alone.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, rider);
    CIL_FIELD(public, bool, rising) = false;
    CIL_RUNTIME_FIELD(public, bool, carrying) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    // Reached by name.
    CIL_METHOD(public, void, StartRising, ());
    CIL_METHOD(public, void, TriggerLinked, ());
    CIL_METHOD(public, void, PlaySecondCue, ()) { PlaySound(cueSound); }
    CIL_METHOD(public, void, FinishExit, ());

private:
    void ReleaseRider();
    void PlaySound(const cilnat::Ref<TolvaEngine::AudioClip>& clip);
};
} // namespace Game
