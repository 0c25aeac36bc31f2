#pragma once
// Marks every object with the indicator tag: a marker at its screen position while it is on
// screen, otherwise an arrow on the screen's edge pointing towards it. Markers and arrows are
// pooled children of this object, placed in screen pixels from the bottom-left corner; the ones
// a frame did not need are destroyed at the end of its refresh.
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace Game
{
class OffscreenIndicators : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(OffscreenIndicators, TolvaEngine::MonoBehaviour)
public:
    using Pool = System::Collections::Generic::List<cilnat::Ref<TolvaEngine::Transform>>;

    OffscreenIndicators();

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, markerPrefab);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, arrowPrefab);
    CIL_RUNTIME_FIELD(public, cilnat::Ref<Pool>, markers);
    // Handed out this frame.
    CIL_RUNTIME_FIELD(public, int32_t, markersUsed) = 0;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<Pool>, arrows);
    CIL_RUNTIME_FIELD(public, int32_t, arrowsUsed) = 0;

    CIL_METHOD(public, void, Start, ()) {}
    CIL_METHOD(public, void, Update, ()) { Refresh(); }
    CIL_METHOD(public, void, Refresh, ());
    CIL_METHOD(public, void, ResetCounts, ());
    CIL_METHOD(public, cilnat::Ref<TolvaEngine::Transform>, GetMarker, ());
    CIL_METHOD(public, cilnat::Ref<TolvaEngine::Transform>, GetArrow, ());
    CIL_METHOD(public, void, TrimPools, ());

private:
    cilnat::Ref<TolvaEngine::Transform> Take(const cilnat::Ref<Pool>& pool, int32_t& used, const cilnat::Ref<TolvaEngine::Transform>& prefab);
};
} // namespace Game
