#pragma once
// Changes the spawn registry's objects at random for ever (spawns, destroys, re-parents and
// rescales), which exercises the saving of every kind of change.
#include "api/components/MonoBehaviour.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class RandomObjectShuffler : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(RandomObjectShuffler, TolvaEngine::MonoBehaviour)
public:
    RandomObjectShuffler() {}

    CIL_METHOD(public, void, Start, ());

    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, SpawnOrDestroyLoop, (float initialDelay, float repeatInterval));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, ReparentLoop, (float initialDelay, float repeatInterval));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, RescaleLoop, (float initialDelay, float repeatInterval));

    // One pass of each loop.
    CIL_STATIC_METHOD(public, void, SpawnOrDestroyOnce, ());
    CIL_STATIC_METHOD(public, void, ReparentOnce, ());
    CIL_STATIC_METHOD(public, void, RescaleOnce, ());
};
} // namespace Game
