#pragma once
// Writes the state of every registered object (id, prefab name, active flag, transform and
// parent id) when the application quits or pauses, and restores it at the next start: scene
// objects are found again by id, spawned objects are spawned again by prefab name. A load reads
// every record of both groups before it changes anything.
#include <string>
#include <vector>

#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/String.h"
#include "game/util/GameText.h"

namespace savekit
{
class SaveKitReader;
}

namespace Game
{
// One object's saved record.
struct SavedObjectState
{
    int32_t id = 0;
    std::string prefabName;
    bool active = true;
    int32_t parentId = -1;
};

// A group's records from a reader over the group's file, its tags all starting with tagBase.
// Each transform record is read into scratch when one is given (else only looked for). False,
// with the kit's error in `error` and `out` unchanged, when any record does not read.
bool ReadObjectGroupFrom(cilnat::Ref<savekit::SaveKitReader> reader, const std::string& tagBase,
                         cilnat::Ref<TolvaEngine::Transform> scratch, std::vector<SavedObjectState>& out, std::string& error);

class ObjectStateSaver : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(ObjectStateSaver, TolvaEngine::MonoBehaviour)
public:
    ObjectStateSaver() {}

    // Save identifiers naming a file and a tag; each record's tag is the key's tag plus a suffix.
    CIL_FIELD(public, cilnat::Ref<System::String>, sceneObjectsKey) = System::String::New(Text::kSceneObjectsKey);
    CIL_FIELD(public, cilnat::Ref<System::String>, spawnedObjectsKey) = System::String::New(Text::kSpawnedObjectsKey);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, OnApplicationQuit, ());
    CIL_METHOD(public, void, OnApplicationPause, (bool paused));

    CIL_METHOD(public, void, SaveAll, ());
    CIL_METHOD(public, void, LoadAll, ());
    // One object's records at the index of the group; both raise the kit's exceptions.
    CIL_STATIC_METHOD(public, void, SaveObject, (cilnat::Ref<TolvaEngine::GameObject> saved, int32_t index, cilnat::Ref<System::String> key));
    CIL_STATIC_METHOD(public, void, LoadObject, (int32_t index, cilnat::Ref<System::String> key));
};
} // namespace Game
