#pragma once
// The serialized form of TagManager (version 2), as a template over the transfer back end
// (see ObjectReferenceField.h for what a back end provides). In order: "tags" (the
// project's tag names, IDs 20000 onwards), "layers" (the 32 layer names) and
// "m_SortingLayers"; every vector is aligned to 4 after its data, like every string.
// Version 1 data stored the layers as 32 single "string" fields instead of "layers".
//
// Every read starts from Reset: the built-in tags and layers come from the code, never
// from the data, and the manager holds no object references for the remapper to visit.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "objects/managers/TagManager.h"
#include "serialize/transfer/SerializeTraits.h"

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    if constexpr (TransferFunction::kIsRemapping)
        return;
    transfer.SetVersion(kSerializeVersion);

    if constexpr (TransferFunction::kIsReading)
    {
        // A field absent from other-layout data registers nothing.
        auto fieldWasRead = [&transfer]() { return !TransferFunction::kIsConverting || transfer.DidReadLastTransfer(); };
        Reset();

        std::vector<std::string> tags;
        TransferAlignedArray(transfer, tags, "tags");
        if (fieldWasRead())
            RegisterProjectTags(tags);

        if (TransferFunction::kIsConverting && transfer.IsVersionSmallerOrEqual(1))
        {
            // Only the user layers are taken; "Builtin Layer 0" to 7 keep the names Reset gave.
            for (int i = kFirstUserLayer; i < kLayerCount; ++i)
            {
                char fieldName[32];
                snprintf(fieldName, sizeof(fieldName), "User Layer %d", i);
                std::string name;
                transfer.Transfer(name, fieldName);
                if (transfer.DidReadLastTransfer())
                    RegisterLayer(uint32_t(i), name);
            }
        }
        else
        {
            std::vector<std::string> layers;
            TransferAlignedArray(transfer, layers, "layers");
            if (fieldWasRead())
                RegisterUserLayers(layers);
        }

        // Entries start as fresh ones, so one read without "uniqueID" keeps unique ID 1.
        std::vector<SortingLayerEntry> sortingLayers;
        TransferAlignedArray(transfer, sortingLayers, "m_SortingLayers");
        if (fieldWasRead())
            m_SortingLayers = std::move(sortingLayers);
        EnsureDefaultSortingLayer();
    }
    else
    {
        // A serialized file never stores an empty project tag name.
        std::vector<std::string> tags = GetProjectTagNames(transfer.NeedsInstanceIDRemapping());
        TransferAlignedArray(transfer, tags, "tags");
        std::vector<std::string> layers(std::begin(m_LayerNames), std::end(m_LayerNames));
        TransferAlignedArray(transfer, layers, "layers");
        TransferAlignedArray(transfer, m_SortingLayers, "m_SortingLayers");
    }
}
