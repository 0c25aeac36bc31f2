/*
 * Keeps renderer, system, atlas and terrain chunk records for one or more scenes in flat arrays
 * that refer to each other by index. Lookups follow those indices, from a renderer to its system
 * or from a system to its atlas, and answer a failed step with null, -1, false or a default hash.
 * AppendScene puts a scene's records at the end of the arrays and RemoveScene cuts them out again;
 * both then shift the stored indices so that they still match. Both finish by rebuilding the
 * sorted renderer lookup, which FindRendererInformation depends on.
 */
#include "graphics/gi/EnlightenSceneMapping.h"

#include <algorithm>

#include "core/memory/MemLabel.h"

EnlightenSceneMapping::EnlightenSceneMapping()
    : m_Renderers(kMemGI), m_Systems(kMemGI), m_Probesets(kMemGI), m_SystemAtlases(kMemGI), m_TerrainChunks(kMemGI),
      m_SceneRanges(kMemGI), m_RendererLookup(kMemGI)
{
}

// The range check here serves the other lookups too: they pass in stored indices or the -1 of a
// failed search and get null back. The result points into m_Systems, so don't hold it across
// AppendScene or RemoveScene.
const EnlightenSystemInformation* EnlightenSceneMapping::GetSystem(int32_t index) const
{
    return index >= 0 && size_t(index) < m_Systems.size() ? &m_Systems[size_t(index)] : nullptr;
}

// Points at the first record of the system's run in m_Renderers. Only that start is checked
// against the table; the length comes from GetSystemRendererCount.
const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemRenderers(int32_t systemIndex) const
{
    const EnlightenSystemInformation* system = GetSystem(systemIndex);
    if (system == nullptr || system->rendererIndex < 0 || size_t(system->rendererIndex) >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[size_t(system->rendererIndex)];
}

int32_t EnlightenSceneMapping::GetSystemRendererCount(int32_t systemIndex) const
{
    const EnlightenSystemInformation* system = GetSystem(systemIndex);
    return system != nullptr ? system->rendererSize : 0;
}

const EnlightenRendererInformation* EnlightenSceneMapping::FindRendererInformation(int32_t rendererInstanceID) const
{
    // Binary search, valid only while m_RendererLookup is sorted by instance ID. The index found
    // is used without a range check, so a change to m_Renderers must be followed by
    // RebuildRendererLookup.
    const auto found = std::lower_bound(m_RendererLookup.begin(), m_RendererLookup.end(), rendererInstanceID,
                                        [](const RendererLookupEntry& entry, int32_t id) { return entry.instanceID < id; });
    if (found == m_RendererLookup.end() || found->instanceID != rendererInstanceID)
        return nullptr;
    return &m_Renderers[size_t(found->index)];
}

// Goes from renderer to record to system; if either is not found, the result is a
// default-constructed Hash128.
Hash128 EnlightenSceneMapping::GetRendererInputSystemHash(int32_t rendererInstanceID) const
{
    const EnlightenRendererInformation* renderer = FindRendererInformation(rendererInstanceID);
    const EnlightenSystemInformation* system = renderer != nullptr ? GetSystem(renderer->systemId) : nullptr;
    return system != nullptr ? system->inputSystemHash : Hash128();
}

// Linear scan; when several systems share a hash, the lowest index wins.
int32_t EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int32_t(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    return GetSystem(FindSystemIndex(inputSystemHash));
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation& system) const
{
    if (system.atlasIndex < 0 || size_t(system.atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system.atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    const EnlightenSystemInformation* system = FindSystem(inputSystemHash);
    return system != nullptr ? GetSystemAtlas(*system) : nullptr;
}

// Replaces the contents of out, with slot i holding the hash of system i.
void EnlightenSceneMapping::CollectRadiositySystemHashes(dynamic_array<Hash128>& out) const
{
    out.resize_initialized(m_Systems.size());
    for (size_t i = 0; i < m_Systems.size(); ++i)
        out[i] = m_Systems[i].radiositySystemHash;
}

void EnlightenSceneMapping::CollectProbeSetHashes(dynamic_array<Hash128>& out) const
{
    out.assign(m_Probesets.begin(), m_Probesets.end());
}

bool EnlightenSceneMapping::FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t& numChunksInX,
                                              int32_t& numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        // A terrain is recognised by the first renderer record of its first chunk's system. The
        // count is tested first because a system with no renderers may still hold an index that
        // lands on another system's record.
        const EnlightenRendererInformation* first = GetSystemRendererCount(chunks.firstSystemId) > 0 ? GetSystemRenderers(chunks.firstSystemId) : nullptr;
        if (first != nullptr && first->renderer == terrainInstanceID)
        {
            firstSystem = chunks.firstSystemId;
            numChunksInX = chunks.numChunksInX;
            numChunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

// The terrain's chunks are consecutive systems stored row by row, so a chunk's offset j from the
// first system gives its place in the grid.
bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(int32_t terrainInstanceID, const Hash128& inputSystemHash,
                                                       Vector4f& scaleOffset) const
{
    int32_t first = 0, x = 0, y = 0;
    // Both counts are divisors below, so zero or negative ones are turned away here.
    if (!FindTerrainChunks(terrainInstanceID, first, x, y) || x <= 0 || y <= 0)
        return false;
    for (int32_t j = 0; j < x * y; ++j)
    {
        const EnlightenSystemInformation* system = GetSystem(first + j);
        if (system == nullptr)
            return false;
        if (system->inputSystemHash == inputSystemHash)
        {
            // Scale is one chunk's share of the terrain, offset its column and row. With x = 4, y
            // = 2 and j = 5 the chunk is in column 1, row 1, giving scale (0.25, 0.5) and offset
            // (0.25, 0.5).
            scaleOffset = Vector4f(1.0f / float(x), 1.0f / float(y), float(j % x) / float(x), float(j / x) / float(y));
            return true;
        }
    }
    return false;
}

// Compares the hash with the first chunk's system of each terrain, so the hash of a later chunk in
// the grid does not find its terrain.
bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& numChunksInX, int32_t& numChunksInY) const
{
    for (const EnlightenTerrainChunksInformation& chunks : m_TerrainChunks)
    {
        const EnlightenSystemInformation* system = GetSystem(chunks.firstSystemId);
        if (system != nullptr && system->inputSystemHash == inputSystemHash)
        {
            numChunksInX = chunks.numChunksInX;
            numChunksInY = chunks.numChunksInY;
            return true;
        }
    }
    return false;
}

// Gives the position in m_SceneRanges that RemoveScene expects; RemoveScene accepts the -1 of a
// failed search and changes nothing.
int32_t EnlightenSceneMapping::FindSceneRange(int32_t sceneHandle) const
{
    for (size_t i = 0; i < m_SceneRanges.size(); ++i)
        if (m_SceneRanges[i].sceneHandle == sceneHandle)
            return int32_t(i);
    return -1;
}

void EnlightenSceneMapping::RebuildRendererLookup()
{
    m_RendererLookup.clear();
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_RendererLookup.push_back(RendererLookupEntry{m_Renderers[i].renderer, int32_t(i)});
    // The sort must be stable: equal IDs stay in table order, and std::unique keeps the first of
    // each run. Renderers with IDs 7, 3, 7 sort to (3, index 1), (7, index 0), (7, index 2), and
    // the last entry is dropped.
    std::stable_sort(m_RendererLookup.begin(), m_RendererLookup.end(),
                     [](const RendererLookupEntry& a, const RendererLookupEntry& b) { return a.instanceID < b.instanceID; });
    // A renderer listed twice resolves to its first record.
    const auto last = std::unique(m_RendererLookup.begin(), m_RendererLookup.end(),
                                  [](const RendererLookupEntry& a, const RendererLookupEntry& b) { return a.instanceID == b.instanceID; });
    m_RendererLookup.erase(last, m_RendererLookup.end());
}

// Gives the transform to apply after the renderer's own scale and offset so that both together
// equal st. In x, with st scale 0.5 and offset 0.25 and own scale 0.25 and offset 0.5, the result
// is scale 2 and offset -0.75: coordinate 1 becomes 0.75 through own, then 0.75 again, the same as
// 0.5 + 0.25.
Vector4f GetRendererRealtimeLightmapST(const Vector4f* rendererScaleOffset, const EnlightenRendererInformation& record)
{
    const Vector4f& st = record.dynamicLightmapSTInSystem;
    // A zero own scale can't be divided out, so st is returned unchanged, as when there is no own
    // transform.
    if (rendererScaleOffset == nullptr || rendererScaleOffset->x == 0.0f || rendererScaleOffset->y == 0.0f)
        return st;
    const Vector4f& own = *rendererScaleOffset;
    return Vector4f(st.x / own.x, st.y / own.y, st.z - own.z * st.x / own.x, st.w - own.w * st.y / own.y);
}

// Treats all systems as one scene. A mapping without systems ends with no range, whereas
// AppendScene records a range even for an empty scene.
void EnlightenSceneMapping::SetSingleSceneRange(int32_t sceneHandle)
{
    m_SceneRanges.clear();
    if (!m_Systems.empty())
    {
        EnlightenSceneRange range;
        range.sceneHandle = sceneHandle;
        range.systemCount = int32_t(m_Systems.size());
        m_SceneRanges.push_back(range);
    }
}

// other must be a different object, since its arrays are read while the ones here grow.
void EnlightenSceneMapping::AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& other)
{
    // Sizes before the append are both the first index of the new records and the amount their
    // indices must move.
    const size_t renderers = m_Renderers.size();
    const size_t systems = m_Systems.size();
    const size_t atlases = m_SystemAtlases.size();
    const size_t chunks = m_TerrainChunks.size();

    EnlightenSceneRange range;
    range.sceneHandle = sceneHandle;
    range.firstSystem = int32_t(systems);
    range.systemCount = int32_t(other.m_Systems.size());
    m_SceneRanges.push_back(range);

    for (const EnlightenRendererInformation& r : other.m_Renderers)
        m_Renderers.push_back(r);
    for (const EnlightenSystemInformation& s : other.m_Systems)
        m_Systems.push_back(s);
    for (const EnlightenSystemAtlasInformation& a : other.m_SystemAtlases)
        m_SystemAtlases.push_back(a);
    for (const EnlightenTerrainChunksInformation& t : other.m_TerrainChunks)
        m_TerrainChunks.push_back(t);

    // Only the appended records are shifted. With 10 systems and 40 renderers already here,
    // incoming system 2 with rendererIndex 5 becomes system 12 with rendererIndex 45.
    for (size_t i = renderers; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += int32_t(systems);
    for (size_t i = systems; i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += int32_t(renderers);
        m_Systems[i].atlasIndex += int32_t(atlases);
    }
    for (size_t i = atlases; i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += int32_t(systems);
    for (size_t i = chunks; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += int32_t(systems);
    RebuildRendererLookup();
}

// Relies on a scene's systems, renderers and atlases each forming one unbroken block. The result
// tells the caller how atlas indices moved: the low 32 bits hold the old index just past the
// removed atlases, the high 32 bits the negative shift for indices from there on. An invalid index
// and the last range both return kLastRange, whose shift is zero.
uint64_t EnlightenSceneMapping::RemoveScene(int32_t rangeIndex)
{
    constexpr uint64_t kLastRange = 0xFFFFFFFFu;
    if (rangeIndex < 0 || size_t(rangeIndex) >= m_SceneRanges.size())
        return kLastRange;
    const bool wasLast = size_t(rangeIndex) + 1 == m_SceneRanges.size();
    // Copied by value because its entry is erased further down.
    const EnlightenSceneRange range = m_SceneRanges[size_t(rangeIndex)];
    // Indices from stored data are kept within the tables.
    const int32_t systemCount = int32_t(m_Systems.size());
    const int32_t s = std::clamp(range.firstSystem, 0, systemCount);
    // Limited to what remains after s: with 10 systems, a range starting at 8 with count 5 removes
    // 2.
    const int32_t n = std::clamp(range.systemCount, 0, systemCount - s);

    // With no systems to remove, these stay zero, so the erases below are empty and the shifts
    // subtract nothing.
    int32_t rendererStart = 0, rendererEnd = 0, atlasStart = 0, atlasEnd = 0;
    if (n > 0)
    {
        const int32_t rendererCount = int32_t(m_Renderers.size());
        const EnlightenSystemInformation& first = m_Systems[size_t(s)];
        const EnlightenSystemInformation& last = m_Systems[size_t(s + n - 1)];
        // The renderer block runs from the first system's first record to the end of the last
        // system's run. It has to be worked out before the erases, while the system records still
        // exist.
        rendererStart = std::clamp(first.rendererIndex, 0, rendererCount);
        rendererEnd = std::clamp(last.rendererIndex + last.rendererSize, rendererStart, rendererCount);
        // Systems need not be in atlas order, so all of them are scanned. Atlas indices 4, 3, 4
        // give atlasStart 3 and atlasEnd 5.
        int32_t lowest = INT32_MAX, highest = INT32_MIN;
        for (int32_t i = s; i < s + n; ++i)
        {
            lowest = std::min(lowest, m_Systems[size_t(i)].atlasIndex);
            highest = std::max(highest, m_Systems[size_t(i)].atlasIndex);
        }
        const int32_t atlasCount = int32_t(m_SystemAtlases.size());
        atlasStart = std::clamp(lowest, 0, atlasCount);
        atlasEnd = std::clamp(highest + 1, atlasStart, atlasCount);
    }
    const int32_t h = rendererEnd - rendererStart;
    const int32_t m = atlasEnd - atlasStart;

    m_Renderers.erase(m_Renderers.begin() + rendererStart, m_Renderers.begin() + rendererEnd);
    m_Systems.erase(m_Systems.begin() + s, m_Systems.begin() + s + n);
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    m_SystemAtlases.erase(m_SystemAtlases.begin() + atlasStart, m_SystemAtlases.begin() + atlasEnd);

    // After the erase, the records that followed the removed block begin at rendererStart; earlier
    // ones belong to earlier systems and keep their indices.
    for (size_t i = size_t(rendererStart); i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= n;
    for (size_t i = size_t(s); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= h;
        m_Systems[i].atlasIndex -= m;
    }
    for (size_t i = size_t(rangeIndex); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].firstSystem -= n;
    for (size_t i = size_t(atlasStart); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= n;
    for (size_t i = 0; i < m_TerrainChunks.size();)
    {
        EnlightenTerrainChunksInformation& chunks = m_TerrainChunks[i];
        // Chunk records still hold the old system numbers, so they are compared with the old block
        // from s to s + n.
        if (chunks.firstSystemId >= s && chunks.firstSystemId < s + n)
        {
            m_TerrainChunks.erase(m_TerrainChunks.begin() + i);
            // The next record has moved into slot i, so i must not advance.
            continue;
        }
        if (chunks.firstSystemId >= s + n)
            chunks.firstSystemId -= n;
        ++i;
    }
    RebuildRendererLookup();

    if (wasLast)
        return kLastRange;
    // For atlasStart 3 and atlasEnd 5, m is 2: the low half is 5 and the high half 0xFFFFFFFE,
    // which is -2 as a signed 32-bit value.
    return (uint64_t(uint32_t(-m)) << 32) | uint64_t(uint32_t(atlasEnd));
}
