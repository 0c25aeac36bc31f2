#pragma once
// The project's tags (name <-> ID), its 32 layer names and its ordered sorting layers.
// Game objects store only tag IDs and layer numbers; renderers store sorting-layer IDs.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "objects/managers/GameManager.h"

struct SortingLayerEntry
{
    std::string name;
    uint32_t uniqueID = 1;
};

inline constexpr int kLayerCount = 32;
inline constexpr int32_t kFirstProjectTagID = 20000;
inline constexpr int32_t kLastProjectTagID = 30000;
inline constexpr int kFirstUserLayer = 8;

// The serialized fields of the current layout (version 2): "tags", "layers",
// "m_SortingLayers". The transfer back ends move these in and out of files.
struct TagManagerSerializedData
{
    std::vector<std::string> tags;
    std::vector<std::string> layers;
    std::vector<SortingLayerEntry> sortingLayers;
};

// What the converting reader offers for data of another layout: each Read answers false
// when the field is absent from the data.
class TagManagerFieldReader
{
public:
    virtual ~TagManagerFieldReader() = default;
    // The serialized version of the data (1 stores the layers as 32 single fields).
    virtual int GetVersion() const = 0;
    virtual bool ReadStringVector(const char* fieldName, std::vector<std::string>& out) = 0;
    virtual bool ReadString(const char* fieldName, std::string& out) = 0;
    // Entries without a "uniqueID" keep the fresh entry's unique ID 1.
    virtual bool ReadSortingLayers(const char* fieldName, std::vector<SortingLayerEntry>& out) = 0;
};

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

    // Serialized form. Writing for a serialized file leaves out project tags with an empty
    // name.
    void WriteSerializedData(TagManagerSerializedData& out, bool forSerializedFile) const;
    // Stream reading of the current layout.
    void ReadSerializedData(const TagManagerSerializedData& data);
    // Converting reading: the current layout and version 1.
    void ReadConverting(TagManagerFieldReader& reader);

private:
    void RegisterProjectTags(const std::vector<std::string>& tags);
    void RegisterUserLayers(const std::vector<std::string>& layers);
    void EnsureDefaultSortingLayer();

    std::map<std::string, int32_t> m_TagByName;
    std::map<int32_t, std::string> m_NameByTag;
    MemLabelId m_MapLabel;
    std::map<std::string, uint32_t> m_LayerByName;
    std::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerIndex;
};

// Entry 2 of the manager table; null when not loaded.
TagManager* GetTagManager();
