#pragma once
// Object references as transfer routines see them: an instance ID in memory, a record
// "PPtr<ClassName>" of "m_FileID" ("int") and "m_PathID" ("SInt64") in serialized data.
//
// The class routines of this library are templates over the transfer back end (the back
// ends live in a higher library). They use only these members of a back end:
//   static constexpr bool kIsReading, kIsWriting, kIsConverting, kIsRemapping;
//   uint32_t GetFlags() const; bool NeedsInstanceIDRemapping() const;
//   void SetVersion(int); bool IsVersionSmallerOrEqual(int) const;
//   template<T> void Transfer(T& field, const char* name, uint32_t metaFlags = 0);
//     for arithmetic fields, std::string, std::vector of records, and records (types with
//     GetTypeString() and a Transfer(TransferFunction&) member);
//   void Align(); bool DidReadLastTransfer() const.
// A reference record also carries kIsObjectReference, GetInstanceID and SetInstanceID, so
// the reference remapper can hand the ID to its functor without running Transfer.
#include <cstdint>

#include "objects/base/Object.h"

// Meta flags used by these routines.
inline constexpr uint32_t kReferenceMetaHideInEditor = 0x1;
inline constexpr uint32_t kReferenceMetaStrong = 0x40;
inline constexpr uint32_t kReferenceMetaReferenceField = 0x800000;
inline constexpr uint32_t kOwnerLinkMetaFlags = kReferenceMetaStrong | kReferenceMetaHideInEditor; // 0x41
inline constexpr uint32_t kMetaVectorValueNode = 0x200000;
// Transfer flags used by these routines.
inline constexpr uint32_t kTransferFlagSkipOwnerLinks = 0x4000;
inline constexpr uint32_t kTransferFlagLoadingThread = 0x800000;

// The fields of one reference. Without file references (not writing for a serialized file)
// the instance ID is written as the file ID and the path ID is 0.
template<class TransferFunction>
void TransferObjectReferenceFields(TransferFunction& transfer, int32_t& instanceID)
{
    const uint32_t fieldFlags = kReferenceMetaReferenceField | kReferenceMetaHideInEditor;
    if (transfer.NeedsInstanceIDRemapping())
    {
        PPtrLocalIdentifier local{0, 0};
        if constexpr (TransferFunction::kIsWriting)
            local = InstanceIDToPPtrLocalIdentifier(instanceID);
        transfer.Transfer(local.fileID, "m_FileID", fieldFlags);
        bool found = transfer.DidReadLastTransfer();
        transfer.Transfer(local.pathID, "m_PathID", fieldFlags);
        found = found || transfer.DidReadLastTransfer();
        if constexpr (TransferFunction::kIsReading)
        {
            if (!TransferFunction::kIsConverting || found)
                instanceID = PPtrLocalIdentifierToInstanceID(local);
        }
    }
    else
    {
        transfer.Transfer(instanceID, "m_FileID", fieldFlags);
        int64_t pathID = 0;
        transfer.Transfer(pathID, "m_PathID", fieldFlags);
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
    void Transfer(TransferFunction& transfer) { TransferObjectReferenceFields(transfer, m_InstanceID); }
};

class GameObject;
class Transform;
namespace Tolva { class Component; }
template<> inline const char* ObjectReferenceField<GameObject>::GetTypeString() { return "PPtr<GameObject>"; }
template<> inline const char* ObjectReferenceField<Tolva::Component>::GetTypeString() { return "PPtr<Component>"; }
template<> inline const char* ObjectReferenceField<Transform>::GetTypeString() { return "PPtr<Transform>"; }

// Resolves a read reference: the object when it is of class T (or derived), else null.
template<class T>
T* ResolveReferenceAs(int32_t instanceID, bool onLoadingThread)
{
    if (instanceID == 0)
        return nullptr;
    Object* o = InstanceIDToObjectOptionalLoad(instanceID, onLoadingThread);
    return (o != nullptr && o->Is<T>()) ? static_cast<T*>(o) : nullptr;
}
