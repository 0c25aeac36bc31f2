#pragma once
// Object references in serialized data. A reference is held in memory as an instance ID;
// in serialized data it is a record "PPtr<ClassName>" of "m_FileID" ("int") and "m_PathID"
// ("SInt64"), 12 bytes in the stream form.
//
// With kTransferFileReferences the pair is the file ID and path ID the persistent manager
// hands out (InstanceIDToPPtrLocalIdentifier and PPtrLocalIdentifierToInstanceID);
// without it the instance ID is written as the file ID and the path ID is 0.
//
// A reference record carries kIsObjectReference, GetInstanceID and SetInstanceID, so the
// reference remapper hands the ID to its functor without running the record's routine.
#include <cstdint>

#include "objects/base/Object.h"
#include "serialize/transfer/TransferFlags.h"

// The fields of one reference, declared with the given meta flags.
template<class TransferFunction>
void TransferObjectReferenceFields(TransferFunction& transfer, int32_t& instanceID, uint32_t fieldMetaFlags)
{
    if (transfer.NeedsInstanceIDRemapping())
    {
        PPtrLocalIdentifier local{0, 0};
        if constexpr (TransferFunction::kIsWriting)
            local = InstanceIDToPPtrLocalIdentifier(instanceID);
        transfer.Transfer(local.fileID, "m_FileID", fieldMetaFlags);
        bool found = transfer.DidReadLastTransfer();
        transfer.Transfer(local.pathID, "m_PathID", fieldMetaFlags);
        found = found || transfer.DidReadLastTransfer();
        if constexpr (TransferFunction::kIsReading)
        {
            if (!TransferFunction::kIsConverting || found)
                instanceID = PPtrLocalIdentifierToInstanceID(local);
        }
    }
    else
    {
        transfer.Transfer(instanceID, "m_FileID", fieldMetaFlags);
        int64_t pathID = 0;
        transfer.Transfer(pathID, "m_PathID", fieldMetaFlags);
    }
}

template<class T>
struct ObjectReferenceField
{
    int32_t m_InstanceID = 0;

    static constexpr bool kIsObjectReference = true;
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString();
    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferObjectReferenceFields(transfer, m_InstanceID, kReferenceFieldMetaFlags); }
};

// The owner links (a game object's component list, a component's game object, a
// transform's children and father) declare their two fields with kMetaHideInEditor alone.
template<class T>
struct OwnerLinkReference : ObjectReferenceField<T>
{
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferObjectReferenceFields(transfer, this->m_InstanceID, kOwnerLinkFieldMetaFlags); }
};

class GameObject;
class Transform;
class MonoBehaviour;
namespace Tolva { class Component; }
template<> inline const char* ObjectReferenceField<GameObject>::GetTypeString() { return "PPtr<GameObject>"; }
template<> inline const char* ObjectReferenceField<Tolva::Component>::GetTypeString() { return "PPtr<Component>"; }
template<> inline const char* ObjectReferenceField<Transform>::GetTypeString() { return "PPtr<Transform>"; }
// Script components are referenced from several libraries (settings, animation assets).
template<> inline const char* ObjectReferenceField<MonoBehaviour>::GetTypeString() { return "PPtr<MonoBehaviour>"; }
// Meshes are referenced from the graphics and physics libraries alike.
class Mesh;
template<> inline const char* ObjectReferenceField<Mesh>::GetTypeString() { return "PPtr<Mesh>"; }

// A reference to any object ("PPtr<Object>"): the element type of reference arrays and the
// form in which converting reads request references.
template<>
const char* ObjectReferenceField<Object>::GetTypeString();
using ObjectReference = ObjectReferenceField<Object>;

// Resolves a read reference: the object when it is of class T (or derived), else null.
template<class T>
T* ResolveReferenceAs(int32_t instanceID, bool onLoadingThread)
{
    if (instanceID == 0)
        return nullptr;
    Object* o = InstanceIDToObjectOptionalLoad(instanceID, onLoadingThread);
    return (o != nullptr && o->Is<T>()) ? static_cast<T*>(o) : nullptr;
}
