/*
 * Keeps two sorted vectors: resource paths with their objects, and dependency records by instance
 * ID. Both are sorted again after reading and kept sorted by the setters, because a binary search
 * over unsorted data would miss entries. PreloadDependencies walks the records depth first from
 * one ID and produces the objects it meets. The folder test at the end stands apart and uses none
 * of this state.
 */
#include "player/resources/ResourceManager.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "core/text/StringUtilities.h"
#include "files/persistent/PersistentManager.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/type/NoReferencesAttribute.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace
{
// Byte by byte, unsigned; a prefix sorts first.
bool KeyLess(const core::string& a, const core::string& b)
{
    // Compares the common length first, then lets the shorter key win: for "ui" and "ui/icon", n
    // is 2, the bytes are equal and 2 < 7 puts "ui" first.
    const size_t n = std::min(a.size(), b.size());
    const int order = n != 0 ? std::memcmp(a.c_str(), b.c_str(), n) : 0;
    return order != 0 ? order < 0 : a.size() < b.size();
}

const RuntimeTypeInfo* TypeOfDependency(int32_t instanceID)
{
    // A loaded object knows its own type; otherwise the persistent manager is asked, so the script
    // pass can judge a dependency without producing it. A null result counts as not a script.
    if (Object* loaded = InstanceIDToLoadedObject(instanceID))
        return loaded->GetType();
    PathNamePersistentManager* persistent = GetPersistentManagerPtr();
    return persistent != nullptr ? persistent->GetRuntimeTypeOfInstanceID(instanceID) : nullptr;
}
} // namespace

void ResourceManager::RegisterClass()
{
    ObjectClassDescription description{"ResourceManager", "", kResourceManagerClassID, false, true, nullptr, nullptr, nullptr};
    MarkHoldsNoReferences(description);
    RegisterObjectClass<ResourceManager>(description);
}

ResourceManager* GetResourceManager()
{
    GameManager* manager = GetGameManagerByIndex(kResourceManagerIndex);
    // The cast is unchecked, so the type test must come before it.
    return (manager != nullptr && manager->Is<ResourceManager>()) ? static_cast<ResourceManager*>(manager) : nullptr;
}

ResourceManager::ResourceManager(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

void ResourceManager::Reset()
{
    Super::Reset();
    m_DependentAssets.clear();
    m_Container.clear();
}

ResourceManager::range ResourceManager::FindResources(const char* path) const
{
    core::string key(path != nullptr ? path : "", kMemTempAlloc);
    // Only the query is lowered, while stored keys are compared as they are. A key given to
    // AddResource with capitals would therefore not be found here. A null path searches for the
    // empty key.
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = ToLowerAscii(key[i]);
    auto first = std::lower_bound(m_Container.begin(), m_Container.end(), key,
                                  [](const Entry& entry, const core::string& k) { return KeyLess(entry.first, k); });
    auto last = std::upper_bound(first, m_Container.end(), key,
                                 [](const core::string& k, const Entry& entry) { return KeyLess(k, entry.first); });
    return range(first, last);
}

void ResourceManager::AddResource(const core::string& path, int32_t instanceID)
{
    ObjectReference reference;
    reference.SetInstanceID(instanceID);
    auto at = std::upper_bound(m_Container.begin(), m_Container.end(), path,
                               [](const core::string& k, const Entry& entry) { return KeyLess(k, entry.first); });
    // Inserting can move the entries, so ranges handed out earlier must not be used afterwards.
    m_Container.insert(at, Entry(path, reference));
}

void ResourceManager::SetDependentAssets(const std::vector<Dependency>& dependencies)
{
    m_DependentAssets = dependencies;
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    // If two records have the same ID, they keep their order and Visit uses only the first.
    std::stable_sort(m_DependentAssets.begin(), m_DependentAssets.end(), [](const Dependency& a, const Dependency& b) {
        return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID();
    });
}

void ResourceManager::SortContainer()
{
    // Stable: equal keys keep the order in which they were read.
    std::stable_sort(m_Container.begin(), m_Container.end(), [](const Entry& a, const Entry& b) { return KeyLess(a.first, b.first); });
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    std::unordered_set<int32_t> visited;
    Visit(instanceID, true, visited);
    // The set must be emptied between the passes, or the second would stop at the starting ID and
    // produce nothing.
    visited.clear();
    Visit(instanceID, false, visited);
}

void ResourceManager::Visit(int32_t instanceID, bool scriptsOnly, std::unordered_set<int32_t>& visited)
{
    if (visited.count(instanceID) != 0)
        return;
    auto record = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                                   [](const Dependency& d, int32_t id) { return d.m_Object.GetInstanceID() < id; });
    // An ID without a record is a leaf: the calling level has already dealt with the object, so
    // nothing remains to follow.
    if (record == m_DependentAssets.end() || record->m_Object.GetInstanceID() != instanceID)
        return;
    // Marked before descending. With records 10 to 20 and 20 to 10, Visit(10) leads to Visit(20),
    // which leads to Visit(10) again, and that call returns at the first test.
    visited.insert(instanceID);
    // A produced object may run code that changes the records: walk a copy.
    const std::vector<ObjectReference> dependencies = record->m_Dependencies;
    for (const ObjectReference& dependency : dependencies)
    {
        const int32_t id = dependency.GetInstanceID();
        if (scriptsOnly)
        {
            const RuntimeTypeInfo* type = TypeOfDependency(id);
            if (type != nullptr && std::strcmp(type->className, "MonoScript") == 0)
                PPtrToObject(id);
        }
        else
        {
            PPtrToObject(id);
        }
        // Followed for non-scripts in the script pass too, so a script that is needed only by
        // another asset is still found.
        Visit(id, scriptsOnly, visited);
    }
}

template<class TransferFunction>
void ResourceManager::Dependency::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the fields in the data, so swapping them would
    // misread existing files.
    transfer.Transfer(m_Object, "m_Object");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Align();
}

template<class TransferFunction>
void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferAsMap(transfer, m_Container, "m_Container");
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    transfer.Align();
    if constexpr (TransferFunction::kIsReading)
    {
        // The lookups search both by order; the file is trusted for neither.
        SortContainer();
        SortDependentAssets();
    }
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(ResourceManager)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(ResourceManager)

bool ResourcePathIsInFolder(const char* path, const char* folder)
{
    // Neither pointer may be null, as strlen reads both at once.
    const size_t folderLength = strlen(folder);
    const size_t pathLength = strlen(path);
    if (pathLength < folderLength)
        return false;
    for (size_t i = 0; i < folderLength; ++i)
        if (ToLowerAscii(path[i]) != ToLowerAscii(folder[i]))
            return false;
    // The empty folder is tested first because folder[folderLength - 1] would otherwise read
    // before the string. For "Sounds/" and "sounds/hit", path[7] is 'h', and the folder's own
    // final slash makes the match.
    return folderLength == 0 || pathLength == folderLength || path[folderLength] == '/' || folder[folderLength - 1] == '/';
}
