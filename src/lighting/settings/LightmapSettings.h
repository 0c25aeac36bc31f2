#pragma once
// LightmapSettings: what a scene's renderers need to find their baked and real-time lightmaps
// (class ID 157, manager-table entry 26 for the active scene). Additive loads append their
// lightmaps and GI systems to the active manager and shift their renderers' indices; unloads
// cut them out again; an active-scene change moves the whole accumulated state over.
//
// What render loops and culling jobs read lives in a reference-counted block that writers
// copy before changing whenever anybody else holds it, so a frame in flight keeps its snapshot.
#include <atomic>
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/Vector4f.h"
#include "graphics/gi/EnlightenSceneMapping.h"
#include "graphics/gi/GISettings.h"
#include "graphics/textures/Cubemap.h" // PPtr<Texture2D>
#include "lighting/settings/LightingTransferTypes.h"
#include "objects/managers/GameManager.h"

class LightProbes;
class LoadedObjectQueues;
class Texture2D;

inline constexpr int32_t kLightmapSettingsClassID = 157;
// The most lightmaps the active manager holds; 65534 and 65535 are index markers.
inline constexpr int32_t kMaxLightmapCount = 65533;
inline constexpr uint16_t kLightmapIndexNotLightmapped = 0xFFFF;
inline constexpr uint16_t kLightmapIndexFirstMarker = 0xFFFE;
// A renderer index that names a lightmap rather than a marker.
inline bool IsLightmapIndex(uint16_t index) { return index < kLightmapIndexFirstMarker; }

enum LightmapsMode : int32_t
{
    kNonDirectionalLightmapsMode = 0,
    kDirectionalLightmapsMode = 1,
};
const char* GetLightmapsModeName(int32_t mode);

// One lightmap: colour, directional and shadow-mask textures (version 2; version 1 kept an
// indirect lightmap where the directional one is now).
struct LightmapData
{
    ObjectReferenceField<Texture2D> m_Lightmap;
    ObjectReferenceField<Texture2D> m_DirLightmap;
    ObjectReferenceField<Texture2D> m_ShadowMask;

    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Lightmap, "m_Lightmap");
        transfer.Transfer(m_DirLightmap, "m_DirLightmap");
        transfer.Transfer(m_ShadowMask, "m_ShadowMask");
        if constexpr (TransferFunction::kIsConverting)
        {
            if (transfer.IsVersionSmallerOrEqual(1))
                transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
        }
    }
};

// Three graphics texture IDs of one table entry.
struct LightmapTextureEntry
{
    int32_t textures[3] = {0, 0, 0};
};

// The slice of a list one loaded scene contributed.
struct SceneIndexRange
{
    int32_t sceneHandle = 0;
    int32_t first = 0;
    int32_t count = 0;
};

// The index of the first range of the scene, or -1.
int32_t FindSceneIndexRange(const dynamic_array<SceneIndexRange>& ranges, int32_t sceneHandle);
void AppendSceneIndexRange(int32_t sceneHandle, int32_t first, int32_t count, dynamic_array<SceneIndexRange>& ranges);

// Where a cut shifts the indices at and above threshold; threshold -1 with shift 0 is none.
struct IndexShift
{
    int32_t threshold = -1;
    int32_t shift = 0;
};

class LightmapSettingsSharedData
{
public:
    explicit LightmapSettingsSharedData(MemLabelId label);
    LightmapSettingsSharedData(const LightmapSettingsSharedData& other, MemLabelId label);
    LightmapSettingsSharedData& operator=(const LightmapSettingsSharedData&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // The holder that brings the count to 0 frees the block.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Out-of-range indices read an all-zero entry.
    const LightmapTextureEntry& GetBakedEntry(uint32_t index) const { return index < m_Baked.size() ? m_Baked[index] : kNoTextures; }
    const LightmapTextureEntry& GetRealtimeEntry(uint32_t index) const
    {
        return index < m_Realtime.size() ? m_Realtime[index] : kNoTextures;
    }
    static const LightmapTextureEntry kNoTextures;

    MemLabelId m_Label;
    int32_t m_LightmapsMode = kDirectionalLightmapsMode;
    bool m_HasShadowMask = false;
    dynamic_array<LightmapTextureEntry> m_Baked;
    dynamic_array<LightmapTextureEntry> m_Realtime;
    GISettings m_GISettings;

    // Only Release frees a block.
    ~LightmapSettingsSharedData() = default;

private:
    std::atomic<int32_t> m_RefCount{1};
};

class LightmapSettings : public LevelGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(LightmapSettings, LevelGameManager)
public:
    static constexpr int kSerializeVersion = 11;

    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    // The block, made when there is none (no reference taken).
    LightmapSettingsSharedData& GetSharedData();
    // The block with one more reference; the caller releases it.
    LightmapSettingsSharedData* AcquireSharedData();
    // Copy-on-write: a block somebody else holds is replaced by a private copy.
    void UnshareData();

    void RebuildLightmapTextures();
    void SetRealtimeLightmapTextures(const LightmapTextureEntry* entries, int32_t count);

    // Refuses (with the error) a total of more than kMaxLightmapCount lightmaps.
    bool CanAppendLightmaps(size_t count) const;
    bool AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    IndexShift RemoveSceneLightmaps(int32_t sceneHandle);

    Vector4f GetLightmapDecodeValues() const;
    Vector4f GetRealtimeLightmapDecodeValues() const;

    // Single-scene loads: one range of the scene's lightmaps and GI systems.
    void AssignSingleSceneRanges(int32_t sceneHandle);
    // Additive loads: the loaded scene's lightmaps and systems join this manager.
    void MergeAdditiveScene(int32_t sceneHandle, const LoadedObjectQueues& loaded);
    // Active-scene changes: this manager takes over the old one's accumulated state.
    void TakeOverFrom(LightmapSettings& old);

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    const dynamic_array<SceneIndexRange>& GetLightmapRanges() const { return m_LightmapRanges; }
    EnlightenSceneMapping& GetEnlightenSceneMapping() { return m_EnlightenSceneMapping; }
    const EnlightenSceneMapping& GetEnlightenSceneMapping() const { return m_EnlightenSceneMapping; }
    int32_t GetLightmapsMode() const { return m_SharedData != nullptr ? m_SharedData->m_LightmapsMode : kDirectionalLightmapsMode; }
    void SetLightmapsMode(int32_t mode);
    const GISettings& GetGISettings() { return GetSharedData().m_GISettings; }
    // Unshares first.
    GISettings& GetWritableGISettings();
    bool GetUseShadowmask() const { return m_UseShadowmask; }
    void SetUseShadowmask(bool use) { m_UseShadowmask = use; }
    int32_t GetLightProbesInstanceID() const { return m_LightProbes.m_InstanceID; }
    void SetLightProbesInstanceID(int32_t id) { m_LightProbes.m_InstanceID = id; }
    // The light probes, loaded when needed; null for none or an object of another class.
    LightProbes* GetLightProbes() const;
    // The light probes resolve and hold at least one probe position (resp. tetrahedron).
    bool HasLightProbes() const;
    bool HasLightProbeTetrahedra() const;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    LightmapSettingsSharedData* m_SharedData;
    ObjectReferenceField<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<SceneIndexRange> m_LightmapRanges;
    EnlightenSceneMapping m_EnlightenSceneMapping;
    bool m_UseShadowmask;
};

// Entry 26 of the manager table; null while none is loaded.
LightmapSettings* GetLightmapSettings();
// The active manager's GI scene mapping; null while none is loaded.
const EnlightenSceneMapping* GetActiveSceneMapping();

// The texture's graphics ID, or the built-in black texture's for null.
int32_t GetTextureIDOrBlack(const Texture2D* texture);

// Scene hooks of the active manager. Load modes 0 and 2 are single loads, 1 and 5 additive.
void LightmapSettingsOnSceneLoaded(int32_t sceneHandle, const LoadedObjectQueues& loaded, int32_t loadMode);
void LightmapSettingsOnSceneUnloaded(int32_t sceneHandle);
void LightmapSettingsOnActiveSceneChanged(int32_t oldScene, int32_t newScene);
// Registers (once) and unregisters the two scene callbacks and the scene-load hook.
void RegisterLightmapSettingsCallbacks();
void UnregisterLightmapSettingsCallbacks();
