/*
 * Describes one game object to the scene saver and keeps the lists that say which of its members
 * and components are written. Add builds the component with its built-in members, and Awake later
 * registers prefab instances with the current SaveKitSceneSaver. The member and component lists
 * are created on the first addition, so the lookups accept a missing list and answer null. Nested
 * members point to their children by identifier, which FindMember resolves against the same flat
 * list.
 */
#include "savekit/autosave/SaveKitSavedObject.h"

#include "cilnat/System/Convert.h"
#include "cilnat/System/Guid.h"
#include "cilnat/System/Reflection.h"
#include "savekit/SaveKitText.h"
#include "savekit/autosave/SaveKitSceneSaver.h"

namespace savekit
{
using System::String;
using System::TypeOps;
using TolvaEngine::Object;

// The given identifier is assigned last and so wins over a generated one. With generateId false
// and givenId null or empty, id is left unset. prefabId is not touched here; the scene saver fills
// it in afterwards where it needs one.
Ref<SaveKitSavedObject> SaveKitSavedObject::Add(Ref<TolvaEngine::GameObject> gameObject, bool hide, bool generateId, Ref<String> givenId,
                                                TolvaEngine::Color shown)
{
    Ref<SaveKitSavedObject> added = gameObject->AddComponent<SaveKitSavedObject>();
    added->color = shown;
    added->savedTransform = gameObject->get_transform();
    if (hide)
        added->set_hideFlags(TolvaEngine::HideFlags(2));   // hidden in the inspector
    auto builtIn = [&](const char* memberName, Ref<System::Type> type) {
        return cilnat::NewObject<SaveKitSavedMember>(String::New(memberName), type, true, added, nullptr);
    };
    added->activeMember = builtIn(text::kActiveMemberName, TypeOps::Of<bool>());
    added->nameMember = builtIn(text::kNameMemberName, TypeOps::Of<String>());
    added->tagMember = builtIn(text::kTagMemberName, TypeOps::Of<String>());
    added->layerMember = builtIn(text::kLayerMemberName, TypeOps::Of<int32_t>());
    added->parentMember = builtIn(text::kParentMemberName, TypeOps::Of<String>());
    if (generateId)
        added->id = NewId();
    if (!String::IsNullOrEmpty(givenId))
        added->id = givenId;
    return added;
}

Ref<SaveKitSavedObject> SaveKitSavedObject::Get(Ref<TolvaEngine::GameObject> gameObject)
{
    return gameObject->GetComponent<SaveKitSavedObject>();
}

// Sixteen bytes encode to 24 Base64 characters, of which the last two are "=" padding. The first
// 22 therefore carry all 128 bits, and the final cut loses nothing but padding.
Ref<String> SaveKitSavedObject::NewId()
{
    uint8_t raw[16];
    System::Guid::NewGuid().ToBytes(raw);
    auto bytes = cilnat::Array<uint8_t>::New(16);
    for (int32_t i = 0; i < 16; ++i)
        (*bytes)[i] = raw[i];
    Ref<String> made = System::Convert::ToBase64String(bytes);
    for (const auto& pair : text::kIdReplacements)
        made = made->Replace(String::New(pair[0]), String::New(pair[1]));
    return made->Substring(0, text::kIdLength);
}

bool SaveKitSavedObject::HasPrefab() { return !String::IsNullOrEmpty(prefabId); }

// A false result does not mean "write nothing": WriteObjectBlock takes it as "no selection made"
// and writes all the built-in values. Ticking a single member or component narrows the block to
// what is ticked.
bool SaveKitSavedObject::AnyMemberSaved()
{
    for (const Ref<SaveKitSavedMember>& member : {activeMember, nameMember, tagMember, layerMember, parentMember})
        if (member.Get() != nullptr && member->save)
            return true;
    if (components.Get() != nullptr)
        for (const Ref<SaveKitSavedComponent>& info : *components)
            if (info.Get() != nullptr && info->save)
                return true;
    return false;
}

Ref<SaveKitSavedMember> SaveKitSavedObject::FindMember(Ref<String> memberId)
{
    if (members.Get() != nullptr)
        for (const Ref<SaveKitSavedMember>& member : *members)
            if (member.Get() != nullptr && String::CilEquals(member->id.Get(), memberId.Get()))
                return member;
    return nullptr;
}

void SaveKitSavedObject::AddMember(Ref<SaveKitSavedMember> member)
{
    if (members.Get() == nullptr)
        members = Members::New();
    members->Add(member);
}

// Removes the children before the member itself, at any depth. The child links must not form a
// cycle, because a parent stays findable until its children are gone.
void SaveKitSavedObject::RemoveMember(Ref<String> memberId)
{
    Ref<SaveKitSavedMember> found = FindMember(memberId);
    if (found.Get() == nullptr)
        return;
    if (found->children.Get() != nullptr)
        for (int32_t i = found->children->Count() - 1; i >= 0; --i)
            RemoveMember((*found->children)[i]);
    members->Remove(found);
}

Ref<SaveKitSavedComponent> SaveKitSavedObject::FindComponent(Ref<TolvaEngine::Component> described)
{
    if (components.Get() != nullptr)
        for (const Ref<SaveKitSavedComponent>& info : *components)
            if (info.Get() != nullptr && Object::op_Implicit(info->component) && info->component.Get() == described.Get())
                return info;
    return nullptr;
}

// An entry whose component no longer exists is passed over even if its identifier matches, so the
// reader falls back to finding the component by type.
Ref<SaveKitSavedComponent> SaveKitSavedObject::FindComponentById(Ref<String> memberId)
{
    if (components.Get() != nullptr)
        for (const Ref<SaveKitSavedComponent>& info : *components)
            if (info.Get() != nullptr && Object::op_Implicit(info->component) && String::CilEquals(info->id.Get(), memberId.Get()))
                return info;
    return nullptr;
}

void SaveKitSavedObject::AddComponentInfo(Ref<SaveKitSavedComponent> info)
{
    if (components.Get() == nullptr)
        components = Components::New();
    components->Add(info);
}

void SaveKitSavedObject::Awake()
{
    if (!Object::op_Implicit(savedTransform))
        savedTransform = get_transform();
    if (String::IsNullOrEmpty(id))
    {
        if (!HasPrefab())
            return;
        Ref<SaveKitSceneSaver> saver = SaveKitSceneSaver::get_instance();
        if (!Object::op_Implicit(saver))
            return;
        id = NewId();
        saver->Register(Ref<SaveKitSavedObject>(this), id);
    }
    else if (HasPrefab())
    {
        // Awake sets awoken last, so finding it set here means the value was copied along with the
        // id. Keeping that id would make Register replace the original's entry in objectsById.
        if (awoken)   // a copy of a live object
            id = NewId();
        Ref<SaveKitSceneSaver> saver = SaveKitSceneSaver::get_instance();
        // Only an instance at the scene root registers here. One below another prefab instance is
        // written inside its parent's block, found through the transform hierarchy.
        if (!Object::op_Implicit(get_transform()->get_parent()) && Object::op_Implicit(saver))
            saver->Register(Ref<SaveKitSavedObject>(this), id);
    }
    awoken = true;
}

Ref<SaveKitSavedObject> SaveKitPrefabList::Find(Ref<String> wanted)
{
    if (prefabs.Get() != nullptr)
        for (const Ref<SaveKitSavedObject>& prefab : *prefabs)
            if (Object::op_Implicit(prefab) && String::CilEquals(prefab->prefabId.Get(), wanted.Get()))
                return prefab;
    return nullptr;
}
} // namespace savekit
