#pragma once
// Fragments that belong to one collector. A fragment asked to launch spins twice and rises for
// a second, then flies to its collector and disappears there; once the last one is in, the
// collector bursts three times and removes itself.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/physics2d/Physics2DComponents.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class FragmentCollector;

class CollectibleFragment : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(CollectibleFragment, TolvaEngine::MonoBehaviour)
public:
    CollectibleFragment() {}

    // Set by the collector at its Start.
    CIL_RUNTIME_FIELD(public, cilnat::Ref<FragmentCollector>, collector);
    // Other scripts or the scene set it to start the rise; the rise clears it.
    CIL_FIELD(public, bool, launchRequested) = false;
    CIL_RUNTIME_FIELD(public, bool, flyingToCollector) = false;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Rigidbody2D>, body);

    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FragmentMoveTo, (float x, float y, float z));
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, FragmentSpin, ());
};

class FragmentCollector : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(FragmentCollector, TolvaEngine::MonoBehaviour)
public:
    FragmentCollector() {}

    CIL_FIELD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<CollectibleFragment>>>, fragments);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, burstEffect);
    CIL_RUNTIME_FIELD(public, int32_t, remaining) = 0;

    CIL_METHOD(public, void, Start, ());
    // A fragment calls it when it arrives.
    CIL_METHOD(public, void, FragmentArrived, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, CollectorBurst, ());

private:
    void SpawnBurst();
};
} // namespace Game
