/*
 * Makes objects from prefabs by name and keeps the list of those it made in static state shared by
 * the static methods. Awake has to run before SceneObjects, Prefabs or Spawn, which read through
 * the instance it sets; SpawnedObjects makes its list on demand. Spawn adds to that list and
 * DestroySpawned takes away from it.
 */
#include "game/progress/SpawnRegistry.h"

#include <string>

#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Exception.h"
#include "game/progress/UniqueId.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using System::String;
using TolvaEngine::GameObject;

void SpawnRegistry::Awake()
{
    instance = this;
    // The list is static and outlives the registry that filled it, so a new one starts by emptying
    // it.
    SpawnedObjects()->Clear();
}

Ref<SpawnRegistry::Objects> SpawnRegistry::SceneObjects() { return instance->sceneObjects; }

Ref<SpawnRegistry::Objects> SpawnRegistry::Prefabs() { return instance->prefabs; }

Ref<SpawnRegistry::Spawned> SpawnRegistry::SpawnedObjects()
{
    if (spawnedObjects == nullptr)
        spawnedObjects = Spawned::New();
    return spawnedObjects;
}

Ref<GameObject> SpawnRegistry::FindPrefab(Ref<String> name)
{
    Ref<GameObject> found;
    Ref<Objects> all = Prefabs();
    // There is no early exit: with the name at indexes 1 and 4, the one at 4 is returned. A null
    // array or an empty slot is passed over.
    for (int32_t i = 0; all != nullptr && i < all->Length(); ++i)
        if ((*all)[i] != nullptr && String::CilEquals((*all)[i]->get_name().Get(), name.Get()))
            found = (*all)[i];
    return found;
}

Ref<GameObject> SpawnRegistry::Spawn(Ref<String> name, TolvaEngine::Vector3 position, TolvaEngine::Quaternion rotation)
{
    Ref<GameObject> prefab = FindPrefab(name);
    const std::string shown = name != nullptr ? name->ToUtf8() : std::string();
    if (prefab == nullptr)
        cilnat::RaiseNew<System::Exception>((Text::kMissingPrefabPrefix + shown).c_str());
    // Both checks come before Instantiate, so a failed spawn leaves neither a clone nor a list
    // entry.
    if (prefab->GetComponent<UniqueId>() == nullptr)
        cilnat::RaiseNew<System::Exception>((Text::kPrefabWithoutIdPrefix + shown).c_str());
    Ref<GameObject> clone = TolvaEngine::Object::Instantiate(prefab, position, rotation);
    SpawnedObjects()->Add(clone);
    return clone;
}

Ref<GameObject> SpawnRegistry::Spawn(Ref<String> name)
{
    return Spawn(name, TolvaEngine::Vector3::get_zero(), TolvaEngine::Quaternion::get_identity());
}

void SpawnRegistry::DestroySpawned(Ref<GameObject> spawned)
{
    // Children that were never spawned on their own are not in the list; removing them changes
    // nothing.
    SpawnedObjects()->Remove(spawned);
    Ref<TolvaEngine::Transform> transform = spawned->get_transform();
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        DestroySpawned(transform->GetChild(i)->get_gameObject());
    TolvaEngine::Object::Destroy(spawned);
}
} // namespace Game
