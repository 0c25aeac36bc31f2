#pragma once
// The project's tags (name <-> ID), its 32 layer names and its ordered sorting layers.
// Game objects store only tag IDs and layer numbers; renderers store sorting-layer IDs.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "objects/managers/GameManager.h"

// One sorting layer: "SortingLayerEntry" of "name" and "uniqueID" in serialized data.
struct SortingLayerEntry
{
    std::string name;
    uint32_t uniqueID = 1;

    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

inline constexpr int kLayerCount = 32;
inline constexpr int32_t kFirstProjectTagID = 20000;
inline constexpr int32_t kLastProjectTagID = 30000;
inline constexpr int kFirstUserLayer = 8;

class TagManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)
public:
    TagManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    bool SkipReferenceScan() const override { return true; }

    void RegisterTag(int32_t tagID, const std::string& name);
    void RegisterLayer(uint32_t index, const std::string& name);

    int32_t StringToTag(const std::string& name) const;
    std::string TagToString(int32_t tagID) const;
    int32_t StringToLayer(const std::string& name) const;
    std::string LayerToString(uint32_t index) const;

    uint32_t GetSortingLayerUniqueIDFromName(const std::string& name) const;
    uint32_t GetSortingLayerUniqueIDFromValue(int32_t value) const;
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;

    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerIndex() const { return m_DefaultSortingLayerIndex; }

    // Serialized form (see TagManagerTransfer.h), run by the transfer slots.
    static constexpr int kSerializeVersion = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void RegisterProjectTags(const std::vector<std::string>& tags);
    void RegisterUserLayers(const std::vector<std::string>& layers);
    void EnsureDefaultSortingLayer();
    // The project's tags in ascending ID order; empty names are left out when asked.
    std::vector<std::string> GetProjectTagNames(bool skipEmptyNames) const;

    std::map<std::string, int32_t> m_TagByName;
    std::map<int32_t, std::string> m_NameByTag;
    std::map<std::string, uint32_t> m_LayerByName;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

// Entry 2 of the manager table; null when not loaded.
TagManager* GetTagManager();
