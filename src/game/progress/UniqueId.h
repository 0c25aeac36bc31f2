#pragma once
// A small integer id for every saveable object of a scene, kept with the list of the live ids so
// that saved state finds its objects and their parents again; a spawned object also carries the
// name of the prefab it was made from (empty for objects placed in the scene).
#include "api/attributes/RuntimeField.h"
#include "api/components/MonoBehaviour.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/String.h"

namespace Game
{
class UniqueId : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(UniqueId, TolvaEngine::MonoBehaviour)
public:
    using Registered = System::Collections::Generic::List<cilnat::Ref<UniqueId>>;

    UniqueId() {}

    CIL_RUNTIME_FIELD(public, int32_t, id) = 0;
    CIL_FIELD(public, cilnat::Ref<System::String>, prefabName) = System::String::New("");

    // The live ids in the order they woke; made on first use, kept across scene loads.
    CIL_STATIC_FIELD(public, cilnat::Ref<Registered>, registered);

    CIL_METHOD(public, void, Awake, ());
    CIL_METHOD(public, void, OnDestroy, ());

    // The first registered with the id, or null.
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaEngine::Transform>, FindById, (int32_t id));
    // The first registered on the transform, or null.
    CIL_STATIC_METHOD(public, cilnat::Ref<UniqueId>, FindByTransform, (cilnat::Ref<TolvaEngine::Transform> transform));
    CIL_STATIC_METHOD(public, cilnat::Ref<Registered>, Live, ());
};
} // namespace Game
