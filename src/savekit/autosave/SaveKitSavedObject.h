#pragma once
// SaveKitSavedObject: marks a game object as one the scene saver writes, with its identifier,
// its prefab identifier inside a prefab instance and the descriptions of what to write.
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/transforms/Transform.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "savekit/autosave/SaveKitSavedMember.h"

namespace savekit
{
class SaveKitSavedObject : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveKitSavedObject, TolvaEngine::MonoBehaviour)
public:
    using Members = System::Collections::Generic::List<Ref<SaveKitSavedMember>>;
    using Components = System::Collections::Generic::List<Ref<SaveKitSavedComponent>>;

    SaveKitSavedObject() {}
    CIL_STATIC_METHOD(public, Ref<SaveKitSavedObject>, Add, (Ref<TolvaEngine::GameObject> gameObject, bool hide, bool generateId, Ref<System::String> givenId, TolvaEngine::Color shown));
    CIL_STATIC_METHOD(public, Ref<SaveKitSavedObject>, Get, (Ref<TolvaEngine::GameObject> gameObject));
    // A new identifier: 16 random bytes in Base64, made safe for names, 22 characters.
    CIL_STATIC_METHOD(public, Ref<System::String>, NewId, ());

    CIL_METHOD(public, bool, HasPrefab, ());
    CIL_METHOD(public, bool, AnyMemberSaved, ());
    CIL_METHOD(public, Ref<SaveKitSavedMember>, FindMember, (Ref<System::String> memberId));
    CIL_METHOD(public, void, AddMember, (Ref<SaveKitSavedMember> member));
    CIL_METHOD(public, void, RemoveMember, (Ref<System::String> memberId));
    CIL_METHOD(public, Ref<SaveKitSavedComponent>, FindComponent, (Ref<TolvaEngine::Component> described));
    CIL_METHOD(public, Ref<SaveKitSavedComponent>, FindComponentById, (Ref<System::String> memberId));
    CIL_METHOD(public, void, AddComponentInfo, (Ref<SaveKitSavedComponent> info));
    CIL_METHOD(public, void, set_save, (bool value)) { save = value; saveSet = true; }
    // Registration with the scene's saver (prefab instances register themselves).
    CIL_METHOD(private, void, Awake, ());

    CIL_FIELD(public, Ref<Members>, members);
    CIL_FIELD(public, Ref<Components>, components);
    CIL_FIELD(public, Ref<SaveKitSavedMember>, activeMember);
    CIL_FIELD(public, Ref<SaveKitSavedMember>, nameMember);
    CIL_FIELD(public, Ref<SaveKitSavedMember>, tagMember);
    CIL_FIELD(public, Ref<SaveKitSavedMember>, layerMember);
    CIL_FIELD(public, Ref<SaveKitSavedMember>, parentMember);
    CIL_FIELD(public, Ref<System::String>, id);
    CIL_FIELD(public, Ref<System::String>, prefabId);
    CIL_FIELD(public, bool, awoken) = false;
    CIL_FIELD(public, bool, save) = false;
    CIL_FIELD(public, bool, saveSet) = false;
    CIL_FIELD(public, TolvaEngine::Color, color);
    CIL_FIELD(public, Ref<TolvaEngine::Transform>, savedTransform);
};

// The prefabs saved prefab instances are re-created from, each by its root's prefabId.
class SaveKitPrefabList : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SaveKitPrefabList, TolvaEngine::MonoBehaviour)
public:
    SaveKitPrefabList() {}
    CIL_METHOD(public, Ref<SaveKitSavedObject>, Find, (Ref<System::String> prefabId));
    CIL_FIELD(public, Ref<cilnat::Array<Ref<SaveKitSavedObject>>>, prefabs);
};
} // namespace savekit
