#pragma once
// The scene's saveable objects, the prefabs that can be spawned by name, and every object spawned
// through it, so that the state saver knows what to write and what to spawn again.
#include "api/components/MonoBehaviour.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/String.h"

namespace Game
{
class SpawnRegistry : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpawnRegistry, TolvaEngine::MonoBehaviour)
public:
    using Objects = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;
    using Spawned = System::Collections::Generic::List<cilnat::Ref<TolvaEngine::GameObject>>;

    SpawnRegistry() {}

    CIL_FIELD(public, cilnat::Ref<Objects>, sceneObjects);
    CIL_FIELD(public, cilnat::Ref<Objects>, prefabs);

    // The registry that woke last, and what was spawned since.
    CIL_STATIC_FIELD(public, cilnat::Ref<SpawnRegistry>, instance);
    CIL_STATIC_FIELD(public, cilnat::Ref<Spawned>, spawnedObjects);

    CIL_METHOD(public, void, Awake, ());

    CIL_STATIC_METHOD(public, cilnat::Ref<Objects>, SceneObjects, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<Objects>, Prefabs, ());
    CIL_STATIC_METHOD(public, cilnat::Ref<Spawned>, SpawnedObjects, ());
    // Raises System.Exception for a name no prefab has, or a prefab without an id.
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaEngine::GameObject>, Spawn,
                      (cilnat::Ref<System::String> name, TolvaEngine::Vector3 position, TolvaEngine::Quaternion rotation));
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaEngine::GameObject>, Spawn, (cilnat::Ref<System::String> name));
    // Drops the object and its whole subtree from the spawned list, then destroys it.
    CIL_STATIC_METHOD(public, void, DestroySpawned, (cilnat::Ref<TolvaEngine::GameObject> spawned));
    // The last prefab of that name, or null.
    CIL_STATIC_METHOD(public, cilnat::Ref<TolvaEngine::GameObject>, FindPrefab, (cilnat::Ref<System::String> name));
};
} // namespace Game
