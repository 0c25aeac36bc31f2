#pragma once
// TolvaEngine.Playables.PlayableAsset, the base of assets that make playables, with the two
// entry points the engine calls by name; and PlayableBehaviour, the base of script playable
// logic.
#include "api/assets/ScriptableObject.h"
#include "api/objects/GameObject.h"
#include "api/playables/Playable.h"

namespace TolvaEngine::Playables
{
class PlayableAsset : public ScriptableObject
{
    CIL_CLASS(PlayableAsset, ScriptableObject)
public:
    PlayableAsset() {}

    CIL_ABSTRACT_METHOD(public, Playable, CreatePlayable, (PlayableGraph graph, cilnat::Ref<GameObject> owner));
    // Without a duration of its own an asset lasts for ever (PlayableBinding.DefaultDuration).
    CIL_VIRTUAL_METHOD(public, double, get_duration, ());
    CIL_PROPERTY(duration, get_duration, );

    // The asset's playable written at result (its handle: pointer, then version); a null or
    // destroyed asset gives the null playable without being called.
    CIL_STATIC_METHOD(internal, void, Internal_CreatePlayable,
                      (cilnat::Ref<PlayableAsset> asset, PlayableGraph graph, cilnat::Ref<GameObject> go, void* ptr));
    // The asset's duration written at ptrToDouble as a 64-bit float; a null asset raises
    // NullReferenceException.
    CIL_STATIC_METHOD(internal, void, Internal_GetPlayableAssetDuration, (cilnat::Ref<PlayableAsset> asset, void* ptrToDouble));
};

class PlayableBehaviour : public System::Object
{
    CIL_CLASS(PlayableBehaviour, System::Object)
public:
    PlayableBehaviour() {}
    // A shallow copy of the behaviour.
    CIL_VIRTUAL_METHOD(public, cilnat::Ref<System::Object>, Clone, ()) { return MemberwiseClone(); }
};
} // namespace TolvaEngine::Playables
