#pragma once
// Script classes the playable and layout tests derive from the API's bases: assets with and
// without a duration of their own, a behaviour with fields, and a class derived from the
// measure delegate. Registered in "ApiTests.Assets.dll" by RegisterAssetTestImage, which also
// registers the scriptable-object create binding every test's script assets are made through.
#include <vector>

#include "api/layout/MeasureCallback.h"
#include "api/playables/PlayableAsset.h"

namespace ApiTests
{
void RegisterAssetTestImage();
// The handles the create binding bound, in order: it gives each a native address.
std::vector<System::Object*>& ScriptableObjectsMade();

// Lasts for ever; its playable is the one set in made.
class OpenEndedAsset : public TolvaEngine::Playables::PlayableAsset
{
    CIL_CLASS(OpenEndedAsset, TolvaEngine::Playables::PlayableAsset)
public:
    OpenEndedAsset() {}
    CIL_FIELD(public, int32_t, createCalls);
    CIL_FIELD(public, TolvaEngine::Playables::Playable, made);
    CIL_OVERRIDE_METHOD(public, TolvaEngine::Playables::Playable, CreatePlayable,
                        (TolvaEngine::Playables::PlayableGraph, cilnat::Ref<TolvaEngine::GameObject>))
    {
        ++createCalls;
        return made;
    }
};

class TimedAsset : public OpenEndedAsset
{
    CIL_CLASS(TimedAsset, OpenEndedAsset)
public:
    TimedAsset() {}
    CIL_OVERRIDE_METHOD(public, double, get_duration, ()) { return 2.5; }
};

class CountingBehaviour : public TolvaEngine::Playables::PlayableBehaviour
{
    CIL_CLASS(CountingBehaviour, TolvaEngine::Playables::PlayableBehaviour)
public:
    CountingBehaviour() {}
    CIL_FIELD(public, int32_t, count);
    CIL_FIELD(public, cilnat::Ref<System::String>, label);
};

class DerivedMeasureFunction : public TolvaEngine::CSSLayout::MeasureFunction
{
    CIL_CLASS(DerivedMeasureFunction, TolvaEngine::CSSLayout::MeasureFunction)
public:
    DerivedMeasureFunction() {}
};
} // namespace ApiTests
