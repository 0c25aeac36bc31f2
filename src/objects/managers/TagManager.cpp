#include "objects/managers/TagManager.h"

#include "core/logging/Log.h"
#include "objects/managers/TagManagerTransfer.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"

namespace
{
struct BuiltinName
{
    int32_t id;
    const char* name;
};
const BuiltinName kBuiltinTags[] = {
    {0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"}, {6, "Player"},
};
const BuiltinName kBuiltinLayers[] = {
    {0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"},
};
}

void TagManager::RegisterClass()
{
    ObjectClassDescription description{"TagManager", "", 78, false, true, nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<TagManager>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(TagManager)

TagManager::TagManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_DefaultSortingLayerIndex(0)
{
    Reset();
}

void TagManager::Reset()
{
    m_TagByName.clear();
    m_NameByTag.clear();
    m_LayerByName.clear();
    for (std::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    m_SortingLayers.push_back(SortingLayerEntry{"Default", 0});
    m_DefaultSortingLayerIndex = 0;
    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.id, tag.name);
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(uint32_t(layer.id), layer.name);
}

void TagManager::RegisterTag(int32_t tagID, const std::string& name)
{
    if (!m_TagByName.emplace(name, tagID).second && !name.empty())
        LogString(("Default GameObject Tag: " + name + " already registered").c_str());
    if (!m_NameByTag.emplace(tagID, name).second)
        LogString(("Default GameObject Tag for name: " + name + " already registered").c_str());
}

void TagManager::RegisterLayer(uint32_t index, const std::string& name)
{
    if (index >= uint32_t(kLayerCount))
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    if (!m_LayerByName.emplace(name, index).second && !name.empty())
        LogString(("Default GameObject BitMask: " + name + " already registered").c_str());
    if (!m_LayerNames[index].empty())
        LogString(("Default GameObject BitMask for name: " + name + " already registered").c_str());
    else
        m_LayerNames[index] = name;
}

int32_t TagManager::StringToTag(const std::string& name) const
{
    auto it = m_TagByName.find(name);
    return it != m_TagByName.end() ? it->second : -1;
}

std::string TagManager::TagToString(int32_t tagID) const
{
    auto it = m_NameByTag.find(tagID);
    return it != m_NameByTag.end() ? it->second : std::string();
}

int32_t TagManager::StringToLayer(const std::string& name) const
{
    auto it = m_LayerByName.find(name);
    return it != m_LayerByName.end() ? int32_t(it->second) : -1;
}

std::string TagManager::LayerToString(uint32_t index) const
{
    if (index >= uint32_t(kLayerCount))
    {
        ErrorString("Layer index out of bounds");
        return std::string();
    }
    return m_LayerNames[index];
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(const std::string& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.name == name)
            return entry.uniqueID;
    return 0;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int32_t value) const
{
    int64_t position = int64_t(value) + m_DefaultSortingLayerIndex;
    if (position < 0 || position >= int64_t(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[size_t(position)].uniqueID;
}

int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return int32_t(i) - m_DefaultSortingLayerIndex;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == uniqueID)
            return true;
    return false;
}

void TagManager::EnsureDefaultSortingLayer()
{
    size_t position = m_SortingLayers.size();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            position = i;
            break;
        }
    }
    if (position == m_SortingLayers.size())
    {
        m_SortingLayers.insert(m_SortingLayers.begin(), SortingLayerEntry{"Default", 0});
        position = 0;
    }
    m_DefaultSortingLayerIndex = int32_t(position);
}

void TagManager::RegisterProjectTags(const std::vector<std::string>& tags)
{
    // Project tags own IDs 20000 to 30000; names beyond that range would collide with
    // nothing the writer can store again, so they are refused rather than wrapped.
    for (size_t i = 0; i < tags.size(); ++i)
    {
        if (i > size_t(kLastProjectTagID - kFirstProjectTagID))
        {
            ErrorStringMsg("%zu project tags are stored, but tag IDs end at %d; the tags beyond are ignored.", tags.size(),
                           kLastProjectTagID);
            break;
        }
        RegisterTag(kFirstProjectTagID + int32_t(i), tags[i]);
    }
}

void TagManager::RegisterUserLayers(const std::vector<std::string>& layers)
{
    size_t end = layers.size() < size_t(kLayerCount) ? layers.size() : size_t(kLayerCount);
    for (size_t i = kFirstUserLayer; i < end; ++i)
        RegisterLayer(uint32_t(i), layers[i]);
}

std::vector<std::string> TagManager::GetProjectTagNames(bool skipEmptyNames) const
{
    std::vector<std::string> names;
    for (auto it = m_NameByTag.lower_bound(kFirstProjectTagID); it != m_NameByTag.end() && it->first <= kLastProjectTagID; ++it)
    {
        if (skipEmptyNames && it->second.empty())
            continue;
        names.push_back(it->second);
    }
    return names;
}

TagManager* GetTagManager()
{
    GameManager* manager = GetGameManagerByIndex(kTagManagerIndex);
    return (manager != nullptr && manager->Is<TagManager>()) ? static_cast<TagManager*>(manager) : nullptr;
}
