#pragma once
// The GI data store: per GI system and probe set, the objects decoded from the scene's GI
// data files, and the run-time buffers the kit updates a system's albedo and emission with.
// Main thread only.
#include <cstdint>
#include <map>

#include "core/paths/PathNameUtility.h"
#include "gi/AlbedoBuffers.h"
#include "lighting/gi/GIDataFiles.h"
#include "lighting/gi/Hash128Set.h"

class RadiosityData
{
public:
    RadiosityData() = default;
    ~RadiosityData();
    RadiosityData(const RadiosityData&) = delete;
    RadiosityData& operator=(const RadiosityData&) = delete;

    // The creating accessors make all five run-time buffers on first use (null when the
    // system core, the material data or the input workspace is missing).
    uint8_t* GetAlbedoTextureData();
    uint16_t* GetEmissiveTextureData();
    Enlighten::DynamicMaterialWorkspace* GetDynamicMaterialWorkspace();
    Enlighten::AlbedoBuffer* GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* GetEmissiveBuffer();
    uint8_t* PeekAlbedoTextureData() const { return albedoTextureData; }
    uint16_t* PeekEmissiveTextureData() const { return emissiveTextureData; }
    // The kit's irradiance output size of the system core; false without one.
    bool GetOutputSize(int32_t& width, int32_t& height) const;

    Enlighten::InputWorkspace* inputWorkspace = nullptr;
    GIVisibilityData* visibilityData = nullptr;
    Enlighten::RadSystemCore* systemCore = nullptr;
    Enlighten::ClusterAlbedoWorkspaceMaterialData* materialData = nullptr;
    Enlighten::RgbxTexture* rgbxTexture = nullptr;
    GIChartMap* chartMap = nullptr;
    uint8_t* albedoTextureData = nullptr;
    uint16_t* emissiveTextureData = nullptr;
    Enlighten::DynamicMaterialWorkspace* dynamicMaterialWorkspace = nullptr;
    Enlighten::AlbedoBuffer* albedoBuffer = nullptr;
    Enlighten::EmissiveBuffer* emissiveBuffer = nullptr;

private:
    bool CreateRuntimeBuffers();
    void FreeRuntimeBuffers();
};

struct ProbeSetData
{
    ProbeSetData() = default;
    ~ProbeSetData();
    ProbeSetData(const ProbeSetData&) = delete;
    ProbeSetData& operator=(const ProbeSetData&) = delete;

    Enlighten::RadProbeSetCore* probeSetCore = nullptr;
    ProbeSetPositions* positions = nullptr;
};

class RadiosityDataManager
{
public:
    RadiosityDataManager() = default;
    ~RadiosityDataManager();
    RadiosityDataManager(const RadiosityDataManager&) = delete;
    RadiosityDataManager& operator=(const RadiosityDataManager&) = delete;

    // Each reads its chunk; on success the system's record (created when absent) takes it.
    bool AddInputWorkspace(const PathString& giFolder, const Hash128& hash);
    bool AddVisibilityData(const PathString& giFolder, const Hash128& hash);
    bool AddMaterialData(const PathString& giFolder, const Hash128& hash);
    // "rsc", then "rgb" and "ecm"; a failure of either of the last two removes the system.
    bool AddSystemCore(const PathString& giFolder, const Hash128& hash);
    // "rpc", then "pos"; a failure of "pos" removes the probe set.
    bool AddProbeSet(const PathString& giFolder, const Hash128& hash);

    void RemoveSystem(const Hash128& hash);
    void RemoveProbeSet(const Hash128& hash);
    void CommitNewlyLoaded();
    void RemoveSystemsNotIn(const Hash128Set& wanted);
    void RemoveProbeSetsNotIn(const Hash128Set& wanted);
    // Removes every system the predicate says no live system uses any more.
    typedef bool (*SystemReferencedFunction)(const Hash128& hash, void* userData);
    void RemoveUnreferencedSystems(SystemReferencedFunction isReferenced, void* userData);

    RadiosityData* FindSystem(const Hash128& hash);
    ProbeSetData* FindProbeSet(const Hash128& hash);
    // The slot of the system's input workspace; null when the system is not in the store.
    Enlighten::InputWorkspace** FindInputWorkspace(const Hash128& hash);

    const Hash128Set& GetLoadedSystems() const { return m_LoadedSystems; }
    const Hash128Set& GetNewlyLoadedSystems() const { return m_NewlyLoadedSystems; }
    const Hash128Set& GetLoadedProbeSets() const { return m_LoadedProbeSets; }
    const Hash128Set& GetNewlyLoadedProbeSets() const { return m_NewlyLoadedProbeSets; }
    size_t GetSystemCount() const { return m_Systems.size(); }
    size_t GetProbeSetCount() const { return m_ProbeSets.size(); }

private:
    RadiosityData& FindOrCreateSystem(const Hash128& hash);
    template<class T, class Reader>
    bool AddSystemChunk(const PathString& giFolder, const Hash128& hash, T* RadiosityData::*field, Reader read);

    Hash128Set m_LoadedSystems;
    Hash128Set m_NewlyLoadedSystems;
    std::map<Hash128, RadiosityData*> m_Systems;
    Hash128Set m_LoadedProbeSets;
    Hash128Set m_NewlyLoadedProbeSets;
    std::map<Hash128, ProbeSetData*> m_ProbeSets;
};
