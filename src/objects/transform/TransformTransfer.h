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

struct SerializedQuaternionf
{
    float x, y, z, w;
    static const char* GetTypeString() { return "Quaternionf"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

struct SerializedVector3f
{
    float x, y, z;
    static const char* GetTypeString() { return "Vector3f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

template<class TransferFunction>
void Transform::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsWriting)
        CopyTRSToSerializedFields();

    SerializedQuaternionf rotation{m_LocalRotation.x, m_LocalRotation.y, m_LocalRotation.z, m_LocalRotation.w};
    SerializedVector3f position{m_LocalPosition.x, m_LocalPosition.y, m_LocalPosition.z};
    SerializedVector3f scale{m_LocalScale.x, m_LocalScale.y, m_LocalScale.z};
    transfer.Transfer(rotation, "m_LocalRotation", kMetaVectorValueNode);
    if constexpr (TransferFunction::kIsReading)
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            m_LocalRotation = Quaternionf(rotation.x, rotation.y, rotation.z, rotation.w);
    transfer.Transfer(position, "m_LocalPosition", kMetaVectorValueNode);
    if constexpr (TransferFunction::kIsReading)
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            m_LocalPosition = Vector3f(position.x, position.y, position.z);
    transfer.Transfer(scale, "m_LocalScale", kMetaVectorValueNode);
    if constexpr (TransferFunction::kIsReading)
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            m_LocalScale = Vector3f(scale.x, scale.y, scale.z);

    if ((transfer.GetFlags() & kTransferFlagSkipOwnerLinks) != 0)
        return;
    const bool loadingThread = (transfer.GetFlags() & kTransferFlagLoadingThread) != 0;
    std::vector<ObjectReferenceField<Transform>> children(m_Children.size());
    for (size_t i = 0; i < m_Children.size(); ++i)
        children[i].m_InstanceID = m_Children[i] != nullptr ? m_Children[i]->GetInstanceID() : 0;
    transfer.Transfer(children, "m_Children", kOwnerLinkMetaFlags);
    const bool childrenRead = !TransferFunction::kIsConverting || transfer.DidReadLastTransfer();
    transfer.Align();
    ObjectReferenceField<Transform> father;
    father.m_InstanceID = m_Father != nullptr ? m_Father->GetInstanceID() : 0;
    const int32_t fatherBefore = father.m_InstanceID;
    transfer.Transfer(father, "m_Father", kReferenceMetaHideInEditor);
    const bool fatherRead = !TransferFunction::kIsConverting || transfer.DidReadLastTransfer();

    if constexpr (TransferFunction::kIsReading)
    {
        if (childrenRead)
        {
            // Children that fail to resolve stay as null entries; CheckConsistency removes them.
            m_Children.clear();
            for (const ObjectReferenceField<Transform>& c : children)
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
