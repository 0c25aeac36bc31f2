#pragma once
// The run-time tables that tie renderers to the real-time global-illumination systems, the
// systems to their atlases and terrains to their chunk systems. Additively loaded scenes
// append their mapping as one more scene range; unloading a scene cuts its range out again.
// Every lookup answers null, 0, -1 or false when it finds nothing or an index is out of range
// (the tables come from stored scene data).
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/hash/Hash128.h"
#include "core/math/Vector4f.h"

struct EnlightenRendererInformation
{
    int32_t renderer = 0; // instance ID
    Vector4f dynamicLightmapSTInSystem{1, 1, 0, 0};
    int32_t systemId = -1;
    Hash128 instanceHash;
};

struct EnlightenSystemInformation
{
    int32_t rendererIndex = 0;
    int32_t rendererSize = 0;
    int32_t atlasIndex = 0;
    int32_t atlasOffsetX = 0;
    int32_t atlasOffsetY = 0;
    Hash128 inputSystemHash;
    Hash128 radiositySystemHash;
};

struct EnlightenSystemAtlasInformation
{
    int32_t atlasSize = 0;
    Hash128 atlasHash;
    int32_t firstSystemId = 0;
};

// A terrain's chunk systems: numChunksInX x numChunksInY consecutive systems from
// firstSystemId, in row order.
struct EnlightenTerrainChunksInformation
{
    int32_t firstSystemId = 0;
    int32_t numChunksInX = 0;
    int32_t numChunksInY = 0;
};

// The systems one loaded scene brought.
struct EnlightenSceneRange
{
    uint64_t reserved[2] = {0, 0};
    int32_t sceneHandle = 0;
    int32_t firstSystem = 0;
    int32_t systemCount = 0;
};

class EnlightenSceneMapping
{
public:
    EnlightenSceneMapping();

    dynamic_array<EnlightenRendererInformation> m_Renderers;
    dynamic_array<EnlightenSystemInformation> m_Systems;
    dynamic_array<Hash128> m_Probesets;
    dynamic_array<EnlightenSystemAtlasInformation> m_SystemAtlases;
    dynamic_array<EnlightenTerrainChunksInformation> m_TerrainChunks;
    dynamic_array<EnlightenSceneRange> m_SceneRanges;

    // Lookups.
    const EnlightenRendererInformation* GetSystemRenderers(int32_t systemIndex) const;
    int32_t GetSystemRendererCount(int32_t systemIndex) const;
    const EnlightenRendererInformation* FindRendererInformation(int32_t rendererInstanceID) const;
    // Two zero words when the renderer has no record.
    Hash128 GetRendererInputSystemHash(int32_t rendererInstanceID) const;
    int32_t FindSystemIndex(const Hash128& inputSystemHash) const;
    const EnlightenSystemInformation* FindSystem(const Hash128& inputSystemHash) const;
    const EnlightenSystemAtlasInformation* GetSystemAtlas(const EnlightenSystemInformation& system) const;
    const EnlightenSystemAtlasInformation* FindSystemAtlas(const Hash128& inputSystemHash) const;
    void CollectRadiositySystemHashes(dynamic_array<Hash128>& out) const;
    void CollectProbeSetHashes(dynamic_array<Hash128>& out) const;
    bool FindTerrainChunks(int32_t terrainInstanceID, int32_t& firstSystem, int32_t& numChunksInX, int32_t& numChunksInY) const;
    // The chunk's place in the terrain as (scale x, scale y, offset x, offset y).
    bool GetTerrainChunkScaleOffset(int32_t terrainInstanceID, const Hash128& inputSystemHash, Vector4f& scaleOffset) const;
    bool GetTerrainChunkCounts(const Hash128& inputSystemHash, int32_t& numChunksInX, int32_t& numChunksInY) const;
    int32_t FindSceneRange(int32_t sceneHandle) const;

    // Empties the ranges; a mapping with systems gets one range of all of them for the scene.
    void SetSingleSceneRange(int32_t sceneHandle);
    // Appends the mapping of a newly loaded scene as one more range (probe sets are not merged).
    void AppendScene(int32_t sceneHandle, const EnlightenSceneMapping& other);
    // Cuts range `rangeIndex` out. Answers -1 in the low word (high word 0) when it was the last
    // range; otherwise one past the last removed atlas in the low word and minus the number of
    // removed atlases in the high word, for shifting the renderers' dynamic lightmap indices.
    uint64_t RemoveScene(int32_t rangeIndex);

    // Rebuilt after every change of the renderer records.
    void RebuildRendererLookup();

private:
    const EnlightenSystemInformation* GetSystem(int32_t index) const;

    // (renderer instance ID, record index), sorted by ID, one pair per ID (the first record).
    struct RendererLookupEntry
    {
        int32_t instanceID;
        int32_t index;
    };
    dynamic_array<RendererLookupEntry> m_RendererLookup;
};

// The record's scale-offset within its system, or, when the renderer has a scale-offset of
// its own (sx, sy, ox, oy), the record's re-expressed relative to it.
Vector4f GetRendererRealtimeLightmapST(const Vector4f* rendererScaleOffset, const EnlightenRendererInformation& record);

