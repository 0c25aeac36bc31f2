#pragma once
// The descriptions of what the scene saver writes of an object: a field or property of a
// component (SaveKitSavedMember) or a whole component (SaveKitSavedComponent). Nested
// descriptions are listed by id in `children` and kept in the owner's `members`.
#include "api/components/Component.h"
#include "api/objects/GameObject.h"
#include "cilnat/Class.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/String.h"
#include "cilnat/System/Type.h"

namespace savekit
{
using cilnat::Ref;
class SaveKitSavedObject;

class SaveKitSavedMember : public System::Object
{
    CIL_CLASS(SaveKitSavedMember, System::Object)
public:
    using Ids = System::Collections::Generic::List<Ref<System::String>>;

    CIL_CONSTRUCTOR(public, SaveKitSavedMember, ());
    CIL_CONSTRUCTOR(public, SaveKitSavedMember, (Ref<System::String> name, Ref<System::Type> type, bool isProperty, Ref<SaveKitSavedObject> owner, Ref<SaveKitSavedMember> parent));

    // A new description listed among this member's children and kept in the owner's members;
    // a null owner or parent stands for this member's owner and this member.
    CIL_METHOD(public, Ref<SaveKitSavedMember>, AddChild, (Ref<System::String> name, Ref<System::Type> type, bool isProperty));
    CIL_METHOD(public, Ref<SaveKitSavedMember>, AddChild,
               (Ref<System::String> name, Ref<System::Type> type, bool isProperty, Ref<SaveKitSavedObject> owner, Ref<SaveKitSavedMember> parent));
    CIL_METHOD(public, void, RemoveChild, (Ref<System::String> id));
    CIL_METHOD(public, Ref<SaveKitSavedMember>, FindChild, (Ref<System::String> name));
    CIL_METHOD(public, bool, AnyChildSaved, ());
    CIL_METHOD(public, void, SetType, (Ref<System::Type> type));
    // The type `typeName` names, with the kit's assembly when it names none, else by the bare name.
    CIL_METHOD(public, Ref<System::Type>, GetMemberType, ());
    CIL_METHOD(public, Ref<SaveKitSavedObject>, GetOwner, ());
    CIL_METHOD(public, void, SetOwner, (Ref<SaveKitSavedObject> value));
    CIL_METHOD(public, void, set_save, (bool value)) { save = value; saveSet = true; }

    CIL_FIELD(public, Ref<System::String>, name);
    CIL_FIELD(public, Ref<System::String>, id);
    CIL_FIELD(public, Ref<System::String>, parentId);
    CIL_FIELD(public, bool, isComponent) = false;
    CIL_FIELD(public, bool, save) = false;
    CIL_FIELD(public, bool, isProperty) = false;
    CIL_FIELD(public, bool, saveSet) = false;
    CIL_FIELD(public, Ref<System::String>, typeName);
    CIL_FIELD(public, Ref<Ids>, children);
    CIL_FIELD(public, Ref<TolvaEngine::GameObject>, gameObject);
    CIL_FIELD(public, Ref<SaveKitSavedObject>, owner);

private:
    // The type last found for `typeName` (the very text object): every save asks for it, and a
    // look-up by name takes the whole name apart each time.
    CIL_FIELD(private, Ref<System::Type>, foundType);
    CIL_FIELD(private, Ref<System::String>, foundFor);
};

class SaveKitSavedComponent : public SaveKitSavedMember
{
    CIL_CLASS(SaveKitSavedComponent, SaveKitSavedMember)
public:
    CIL_CONSTRUCTOR(public, SaveKitSavedComponent, ());
    CIL_CONSTRUCTOR(public, SaveKitSavedComponent, (Ref<TolvaEngine::Component> described, Ref<SaveKitSavedObject> owner));
    CIL_CONSTRUCTOR(public, SaveKitSavedComponent, (Ref<System::String> name, Ref<System::Type> type, Ref<SaveKitSavedObject> owner));

    CIL_FIELD(public, Ref<TolvaEngine::Component>, component);
};
} // namespace savekit
