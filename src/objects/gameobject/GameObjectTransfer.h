/*
 * Carries a game object's component list, layer, name, tag and active flag, and a component's link
 * back to its game object, through one routine per class for reading, writing and remapping. The
 * list travels as a temporary vector of reference records: its instance IDs are filled in before
 * the transfer when not reading, and resolved to pointers afterwards when reading. The back end's
 * compile-time constants choose which of these steps are built. In the current layout
 * kTransferSkipOwnerLinks leaves out both directions of the link.
 */
#pragma once
// The serialized form of GameObject and Tolva::Component (version 5 for GameObject), as
// templates over the transfer back end; the classes' transfer slots instantiate them.
#include <string>
#include <vector>

#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectReferenceField.h"
#include "serialize/transfer/SerializeTraits.h"

// "ComponentPair": one field "component" ("PPtr<Component>").
struct SerializedComponentPair
{
    OwnerLinkReference<Tolva::Component> component;

    static const char* GetTypeString() { return "ComponentPair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(component, "component"); }
};

// The layout of version 4 and older: "pair" of "first" (the class ID, ignored) and "second".
struct SerializedComponentPairV4
{
    int32_t first = 0;
    OwnerLinkReference<Tolva::Component> second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Read only to get past it: the stored type index comes from the resolved component
        // through MakeComponentPair.
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

// Fills m_Component directly and leaves each listed component's m_GameObject alone; that link is
// restored by the component's own Transfer.
template<class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    const bool loadingThread = (transfer.GetFlags() & kTransferReadMode) != 0;

    if (TransferFunction::kIsConverting && TransferFunction::kIsReading && transfer.IsVersionSmallerOrEqual(4))
    {
        // Read whatever the owner-link flag says; only non-null components are kept.
        std::vector<SerializedComponentPairV4> old;
        transfer.Transfer(old, "m_Component", kOwnerLinkMetaFlags);
        // Without the field in the data, the current list stays as it is.
        if (transfer.DidReadLastTransfer())
        {
            m_Component.clear();
            for (const SerializedComponentPairV4& p : old)
                if (Tolva::Component* c = ResolveReferenceAs<Tolva::Component>(p.second.m_InstanceID, loadingThread))
                    m_Component.push_back(MakeComponentPair(c));
        }
    }
    else if ((transfer.GetFlags() & kTransferSkipOwnerLinks) == 0)
    {
        std::vector<SerializedComponentPair> pairs;
        if constexpr (!TransferFunction::kIsReading)
        {
            // Remappers take this path too, so they see the current IDs. A null entry goes out as
            // ID 0 and keeps its position.
            pairs.resize(m_Component.size());
            for (size_t i = 0; i < m_Component.size(); ++i)
                pairs[i].component.m_InstanceID =
                    m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
        }
        // The array aligns after its data: "Array" carries the align mark, "m_Component" the
        // some-child-aligns mark.
        TransferAlignedArray(transfer, pairs, "m_Component", kOwnerLinkMetaFlags);
        if constexpr (TransferFunction::kIsReading)
        {
            if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            {
                m_Component.clear();
                for (const SerializedComponentPair& p : pairs)
                {
                    Tolva::Component* c = ResolveReferenceAs<Tolva::Component>(p.component.m_InstanceID, loadingThread);
                    // An unresolved reference keeps its place: IDs 12, 40, 77 with 40 unresolved
                    // give three entries, the middle one {0, null}. RemoveUnresolvedComponents
                    // later drops and counts such entries, so until then a walk over the list can
                    // meet null.
                    m_Component.push_back(c != nullptr ? MakeComponentPair(c) : ComponentPair{0, nullptr});
                }
            }
        }
        else if constexpr (TransferFunction::kIsRemapping)
        {
            // A remapper that stores back: re-resolve what it changed.
            for (size_t i = 0; i < pairs.size() && i < m_Component.size(); ++i)
            {
                const int32_t before = m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0;
                // Set grows the global change count, so entries whose ID stayed the same are not
                // rewritten. A changed ID that resolves to nothing leaves a null entry, keeping
                // the indices in step with pairs.
                if (pairs[i].component.m_InstanceID != before)
                    m_Component.Set(i, MakeComponentPair(ResolveReferenceAs<Tolva::Component>(pairs[i].component.m_InstanceID, false)));
            }
        }
    }

    transfer.Transfer(m_Layer, "m_Layer");
    // A string aligns after its bytes by itself.
    std::string name = m_Name.c_str() != nullptr ? m_Name.c_str() : "";
    transfer.Transfer(name, "m_Name");
    if constexpr (TransferFunction::kIsReading)
    {
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            SetName(name.c_str());
    }
    transfer.Transfer(m_Tag, "m_Tag");
    transfer.Transfer(m_IsActive, "m_IsActive");
    // Must follow the read of m_IsActive, which it overrides: a persistent object with false in
    // version 3 data ends up true, in version 4 data it stays false.
    if constexpr (TransferFunction::kIsReading)
    {
        // Old data of serialized files had no working active flag.
        if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
            m_IsActive = true;
    }
}

template<class TransferFunction>
void Tolva::Component::Transfer(TransferFunction& transfer)
{
    if ((transfer.GetFlags() & kTransferSkipOwnerLinks) != 0)
        return;
    OwnerLinkReference<GameObject> owner;
    owner.m_InstanceID = m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0;
    // Kept because a remapper changes owner in place. If 120 becomes 0 the link is cleared; if it
    // stays 120, m_GameObject is not touched.
    const int32_t before = owner.m_InstanceID;
    transfer.Transfer(owner, "m_GameObject", kOwnerLinkMetaFlags);
    if constexpr (TransferFunction::kIsReading)
    {
        // A converting read that found no such field keeps the present link.
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
            m_GameObject = ResolveReferenceAs<GameObject>(owner.m_InstanceID,
                                                          (transfer.GetFlags() & kTransferReadMode) != 0);
    }
    else if constexpr (TransferFunction::kIsRemapping)
    {
        if (owner.m_InstanceID != before)
            m_GameObject = ResolveReferenceAs<GameObject>(owner.m_InstanceID, false);
    }
}
