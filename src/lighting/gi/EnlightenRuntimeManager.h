#pragma once
// The engine's owner of real-time GI. It keeps the GI systems and probe sets that the loaded
// scenes want in step with the kit's update manager, loading their data through the GI data
// store. It builds the update manager with the properties the scene's lightmaps mode and the
// GI irradiance format ask for, rebuilds it when the worker thread count, that format or that
// mode change, and keeps the kit's worker properties in step with the scene's GI settings.
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/hash/Hash128.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "core/paths/PathNameUtility.h"
#include "gi/UpdateManager.h"
#include "lighting/gi/Hash128Set.h"
#include "lighting/gi/RadiosityDataManager.h"
#include "objects/modules/ModuleInterfaces.h"

class AtlasedSystem;
struct AtlasTextures;
class HLRTManager;
class Texture2D;
class EnlightenSceneMapping;
class TolvaInputLightFalloffTable;
class LightProbes;
class LightmapSettings;
class ProbeSetLookup;
struct SharedLightData;

// The keys only in the wanted set go to added, those only in the current set to removed (both
// in key order); nothing when the content hashes agree. Returns the number of both.
int32_t ComputeSetDifference(const Hash128Set& current, const Hash128Set& wanted, std::vector<Hash128>& added,
                             std::vector<Hash128>& removed);

// Threads for the kit's parallel steps: processor count × the active tier's
// "realtimeGICPUUsage" / 100, truncated, at most the processor count and at least 1.
int32_t CalculateWorkerThreadCount(int32_t processorCount);

// The GI folder of a scene: <folder of its path>/GI/<its file name without extension>, its
// path being the build settings' entry at its build index, else its own.
PathString GetSceneGIFolder(int32_t sceneHandle);

class EnlightenRuntimeManager : public IEnlighten
{
public:
    // Takes the processor count once; zero or less asks the platform.
    explicit EnlightenRuntimeManager(int32_t processorCount = 0);
    ~EnlightenRuntimeManager() override;
    EnlightenRuntimeManager(const EnlightenRuntimeManager&) = delete;
    EnlightenRuntimeManager& operator=(const EnlightenRuntimeManager&) = delete;

    // Builds the update manager, replacing (after waiting for it) any existing one; lights
    // and the environment are sent again afterwards.
    void RecreateUpdateManager();
    bool NeedsUpdateManagerRebuild() const;
    // Hands the worker properties to the kit when forced or when the scene's GI settings
    // changed since the last hand-over.
    void UpdateWorkerProperties(bool force);

    // Scene data budgets are in whole milliseconds of this clock (nanoseconds); tests drive it.
    typedef uint64_t (*TickSource)();
    void SetTickSource(TickSource source);

    // Loads every wanted system the store does not know yet; returns the milliseconds left of
    // the budget, or -1 once it is used up. A budget of kNoTimeLimit never runs out.
    int32_t LoadSystemData(const PathString& giFolder, const Hash128Set& wanted, int32_t budgetMs);
    int32_t LoadProbeSetData(const PathString& giFolder, const Hash128Set& wanted, int32_t budgetMs);
    static constexpr int32_t kNoTimeLimit = 2147483647;

    // Brings the live systems and probe sets to the wanted ones; with unload, the data of the
    // removed ones leaves the store as well. Added systems are bound to their atlases by the
    // mapping (null: the active one).
    void SyncSystems(const Hash128Set& wanted, bool unloadRemoved, const EnlightenSceneMapping* mapping = nullptr);
    void SyncProbeSets(const Hash128Set& wanted, bool unloadRemoved, const ProbeSetLookup& lookup);
    // Builds the update manager when missing, then makes everything the store holds live.
    void SyncWithLoadedData(const ProbeSetLookup& lookup);
    // Every live system and probe set leaves the kit; with unload their data leaves the store.
    void RemoveAllFromUpdateManager(bool unloadData);
    // Everything goes: the store's systems no live system uses (loaded data whose adding
    // failed, or never synced), then every live system and probe set with its data, the
    // queues, the atlases, the lights sent and the environment hash. The destructor runs it.
    void ClearAll();
    // Zeroed probe outputs, one record per light probe of the scene.
    void ResizeProbeOutputs(size_t count);

    // Once a frame: with real-time lightmaps on and an update manager, rebuilds it when
    // needed, re-sends a changed environment and worker properties, and runs one kit update
    // (none while a scene loads or the kit's queue is full).
    void Update();
    // The GI lights go to the kit under their keys; a light whose key changed leaves under
    // the old one and comes back under the new one.
    void UpdateLights();
    // The falloff table every light's shared data refers to; made on first request.
    TolvaInputLightFalloffTable* GetInputLightFalloffTable();
    const Hash128Set& GetCurrentLights() const { return m_CurrentLights; }
    // Re-renders the albedo and emission of queued systems with the meta pass until the queue
    // empties (true) or the budget is used up (false); refreshed systems wait for the apply.
    bool ProcessAlbedoRefreshQueue(int32_t budgetMs, const EnlightenSceneMapping& mapping);
    // Hands a system's refreshed albedo and emissive buffers to the kit.
    bool ApplyAlbedo(const Geo::GeoGuid& system);
    const std::vector<Geo::GeoGuid>& GetAlbedoApplyQueue() const { return m_AlbedoApplyQueue; }
    int32_t GetAlbedoVersion() const { return m_AlbedoVersion; }
    // The environment goes to the kit when its fingerprint changed; a zero one clears it.
    void UpdateEnvironment();
    void ForceEnvironmentUpdate() override;
    // Queues the renderer's system for the albedo refresh; false for a renderer the scene
    // mapping does not know.
    bool UpdateMaterials(int32_t rendererInstanceID) override;
    void UpdateAllMaterials() override;
    // Raised when an asynchronous scene load starts (on the preload thread).
    void BeginSceneLoad() override { m_SceneLoading.store(true, std::memory_order_release); }
    bool IsSceneLoading() const { return m_SceneLoading.load(std::memory_order_acquire); }

    // The renderer's emission colour (gamma) reaches its system's emissive buffer; the
    // system then waits for the albedo apply. False for a renderer without a system whose
    // data is loaded, or when the kit refuses the colour.
    bool SetEmissive(Object* renderer, const ColorRGBAf& colour) override;
    // Scene loading: the scene's GI data in slices of the load's budget, then the sync of
    // the live systems and probe sets with what the loaded scenes want.
    void SceneLoaded(int32_t sceneHandle, int32_t loadMode) override;
    void UpdateScene(int32_t sceneHandle, bool additive, const char* giFolder, bool unloading) override;
    bool LoadSceneData(int32_t budgetMs, int32_t sceneHandle, Object* lightmapSettings, int32_t loadMode) override;
    // The same with the scene's GI folder given.
    bool LoadSceneDataFromFolder(int32_t budgetMs, const PathString& giFolder, const LightmapSettings& settings,
                                 int32_t loadMode);
    int64_t GetUpdateCount() const { return m_UpdateCount; }

    bool IsSystemLive(const Hash128& dataHash) const;
    bool IsProbeSetLive(const Hash128& dataHash) const;
    RadiosityDataManager& GetDataManager() { return m_DataManager; }
    const dynamic_array<SphericalHarmonicsL2>& GetProbeOutputs() const { return m_ProbeOutputs; }
    const std::vector<Geo::GeoGuid>& GetAlbedoRefreshQueue() const { return m_AlbedoRefreshQueue; }
    const Hash128Set& GetCurrentSystems() const { return m_CurrentSystems; }
    const Hash128Set& GetCurrentProbeSets() const { return m_CurrentProbeSets; }
    AtlasedSystem* FindLiveSystem(const Geo::GeoGuid& guid) const;
    // The GUID under which the kit knows the environment.
    static Geo::GeoGuid GetEnvironmentGuid();

    // Output atlases. Binding a system's output slot (0 irradiance, 1 directionality) to its
    // place in its atlas gives the address of its first texel there; null when it has none.
    uint8_t* BindSystemToAtlas(const Geo::GeoGuid& guid, AtlasedSystem& system, int32_t slot,
                               const EnlightenSceneMapping& mapping);
    // Bytes per row of the slot's atlas image; 0 for a system without an atlas.
    int32_t GetAtlasRowPitch(const Geo::GeoGuid& guid, int32_t slot, const EnlightenSceneMapping& mapping) const;
    // Slot 0..2 of the atlas a live system (by data hash) is bound to; null when any step is missing.
    Texture2D* GetSystemAtlasTexture(const Hash128& dataHash, int32_t slot) const;
    // Every live system's input lighting is computed and its atlas slots uploaded and valid
    // (directionality not looked at for non-directional lightmaps).
    bool AreAllOutputsReady() const;
    bool GetOutputsReady() const { return m_OutputsReady; }
    // Real-time GI runs (enabled, with an update manager) and its outputs are not all ready:
    // reflection probes that wait for them hold their renders back.
    bool AreOutputsPending() const;
    // Hands the active mapping's atlases, one entry a system atlas, to the active lightmap settings.
    void PublishRealtimeLightmaps();
    // Releases every atlas record no system holds and empties the map.
    void ReleaseAtlases();
    // False (with the error) while systems hold the record; otherwise destroys its textures.
    static bool ReleaseAtlasTextures(AtlasTextures& record);
    const std::map<Hash128, AtlasTextures*>& GetAtlases() const { return m_Atlases; }
    int32_t GetOutputVersion() const { return m_OutputVersion; }

    HLRTManager* GetUpdateManager() const { return m_UpdateManager; }
    int32_t GetWorkerThreadCount() const { return m_WorkerThreadCount; }
    const Enlighten::UpdateManagerWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    const Hash128& GetEnvironmentHash() const { return m_EnvironmentHash; }

private:
    struct LiveProbeSet
    {
        Enlighten::ProbeSet* probeSet = nullptr;
        int32_t outputVersion = 0;
    };

    void ReleaseUpdateManager();
    void BuildUpdateManagerIfMissing();
    void ApplySystemChanges(const std::vector<Hash128>& added, const std::vector<Hash128>& removed,
                            bool additionsOnly, const EnlightenSceneMapping* mapping = nullptr);
    // Additive scenes: the wanted systems not live yet are added, none removed.
    void AddSystemsNotCurrent(const Hash128Set& wanted, const EnlightenSceneMapping* mapping = nullptr);
    // The irradiance and directionality output textures of a new system, bound to its atlas.
    void CreateSystemOutputTextures(const Geo::GeoGuid& guid, AtlasedSystem& system, const RadiosityData& data,
                                    const EnlightenSceneMapping* mapping, Enlighten::IGpuTexture* textures[2]);
    // The per-frame upload of marked atlas slots; true when a probe set's output changed.
    bool UploadOutputs();
    // Atlas records no system references any more leave with their textures.
    void ReleaseUnreferencedAtlases();
    void ApplyProbeSetChanges(const std::vector<Hash128>& added, const std::vector<Hash128>& removed,
                              const ProbeSetLookup& lookup);
    bool AddProbeSet(const Hash128& hash, ProbeSetData& record, const ProbeSetLookup& lookup);
    // Zeroed probe outputs when the probes' count or the wanted probe sets changed; the
    // lookup of the probes' sets (empty without probes).
    void PrepareProbeOutputs(const LightProbes* probes, const Hash128Set& wantedProbeSets, ProbeSetLookup& lookup);
    bool SetSystemEmissiveColour(const Hash128& instanceHash, RadiosityData* data, const ColorRGBAf& colour);
    void InsertIntoAlbedoRefreshQueue(const Geo::GeoGuid& guid);
    int32_t ElapsedMilliseconds(uint64_t start) const;
    // Removed keys leave the kit; added keys become current and their lights are sent.
    void ApplyLightChanges(const std::vector<Hash128>& added, const std::vector<Hash128>& removed,
                           const std::map<Hash128, SharedLightData*>& lights);
    void EnqueueLightUpdate(const Hash128& key, const SharedLightData& light);
    bool RefreshSystemAlbedoAndEmission(const Geo::GeoGuid& system, const EnlightenSceneMapping& mapping);
    // The per-frame albedo refresh: false while it should hold the rest of the update back.
    bool RunAlbedoRefreshStep(const EnlightenSceneMapping& mapping);
    void RunAlbedoApplyStep();

    std::vector<Geo::GeoGuid> m_AlbedoRefreshQueue; // sorted, unique
    std::vector<Geo::GeoGuid> m_AlbedoApplyQueue;   // sorted, unique
    int32_t m_AlbedoVersion = 0;
    int32_t m_OutputVersion = 0;
    size_t m_RefreshQueueLengthBefore = 0;
    int32_t m_UnfinishedRefreshFrames = 0;
    RadiosityDataManager m_DataManager;

    TickSource m_TickSource;
    int32_t m_WorkerThreadCount = 1;
    HLRTManager* m_UpdateManager = nullptr;
    Enlighten::UpdateManagerWorkerProperties m_WorkerProperties;
    std::map<Geo::GeoGuid, Hash128> m_SystemData; // live systems and probe sets
    std::map<Geo::GeoGuid, AtlasedSystem*> m_LiveSystems;
    std::map<Hash128, AtlasTextures*> m_Atlases;
    std::map<Geo::GeoGuid, LiveProbeSet> m_LiveProbeSets;
    dynamic_array<SphericalHarmonicsL2> m_ProbeOutputs;
    // Keyed by data hash, with the kit GUID of each entry beside.
    Hash128Set m_CurrentSystems;
    std::map<Hash128, Geo::GeoGuid> m_CurrentSystemGuids;
    Hash128Set m_CurrentProbeSets;
    std::map<Hash128, Geo::GeoGuid> m_CurrentProbeSetGuids;
    Hash128Set m_CurrentLights;
    TolvaInputLightFalloffTable* m_FalloffTable = nullptr;
    Hash128 m_EnvironmentHash;
    int32_t m_EnvironmentResolution = 8;
    std::vector<float> m_EnvironmentBuffer;
    std::atomic<bool> m_SceneLoading{false};
    bool m_OutputsReady = false;
    int64_t m_UpdateCount = 0;
    int32_t m_ProcessorCount;
    // What the current update manager was built for.
    int32_t m_TextureFormat = 0;
    int32_t m_LightmapsMode = 0;
};
