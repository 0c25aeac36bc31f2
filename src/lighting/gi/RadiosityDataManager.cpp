/*
 * Owns the decoded GI data of systems and probe sets, keyed by hash. Readers decode a chunk and
 * hand it to a record; a system core or probe set that loads completely is also listed as newly
 * loaded. CommitNewlyLoaded moves those hashes to the loaded lists, which the "not in" removals
 * compare with a wanted set. Removing an entry deletes its record with everything it owns.
 * Run-time buffers are built later, when an accessor first finds its buffer null.
 */
#include "lighting/gi/RadiosityDataManager.h"

#include <cstring>

#include "core/memory/MemoryManager.h"

namespace
{
// The hashes of the loaded set that the wanted set lacks.
std::vector<Hash128> OnlyIn(const Hash128Set& loaded, const Hash128Set& wanted)
{
    std::vector<Hash128> only;
    const std::vector<Hash128>& a = loaded.Sorted();
    const std::vector<Hash128>& b = wanted.Sorted();
    // Both lists are sorted, so one forward pass is enough and j never goes back. With loaded 1,
    // 3, 5 and wanted 3, 4, the pass keeps 1, skips 3, moves past 3 and 4, and keeps 5.
    size_t j = 0;
    for (const Hash128& hash : a)
    {
        while (j < b.size() && b[j] < hash)
            ++j;
        if (j == b.size() || b[j] != hash)
            only.push_back(hash);
    }
    return only;
}
} // namespace

// ---- RadiosityData

RadiosityData::~RadiosityData()
{
    // Runs on partly filled records too, even ones holding a single chunk, so each of these free
    // functions is called with null pointers and must accept them.
    Enlighten::FreeInputWorkspace(inputWorkspace);
    FreeVisibilityData(visibilityData);
    Enlighten::FreeRadSystemCore(systemCore);
    Enlighten::FreeClusterAlbedoWorkspaceMaterialData(materialData);
    Enlighten::ReleaseRgbxTexture(rgbxTexture);
    FreeChartMap(chartMap);
    FreeRuntimeBuffers();
}

void RadiosityData::FreeRuntimeBuffers()
{
    // The two texture arrays come from the engine allocator and the other three buffers from the
    // Geo one; each must go back to its own. The pointers are then nulled so that the accessors
    // know to build again.
    TOLVA_FREE(kMemGI, albedoTextureData);
    TOLVA_FREE(kMemGI, emissiveTextureData);
    Geo::AlignedFree(dynamicMaterialWorkspace);
    Geo::AlignedFree(albedoBuffer);
    Geo::AlignedFree(emissiveBuffer);
    albedoTextureData = nullptr;
    emissiveTextureData = nullptr;
    dynamicMaterialWorkspace = nullptr;
    albedoBuffer = nullptr;
    emissiveBuffer = nullptr;
}

bool RadiosityData::GetOutputSize(int32_t& width, int32_t& height) const
{
    return Enlighten::GetOutputSize(systemCore, 1, width, height);
}

bool RadiosityData::CreateRuntimeBuffers()
{
    int32_t width = 0, height = 0;
    // Checked before anything is freed, so a call that lacks an input leaves existing buffers
    // alone.
    if (systemCore == nullptr || materialData == nullptr || inputWorkspace == nullptr || !GetOutputSize(width, height))
        return false;
    // All five buffers are replaced together. A pointer taken earlier from any accessor is stale
    // after a rebuild.
    FreeRuntimeBuffers();
    // A size of zero leaves the pointer null, which makes the final result false. The same holds
    // for the two buffers below.
    if (const size_t size = Enlighten::CalcMaterialWorkspaceSize(materialData))
        dynamicMaterialWorkspace = Enlighten::InitialiseMaterialWorkspace(materialData, Geo::AlignedMalloc(size, 16));
    if (const size_t size = Enlighten::CalcAlbedoBufferSize(inputWorkspace, width, height))
        albedoBuffer = Enlighten::CreateAlbedoBuffer(inputWorkspace, width, height, Geo::AlignedMalloc(size, 16));
    if (const size_t size = Enlighten::CalcEmissiveBufferSize(inputWorkspace, width, height))
        emissiveBuffer = Enlighten::CreateEmissiveBuffer(inputWorkspace, width, height, Geo::AlignedMalloc(size, 16));
    // Widened before multiplying so the product is not computed in 32-bit int. A 64 by 32 output
    // has 2048 texels: 8192 bytes of albedo at 4 each and 16384 of emission at 8 each.
    const size_t texels = size_t(width) * size_t(height);
    albedoTextureData = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(kMemGI, texels * 4, 16));
    emissiveTextureData = static_cast<uint16_t*>(TOLVA_MALLOC_ALIGNED(kMemGI, texels * 8, 16));
    std::memset(albedoTextureData, 0, texels * 4);
    std::memset(emissiveTextureData, 0, texels * 8);
    return dynamicMaterialWorkspace && albedoBuffer && emissiveBuffer && albedoTextureData && emissiveTextureData;
}

uint8_t* RadiosityData::GetAlbedoTextureData()
{
    // The result is ignored and the field returned as it stands, so a failed build gives null and
    // the next call tries again. The other four accessors work the same way.
    if (albedoTextureData == nullptr)
        CreateRuntimeBuffers();
    return albedoTextureData;
}

uint16_t* RadiosityData::GetEmissiveTextureData()
{
    if (emissiveTextureData == nullptr)
        CreateRuntimeBuffers();
    return emissiveTextureData;
}

Enlighten::DynamicMaterialWorkspace* RadiosityData::GetDynamicMaterialWorkspace()
{
    if (dynamicMaterialWorkspace == nullptr)
        CreateRuntimeBuffers();
    return dynamicMaterialWorkspace;
}

Enlighten::AlbedoBuffer* RadiosityData::GetAlbedoBuffer()
{
    if (albedoBuffer == nullptr)
        CreateRuntimeBuffers();
    return albedoBuffer;
}

Enlighten::EmissiveBuffer* RadiosityData::GetEmissiveBuffer()
{
    if (emissiveBuffer == nullptr)
        CreateRuntimeBuffers();
    return emissiveBuffer;
}

ProbeSetData::~ProbeSetData()
{
    Enlighten::FreeRadProbeSetCore(probeSetCore);
    FreeProbeSetPositions(positions);
}

// ---- RadiosityDataManager

RadiosityDataManager::~RadiosityDataManager()
{
    for (auto& entry : m_Systems)
        TOLVA_DELETE(entry.second, kMemGI);
    for (auto& entry : m_ProbeSets)
        TOLVA_DELETE(entry.second, kMemGI);
}

RadiosityData& RadiosityDataManager::FindOrCreateSystem(const Hash128& hash)
{
    // Indexing inserts a null entry for a new hash, and the reference lets the new record be
    // stored without a second lookup.
    RadiosityData*& slot = m_Systems[hash];
    if (slot == nullptr)
        slot = TOLVA_NEW(RadiosityData, kMemGI)();
    return *slot;
}

// The member pointer picks the record's field and the reader fills a matching pointer, so one body
// serves all the system chunk types.
template<class T, class Reader>
bool RadiosityDataManager::AddSystemChunk(const PathString& giFolder, const Hash128& hash, T* RadiosityData::*field, Reader read)
{
    T* decoded = nullptr;
    // Decoding comes before the record lookup, so a failed read neither creates an empty record
    // nor disturbs a chunk already held.
    if (!read(decoded, giFolder, hash) || decoded == nullptr)
        return false;
    RadiosityData& data = FindOrCreateSystem(hash);
    T* previous = data.*field;
    data.*field = decoded;
    if (previous != nullptr)
    {
        // A chunk read again replaces the old object, which goes with a record of its own.
        RadiosityData old;
        old.*field = previous;
    }
    return true;
}

bool RadiosityDataManager::AddInputWorkspace(const PathString& giFolder, const Hash128& hash)
{
    return AddSystemChunk(giFolder, hash, &RadiosityData::inputWorkspace, [](auto*& out, const PathString& f, const Hash128& h) {
        return ReadIwsFile(out, f, h, 0);
    });
}

bool RadiosityDataManager::AddVisibilityData(const PathString& giFolder, const Hash128& hash)
{
    return AddSystemChunk(giFolder, hash, &RadiosityData::visibilityData, [](auto*& out, const PathString& f, const Hash128& h) {
        return ReadVisFile(out, f, h, 0);
    });
}

bool RadiosityDataManager::AddMaterialData(const PathString& giFolder, const Hash128& hash)
{
    return AddSystemChunk(giFolder, hash, &RadiosityData::materialData, [](auto*& out, const PathString& f, const Hash128& h) {
        return ReadCawFile(out, f, h, 0);
    });
}

bool RadiosityDataManager::AddSystemCore(const PathString& giFolder, const Hash128& hash)
{
    if (!AddSystemChunk(giFolder, hash, &RadiosityData::systemCore, [](auto*& out, const PathString& f, const Hash128& h) {
            return ReadRscFile(out, f, h, 0);
        }))
        return false;
    const bool rest = AddSystemChunk(giFolder, hash, &RadiosityData::rgbxTexture,
                                     [](auto*& out, const PathString& f, const Hash128& h) { return ReadRgbFile(out, f, h, 0); }) &&
                      AddSystemChunk(giFolder, hash, &RadiosityData::chartMap,
                                     [](auto*& out, const PathString& f, const Hash128& h) { return ReadEcmFile(out, f, h, 0); });
    // The whole record goes, including any workspace, visibility or material data added to it
    // earlier.
    if (!rest)
    {
        RemoveSystem(hash);
        return false;
    }
    // Only a complete core lists the system as newly loaded; the other chunk adders leave the
    // lists untouched.
    m_NewlyLoadedSystems.Add(hash);
    return true;
}

bool RadiosityDataManager::AddProbeSet(const PathString& giFolder, const Hash128& hash)
{
    Enlighten::RadProbeSetCore* core = nullptr;
    if (!ReadRpcFile(core, giFolder, hash, 0) || core == nullptr)
        return false;
    ProbeSetData*& slot = m_ProbeSets[hash];
    if (slot == nullptr)
        slot = TOLVA_NEW(ProbeSetData, kMemGI)();
    // A record loaded before still holds its old core here, while a new one holds null.
    Enlighten::FreeRadProbeSetCore(slot->probeSetCore);
    slot->probeSetCore = core;
    ProbeSetPositions* positions = nullptr;
    if (!ReadPosFile(positions, giFolder, hash, 0) || positions == nullptr)
    {
        // Since the core is already in place, this also discards a record that was complete before
        // the call.
        RemoveProbeSet(hash);
        return false;
    }
    FreeProbeSetPositions(slot->positions);
    slot->positions = positions;
    m_NewlyLoadedProbeSets.Add(hash);
    return true;
}

void RadiosityDataManager::RemoveSystem(const Hash128& hash)
{
    auto it = m_Systems.find(hash);
    if (it != m_Systems.end())
    {
        TOLVA_DELETE(it->second, kMemGI);
        m_Systems.erase(it);
    }
    // The hash is read again after the erase, so callers must not pass a reference to the map's
    // own key. The lists are cleaned even when no record was found.
    m_LoadedSystems.Remove(hash);
    m_NewlyLoadedSystems.Remove(hash);
}

void RadiosityDataManager::RemoveProbeSet(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    if (it != m_ProbeSets.end())
    {
        TOLVA_DELETE(it->second, kMemGI);
        m_ProbeSets.erase(it);
    }
    m_LoadedProbeSets.Remove(hash);
    m_NewlyLoadedProbeSets.Remove(hash);
}

void RadiosityDataManager::CommitNewlyLoaded()
{
    // Duplicates collapse in the set, so a system loaded again is still listed once. Until this
    // runs, the "not in" removals do not consider new entries.
    m_LoadedSystems.AddAll(m_NewlyLoadedSystems);
    m_LoadedProbeSets.AddAll(m_NewlyLoadedProbeSets);
    m_NewlyLoadedSystems.Clear();
    m_NewlyLoadedProbeSets.Clear();
}

void RadiosityDataManager::RemoveSystemsNotIn(const Hash128Set& wanted)
{
    // Equal content hashes mean equal sets for this purpose, which spares the walk when nothing
    // changed.
    if (m_LoadedSystems.GetContentHash() == wanted.GetContentHash())
        return;
    // OnlyIn returns its own vector, so RemoveSystem can reorder the loaded set while this loop
    // runs.
    for (const Hash128& hash : OnlyIn(m_LoadedSystems, wanted))
        RemoveSystem(hash);
}

void RadiosityDataManager::RemoveProbeSetsNotIn(const Hash128Set& wanted)
{
    if (m_LoadedProbeSets.GetContentHash() == wanted.GetContentHash())
        return;
    for (const Hash128& hash : OnlyIn(m_LoadedProbeSets, wanted))
        RemoveProbeSet(hash);
}

void RadiosityDataManager::RemoveUnreferencedSystems(SystemReferencedFunction isReferenced, void* userData)
{
    // Collected first, because erasing from the map during its walk would invalidate the iterator.
    // The walk covers every record, including those never listed as loaded, and a null predicate
    // removes them all.
    Hash128Set unreferenced;
    for (const auto& entry : m_Systems)
        if (isReferenced == nullptr || !isReferenced(entry.first, userData))
            unreferenced.Add(entry.first);
    for (const Hash128& hash : unreferenced.Sorted())
        RemoveSystem(hash);
}

RadiosityData* RadiosityDataManager::FindSystem(const Hash128& hash)
{
    // Uses find rather than indexing, which would insert a null record for an unknown hash. The
    // store keeps ownership, so the pointer lasts until the system is removed.
    auto it = m_Systems.find(hash);
    return it == m_Systems.end() ? nullptr : it->second;
}

ProbeSetData* RadiosityDataManager::FindProbeSet(const Hash128& hash)
{
    auto it = m_ProbeSets.find(hash);
    return it == m_ProbeSets.end() ? nullptr : it->second;
}

Enlighten::InputWorkspace** RadiosityDataManager::FindInputWorkspace(const Hash128& hash)
{
    RadiosityData* data = FindSystem(hash);
    // The address stays valid while the record lives, even as the map grows, and the slot itself
    // may hold null when no workspace has been read.
    return data ? &data->inputWorkspace : nullptr;
}
