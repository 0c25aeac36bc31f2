/*
 * Drives real-time GI through the Enlighten kit's update manager. Scene loading reads system and
 * probe-set data into m_DataManager, then the sync methods compare the wanted hashes with the
 * current ones and add or remove the difference in the kit. Update() then runs each frame: it
 * rebuilds the kit manager if its settings changed, feeds it albedo, environment and lights,
 * starts the solve and uploads the outputs. The kit's worker runs alongside this code, so
 * FlushAndWait comes before freeing or rewriting memory that it may be using.
 */
#include "lighting/gi/EnlightenRuntimeManager.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <iterator>

#include "camera/settings/GraphicsSettings.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/handles/Identifiers.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadPlatform.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/TextureFormat.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/gi/HLRTThreadGroup.h"
#include "graphics/gi/EnlightenSceneMapping.h"
#include "lighting/gi/GIDataFiles.h"
#include "lighting/gi/GIInputs.h"
#include "lighting/gi/GIMetaPass.h"
#include "lighting/gi/GILightUpdates.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/base/Object.h"
#include "player/settings/BuildSettings.h"

namespace
{
// The default tick source. A steady clock never runs backwards, which the unsigned subtractions in
// the time budgets rely on.
uint64_t SteadyNanoseconds()
{
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

int32_t GetActiveLightmapsMode()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? settings->GetLightmapsMode() : kDirectionalLightmapsMode;
}
} // namespace

// Takes the tier's CPU usage percentage of the processors, rounded down, and returns at least 1.
// With 8 processors, 25 percent gives 2 threads; with 4 processors it gives 1. Without graphics
// settings the usage is 0, so the result is 1.
int32_t CalculateWorkerThreadCount(int32_t processorCount)
{
    float usage = 0.0f;
    if (const GraphicsSettings* settings = GetGraphicsSettings())
        usage = float(settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).realtimeGICPUUsage) / 100.0f;
    // NaN is replaced first because std::clamp would let it through, and converting NaN to an
    // integer is undefined.
    usage = std::isnan(usage) ? 1.0f : std::clamp(usage, 0.0f, 1.0f);
    const int32_t threads = std::min(int32_t(std::trunc(float(processorCount) * usage)), processorCount);
    return threads < 2 ? 1 : threads;
}

EnlightenRuntimeManager::EnlightenRuntimeManager(int32_t processorCount)
    : m_TickSource(&SteadyNanoseconds), m_ProbeOutputs(kMemDynamicArray),
      m_ProcessorCount(processorCount > 0 ? processorCount : GetProcessorCount())
{
}

EnlightenRuntimeManager::~EnlightenRuntimeManager()
{
    // The scene's probes hold a pointer to m_ProbeOutputs, a member about to be destroyed. They
    // are detached only if they still point here, so coefficients attached by someone else stay.
    if (LightProbes* probes = GetSceneLightProbes())
        if (probes->GetRealtimeCoefficients() == &m_ProbeOutputs)
            probes->AttachRealtimeCoefficients(nullptr);
    // ClearAll needs the kit manager to take the systems and probe sets out, so the manager is
    // released after it.
    ClearAll();
    ReleaseUpdateManager();
    if (m_FalloffTable != nullptr)
    {
        // Drops the reference taken in GetInputLightFalloffTable(). The table is deleted here only
        // if that was the last one; another holder keeps it alive.
        m_FalloffTable->Release();
        if (m_FalloffTable->GetRefCount() <= 0)
            TOLVA_DELETE(m_FalloffTable, kMemGI);
    }
}

void EnlightenRuntimeManager::ReleaseUpdateManager()
{
    if (m_UpdateManager == nullptr)
        return;
    // Pending work is finished before the worker is stopped, and the worker is stopped before the
    // manager it works for is released.
    m_UpdateManager->FlushAndWait();
    m_UpdateManager->StopWorker();
    m_UpdateManager->Release();
    m_UpdateManager = nullptr;
}

// Replaces the kit manager with one built for the current format, lightmap mode and thread count.
// The loaded data stays in m_DataManager throughout, so the systems and probe sets can be added to
// the new manager without reading files again.
void EnlightenRuntimeManager::RecreateUpdateManager()
{
    // False keeps the data loaded; SyncWithLoadedData() at the end reads the list of what to add
    // back from it. Without an old manager this call does nothing.
    RemoveAllFromUpdateManager(false);
    ReleaseUpdateManager();
    // The kit's lights and environment went with the old manager: send them again.
    m_CurrentLights.Clear();
    m_EnvironmentHash = Hash128();

    // These three members record what the manager was built with. NeedsUpdateManagerRebuild()
    // compares them with the current values, so anything new that the construction depends on
    // belongs in both places.
    m_TextureFormat = GetGITextureFormat(kGIOutputIrradiance);
    m_LightmapsMode = GetActiveLightmapsMode();
    m_WorkerThreadCount = CalculateWorkerThreadCount(m_ProcessorCount);

    Enlighten::UpdateManagerProperties properties;
    properties.m_SolveType = m_LightmapsMode == kDirectionalLightmapsMode ? 1 : 0;
    // ApplySystemChanges() picks 5 or 6 by the same format test when it allocates a solution
    // space, so the two choices must change together.
    properties.m_IrradianceOutputFormat = m_TextureFormat == kTexFormatRGB9e5Float ? 5 : 6;
    properties.m_CubemapOutputFormat = 0;
    properties.m_OutputFormatByteOrder = 1;
    properties.m_InputLightingPrecisionHint = 0;
    properties.m_UseEntireProbeSetSolver = false;
    properties.m_UseProbeSetLod = false;
    properties.m_ThreadGroup = HLRTThreadGroup::Create(m_WorkerThreadCount);
    properties.m_WorkerThreadAffinity = -1;
    m_UpdateManager = Geo::GeoNew<HLRTManager>(properties);

    // Forced because the new manager has not received the worker properties yet, even when the
    // values in m_WorkerProperties have not changed.
    UpdateWorkerProperties(true);

    ProbeSetLookup lookup;
    if (const LightProbes* probes = GetSceneLightProbes())
        lookup.Build(probes->GetData());
    // m_UpdateManager is already set here, so the BuildUpdateManagerIfMissing() call inside does
    // not come back into this method.
    SyncWithLoadedData(lookup);
}

bool EnlightenRuntimeManager::NeedsUpdateManagerRebuild() const
{
    return CalculateWorkerThreadCount(m_ProcessorCount) != m_WorkerThreadCount ||
           GetGITextureFormat(kGIOutputIrradiance) != m_TextureFormat || GetActiveLightmapsMode() != m_LightmapsMode;
}

// Sends the GI settings to the kit only when one of them differs from the last record, or when
// forced. Each scale or threshold falls back to 1 without lightmap settings.
void EnlightenRuntimeManager::UpdateWorkerProperties(bool force)
{
    float bounceScale = 1.0f, temporalCoherence = 1.0f, indirectScale = 1.0f;
    if (LightmapSettings* settings = GetLightmapSettings())
    {
        const GISettings& gi = settings->GetGISettings();
        bounceScale = gi.m_BounceScale;
        temporalCoherence = gi.m_TemporalCoherenceThreshold;
        indirectScale = gi.m_IndirectOutputScale;
    }
    Enlighten::UpdateManagerWorkerProperties& record = m_WorkerProperties;
    if (!force && record.m_MaxOutstandingUpdates == 2 && record.m_BounceScale == bounceScale &&
        record.m_TemporalCoherenceThreshold == temporalCoherence && record.m_IndirectOutputScale == indirectScale)
        return;
    record.m_Reserved5 = 0.2f;
    record.m_BounceScale = bounceScale;
    record.m_TemporalCoherenceThreshold = temporalCoherence;
    record.m_IndirectOutputScale = indirectScale;
    record.m_MaxOutstandingUpdates = 2;
    // The record is filled even without a manager; the forced call in RecreateUpdateManager()
    // hands the values over once one exists.
    if (m_UpdateManager == nullptr)
        return;
    m_UpdateManager->SetWorkerProperties(record);
    m_UpdateManager->SetAllUpdateCounters(-1);
}

// ---- Systems and probe sets

namespace
{
// Copies the 16 bytes as they lie in memory, with no reordering. RefreshSystemAlbedoAndEmission()
// turns a GUID back into a hash by the opposite copy, so both must keep the same layout.
Geo::GeoGuid ToGuid(const Hash128& hash)
{
    Geo::GeoGuid guid;
    std::memcpy(guid.bytes, hash.u64, 16);
    return guid;
}

TextString HashDigits(const Hash128& hash)
{
    return UUIDToString(reinterpret_cast<const uint8_t*>(hash.u64));
}

// The albedo queues are sorted vectors used as sets. Inserting a GUID that is already queued
// changes nothing, so many material changes to one system cost a single refresh.
void InsertSorted(std::vector<Geo::GeoGuid>& queue, const Geo::GeoGuid& guid)
{
    auto it = std::lower_bound(queue.begin(), queue.end(), guid);
    if (it == queue.end() || *it != guid)
        queue.insert(it, guid);
}

// A GUID that is not in the queue is ignored. Like the insertion, the binary search works only
// while the queue stays sorted.
void EraseSorted(std::vector<Geo::GeoGuid>& queue, const Geo::GeoGuid& guid)
{
    auto it = std::lower_bound(queue.begin(), queue.end(), guid);
    if (it != queue.end() && *it == guid)
        queue.erase(it);
}
} // namespace

// Fills the two lists with what must be added to and removed from current to reach wanted, and
// returns their combined length. For current {A, B} and wanted {B, C}, added is {C}, removed is
// {A} and the result is 2.
int32_t ComputeSetDifference(const Hash128Set& current, const Hash128Set& wanted, std::vector<Hash128>& added,
                             std::vector<Hash128>& removed)
{
    added.clear();
    removed.clear();
    // Equal content hashes count as equal sets. Both lists are already emptied, so a caller that
    // walks them after a 0 result finds nothing left from before.
    if (current.GetContentHash() == wanted.GetContentHash())
        return 0;
    const std::vector<Hash128>& a = current.Sorted();
    const std::vector<Hash128>& b = wanted.Sorted();
    // std::set_difference needs both ranges sorted in the same order, which is why the Sorted()
    // views are used.
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(added));
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(removed));
    return int32_t(added.size() + removed.size());
}

// One fixed GUID names the only environment. UpdateEnvironment() stores the sky under it, and each
// system and probe set is pointed at it when added, so all three uses must agree.
Geo::GeoGuid EnlightenRuntimeManager::GetEnvironmentGuid()
{
    Hash128 hash;
    hash.u64[0] = 0;
    hash.u64[1] = 8;
    return ToGuid(hash);
}

// The source must count nanoseconds, since the budgets divide or compare on that basis. Null
// brings the steady clock back.
void EnlightenRuntimeManager::SetTickSource(TickSource source)
{
    m_TickSource = source != nullptr ? source : &SteadyNanoseconds;
}

int32_t EnlightenRuntimeManager::ElapsedMilliseconds(uint64_t start) const
{
    // Whole milliseconds, rounded down: 7999999 ns counts as 7, so a budget of 8 is not used up
    // yet.
    return int32_t((m_TickSource() - start) / 1000000u);
}

void EnlightenRuntimeManager::BuildUpdateManagerIfMissing()
{
    if (m_UpdateManager == nullptr)
        RecreateUpdateManager();
}

// Loads what m_DataManager lacks and returns the budget left, or -1 once it is used up. With 10
// ms, a pass that took 4 returns 6. For a positive budget a finished pass leaves at least 1, so
// callers can take anything below 1 as unfinished. A later call skips the systems found loaded and
// goes on from there.
int32_t EnlightenRuntimeManager::LoadSystemData(const PathString& folder, const Hash128Set& wanted, int32_t budgetMs)
{
    const uint64_t start = m_TickSource();
    const bool limited = budgetMs != kNoTimeLimit;
    int32_t elapsed = 0;
    for (const Hash128& hash : wanted.Sorted())
    {
        if (m_DataManager.FindSystem(hash) != nullptr)
            continue;
        // All four, whatever fails: what did load stays for the next try.
        bool loaded = m_DataManager.AddInputWorkspace(folder, hash);
        loaded &= m_DataManager.AddVisibilityData(folder, hash);
        loaded &= m_DataManager.AddSystemCore(folder, hash);
        loaded &= m_DataManager.AddMaterialData(folder, hash);
        // Measured after a system's files are read, so a single slow system can overrun the
        // budget. Systems that were already loaded skip the measurement.
        elapsed = ElapsedMilliseconds(start);
        const bool usedUp = limited && elapsed >= budgetMs;
        if (usedUp)
            return -1;
        if (!loaded)
            ErrorStringMsg("Failed loading Enlighten system data for hash: 0x%s", HashDigits(hash).c_str());
    }
    return limited ? budgetMs - elapsed : budgetMs;
}

// Follows the return rule of LoadSystemData(). A failed load is not reported here;
// ApplyProbeSetChanges() logs the set when it finds no data for it.
int32_t EnlightenRuntimeManager::LoadProbeSetData(const PathString& folder, const Hash128Set& wanted, int32_t budgetMs)
{
    const uint64_t start = m_TickSource();
    const bool limited = budgetMs != kNoTimeLimit;
    int32_t elapsed = 0;
    for (const Hash128& hash : wanted.Sorted())
    {
        if (m_DataManager.FindProbeSet(hash) == nullptr)
            m_DataManager.AddProbeSet(folder, hash);
        elapsed = ElapsedMilliseconds(start);
        if (limited && elapsed >= budgetMs)
            return -1;
    }
    return limited ? budgetMs - elapsed : budgetMs;
}

void EnlightenRuntimeManager::InsertIntoAlbedoRefreshQueue(const Geo::GeoGuid& guid)
{
    InsertSorted(m_AlbedoRefreshQueue, guid);
}

// Brings the kit and the lookup tables to the new set, removals first. The hashes name loaded
// data, while the kit knows a system by its GUID; m_CurrentSystemGuids and m_SystemData translate
// between the two. With additionsOnly the removed list is ignored.
void EnlightenRuntimeManager::ApplySystemChanges(const std::vector<Hash128>& added, const std::vector<Hash128>& removed,
                                                 bool additionsOnly, const EnlightenSceneMapping* mapping)
{
    if (!additionsOnly)
        for (const Hash128& hash : removed)
        {
            // Taken by value, because the map entry it comes from is erased further down while the
            // GUID is still needed.
            const Geo::GeoGuid guid = m_CurrentSystemGuids[hash];
            auto live = m_LiveSystems.find(guid);
            if (live != m_LiveSystems.end() && live->second->solutionSpace != nullptr)
            {
                // The solution space goes back to the kit before the system is removed, while the
                // live pointer can still be followed.
                Enlighten::SystemSolutionSpace* space = live->second->solutionSpace;
                m_UpdateManager->ReleaseSystemSolutionSpaces(&space, 1, 1);
            }
            m_UpdateManager->RemoveSystem(guid, 0);
            m_SystemData.erase(guid);
            m_LiveSystems.erase(guid);
            m_CurrentSystems.Remove(hash);
            m_CurrentSystemGuids.erase(hash);
            // A GUID left here would reach ApplyAlbedo() with no data behind it, fail and stay at
            // the front of the queue. The refresh queue needs no such step, since it drops a GUID
            // whose data it can't find.
            EraseSorted(m_AlbedoApplyQueue, guid);
        }

    const bool rgb9e5 = GetGITextureFormat(kGIOutputIrradiance) == kTexFormatRGB9e5Float;
    for (const Hash128& hash : added)
    {
        RadiosityData* data = m_DataManager.FindSystem(hash);
        const TextString digits = HashDigits(hash);
        if (data == nullptr || data->systemCore == nullptr)
        {
            ErrorStringMsg("Error adding Enlighten system data: %s. RadiosityData is missing.", digits.c_str());
            // One system that can't be added does not stop the others. It also stays out of
            // m_CurrentSystems, so the next sync lists it as added and tries again.
            continue;
        }
        Enlighten::CpuSystem* system = m_UpdateManager->AllocateSystem(data->inputWorkspace, data->visibilityData, 1);
        if (system == nullptr)
        {
            ErrorStringMsg("Error adding Enlighten system %s: Failed to allocate system.", digits.c_str());
            continue;
        }
        // The system is bound and given its solution space before the kit takes it, so an
        // update already running on the kit's worker never sees it half made.
        Enlighten::IGpuTexture* outputs[2] = {nullptr, nullptr};
        CreateSystemOutputTextures(system->guid, *static_cast<AtlasedSystem*>(system), *data, mapping, outputs);
        Enlighten::SystemSolutionSpace* space =
            m_UpdateManager->AllocateSystemSolutionSpace(data->systemCore, outputs[0], outputs[1], rgb9e5 ? 5 : 6);
        if (space == nullptr)
            for (Enlighten::IGpuTexture* output : outputs) // the kit did not take them
                if (output != nullptr)
                    output->Release();
        system->solutionSpace = space;
        if (!m_UpdateManager->AddSystem(system))
        {
            // The kit did not take it, so it is ours to free; a system of that GUID already
            // in the kit stays.
            if (space != nullptr)
                m_UpdateManager->ReleaseSystemSolutionSpaces(&space, 1, 1);
            Geo::GeoDelete(system);
            ErrorStringMsg("Error adding Enlighten system %s: Failed to add system to manager.", digits.c_str());
            continue;
        }
        if (space == nullptr)
        {
            ErrorStringMsg("Error adding Enlighten system %s: Failed to allocate system solution space.", digits.c_str());
            continue;
        }
        m_UpdateManager->SetSystemEnvironment(system->guid, GetEnvironmentGuid());
        // Reached only when the system and its solution space are both in place. The four tables
        // are filled together and are emptied together on removal above.
        m_CurrentSystems.Add(hash);
        m_CurrentSystemGuids[hash] = system->guid;
        m_LiveSystems[system->guid] = static_cast<AtlasedSystem*>(system);
        m_SystemData[system->guid] = hash;
        // A new system has no rendered albedo or emission yet, so it is queued for the refresh
        // step of a later Update().
        InsertIntoAlbedoRefreshQueue(system->guid);
    }
    // With additionsOnly the removed list had no effect, so it must not count as a change here.
    if (added.size() + (additionsOnly ? 0 : removed.size()) > 0)
        m_UpdateManager->SetAllUpdateCounters(-1);
}

// Binds one loaded probe set to its slice of m_ProbeOutputs and adds it to the kit. On false
// nothing stays registered, and the caller leaves the hash out of m_CurrentProbeSets, so a later
// sync tries it again.
bool EnlightenRuntimeManager::AddProbeSet(const Hash128& hash, ProbeSetData& record, const ProbeSetLookup& lookup)
{
    const int32_t offset = lookup.FindOffset(hash);
    // The scene's probes have no place for this set, so it is passed over without an error
    // message.
    if (offset < 0)
        return false;
    const Enlighten::RadProbeSetCore* core = record.probeSetCore;
    const TextString digits = HashDigits(hash);
    // The set's probes must lie inside the scene's probe outputs: the kit writes all of them.
    const bool fits = size_t(offset) + size_t(core->probeCount) <= m_ProbeOutputs.size();
    // The kit reads one position a probe: fewer stored positions are not handed over.
    const float* positions = record.positions != nullptr && core->probeCount > 0 &&
                                     record.positions->size() >= size_t(core->probeCount)
                                 ? &(*record.positions)[0].x
                                 : nullptr;
    // The slice starts at the set's offset. A set of 10 probes at offset 40 needs at least 50
    // outputs and gets a size of 1080; with 49 outputs, fits is false and the set is refused as a
    // failed allocation.
    Enlighten::ProbeSet* probeSet =
        fits ? m_UpdateManager->AllocateProbeSet(core, 0, positions, 9, m_ProbeOutputs[size_t(offset)].sh,
                                                 size_t(core->probeCount) * 108)
             : nullptr;
    if (probeSet == nullptr)
    {
        ErrorStringMsg("Error adding Enlighten probe set: Failed to allocate probe set %s.", digits.c_str());
        return false;
    }
    if (!m_UpdateManager->AddProbeSet(probeSet))
    {
        // The kit did not take the set, so it is still owned here and must be freed.
        Geo::GeoDelete(probeSet);
        ErrorStringMsg("Error adding Enlighten probe set: Failed to add probe set %s to update manager.", digits.c_str());
        return false;
    }
    m_UpdateManager->SetProbeSetEnvironment(probeSet->guid, GetEnvironmentGuid());
    m_LiveProbeSets[probeSet->guid] = LiveProbeSet{probeSet, 0};
    // m_SystemData holds probe sets as well as systems, each GUID mapped to the hash of its data.
    m_SystemData[probeSet->guid] = hash;
    m_CurrentProbeSetGuids[hash] = probeSet->guid;
    return true;
}

// The probe-set counterpart of ApplySystemChanges(), without an additions-only form: the removed
// list always takes effect. A set counts as current only after AddProbeSet() succeeded.
void EnlightenRuntimeManager::ApplyProbeSetChanges(const std::vector<Hash128>& added, const std::vector<Hash128>& removed,
                                                   const ProbeSetLookup& lookup)
{
    for (const Hash128& hash : removed)
    {
        const Geo::GeoGuid guid = m_CurrentProbeSetGuids[hash];
        m_UpdateManager->RemoveProbeSet(guid, 0);
        m_SystemData.erase(guid);
        m_LiveProbeSets.erase(guid);
        m_CurrentProbeSets.Remove(hash);
        m_CurrentProbeSetGuids.erase(hash);
    }
    for (const Hash128& hash : added)
    {
        ProbeSetData* record = m_DataManager.FindProbeSet(hash);
        if (record == nullptr || record->probeSetCore == nullptr)
        {
            ErrorStringMsg("Error adding Enlighten probeset %s: Data not available.", HashDigits(hash).c_str());
            continue;
        }
        if (AddProbeSet(hash, *record, lookup))
            m_CurrentProbeSets.Add(hash);
    }
    if (added.size() + removed.size() > 0)
        m_UpdateManager->SetAllUpdateCounters(-1);
}

// Makes the kit's systems match wanted. The order matters: a system first leaves the kit, and only
// then may its data be unloaded, because the kit works on that data. Without a manager nothing
// happens, not even the unloading.
void EnlightenRuntimeManager::SyncSystems(const Hash128Set& wanted, bool unloadRemoved, const EnlightenSceneMapping* mapping)
{
    if (m_UpdateManager == nullptr)
        return;
    std::vector<Hash128> added, removed;
    if (ComputeSetDifference(m_CurrentSystems, wanted, added, removed) > 0)
        ApplySystemChanges(added, removed, false, mapping);
    if (unloadRemoved)
        for (const Hash128& hash : removed)
        {
            // The worker may still be reading the data of the removed system, so it must be idle
            // before the data goes.
            m_UpdateManager->FlushAndWait();
            m_DataManager.RemoveSystem(hash);
        }
}

void EnlightenRuntimeManager::AddSystemsNotCurrent(const Hash128Set& wanted, const EnlightenSceneMapping* mapping)
{
    // A system already live (a scene loaded twice) is not added again.
    std::vector<Hash128> added, removed;
    // The removed list is only filled because the comparison yields both; the true passed below
    // makes ApplySystemChanges() ignore it, so systems of other scenes stay live.
    ComputeSetDifference(m_CurrentSystems, wanted, added, removed);
    ApplySystemChanges(added, removed, true, mapping);
}

// Works as SyncSystems() does, with the lookup supplying the place of each added set in the probe
// outputs.
void EnlightenRuntimeManager::SyncProbeSets(const Hash128Set& wanted, bool unloadRemoved, const ProbeSetLookup& lookup)
{
    if (m_UpdateManager == nullptr)
        return;
    std::vector<Hash128> added, removed;
    if (ComputeSetDifference(m_CurrentProbeSets, wanted, added, removed) > 0)
        ApplyProbeSetChanges(added, removed, lookup);
    if (unloadRemoved)
        for (const Hash128& hash : removed)
        {
            m_UpdateManager->FlushAndWait();
            m_DataManager.RemoveProbeSet(hash);
        }
}

// Takes the loaded data as the wanted state, so whatever is loaded but not yet in the kit gets
// added, whichever scene it came from.
void EnlightenRuntimeManager::SyncWithLoadedData(const ProbeSetLookup& lookup)
{
    BuildUpdateManagerIfMissing();
    SyncSystems(m_DataManager.GetLoadedSystems(), true);
    SyncProbeSets(m_DataManager.GetLoadedProbeSets(), true, lookup);
}

// An empty wanted set turns everything current into a removal. Nothing can be added, so an empty
// lookup is enough.
void EnlightenRuntimeManager::RemoveAllFromUpdateManager(bool unloadData)
{
    const ProbeSetLookup none;
    SyncSystems(Hash128Set(), unloadData);
    SyncProbeSets(Hash128Set(), unloadData, none);
}

// Empties the runtime but keeps the kit manager, so a scene can be loaded afterwards.
void EnlightenRuntimeManager::ClearAll()
{
    // Goes first, while the tables still tell which systems are live. The removal below unloads
    // only data of current systems, so data that never reached the kit has to be dropped here.
    m_DataManager.RemoveUnreferencedSystems(
        [](const Hash128& hash, void* self) { return static_cast<const EnlightenRuntimeManager*>(self)->IsSystemLive(hash); },
        this);
    RemoveAllFromUpdateManager(true);
    if (m_UpdateManager != nullptr)
    {
        m_UpdateManager->Update();
        // The worker may still be writing outputs the atlases below hold.
        m_UpdateManager->FlushAndWait();
    }
    m_AlbedoRefreshQueue.clear();
    m_AlbedoApplyQueue.clear();
    // Comes after the flush above, when no solve is running that could write into these textures.
    ReleaseAtlases();
    // With the light set and the environment hash reset, the next update compares against nothing
    // and sends the lights and a valid sky again.
    m_CurrentLights.Clear();
    m_EnvironmentHash = Hash128();
}

// Growing the array can move its storage, and the kit writes straight into it, so the worker is
// made idle first. All records are zeroed, including those that existed before.
void EnlightenRuntimeManager::ResizeProbeOutputs(size_t count)
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    m_ProbeOutputs.resize_initialized(count);
    for (SphericalHarmonicsL2& record : m_ProbeOutputs)
        std::fill(std::begin(record.sh), std::end(record.sh), 0.0f);
}

// Asks the kit as well as the tables, so a hash that is still listed but whose system has left the
// kit does not count as live.
bool EnlightenRuntimeManager::IsSystemLive(const Hash128& dataHash) const
{
    auto it = m_CurrentSystemGuids.find(dataHash);
    return it != m_CurrentSystemGuids.end() && m_CurrentSystems.Contains(dataHash) && m_UpdateManager != nullptr &&
           m_UpdateManager->HasSystem(it->second);
}

bool EnlightenRuntimeManager::IsProbeSetLive(const Hash128& dataHash) const
{
    auto it = m_CurrentProbeSetGuids.find(dataHash);
    return it != m_CurrentProbeSetGuids.end() && m_UpdateManager != nullptr && m_UpdateManager->HasProbeSet(it->second);
}

AtlasedSystem* EnlightenRuntimeManager::FindLiveSystem(const Geo::GeoGuid& guid) const
{
    auto it = m_LiveSystems.find(guid);
    return it != m_LiveSystems.end() ? it->second : nullptr;
}

// ---- Scene loading

namespace
{
void AddRadiositySystems(const EnlightenSceneMapping& mapping, Hash128Set& systems)
{
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.CollectRadiositySystemHashes(hashes);
    for (const Hash128& hash : hashes)
        systems.Add(hash);
}

void AddProbeSets(const EnlightenSceneMapping& mapping, Hash128Set& probeSets)
{
    dynamic_array<Hash128> hashes(kMemTempAlloc);
    mapping.CollectProbeSetHashes(hashes);
    for (const Hash128& hash : hashes)
        probeSets.Add(hash);
}

void CollectWanted(const EnlightenSceneMapping& mapping, Hash128Set& systems, Hash128Set& probeSets)
{
    AddRadiositySystems(mapping, systems);
    AddProbeSets(mapping, probeSets);
}
} // namespace

// Prefers the path in the build settings when the scene's build index lies within their list. With
// 3 scenes, indices 0 to 2 use the list; 3 or a negative index uses the scene's own path. If no
// scene has the handle, the path stays as constructed.
PathString GetSceneGIFolder(int32_t sceneHandle)
{
    PathString path;
    RuntimeSceneManager* scenes = GetRuntimeSceneManagerPtr();
    if (RuntimeScene* scene = scenes != nullptr ? scenes->GetSceneByHandle(sceneHandle) : nullptr)
    {
        // Asset bundles hold no scenes in this system, so a scene outside the build settings
        // has only its own path.
        const BuildSettings* build = GetBuildSettings();
        const int32_t index = scene->GetBuildIndex();
        if (build != nullptr && index >= 0 && size_t(index) < build->GetScenes().size())
            path = build->GetScenes()[size_t(index)].c_str();
        else
            path = scene->GetPath().c_str();
    }
    return GetGIFolderOfScenePath(path);
}

void EnlightenRuntimeManager::PrepareProbeOutputs(const LightProbes* probes, const Hash128Set& wanted,
                                                  ProbeSetLookup& lookup)
{
    const size_t count = probes != nullptr ? probes->GetData().m_Positions.size() : 0;
    // One output for each probe position. The array is also reset when the count is unchanged but
    // the wanted sets differ from the loaded ones, so a new scene with the same number of probes
    // does not start from the old values. It must run before the wanted sets are added, since they
    // bind to this storage.
    if (count != m_ProbeOutputs.size() || wanted.GetContentHash() != m_DataManager.GetLoadedProbeSets().GetContentHash())
        ResizeProbeOutputs(count);
    // Cleared even without probes, so the caller can't look up offsets from an earlier scene.
    lookup = ProbeSetLookup();
    if (probes != nullptr)
        lookup.Build(probes->GetData());
}

bool EnlightenRuntimeManager::LoadSceneData(int32_t budgetMs, int32_t sceneHandle, Object* lightmapSettings,
                                            int32_t loadMode)
{
    // Without lightmap settings there is nothing to load, and true tells the caller that the work
    // is done.
    if (lightmapSettings == nullptr || !lightmapSettings->Is<LightmapSettings>())
        return true;
    return LoadSceneDataFromFolder(budgetMs, GetSceneGIFolder(sceneHandle), *static_cast<LightmapSettings*>(lightmapSettings),
                                   loadMode);
}

// Meant to be called again until it returns true. Both loading stages share one budget: with 5 ms,
// if the systems took 2, the probe sets get 3. Once all data is read, the rest runs in the same
// call without a time check.
bool EnlightenRuntimeManager::LoadSceneDataFromFolder(int32_t budgetMs, const PathString& folder,
                                                      const LightmapSettings& settings, int32_t loadMode)
{
    Hash128Set systems, probeSets;
    CollectWanted(settings.GetEnlightenSceneMapping(), systems, probeSets);
    int32_t remaining = LoadSystemData(folder, systems, budgetMs);
    if (remaining < 1)
        return false;
    remaining = LoadProbeSetData(folder, probeSets, remaining);
    if (remaining < 1)
        return false;

    ProbeSetLookup lookup;
    PrepareProbeOutputs(settings.GetLightProbes(), probeSets, lookup);
    BuildUpdateManagerIfMissing();
    // The systems bind to their atlases by the loading scene's mapping.
    const EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    // Load modes 1 and 5 are the additive ones, as in SceneLoaded(). They keep the systems already
    // live; other modes remove what the new scene does not use.
    const bool additive = loadMode == 1 || loadMode == 5;
    if (additive)
        AddSystemsNotCurrent(systems, &mapping);
    else
        SyncSystems(systems, true, &mapping);
    // Even an additive load takes the other probe sets out of the kit, but it keeps their data
    // loaded.
    SyncProbeSets(probeSets, !additive, lookup);
    m_UpdateManager->MarkAllForUpdate();
    m_UpdateManager->Update();
    // Update() reads this flag with acquire and stops early while it is set. The release store
    // makes the work above visible to the frame that sees it cleared.
    m_SceneLoading.store(false, std::memory_order_release);
    return true;
}

void EnlightenRuntimeManager::SceneLoaded(int32_t sceneHandle, int32_t loadMode)
{
    UpdateScene(sceneHandle, loadMode == 1 || loadMode == 5, GetSceneGIFolder(sceneHandle).c_str(), false);
}

// The path without a time limit: it loads what is missing, syncs the kit and attaches the outputs
// to the scene's probes in one call. In additive mode only the systems in the given scene's range
// are wanted, otherwise all in the mapping.
void EnlightenRuntimeManager::UpdateScene(int32_t sceneHandle, bool additive, const char* giFolder, bool unloading)
{
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    Hash128Set systems, probeSets;
    // Without settings both sets stay empty, so a call that is not additive removes everything.
    if (const LightmapSettings* settings = GetLightmapSettings())
    {
        const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
        if (additive)
        {
            const int32_t range = mapping.FindSceneRange(sceneHandle);
            if (range >= 0)
            {
                // The count is measured from the stored start, so slots below zero use it up. A
                // start of 2 with count 3 in a mapping of 4 systems yields 2 and 3; a start of -1
                // with count 3 yields 0 and 1.
                const EnlightenSceneRange& r = mapping.m_SceneRanges[size_t(range)];
                // A stored range is clipped to the systems the mapping holds.
                for (int32_t i = std::max(r.firstSystem, 0);
                     i < int32_t(mapping.m_Systems.size()) && i - r.firstSystem < r.systemCount; ++i)
                    systems.Add(mapping.m_Systems[size_t(i)].radiositySystemHash);
            }
        }
        else
            AddRadiositySystems(mapping, systems);
        // While unloading, the wanted probe sets stay empty and the sync below takes the current
        // ones out.
        if (!unloading)
            AddProbeSets(mapping, probeSets);
    }
    const PathString folder = giFolder != nullptr ? giFolder : "";
    // Data that an earlier budgeted load already brought in is found and skipped, so after such a
    // load little is left to read.
    LoadSystemData(folder, systems, kNoTimeLimit);
    LoadProbeSetData(folder, probeSets, kNoTimeLimit);

    LightProbes* probes = GetSceneLightProbes();
    ProbeSetLookup lookup;
    // Comes before the probe sets are synced, because they are bound to addresses inside the
    // output array.
    PrepareProbeOutputs(probes, probeSets, lookup);
    BuildUpdateManagerIfMissing();
    if (additive)
        AddSystemsNotCurrent(systems);
    else
        SyncSystems(systems, true);
    SyncProbeSets(probeSets, !additive, lookup);
    m_DataManager.CommitNewlyLoaded();
    if (!additive)
    {
        // The syncs above unload only data that was current in the kit. Data that was loaded but
        // never added remains, and it goes here once the worker is idle.
        m_UpdateManager->FlushAndWait();
        m_DataManager.RemoveSystemsNotIn(systems);
        m_DataManager.RemoveProbeSetsNotIn(probeSets);
    }
    SyncWithLoadedData(lookup);
    // The probes keep this address, which is why the destructor detaches it.
    if (probes != nullptr)
        probes->AttachRealtimeCoefficients(&m_ProbeOutputs);
    PublishRealtimeLightmaps();
}

// ---- Per-frame update

namespace
{
const GISettings* GetActiveGISettings()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetGISettings() : nullptr;
}

// The environment's fingerprint while the GI settings take the sky in real time, else zero.
Hash128 ComputeActiveEnvironmentHash()
{
    const GISettings* gi = GetActiveGISettings();
    return gi != nullptr && gi->UsesRealtimeGI() ? ComputeEnvironmentHash() : Hash128();
}
} // namespace

bool EnlightenRuntimeManager::AreOutputsPending() const
{
    // While real-time GI is off the flag is never refreshed, and nothing should wait for it.
    const GISettings* gi = GetActiveGISettings();
    return gi != nullptr && gi->m_EnableRealtimeLightmaps && m_UpdateManager != nullptr && !m_OutputsReady;
}

// Does one frame's work, on the thread that calls the player-loop step. The order counts: inputs
// are brought up to date before the kit's Update(), and the outputs are collected after it.
void EnlightenRuntimeManager::Update()
{
    const GISettings* gi = GetActiveGISettings();
    if (gi == nullptr || !gi->m_EnableRealtimeLightmaps || m_UpdateManager == nullptr)
        return;
    // Replaces m_UpdateManager, so it comes before any other use of the manager in this frame.
    if (NeedsUpdateManagerRebuild())
        RecreateUpdateManager();
    // Refreshed before the early returns below, so AreOutputsPending() keeps following the kit
    // while a scene loads or the queue is full.
    m_OutputsReady = AreAllOutputsReady();
    if (m_SceneLoading.load(std::memory_order_acquire) || m_UpdateManager->IsUpdateQueueFull())
        return;
    // The settings can't be null here, since gi above was taken from them. A false result puts off
    // the environment, the lights and the solve to a later frame.
    if (!RunAlbedoRefreshStep(GetLightmapSettings()->GetEnlightenSceneMapping()))
        return;
    UpdateEnvironment();
    UpdateLights();
    UpdateWorkerProperties(false);
    RunAlbedoApplyStep();
    m_UpdateManager->Update();
    ++m_UpdateCount;
    const bool probesChanged = UploadOutputs();
    ReleaseUnreferencedAtlases();
    // Listeners are told last, when the new outputs are uploaded and the unused atlases are gone.
    if (probesChanged)
        GlobalCallbacks::Get().lightProbesChanged.Invoke();
}

// Renders and sends the sky only when its hash differs from the last one handled. An invalid hash
// means that real-time GI uses no sky, and the environment is removed.
void EnlightenRuntimeManager::UpdateEnvironment()
{
    const Hash128 hash = ComputeActiveEnvironmentHash();
    if (hash == m_EnvironmentHash)
        return;
    const Geo::GeoGuid guid = GetEnvironmentGuid();
    if (!hash.IsValid())
        m_UpdateManager->RemoveEnvironment(guid);
    else
    {
        // Six faces of four floats a texel; the kit copies what it needs before the call returns.
        const size_t floats = size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 24;
        if (m_EnvironmentBuffer.size() != floats)
            m_EnvironmentBuffer.assign(floats, 0.0f);
        if (RenderEnvironmentCube(m_EnvironmentResolution, m_EnvironmentBuffer.data()))
            m_UpdateManager->SetEnvironment(guid, m_EnvironmentResolution, m_EnvironmentBuffer.data());
        else
            m_UpdateManager->RemoveEnvironment(guid);
    }
    m_UpdateManager->MarkAllForUpdate();
    // Stored after a failed render too, so the same sky is not rendered each frame;
    // ForceEnvironmentUpdate() asks for another try.
    m_EnvironmentHash = hash;
}

void EnlightenRuntimeManager::ForceEnvironmentUpdate()
{
    // All bits set stands for a value that no real hash is expected to have, so the next
    // UpdateEnvironment() sees a difference.
    m_EnvironmentHash.u64[0] = m_EnvironmentHash.u64[1] = ~uint64_t(0);
}

// Queues the system that the renderer belongs to, not the renderer alone, so its whole albedo and
// emission are rendered again. False means that the mapping knows no system for it.
bool EnlightenRuntimeManager::UpdateMaterials(int32_t rendererInstanceID)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const Hash128 system = settings->GetEnlightenSceneMapping().GetRendererInputSystemHash(rendererInstanceID);
    if (!system.IsValid())
        return false;
    InsertIntoAlbedoRefreshQueue(ToGuid(system));
    return true;
}

void EnlightenRuntimeManager::UpdateAllMaterials()
{
    for (const auto& entry : m_LiveSystems)
        InsertIntoAlbedoRefreshQueue(entry.first);
}

// ---- Lights

void EnlightenRuntimeManager::UpdateLights()
{
    if (m_UpdateManager == nullptr)
        return;
    // The list stays empty while real-time lightmaps are off, which turns all current lights into
    // removals.
    std::vector<SharedLightData*> lights;
    const GISettings* gi = GetActiveGISettings();
    if (gi != nullptr && gi->m_EnableRealtimeLightmaps)
        CollectRealtimeGILights(lights);
    Hash128Set wanted;
    std::map<Hash128, SharedLightData*> byKey;
    for (SharedLightData* light : lights)
    {
        // The key is computed from the light's data and serves as its identity. A changed light
        // therefore shows up as one removal and one addition, and unchanged lights cost no call to
        // the kit.
        const Hash128 key = ComputeLightKey(*light);
        wanted.Add(key);
        // emplace keeps the first of several lights with equal keys, so they reach the kit as one.
        byKey.emplace(key, light);
    }
    std::vector<Hash128> added, removed;
    if (ComputeSetDifference(m_CurrentLights, wanted, added, removed) == 0)
        return;
    ApplyLightChanges(added, removed, byKey);
}

void EnlightenRuntimeManager::ApplyLightChanges(const std::vector<Hash128>& added, const std::vector<Hash128>& removed,
                                                const std::map<Hash128, SharedLightData*>& lights)
{
    // A changed light leaves the kit under its old key and comes back under its new one.
    for (const Hash128& key : removed)
    {
        m_UpdateManager->RemoveLight(ToGuid(key));
        m_CurrentLights.Remove(key);
    }
    for (const Hash128& key : added)
    {
        // Made current whether or not it can be sent. Otherwise a light that the kit can't take
        // would appear as a change in every frame.
        m_CurrentLights.Add(key);
        const auto found = lights.find(key);
        if (found != lights.end())
            EnqueueLightUpdate(key, *found->second);
    }
}

void EnlightenRuntimeManager::EnqueueLightUpdate(const Hash128& key, const SharedLightData& light)
{
    // Lights of a type the kit lacks, or without bounce, stay current but are not sent.
    Enlighten::InputLight record;
    if (BuildInputLight(light, record))
        m_UpdateManager->UpdateLight(ToGuid(key), record);
}

// Built at the first request and then shared. The manager holds one reference of its own, which
// the destructor gives back, so a caller that keeps the table longer needs its own.
TolvaInputLightFalloffTable* EnlightenRuntimeManager::GetInputLightFalloffTable()
{
    if (m_FalloffTable == nullptr)
    {
        Enlighten::InputLightFalloffTable table;
        Enlighten::BuildDefaultInputLightFalloffTable(table);
        BuildInputLightFalloffTable(table);
        m_FalloffTable = TOLVA_NEW(TolvaInputLightFalloffTable, kMemGI)(table.values, 16);
        m_FalloffTable->AddRef();
    }
    return m_FalloffTable;
}

// ---- Albedo and emission

bool EnlightenRuntimeManager::RunAlbedoRefreshStep(const EnlightenSceneMapping& mapping)
{
    const size_t lengthAtStart = m_AlbedoRefreshQueue.size();
    const size_t lengthBefore = m_RefreshQueueLengthBefore;
    // Stored before the queue is processed, so the next frame compares the lengths at the start of
    // both frames. New entries that arrive in between can hide the progress.
    m_RefreshQueueLengthBefore = lengthAtStart;
    if (ProcessAlbedoRefreshQueue(8, mapping))
        return true;
    // Unfinished: wait while the queue shrinks, but not more than a few frames in a row.
    ++m_UnfinishedRefreshFrames;
    // If the queue is shorter than a frame ago, the step waits whatever the count says. With the
    // length stuck at 9 and the count starting at 0, four frames wait; the fifth sets the count
    // back and lets the frame go on with part of the albedo still old.
    if (lengthAtStart < lengthBefore || m_UnfinishedRefreshFrames < 5)
        return false;
    m_UnfinishedRefreshFrames = 0;
    return true;
}

void EnlightenRuntimeManager::RunAlbedoApplyStep()
{
    if (m_AlbedoApplyQueue.empty())
        return;
    const uint64_t start = m_TickSource();
    // The 8000000 ns are 8 ms, checked before each entry, so one slow entry can run past them.
    while (!m_AlbedoApplyQueue.empty() && m_TickSource() - start < 8000000u)
    {
        if (!ApplyAlbedo(m_AlbedoApplyQueue.front()))
        {
            // It stays at the front for the next frame; retrying now would fail the same way.
            ErrorString("Failed to issue albedo update.");
            break;
        }
        // Erased only after success, and after the last use of the reference that front()
        // returned.
        m_AlbedoApplyQueue.erase(m_AlbedoApplyQueue.begin());
    }
    // The kit is asked to solve again only when the whole queue is through, not after each part of
    // it.
    if (m_AlbedoApplyQueue.empty())
        m_UpdateManager->MarkAllForUpdate();
    // Goes up in each frame that began with entries, even if none of them could be applied.
    ++m_AlbedoVersion;
}

// Handles at least one system a call, whatever the budget, so the queue always moves on. The time
// is tested only while entries remain, so finishing the last one returns true even when it ran
// over.
bool EnlightenRuntimeManager::ProcessAlbedoRefreshQueue(int32_t budgetMs, const EnlightenSceneMapping& mapping)
{
    const uint64_t start = m_TickSource();
    while (!m_AlbedoRefreshQueue.empty())
    {
        const Geo::GeoGuid guid = m_AlbedoRefreshQueue.front();
        if (RefreshSystemAlbedoAndEmission(guid, mapping))
            InsertSorted(m_AlbedoApplyQueue, guid);
        // Also removes a system whose refresh failed; it is not tried again until something queues
        // it anew.
        EraseSorted(m_AlbedoRefreshQueue, guid);
        if (!m_AlbedoRefreshQueue.empty() && ElapsedMilliseconds(start) >= budgetMs)
            return false;
    }
    return true;
}

// Renders the system's albedo and emission into its texel arrays and rebuilds the kit buffers from
// them. On true the caller moves the GUID to the apply queue, where the buffers are handed to the
// kit. On false the GUID is not queued there.
bool EnlightenRuntimeManager::RefreshSystemAlbedoAndEmission(const Geo::GeoGuid& guid, const EnlightenSceneMapping& mapping)
{
    auto hash = m_SystemData.find(guid);
    RadiosityData* data = hash != m_SystemData.end() ? m_DataManager.FindSystem(hash->second) : nullptr;
    if (data == nullptr)
        return false;
    uint8_t* albedoTexels = data->GetAlbedoTextureData();
    uint16_t* emissiveTexels = data->GetEmissiveTextureData();
    if (albedoTexels == nullptr || emissiveTexels == nullptr || data->GetAlbedoBuffer() == nullptr ||
        data->GetEmissiveBuffer() == nullptr || data->GetDynamicMaterialWorkspace() == nullptr ||
        data->materialData == nullptr)
        return false;
    int32_t width = 0, height = 0;
    if (!data->GetOutputSize(width, height))
        return false;

    // The system's renderers, as far as the mapping's renderer table holds them.
    std::vector<GIRenderItem> items;
    Hash128 inputHash;
    // A system's GUID holds the bytes of its input hash, as ToGuid() wrote them, and the mapping
    // is searched by that hash.
    std::memcpy(inputHash.u64, guid.bytes, 16);
    const int32_t systemIndex = mapping.FindSystemIndex(inputHash);
    const EnlightenRendererInformation* renderers = mapping.GetSystemRenderers(systemIndex);
    if (renderers != nullptr)
    {
        // The position in the table limits the stored count. With 100 renderers, a first index of
        // 95 and a count of 10, only 5 are taken; a negative count gives none.
        const size_t first = size_t(renderers - mapping.m_Renderers.data());
        const size_t count = std::min(size_t(std::max(mapping.GetSystemRendererCount(systemIndex), 0)),
                                      mapping.m_Renderers.size() - first);
        for (size_t i = 0; i < count; ++i)
        {
            GIRenderItem item;
            item.instanceID = renderers[i].renderer;
            const Vector4f st = GetRendererRealtimeLightmapST(nullptr, renderers[i]);
            const float values[4] = {st.x, st.y, st.z, st.w};
            std::memcpy(item.lightmapST, values, sizeof(values));
            items.push_back(item);
        }
    }

    const size_t texels = size_t(width) * size_t(height);
    // Rendered at twice the size each way, into a buffer of the output size: an output of 64 by 32
    // asks for 128 by 64 and holds 8192 bytes. The temporary buffer keeps a failed render from
    // spoiling the stored texels.
    std::vector<uint8_t> albedo(texels * 4);
    if (!RenderAlbedo(2 * width, 2 * height, items.data(), items.size(), albedo.data(), 1, 1, kMetaPassAlbedo, true,
                      data->chartMap))
        return false;
    std::memcpy(albedoTexels, albedo.data(), albedo.size());
    std::vector<uint16_t> emission(texels * 4);
    if (!RenderEmission(2 * width, 2 * height, items.data(), items.size(), emission.data(), 1, 1,
                        kMetaPassEmissionRealtime, true, data->chartMap))
        return false;
    std::memcpy(emissiveTexels, emission.data(), emission.size() * sizeof(uint16_t));
    // The kit's solve may be reading the buffers it was handed.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    if (!Enlighten::InitialiseAlbedoBufferFromTexture(albedoTexels, width, height, data->GetAlbedoBuffer()))
        return false;
    return Enlighten::InitialiseEmissiveBufferFromTexture(data->GetDynamicMaterialWorkspace(), data->materialData,
                                                          emissiveTexels, width, height, data->GetEmissiveBuffer());
}

bool EnlightenRuntimeManager::ApplyAlbedo(const Geo::GeoGuid& guid)
{
    // An unknown GUID leads to an invalid hash, for which no data is expected, and ends in the
    // message below.
    auto found = m_SystemData.find(guid);
    const Hash128 hash = found != m_SystemData.end() ? found->second : Hash128();
    RadiosityData* data = m_DataManager.FindSystem(hash);
    if (data == nullptr)
    {
        ErrorStringMsg("Failed to apply albedo. SystemCoreData %s not found.", HashDigits(hash).c_str());
        return false;
    }
    Enlighten::AlbedoBuffer* albedo = data->GetAlbedoBuffer();
    Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    if (albedo == nullptr || emissive == nullptr || workspace == nullptr || data->materialData == nullptr)
    {
        ErrorStringMsg("ApplyAlbedo: missing buffer... albedo:%p emissive:%p materialWS:%p materialData:%p.",
                       static_cast<void*>(albedo), static_cast<void*>(emissive), static_cast<void*>(workspace),
                       static_cast<void*>(data->materialData));
        return false;
    }
    // A buffer the kit refuses to ready (one never filled, say) is not handed over: the
    // entry is tried again.
    if (!Enlighten::UpdateAlbedoBuffer(workspace, data->materialData, albedo) ||
        !Enlighten::UpdateEmissiveBuffer(workspace, data->materialData, emissive))
        return false;
    // The kit gets pointers to buffers that belong to the loaded data. This is why SyncSystems()
    // takes a system out of the kit before unloading its data.
    m_UpdateManager->SetSystemAlbedoData(guid, Enlighten::SystemAlbedoData{albedo, emissive});
    return true;
}

// Sets one renderer's emission without rendering the system again. It returns false if the
// renderer has no entry in the mapping or its system index is out of range.
bool EnlightenRuntimeManager::SetEmissive(Object* renderer, const ColorRGBAf& colour)
{
    const LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return false;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    const EnlightenRendererInformation* record =
        mapping.FindRendererInformation(renderer != nullptr ? renderer->GetInstanceID() : 0);
    if (record == nullptr || record->systemId < 0 || size_t(record->systemId) >= mapping.m_Systems.size())
        return false;
    const EnlightenSystemInformation& system = mapping.m_Systems[size_t(record->systemId)];
    if (!SetSystemEmissiveColour(record->instanceHash, m_DataManager.FindSystem(system.radiositySystemHash), colour))
        return false;
    // Two hashes are in play: the data was found by the radiosity hash, while the kit's GUID comes
    // from the input hash. The entry goes straight to the apply queue, because the emissive buffer
    // has just been rebuilt.
    InsertSorted(m_AlbedoApplyQueue, ToGuid(system.inputSystemHash));
    return true;
}

bool EnlightenRuntimeManager::SetSystemEmissiveColour(const Hash128& instanceHash, RadiosityData* data,
                                                      const ColorRGBAf& colour)
{
    if (data == nullptr)
        return false;
    Enlighten::DynamicMaterialWorkspace* workspace = data->GetDynamicMaterialWorkspace();
    uint16_t* emissiveTexels = data->GetEmissiveTextureData();
    Enlighten::EmissiveBuffer* emissive = data->GetEmissiveBuffer();
    if (workspace == nullptr || emissiveTexels == nullptr || emissive == nullptr || data->materialData == nullptr)
        return false;
    // The three colour channels are converted to linear for the kit; alpha is passed on as it is.
    const float linear[4] = {ShaderGammaToLinear(colour.r), ShaderGammaToLinear(colour.g), ShaderGammaToLinear(colour.b),
                             colour.a};
    Geo::GeoGuid mask;
    std::memset(mask.bytes, 0xFF, sizeof(mask.bytes));
    const Geo::GeoGuid instance = ToGuid(instanceHash);
    // The kit says how much scratch memory its lookup needs. A size of 0 means no allocation, and
    // the calls below get null.
    const size_t lookupSize = Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data->materialData);
    void* lookup = lookupSize > 0 ? Geo::AlignedMalloc(lookupSize, 16) : nullptr;
    // The kit's solve may be reading the workspace's system buffers.
    if (m_UpdateManager != nullptr)
        m_UpdateManager->FlushAndWait();
    const bool set =
        Enlighten::InitialiseMaterialEmissiveAsDynamic(workspace, data->materialData, instance, mask, lookup) &&
        Enlighten::SetMaterialEmissiveColour(workspace, data->materialData, instance, mask, linear, lookup);
    // Freed before the result is looked at, so success and failure both give the memory back.
    Geo::AlignedFree(lookup);
    int32_t width = 0, height = 0;
    if (!set || !data->GetOutputSize(width, height))
        return false;
    // The stored emissive texels are reused; the new colour comes in through the workspace, and
    // only the kit's buffer is built again.
    return Enlighten::InitialiseEmissiveBufferFromTexture(workspace, data->materialData, emissiveTexels, width, height,
                                                          emissive);
}
