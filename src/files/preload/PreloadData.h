#pragma once
// PreloadData: the asset at local identifier 1 of a shared-assets file that lists what must
// be loaded before the rest of the file and the scene that uses it, and the names of the
// files this file depends on.
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"
#include "objects/base/NamedObject.h"
#include "objects/transfer/ObjectReferenceField.h"

inline constexpr int32_t kPreloadDataClassID = 150;

class PreloadData : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(PreloadData, NamedObject)
public:
    PreloadData(MemLabelId label, ObjectCreationMode mode);

    // What it lists are loaded through it, not reached through it: the collection of unused
    // assets does not follow its references.
    bool SkipReferenceScan() const override { return true; }

    const dynamic_array<int32_t>& GetAssets() const { return m_Assets; }
    dynamic_array<int32_t>& GetAssets() { return m_Assets; }
    const std::vector<core::string>& GetDependencies() const { return m_Dependencies; }
    std::vector<core::string>& GetDependencies() { return m_Dependencies; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    dynamic_array<int32_t> m_Assets;
    std::vector<core::string> m_Dependencies;
};

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);

    // In memory the list is bare instance IDs; in files it is a list of object references.
    std::vector<ObjectReference> assets;
    if constexpr (!TransferFunction::kIsReading)
    {
        assets.resize(m_Assets.size());
        for (size_t i = 0; i < m_Assets.size(); ++i)
            assets[i].m_InstanceID = m_Assets[i];
    }
    transfer.Transfer(assets, "m_Assets");
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemapping)
    {
        if (!TransferFunction::kIsConverting || transfer.DidReadLastTransfer())
        {
            m_Assets.resize_uninitialized(assets.size());
            for (size_t i = 0; i < assets.size(); ++i)
                m_Assets[i] = assets[i].m_InstanceID;
        }
    }

    transfer.Transfer(m_Dependencies, "m_Dependencies");
}
