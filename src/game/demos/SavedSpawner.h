#pragma once
// Makes copies of a prefab at random places on a GUI button, keeps them in a list, saves
// their transforms when the application pauses and brings them back where they were at the
// next start; the second button deletes the save and every copy.
#include "api/components/MonoBehaviour.h"
#include "api/objects/GameObject.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/String.h"

namespace Game
{
class SavedSpawner : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SavedSpawner, TolvaEngine::MonoBehaviour)
public:
    using Copies = System::Collections::Generic::List<cilnat::Ref<TolvaEngine::GameObject>>;

    SavedSpawner();

    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, prefab);
    // The count is saved under it plus the count suffix, copy i under it plus the item
    // separator and i.
    CIL_FIELD(public, cilnat::Ref<System::String>, saveBase);
    CIL_FIELD(public, int32_t, buttonX) = 0;
    CIL_FIELD(public, cilnat::Ref<Copies>, instances);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, LoadAll, ());
    CIL_METHOD(public, void, LoadOne, (int32_t index));
    CIL_METHOD(public, void, Spawn, ());
    CIL_METHOD(public, void, SaveAll, ());
    CIL_METHOD(public, void, SaveOne, (cilnat::Ref<TolvaEngine::GameObject> copy, int32_t index));
    CIL_METHOD(public, void, OnApplicationPause, (bool paused));
    CIL_METHOD(public, void, OnGUI, ());

private:
    cilnat::Ref<System::String> CountIdentifier();
    cilnat::Ref<System::String> CopyIdentifier(int32_t index);
};
} // namespace Game
