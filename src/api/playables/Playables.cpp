// Playable values, playable bindings and the asset entry points.
#include <cstring>
#include <limits>

#include "api/playables/PlayableAsset.h"
#include "api/playables/PlayableBinding.h"

namespace TolvaEngine::Playables
{
using cilnat::Ref;

// Wraps the null handle and stores the result in the statics, so get_Null returns this value and
// does not build one per call.
void Playable::ClassConstructor() { PlayableStatics::m_NullPlayable = Playable(PlayableHandle::get_Null()); }

Playable Playable::get_Null() { return PlayableStatics::m_NullPlayable.Get(); }

void PlayableBinding::ClassConstructor()
{
    // None is an array of length zero, not a null reference, so a loop over it simply does
    // nothing.
    PlayableBindingStatics::None = cilnat::Array<PlayableBinding>::New(0);
    // An asset that keeps the base get_duration therefore reports positive infinity, meaning no
    // finite end.
    PlayableBindingStatics::DefaultDuration = std::numeric_limits<double>::infinity();
}

double PlayableAsset::get_duration() { return PlayableBindingStatics::DefaultDuration.Get(); }

void PlayableAsset::Internal_CreatePlayable(Ref<PlayableAsset> asset, PlayableGraph graph, Ref<GameObject> go, void* ptr)
{
    Playable result = asset == nullptr ? Playable::get_Null() : asset->CreatePlayable(graph, go);
    const PlayableHandle handle = result.GetHandle();
    // Copies only the handle's bytes, so ptr must have room for sizeof(PlayableHandle).
    std::memcpy(ptr, &handle, sizeof(handle));
}

void PlayableAsset::Internal_GetPlayableAssetDuration(Ref<PlayableAsset> asset, void* ptrToDouble)
{
    const double duration = asset->get_duration();
    std::memcpy(ptrToDouble, &duration, sizeof(duration));
}
} // namespace TolvaEngine::Playables
