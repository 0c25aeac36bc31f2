#pragma once
// The serialized form of Transform, as a template over the transfer back end (see
// ObjectReferenceField.h). Stream form after the component data: 40 bytes of floats
// (rotation x, y, z, w, position x, y, z, scale x, y, z); then, unless owner links are
// skipped, the child count, 12 bytes per child reference, alignment to 4, and the father
// reference. Readers write only the serialized copies; the hierarchy takes them in
// AwakeAfterLoad.
#include <vector>

#include "objects/gameobject/GameObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "serialize/transfer/SerializedValueTypes.h"

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsWriting)
        CopyTRSToSerializedFields();

    // A converting reader leaves what the data lacks as it was.
    transfer.Transfer(m_LocalRotation, "m_LocalRotation");
    transfer.Transfer(m_LocalPosition, "m_LocalPosition");
    transfer.Transfer(m_LocalScale, "m_LocalScale");

    if ((transfer.GetFlags() & kTransferSkipOwnerLinks) != 0)
        return;
    const bool loadingThread = (transfer.GetFlags() & kTransferReadMode) != 0;
    std::vector<OwnerLinkReference<Transform>> children(m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i)
        children[i].m_InstanceID = m_Children[i] != nullptr ? m_Children[i]->GetInstanceID() : 0;
    // The array aligns after its data: "Array" carries the align mark.
    TransferAlignedArray(transfer, children, "m_Children", kOwnerLinkMetaFlags);
    const bool childrenRead = !TransferFunction::kIsConverting || transfer.DidReadLastTransfer();
    OwnerLinkReference<Transform> father;
    father.m_InstanceID = m_Father != nullptr ? m_Father->GetInstanceID() : 0;
    const int32_t fatherBefore = father.m_InstanceID;
    transfer.Transfer(father, "m_Father", kMetaHideInEditor);
    const bool fatherRead = !TransferFunction::kIsConverting || transfer.DidReadLastTransfer();

    if constexpr (TransferFunction::kIsReading)
    {
        if (childrenRead)
        {
            // Children that fail to resolve stay as null entries; CheckConsistency removes them.
            m_Children.clear();
            for (const OwnerLinkReference<Transform>& c : children)
                m_Children.push_back(ResolveReferenceAs<Transform>(c.m_InstanceID, loadingThread));
        }
        if (fatherRead)
            m_Father = ResolveReferenceAs<Transform>(father.m_InstanceID, loadingThread);
    }
    else if constexpr (TransferFunction::kIsRemapping)
    {
        for (size_t i = 0; i < children.size() && i < m_Children.size(); ++i)
        {
            const int32_t before = m_Children[i] != nullptr ? m_Children[i]->GetInstanceID() : 0;
            if (children[i].m_InstanceID != before)
                m_Children[i] = ResolveReferenceAs<Transform>(children[i].m_InstanceID, false);
        }
        if (father.m_InstanceID != fatherBefore)
            m_Father = ResolveReferenceAs<Transform>(father.m_InstanceID, false);
    }
}
