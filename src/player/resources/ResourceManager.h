#pragma once
// ResourceManager: the project's resources by path (manager-table entry 12, class ID 147).
// It maps the resources' paths to their objects and records, per resource, the assets it
// depends on, so a load by path can bring the scripts and assets it needs first.
#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/strings/String.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectReferenceField.h"

inline constexpr int32_t kResourceManagerClassID = 147;

class ResourceManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(ResourceManager, GlobalGameManager)
public:
    struct Dependency
    {
        ObjectReference m_Object;
        std::vector<ObjectReference> m_Dependencies;

        static const char* GetTypeString() { return "ResourceManager_Dependency"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };
    // The container: (path as stored, object), in key order (unsigned bytes, a prefix first),
    // equal keys in the order they were read.
    typedef std::pair<core::string, ObjectReference> Entry;
    typedef std::vector<Entry> Container;
    typedef Container::const_iterator iterator;
    typedef std::pair<iterator, iterator> range;

    ResourceManager(MemLabelId label, ObjectCreationMode mode);

    void Reset() override;
    // Like the preload data, the resources are not roots of the unused-asset collection.
    bool SkipReferenceScan() const override { return true; }

    // The entries whose key equals the path lower-cased (ASCII A to Z only); the caller has
    // turned backslashes into slashes. Empty when none matches.
    range FindResources(const char* path) const;
    range GetAllResources() const { return range(m_Container.begin(), m_Container.end()); }
    // Produces the recorded dependencies of the resource with this instance ID: every script
    // asset reachable through the records first, then everything; each ID is visited once per
    // pass, so cycles end.
    void PreloadDependencies(int32_t instanceID);

    // Builders and tests: one entry, kept in key order after the entries of an equal key.
    void AddResource(const core::string& path, int32_t instanceID);
    // Replaces the dependency records (sorted by their object's instance ID).
    void SetDependentAssets(const std::vector<Dependency>& dependencies);
    const std::vector<Dependency>& GetDependentAssets() const { return m_DependentAssets; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void SortDependentAssets();
    void SortContainer();
    void Visit(int32_t instanceID, bool scriptsOnly, std::unordered_set<int32_t>& visited);

    std::vector<Dependency> m_DependentAssets;
    Container m_Container;
};

// Entry 12 of the manager table; null when not loaded.
ResourceManager* GetResourceManager();

// Whether a resource path lies in a folder (both as stored, with slashes): the path begins
// with the folder, ASCII letters compared without case, and the folder is empty, or the two
// are the same length, or the path goes on with "/", or the folder ends with "/". So
// "Sounds" holds "sounds/hit" but not "soundsextra/hit".
bool ResourcePathIsInFolder(const char* path, const char* folder);
