#pragma once
// Object references in serialized data. A reference is held in memory as an instance ID;
// on disk it is a record "PPtr<ClassName>" with "m_FileID" ("int") and "m_PathID"
// ("SInt64"), 12 bytes in the stream form.
//
// File IDs and path IDs are converted by the persistent manager (through the object
// model's InstanceIDToPPtrLocalIdentifier and PPtrLocalIdentifierToInstanceID).
// A reference type joins the transfer protocol with these members:
//   static constexpr bool kIsObjectReference = true;
//   static constexpr bool kAllowTypeMismatch = true;
//   static const char* GetTypeString();            // "PPtr<ClassName>"
//   int32_t GetInstanceID() const; void SetInstanceID(int32_t);
//   template<class TF> void Transfer(TF& t) { TransferPPtrFields(t, m_InstanceID); }
#include <cstdint>

#include "files/serialize/TransferFlags.h"
#include "objects/base/Object.h"

// The fields of one reference, for every back end but the remapper (which hands the
// instance ID to its functor without running this). fieldMetaFlags: the meta flags of
// the two fields, kOwnerLinkFieldMetaFlags for owner links.
template<class TransferFunction>
void TransferPPtrFields(TransferFunction& transfer, int32_t& instanceID, uint32_t fieldMetaFlags = kReferenceFieldMetaFlags)
{
    if (transfer.NeedsInstanceIDRemapping())
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        if constexpr (TransferFunction::kIsWriting)
        {
            const PPtrLocalIdentifier local = InstanceIDToPPtrLocalIdentifier(instanceID);
            fileID = local.fileID;
            pathID = local.pathID;
        }
        transfer.Transfer(fileID, "m_FileID", fieldMetaFlags);
        bool found = transfer.DidReadLastTransfer();
        transfer.Transfer(pathID, "m_PathID", fieldMetaFlags);
        found = found || transfer.DidReadLastTransfer();
        if constexpr (TransferFunction::kIsReading)
        {
            // A converting read of a file without either field keeps the reference.
            if (!TransferFunction::kIsConverting || found)
                instanceID = PPtrLocalIdentifierToInstanceID(PPtrLocalIdentifier{fileID, pathID});
        }
    }
    else
    {
        transfer.Transfer(instanceID, "m_FileID", fieldMetaFlags);
        int64_t pathID = 0;
        transfer.Transfer(pathID, "m_PathID", fieldMetaFlags);
    }
}

// A reference to any object ("PPtr<Object>"): the element type of reference arrays and
// the form in which converting reads request references.
struct ObjectReference
{
    int32_t m_InstanceID = 0;

    static constexpr bool kIsObjectReference = true;
    static constexpr bool kAllowTypeMismatch = true;
    static const char* GetTypeString();
    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t id) { m_InstanceID = id; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferPPtrFields(transfer, m_InstanceID); }
};
