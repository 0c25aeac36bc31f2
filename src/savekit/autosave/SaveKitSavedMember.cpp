/*
 * Builds and resolves the descriptions of an object's saved members and components. A description
 * refers to its children by id alone, so finding one goes through the owner, which holds the
 * descriptions themselves. Types are kept as qualified names and turned back into types on demand.
 * The owner is likewise found again from the game object when its reference is empty.
 */
#include "savekit/autosave/SaveKitSavedMember.h"

#include "cilnat/System/Reflection.h"
#include "savekit/SaveKitText.h"
#include "savekit/autosave/SaveKitSavedObject.h"

namespace savekit
{
using System::String;
using System::TypeOps;

namespace
{
// A null type becomes an empty name, which GetMemberType turns back into null.
Ref<String> QualifiedName(Ref<System::Type> type)
{
    return type.Get() != nullptr ? String::New(TypeOps::AssemblyQualifiedName(type->m_Impl)) : String::Empty();
}
} // namespace

// The other constructors run this one first, by delegation or as the base, so `children` is never
// null after construction and a description without a parent has an empty `parentId`.
SaveKitSavedMember::SaveKitSavedMember()
{
    parentId = String::Empty();
    children = Ids::New();
}

SaveKitSavedMember::SaveKitSavedMember(Ref<String> memberName, Ref<System::Type> type, bool property, Ref<SaveKitSavedObject> memberOwner,
                                       Ref<SaveKitSavedMember> parent)
    : SaveKitSavedMember()
{
    name = memberName;
    typeName = QualifiedName(type);
    id = SaveKitSavedObject::NewId();
    SetOwner(memberOwner);
    isProperty = property;
    if (parent.Get() != nullptr)
        parentId = parent->id;
}

Ref<SaveKitSavedMember> SaveKitSavedMember::AddChild(Ref<String> childName, Ref<System::Type> type, bool property)
{
    return AddChild(childName, type, property, nullptr, nullptr);
}

Ref<SaveKitSavedMember> SaveKitSavedMember::AddChild(Ref<String> childName, Ref<System::Type> type, bool property,
                                                     Ref<SaveKitSavedObject> givenOwner, Ref<SaveKitSavedMember> parent)
{
    // For a plain AddChild on member A, the child gets A's owner and A's id as `parentId`. Another
    // `parent` changes only `parentId`; the id is still listed in this member's children.
    Ref<SaveKitSavedObject> childOwner = givenOwner.Get() != nullptr ? givenOwner : GetOwner();
    if (parent.Get() == nullptr)
        parent = Ref<SaveKitSavedMember>(this);
    Ref<SaveKitSavedMember> child = cilnat::NewObject<SaveKitSavedMember>(childName, type, property, childOwner, parent);
    if (childOwner.Get() != nullptr)
        childOwner->AddMember(child);
    children->Add(child->id);
    return child;
}

void SaveKitSavedMember::RemoveChild(Ref<String> childId)
{
    children->Remove(childId);
    if (GetOwner().Get() != nullptr)
        GetOwner()->RemoveMember(childId);
}

// Returns the first match in list order, comparing names by content. Ids the owner does not know
// are skipped, and without an owner the result is null.
Ref<SaveKitSavedMember> SaveKitSavedMember::FindChild(Ref<String> childName)
{
    Ref<SaveKitSavedObject> found = GetOwner();
    if (found.Get() == nullptr)
        return nullptr;
    for (const Ref<String>& childId : *children)
    {
        Ref<SaveKitSavedMember> child = found->FindMember(childId);
        if (child.Get() != nullptr && String::CilEquals(child->name.Get(), childName.Get()))
            return child;
    }
    return nullptr;
}

// Looks at direct children only, not at theirs.
bool SaveKitSavedMember::AnyChildSaved()
{
    Ref<SaveKitSavedObject> found = GetOwner();
    if (found.Get() == nullptr)
        return false;
    for (const Ref<String>& childId : *children)
    {
        Ref<SaveKitSavedMember> child = found->FindMember(childId);
        if (child.Get() != nullptr && child->save)
            return true;
    }
    return false;
}

void SaveKitSavedMember::SetType(Ref<System::Type> type) { typeName = QualifiedName(type); }

Ref<System::Type> SaveKitSavedMember::GetMemberType()
{
    if (String::IsNullOrEmpty(typeName))
        return nullptr;
    // Compares the text objects, not their characters, which is cheap; an equal name in a new
    // object is looked up again. A failed look-up is not remembered, since `foundType` stays null.
    if (foundType.Get() != nullptr && foundFor.Get() == typeName.Get())
        return foundType;
    Ref<System::Type> found;
    // A comma marks a name that already carries its assembly: "Foo" is tried with the kit's suffix
    // and then bare, "Foo, Bar" only as it stands.
    if (!typeName->Contains(String::New(",")))
        found = TypeOps::GetType(typeName + String::New(text::kKitAssemblySuffix));
    if (found.Get() == nullptr)
        found = TypeOps::GetType(typeName);
    foundType = found;
    foundFor = typeName;
    return found;
}

Ref<SaveKitSavedObject> SaveKitSavedMember::GetOwner()
{
    if (owner.Get() == nullptr && TolvaEngine::Object::op_Implicit(gameObject))
        owner = cilnat::Cast<SaveKitSavedObject>(Ref<System::Object>(gameObject->GetComponent(TypeOps::Of<SaveKitSavedObject>())));
    return owner;
}

// Both fields change together; otherwise GetOwner could find the former owner again through the
// old game object.
void SaveKitSavedMember::SetOwner(Ref<SaveKitSavedObject> value)
{
    owner = value;
    gameObject = TolvaEngine::Object::op_Implicit(value) ? value->get_gameObject() : nullptr;
}

SaveKitSavedComponent::SaveKitSavedComponent() {}

// `described` must not be null. The type comes from the object's actual class, not from the
// declared Component.
SaveKitSavedComponent::SaveKitSavedComponent(Ref<TolvaEngine::Component> described, Ref<SaveKitSavedObject> componentOwner)
{
    component = described;
    Ref<System::Type> type = TypeOps::Of(described->GetClass());
    typeName = QualifiedName(type);
    name = String::New(type->m_Impl->name);
    id = SaveKitSavedObject::NewId();
    SetOwner(componentOwner);
    isComponent = true;
}

// Describes a property of the saved object itself, so the owner doubles as the component and
// `isComponent` stays false.
SaveKitSavedComponent::SaveKitSavedComponent(Ref<String> memberName, Ref<System::Type> type, Ref<SaveKitSavedObject> componentOwner)
{
    component = componentOwner;
    name = memberName;
    typeName = QualifiedName(type);
    id = SaveKitSavedObject::NewId();
    SetOwner(componentOwner);
    isProperty = true;
}
} // namespace savekit
