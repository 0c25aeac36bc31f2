/*
 * Keeps the lightmap list, its per-scene ranges and the GI mapping in step with the table of
 * texture IDs that rendering reads. Changes to the list end in RebuildLightmapTextures, which
 * resolves the references into the shared block, and writers of that block unshare it first. A
 * scene load assigns ranges or merges another manager's data, an unload cuts a range out and
 * shifts the indices of the remaining renderers, and an active-scene change copies the accumulated
 * lists across. These scene events arrive only while the callbacks are registered.
 */
#include "lighting/settings/LightmapSettings.h"

#include <algorithm>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "files/persistent/PersistentManager.h"
#include "files/preload/AsyncOperation.h"
#include "graphics/gi/SceneRenderers.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/settings/EnlightenSceneMappingTransfer.h"
#include "lighting/settings/SceneLevelManagers.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transfer/ObjectTransfer.h"
#include "player/settings/PlayerSettings.h"

namespace
{
// Goes through the writable accessor, so merely asking for the pointer can replace a shared block.
// Null means that no lightmap settings are loaded.
GISettings* ProvideWritableGISettings()
{
    LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetWritableGISettings() : nullptr;
}

void OnSceneLoadedHook(int32_t sceneHandle, const LoadedObjectQueues& loaded, int32_t mode)
{
    LightmapSettingsOnSceneLoaded(sceneHandle, loaded, mode);
}
} // namespace

// Only 0 is named non-directional; any other value, including an out-of-range one from old data,
// reads as directional.
const char* GetLightmapsModeName(int32_t mode) { return mode == kNonDirectionalLightmapsMode ? "Non-Directional" : "Directional"; }

// ---- Shared data ------------------------------------------------------------------------------

LightmapSettingsSharedData::LightmapSettingsSharedData(MemLabelId label)
    : m_Label(label), m_Baked(kMemDynamicArray), m_Realtime(kMemDynamicArray)
{
}

// Copies the content but not the reference count: the new block starts at 1, owned by whoever made
// it, and lives under the label passed in rather than the other block's.
LightmapSettingsSharedData::LightmapSettingsSharedData(const LightmapSettingsSharedData& other, MemLabelId label)
    : m_Label(label)
    , m_LightmapsMode(other.m_LightmapsMode)
    , m_HasShadowMask(other.m_HasShadowMask)
    , m_Baked(other.m_Baked)
    , m_Realtime(other.m_Realtime)
    , m_GISettings(other.m_GISettings)
{
}

void LightmapSettingsSharedData::Release()
{
    // The old count tells who was last: fetch_sub returning 1 means it is now 0. Acquire-release
    // ordering makes the other holders' earlier accesses complete before the block is destroyed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Copied out first, because the label is a member of the block being deleted.
        const MemLabelId label = m_Label;
        DeleteLabelled(this, label);
    }
}

const LightmapTextureEntry LightmapSettingsSharedData::kNoTextures;

// ---- The manager -------------------------------------------------------------------------------

void LightmapSettings::RegisterClass()
{
    // The description carries the functions that register and unregister the scene callbacks,
    // tying them to the class registration.
    ObjectClassDescription description{"LightmapSettings", "", kLightmapSettingsClassID, false, false,
                                       &RegisterLightmapSettingsCallbacks, nullptr, &UnregisterLightmapSettingsCallbacks};
    description.module = "Core";
    RegisterObjectClass<LightmapSettings>(description);
}
TOLVA_IMPLEMENT_OBJECT_TRANSFER(LightmapSettings)

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode)
    , m_SharedData(TOLVA_NEW(LightmapSettingsSharedData, kMemDefault)(kMemDefault))
    , m_Lightmaps(kMemDynamicArray)
    , m_LightmapRanges(kMemDynamicArray)
    , m_UseShadowmask(true)
{
}

// Gives up only the manager's own reference. A holder that called AcquireSharedData keeps the
// block alive until its own Release.
LightmapSettings::~LightmapSettings()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
}

// The texture ID table is not serialized, so it is rebuilt here from the lightmap references that
// were just loaded.
void LightmapSettings::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    RebuildLightmapTextures();
}

// Restores the shadow-mask switch and the GI settings only; the lightmap list, its ranges and the
// lightmaps mode keep their values.
void LightmapSettings::Reset()
{
    Super::Reset();
    m_UseShadowmask = true;
    UnshareData();
    GetSharedData().m_GISettings = GISettings();
}

LightmapSettingsSharedData& LightmapSettings::GetSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = TOLVA_NEW(LightmapSettingsSharedData, kMemDefault)(kMemDefault);
    return *m_SharedData;
}

LightmapSettingsSharedData* LightmapSettings::AcquireSharedData()
{
    LightmapSettingsSharedData& shared = GetSharedData();
    shared.AddRef();
    return &shared;
}

// A count of 1 means the manager is the sole holder and may write in place. With a count of 2 the
// manager moves to a copy with count 1, and the other holder keeps the old block, unchanged, with
// count 1. References into the block taken before this call may therefore no longer point at the
// manager's data.
void LightmapSettings::UnshareData()
{
    if (m_SharedData == nullptr || m_SharedData->GetRefCount() == 1)
        return;
    // The copy is finished before the reference is dropped. The other holder may let go at any
    // moment, and then this Release frees the source.
    LightmapSettingsSharedData* copy = TOLVA_NEW(LightmapSettingsSharedData, kMemDefault)(*m_SharedData, kMemDefault);
    m_SharedData->Release();
    m_SharedData = copy;
}

const EnlightenSceneMapping* GetActiveSceneMapping()
{
    const LightmapSettings* settings = GetLightmapSettings();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

int32_t GetTextureIDOrBlack(const Texture2D* texture)
{
    return texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : int32_t(GetBlackTextureID().m_ID);
}

// Builds one table entry for each lightmap, at the same position, so a renderer's baked index
// works for both lists. The slots are colour, direction and shadow mask; a reference that does not
// resolve to a texture gets the black one. One resolved shadow mask is enough to set the flag for
// the whole table.
void LightmapSettings::RebuildLightmapTextures()
{
    UnshareData();
    LightmapSettingsSharedData& shared = GetSharedData();
    shared.m_Baked.clear();
    shared.m_Baked.resize_initialized(m_Lightmaps.size());
    shared.m_HasShadowMask = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& data = m_Lightmaps[i];
        Texture2D* shadowMask = dynamic_instanceID_cast<Texture2D>(data.m_ShadowMask.m_InstanceID);
        shared.m_Baked[i].textures[0] = GetTextureIDOrBlack(dynamic_instanceID_cast<Texture2D>(data.m_Lightmap.m_InstanceID));
        shared.m_Baked[i].textures[1] = GetTextureIDOrBlack(dynamic_instanceID_cast<Texture2D>(data.m_DirLightmap.m_InstanceID));
        shared.m_Baked[i].textures[2] = GetTextureIDOrBlack(shadowMask);
        shared.m_HasShadowMask = shared.m_HasShadowMask || shadowMask != nullptr;
    }
}

// Replaces the whole real-time table. A null pointer or a count of 0 or less leaves it empty, so
// later lookups get the all-zero entry.
void LightmapSettings::SetRealtimeLightmapTextures(const LightmapTextureEntry* entries, int32_t count)
{
    UnshareData();
    LightmapSettingsSharedData& shared = GetSharedData();
    shared.m_Realtime.clear();
    if (count > 0 && entries != nullptr)
        shared.m_Realtime.assign(entries, entries + count);
}

void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildLightmapTextures();
}

void LightmapSettings::SetLightmapsMode(int32_t mode)
{
    UnshareData();
    GetSharedData().m_LightmapsMode = mode;
}

// Use the returned reference at once instead of keeping it: after somebody acquires the block, the
// next write moves the manager to a copy, and the old reference would then change the other
// holder's snapshot.
GISettings& LightmapSettings::GetWritableGISettings()
{
    UnshareData();
    return GetSharedData().m_GISettings;
}

// The limit itself is allowed: with 65530 lightmaps present, 3 more are accepted and 4 are
// refused. This keeps real indices below the two marker values.
bool LightmapSettings::CanAppendLightmaps(size_t count) const
{
    if (m_Lightmaps.size() + count <= size_t(kMaxLightmapCount))
        return true;
    ErrorStringMsg("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", int(count), int(kMaxLightmapCount));
    return false;
}

int32_t FindSceneIndexRange(const dynamic_array<SceneIndexRange>& ranges, int32_t sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].sceneHandle == sceneHandle)
            return int32_t(i);
    return -1;
}

void AppendSceneIndexRange(int32_t sceneHandle, int32_t first, int32_t count, dynamic_array<SceneIndexRange>& ranges)
{
    ranges.push_back(SceneIndexRange{sceneHandle, first, count});
}

// An empty list counts as success but records no range. A refused list changes nothing, so the
// caller can rely on all or none being added.
bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    if (lightmaps.empty())
        return true;
    if (!CanAppendLightmaps(lightmaps.size()))
        return false;
    // Recorded before the lightmaps are added, while the list size is still the index of the first
    // new one: 3 lightmaps joining 4 get first 4 and count 3.
    AppendSceneIndexRange(sceneHandle, int32_t(m_Lightmaps.size()), int32_t(lightmaps.size()), m_LightmapRanges);
    for (const LightmapData& data : lightmaps)
        m_Lightmaps.push_back(data);
    RebuildLightmapTextures();
    return true;
}

// Cuts out the scene's slice, moves later ranges down and returns how renderer indices must
// follow. With ranges (0, 2), (2, 3) and (5, 4), removing the middle one moves the last to first 2
// and returns threshold 5 with shift -3, so index 6 becomes 3. A scene without a range returns no
// shift.
IndexShift LightmapSettings::RemoveSceneLightmaps(int32_t sceneHandle)
{
    const int32_t index = FindSceneIndexRange(m_LightmapRanges, sceneHandle);
    if (index < 0)
        return IndexShift();
    const auto found = m_LightmapRanges.begin() + index;
    const SceneIndexRange range = *found;
    // Ranges are appended in list order, so nothing lies behind the last one and no renderer needs
    // a new index.
    const bool wasLast = found + 1 == m_LightmapRanges.end();
    // Ranges come from this manager's own bookkeeping, but stay within the list regardless.
    const int32_t total = int32_t(m_Lightmaps.size());
    const int32_t first = std::clamp(range.first, 0, total);
    const int32_t count = std::clamp(range.count, 0, total - first);
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + first + count);
    const size_t at = size_t(found - m_LightmapRanges.begin());
    m_LightmapRanges.erase(m_LightmapRanges.begin() + at);
    // After the erase, position at holds the range that followed the removed one, so the loop
    // starts there.
    for (size_t i = at; i < m_LightmapRanges.size(); ++i)
        m_LightmapRanges[i].first -= count;
    RebuildLightmapTextures();
    if (wasLast)
        return IndexShift();
    // The threshold is the old end of the slice, since renderers still carry indices from before
    // the cut.
    return IndexShift{first + count, -count};
}

// The first lightmap stands for the whole list. Without one, or when it does not resolve to a
// texture, the result is the same neutral vector as for an unlisted usage mode.
Vector4f LightmapSettings::GetLightmapDecodeValues() const
{
    const Texture2D* lightmap = m_Lightmaps.empty() ? nullptr : dynamic_instanceID_cast<Texture2D>(m_Lightmaps[0].m_Lightmap.m_InstanceID);
    if (lightmap == nullptr)
        return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    const int32_t format = lightmap->GetUsageMode();
    // The texture's own colour space counts only while the active one is 1; otherwise the first
    // vector of each pair is used. In the second vectors the leading 5 and 2 appear raised to the
    // power 2.2, as 34.493242 and 4.594794.
    const int32_t space = GetActiveColorSpace() == 1 ? lightmap->GetStoredColorSpace() : 0;
    switch (format)
    {
    case 2:
    case 5:
    case 9: return space == 0 ? Vector4f(5.0f, 1.0f, 0.0f, 1.0f) : Vector4f(34.493242f, 2.2f, 0.0f, 1.0f);
    case 1:
    case 7: return space == 0 ? Vector4f(2.0f, 1.0f, 0.0f, 0.0f) : Vector4f(4.594794f, 1.0f, 0.0f, 0.0f);
    case 4: return Vector4f(2.0f, 1.0f, -1.0f, 0.0f);
    default: return Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
}

Vector4f LightmapSettings::GetRealtimeLightmapDecodeValues() const
{
    // Shared-exponent irradiance needs no range; RGBM output carries a range of 5.
    return Vector4f(IsGIIrradianceRGB9e5() ? 1.0f : 5.0f, GetActiveColorSpace() == 0 ? 0.45454547f : 1.0f, 0.0f, 0.0f);
}

// After a single load everything in the lists belongs to this scene, so one range starting at 0
// replaces the earlier ones. An empty lightmap list gets no range.
void LightmapSettings::AssignSingleSceneRanges(int32_t sceneHandle)
{
    m_EnlightenSceneMapping.SetSingleSceneRange(sceneHandle);
    if (!m_Lightmaps.empty())
    {
        m_LightmapRanges.clear();
        AppendSceneIndexRange(sceneHandle, 0, int32_t(m_Lightmaps.size()), m_LightmapRanges);
    }
}

// Runs on the active manager. It finds the loaded scene's own manager and renderers in the queues,
// moves the renderers' indices past the entries already here, then appends the data. The indices
// are shifted first because the offsets are the list sizes before the append.
void LightmapSettings::MergeAdditiveScene(int32_t sceneHandle, const LoadedObjectQueues& loaded)
{
    LightmapSettings* other = nullptr;
    std::vector<BaseRenderer*> renderers;
    for (int q = 0; q < LoadedObjectQueues::kQueueCount; ++q)
        for (const LoadedObjectQueues::Item& item : loaded.GetQueue(q))
        {
            if (item.object == nullptr)
                continue;
            if (other == nullptr && item.object->Is<LightmapSettings>())
                other = static_cast<LightmapSettings*>(item.object);
            else if (item.object->Is<Renderer>())
                renderers.push_back(static_cast<Renderer*>(item.object));
        }
    // Nothing to merge when the scene brought no manager, or when the manager it brought is this
    // one; merging with itself would double the lists.
    if (other == nullptr || other == this)
        return;

    const EnlightenSceneMapping& otherMapping = other->m_EnlightenSceneMapping;
    if (!other->m_Lightmaps.empty() || !otherMapping.m_Systems.empty())
    {
        // A differing mode is only reported. The active manager's mode stays in force for the
        // merged lightmaps as well.
        if (other->GetLightmapsMode() != GetLightmapsMode())
            WarningStringMsg("The loaded level has a different lightmaps mode than the current one. Current: %s. Loaded: %s. Will use: %s.",
                             GetLightmapsModeName(GetLightmapsMode()), GetLightmapsModeName(other->GetLightmapsMode()),
                             GetLightmapsModeName(GetLightmapsMode()));

        // The limit is checked before any renderer changes: a refused scene's renderers are
        // not lightmapped rather than pointing at lightmaps that are not there.
        const bool accepted = other->m_Lightmaps.empty() || CanAppendLightmaps(other->m_Lightmaps.size());
        const bool shift = !m_Lightmaps.empty() || !m_EnlightenSceneMapping.m_SystemAtlases.empty();
        // Taken before anything is appended. With 3 lightmaps and 2 atlases here, a loaded
        // renderer with baked index 1 and real-time index 0 ends up with 4 and 2.
        const int32_t bakedShift = int32_t(m_Lightmaps.size());
        const int32_t atlasShift = int32_t(m_EnlightenSceneMapping.m_SystemAtlases.size());
        for (BaseRenderer* renderer : renderers)
        {
            uint16_t baked = renderer->GetLightmapIndex();
            uint16_t realtime = renderer->GetRealtimeLightmapIndex();
            // Marker values pass through untouched, since adding an offset would turn them into
            // other indices. The acceptance test affects baked indices only; real-time ones are
            // shifted either way.
            if (IsLightmapIndex(baked))
                baked = !accepted ? kLightmapIndexNotLightmapped : uint16_t(shift ? baked + bakedShift : baked);
            if (shift && IsLightmapIndex(realtime))
                realtime = uint16_t(realtime + atlasShift);
            renderer->SetLightmapIndices(baked, realtime);
        }
        if (accepted)
            AppendLightmaps(sceneHandle, other->m_Lightmaps);
        if (!otherMapping.m_Systems.empty())
        {
            // The appended copy carries the loaded scene's range from here on.
            m_EnlightenSceneMapping.AppendScene(sceneHandle, otherMapping);
        }
    }
    // Light probes of the loaded scene replace the active ones when it has any.
    if (other->HasLightProbes())
        m_LightProbes = other->m_LightProbes;
}

// Copies the lists and leaves the old manager's own in place. The lightmaps mode, GI settings and
// shadow-mask switch are not copied, so those remain the ones of the newly active scene.
void LightmapSettings::TakeOverFrom(LightmapSettings& old)
{
    if (&old == this)
        return;
    m_LightProbes = old.m_LightProbes;
    m_Lightmaps = old.m_Lightmaps;
    m_LightmapRanges = old.m_LightmapRanges;
    m_EnlightenSceneMapping.m_Renderers = old.m_EnlightenSceneMapping.m_Renderers;
    m_EnlightenSceneMapping.m_Systems = old.m_EnlightenSceneMapping.m_Systems;
    m_EnlightenSceneMapping.m_Probesets = old.m_EnlightenSceneMapping.m_Probesets;
    m_EnlightenSceneMapping.m_SystemAtlases = old.m_EnlightenSceneMapping.m_SystemAtlases;
    m_EnlightenSceneMapping.m_TerrainChunks = old.m_EnlightenSceneMapping.m_TerrainChunks;
    m_EnlightenSceneMapping.m_SceneRanges = old.m_EnlightenSceneMapping.m_SceneRanges;
    // The lists are copied one by one without the lookup, so it has to be rebuilt from them.
    m_EnlightenSceneMapping.RebuildRendererLookup();
    RebuildLightmapTextures();
    // Real-time textures are handed over explicitly because, unlike the baked table, they cannot
    // be rebuilt from the lightmap list.
    const dynamic_array<LightmapTextureEntry>& realtime = old.GetSharedData().m_Realtime;
    SetRealtimeLightmapTextures(realtime.data(), int32_t(realtime.size()));
}

template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kSerializeVersion);
    // Must come before the shared reference is taken below: reading writes straight into the
    // block, and a snapshot held elsewhere must not change.
    if constexpr (TransferFunction::kIsReading)
        UnshareData();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    TransferAlignedArray(transfer, m_Lightmaps, "m_Lightmaps");
    LightmapSettingsSharedData& shared = GetSharedData();
    transfer.Transfer(shared.m_LightmapsMode, "m_LightmapsMode");
    transfer.Align();
    // A local copy, so that the adjustment made for writing reaches the stored data but not the
    // live settings. A reader copies the result back.
    GISettings gi = shared.m_GISettings;
    // Real-time environment lighting without baked lightmaps is stored as mode 0.
    if constexpr (TransferFunction::kIsWriting)
        if (gi.m_EnvironmentLightingMode == 1 && gi.m_EnableBakedLightmaps == 0)
            gi.m_EnvironmentLightingMode = 0;
    transfer.Transfer(gi, "m_GISettings");
    if constexpr (TransferFunction::kIsReading)
        shared.m_GISettings = gi;
    transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");

    // The upgrades run after the current fields and in this order, and older data passes through
    // several of them. Data of version 8 with mode 2 becomes directional, while mode 0 from
    // version 5 is kept.
    if constexpr (TransferFunction::kIsConverting)
    {
        if (transfer.IsVersionSmallerOrEqual(3))
            shared.m_LightmapsMode = kDirectionalLightmapsMode;
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Overrides the GI settings just read, so such old scenes come up with baked lightmaps
            // on and real-time ones off.
            shared.m_GISettings.m_EnableBakedLightmaps = 1;
            shared.m_GISettings.m_EnableRealtimeLightmaps = 0;
        }
        if (transfer.IsVersionSmallerOrEqual(8) && shared.m_LightmapsMode > 1)
            shared.m_LightmapsMode = kDirectionalLightmapsMode;
        if (transfer.IsVersionSmallerOrEqual(9))
        {
            int32_t shadowMaskMode = 0;
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
            // A missing field turns the switch off. A stored mode of 0 does too, and 1 or more
            // turns it on.
            m_UseShadowmask = transfer.DidReadLastTransfer() && shadowMaskMode > 0;
        }
        // This name differs from the current one only in its capital M. Data of version 9 or older
        // passes both steps, and a value found here wins over the one derived from the mode.
        if (transfer.IsVersionSmallerOrEqual(10))
        {
            bool useShadowMask = m_UseShadowmask;
            transfer.Transfer(useShadowMask, "m_UseShadowMask");
            if (transfer.DidReadLastTransfer())
                m_UseShadowmask = useShadowMask;
        }
    }
}
TOLVA_INSTANTIATE_OBJECT_TRANSFER(LightmapSettings)

LightProbes* LightmapSettings::GetLightProbes() const
{
    if (m_LightProbes.m_InstanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectOptionalLoad(m_LightProbes.m_InstanceID, false);
    return object != nullptr && object->Is<LightProbes>() ? static_cast<LightProbes*>(object) : nullptr;
}

// MergeAdditiveScene relies on this test, so an additive scene whose probe object is empty does
// not displace the active probes.
bool LightmapSettings::HasLightProbes() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().GetPositionCount() > 0;
}

bool LightmapSettings::HasLightProbeTetrahedra() const
{
    const LightProbes* probes = GetLightProbes();
    return probes != nullptr && probes->GetData().GetTetrahedronCount() > 0;
}

LightmapSettings* GetLightmapSettings()
{
    GameManager* manager = GetGameManagerByIndex(kLightmapSettingsIndex);
    return manager != nullptr && manager->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(manager) : nullptr;
}

// ---- Scene hooks --------------------------------------------------------------------------------

void LightmapSettingsOnSceneLoaded(int32_t sceneHandle, const LoadedObjectQueues& loaded, int32_t loadMode)
{
    // The manager's ranges or merged lists are updated before the GI module hears of the scene.
    // Other load modes skip the update but still send the notification.
    LightmapSettings* active = GetLightmapSettings();
    if (active == nullptr)
        return;
    if (loadMode == 0 || loadMode == 2)
        active->AssignSingleSceneRanges(sceneHandle);
    else if (loadMode == 1 || loadMode == 5)
        active->MergeAdditiveScene(sceneHandle, loaded);
    if (IEnlighten* gi = GetIEnlighten())
        gi->SceneLoaded(sceneHandle, loadMode);
}

// Cuts the scene from the GI mapping and from the lightmap list, collecting a shift from each, and
// then applies both in a single pass over the scene renderers.
void LightmapSettingsOnSceneUnloaded(int32_t sceneHandle)
{
    LightmapSettings* active = GetLightmapSettings();
    if (active == nullptr)
        return;
    IndexShift atlas;
    EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    const int32_t range = mapping.FindSceneRange(sceneHandle);
    if (range >= 0)
    {
        // The result packs two 32-bit values: the threshold in the low half and the signed shift
        // in the high half. For example, 0xFFFFFFFE00000003 means threshold 3 and shift -2.
        const uint64_t cut = mapping.RemoveScene(range);
        const int32_t threshold = int32_t(uint32_t(cut));
        const int32_t shift = int32_t(uint32_t(cut >> 32));
        if (shift != 0)
            atlas = IndexShift{threshold, shift};
        if (IEnlighten* gi = GetIEnlighten())
            gi->UpdateScene(sceneHandle, false, "", true);
    }
    const IndexShift baked = active->RemoveSceneLightmaps(sceneHandle);
    // Covers a scene without ranges and one at the end of the lists; the walk over the renderers
    // is then unnecessary.
    if (baked.shift == 0 && atlas.shift == 0)
        return;
    std::vector<Renderer*> renderers;
    CollectSceneRenderers(renderers);
    for (Renderer* renderer : renderers)
    {
        // Widened to signed 32 bits so that a negative shift can be added. The upper bound of
        // 65533 leaves the markers 65534 and 65535 alone, and indices below the threshold stay as
        // they are.
        int32_t b = renderer->GetLightmapIndex();
        int32_t r = renderer->GetRealtimeLightmapIndex();
        if (baked.shift != 0 && b >= baked.threshold && b <= kMaxLightmapCount)
            b += baked.shift;
        if (atlas.shift != 0 && r >= atlas.threshold && r <= kMaxLightmapCount)
            r += atlas.shift;
        renderer->SetLightmapIndices(uint16_t(b), uint16_t(r));
    }
}

// Both scenes need a lightmap settings manager; if either is missing, the new one keeps just its
// own data.
void LightmapSettingsOnActiveSceneChanged(int32_t oldScene, int32_t newScene)
{
    Object* oldManager = GetSceneLevelManager(oldScene, kLightmapSettingsIndex);
    Object* newManager = GetSceneLevelManager(newScene, kLightmapSettingsIndex);
    if (oldManager == nullptr || newManager == nullptr || !oldManager->Is<LightmapSettings>() || !newManager->Is<LightmapSettings>())
        return;
    static_cast<LightmapSettings*>(newManager)->TakeOverFrom(*static_cast<LightmapSettings*>(oldManager));
}

void RegisterLightmapSettingsCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    // The check makes repeated calls harmless: a second registration would otherwise run the
    // unload handler twice for one scene.
    if (!callbacks.sceneUnloaded.IsRegistered(&LightmapSettingsOnSceneUnloaded))
        callbacks.sceneUnloaded.Register(&LightmapSettingsOnSceneUnloaded);
    if (!callbacks.activeSceneChanged.IsRegistered(&LightmapSettingsOnActiveSceneChanged))
        callbacks.activeSceneChanged.Register(&LightmapSettingsOnActiveSceneChanged);
    SetSceneLightmapsHook(&OnSceneLoadedHook);
    SetWritableGISettingsProvider(&ProvideWritableGISettings);
}

// Undoes both kinds of registration; the hook and the provider are cleared to null so that neither
// keeps pointing into this code.
void UnregisterLightmapSettingsCallbacks()
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    callbacks.sceneUnloaded.Unregister(&LightmapSettingsOnSceneUnloaded);
    callbacks.activeSceneChanged.Unregister(&LightmapSettingsOnActiveSceneChanged);
    SetSceneLightmapsHook(nullptr);
    SetWritableGISettingsProvider(nullptr);
}
