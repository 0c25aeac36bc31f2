#pragma once
// Installs a tag manager whose sorting layers are a given (name, unique ID) list, read through
// the manager's own stream form (with the default layer where the list puts ID 0); the
// previous tag manager slot is emptied again on destruction. For tests of anything that sorts
// by sorting layer.
#include <string>
#include <utility>
#include <vector>

#include "objects/managers/GameManager.h"
#include "objects/managers/TagManager.h"
#include "objects/managers/TagManagerTransfer.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferUtility.h"

class ScopedSortingLayers
{
public:
    explicit ScopedSortingLayers(const std::vector<std::pair<std::string, uint32_t>>& layers)
    {
        LayersData data;
        for (const auto& [name, id] : layers)
            data.sorting.push_back(SortingLayerEntry{name, id});
        std::vector<uint8_t> bytes;
        WriteToBytes(data, bytes);
        m_Manager = Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemTest, kCreateObjectDefault);
        ReadObjectBytesExactly(*m_Manager, bytes);
        SetGameManagerByIndex(2, static_cast<TagManager*>(m_Manager));
    }
    ~ScopedSortingLayers()
    {
        SetGameManagerByIndex(2, nullptr);
        DestroySingleObject(m_Manager);
    }
    ScopedSortingLayers(const ScopedSortingLayers&) = delete;
    ScopedSortingLayers& operator=(const ScopedSortingLayers&) = delete;

private:
    // The tag manager's stream form with only sorting layers of its own.
    struct LayersData
    {
        std::vector<std::string> tags;
        std::vector<std::string> layers = std::vector<std::string>(kLayerCount);
        std::vector<SortingLayerEntry> sorting;
        static const char* GetTypeString() { return "TagManager"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            TransferAlignedArray(transfer, tags, "tags");
            TransferAlignedArray(transfer, layers, "layers");
            TransferAlignedArray(transfer, sorting, "m_SortingLayers");
        }
    };
    Object* m_Manager = nullptr;
};
