// The output atlases of the GI runtime: every system atlas of the scene mapping is a pair of
// textures (irradiance, directionality) and a copy of its systems' RGBX textures. The kit
// writes each system's output rows into its region of the atlas images; the per-frame update
// uploads the slots the kit marked and hands the textures to the lightmap settings.
#include <cstring>
#include <mutex>

#include "core/handles/Identifiers.h"
#include "core/logging/Log.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/gi/EnlightenSceneMapping.h"
#include "graphics/image/ImageReference.h"
#include "graphics/textures/SharedTextureData.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GIGuids.h"
#include "lighting/gi/GISystemTextures.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/gi/TolvaGPUTexture.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/base/ObjectModel.h"
#include "player/settings/PlayerSettings.h"

namespace
{
constexpr int32_t kAtlasSlotCount = 3;
constexpr int32_t kAtlasSlotRgbx = 2;

// The system's record and its atlas, or false without either.
bool FindSystemAndAtlas(const EnlightenSceneMapping& mapping, const Geo::GeoGuid& guid,
                     const EnlightenSystemInformation*& system, const EnlightenSystemAtlasInformation*& atlas)
{
    // Both outputs are assigned on every path, so after a failure the atlas is null while the
    // system may still be set.
    system = mapping.FindSystem(HashFromGuid(guid));
    atlas = system != nullptr ? mapping.GetSystemAtlas(*system) : nullptr;
    return atlas != nullptr;
}

int32_t SlotFormat(int32_t slot)
{
    return GetGITextureFormat(slot == kGIOutputIrradiance ? kGIOutputIrradiance : kGIOutputDirectionality);
}

// Records keep instance IDs rather than pointers, so each use looks the texture up again; ID 0
// means none was made. BindSystemToAtlas builds a texture wherever this yields null.
Texture2D* SlotTexture(const AtlasTextures& record, int32_t slot)
{
    return record.textures[slot] != 0 ? dynamic_instanceID_cast<Texture2D>(record.textures[slot]) : nullptr;
}

} // namespace

// The pitch is that of the whole atlas, not of the system's region: rows of one system lie a full
// atlas row apart. At four bytes a texel, an atlas of size 512 gives 2048. Zero stands for a
// system without an atlas.
int32_t EnlightenRuntimeManager::GetAtlasRowPitch(const Geo::GeoGuid& guid, int32_t slot,
                                                  const EnlightenSceneMapping& mapping) const
{
    const EnlightenSystemInformation* system = nullptr;
    const EnlightenSystemAtlasInformation* atlas = nullptr;
    if (!FindSystemAndAtlas(mapping, guid, system, atlas))
        return 0;
    return GetRowBytesFromWidthAndFormat(atlas->atlasSize, SlotFormat(slot));
}

// Returns the address of the system's first texel in the atlas image. A null result has two
// meanings: with atlasBinding null the system has no atlas or does not fit it; with atlasBinding
// set the record is held, but the slot has no image data to write to.
uint8_t* EnlightenRuntimeManager::BindSystemToAtlas(const Geo::GeoGuid& guid, AtlasedSystem& bound, int32_t slot,
                                                    const EnlightenSceneMapping& mapping)
{
    const EnlightenSystemInformation* system = nullptr;
    const EnlightenSystemAtlasInformation* atlas = nullptr;
    if (!FindSystemAndAtlas(mapping, guid, system, atlas))
    {
        bound.atlasBinding = nullptr;
        return nullptr;
    }
    // The kit writes the whole output at the offset: a region that leaves the atlas (scene
    // data from outside) is not bound.
    RadiosityData* data = m_DataManager.FindSystem(system->radiositySystemHash);
    int32_t width = 0, height = 0;
    // The sums are taken in 64 bits, since offset plus size could overflow 32 bits and slip under
    // the limit. In an atlas of size 512 a region 64 wide fits at offset 448 (448 + 64 = 512) and
    // is refused at 480 (544).
    if (data == nullptr || !data->GetOutputSize(width, height) || system->atlasOffsetX < 0 || system->atlasOffsetY < 0 ||
        int64_t(system->atlasOffsetX) + width > atlas->atlasSize || int64_t(system->atlasOffsetY) + height > atlas->atlasSize)
    {
        ErrorStringMsg("GI system %s does not fit its atlas %s: %dx%d at (%d, %d) in %d.", GIHashDigits(HashFromGuid(guid)).c_str(),
                       GIHashDigits(atlas->atlasHash).c_str(), width, height, system->atlasOffsetX, system->atlasOffsetY,
                       atlas->atlasSize);
        bound.atlasBinding = nullptr;
        return nullptr;
    }

    // A reference to the table's own entry, so assigning the new record also stores it there.
    AtlasTextures*& found = m_Atlases[atlas->atlasHash];
    if (found == nullptr)
        found = TOLVA_NEW(AtlasTextures, kMemGI)();
    else
        found->referenceCount.fetch_add(1, std::memory_order_acq_rel);
    AtlasTextures& record = *found;
    // Held to the end of the function, so the textures are not built, filled or unshared while
    // UploadOutputs works on the same record.
    std::lock_guard<std::mutex> lock(record.texelLock);

    if (SlotTexture(record, slot) == nullptr)
    {
        Texture2D* texture = BuildSystemTexture(atlas->atlasSize, atlas->atlasSize,
                                                slot == kGIOutputIrradiance ? kGITextureIrradiance : kGITextureDirectionality);
        // A new texture holds no output yet: marked for upload and not valid, it can hold back
        // AreAllOutputsReady until both flags change. A texture that already exists keeps its
        // flags and the texels of the atlas's other systems.
        record.textures[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
        record.needsUpload[slot].store(1, std::memory_order_release);
        record.valid[slot].store(0, std::memory_order_release);
    }
    // RGBX is handled with directionality alone, so the two binds made by
    // CreateSystemOutputTextures copy it once. It comes from the store and not from the kit's
    // output, which is why it is marked valid at once.
    if (slot == kGIOutputDirectionality)
    {
        if (SlotTexture(record, kAtlasSlotRgbx) == nullptr)
        {
            Texture2D* texture = BuildSystemTexture(atlas->atlasSize, atlas->atlasSize, kGITextureDirectionality);
            record.textures[kAtlasSlotRgbx] = texture != nullptr ? texture->GetInstanceID() : 0;
        }
        Texture2D* rgbx = SlotTexture(record, kAtlasSlotRgbx);
        ImageReference image;
        if (rgbx != nullptr && data->rgbxTexture != nullptr && rgbx->GetWriteImageReference(image, 0, 0))
        {
            const Enlighten::RgbxTexture& texels = *data->rgbxTexture;
            const ImageReference source(texels.width, texels.height,
                                        GetRowBytesFromWidthAndFormat(texels.width, rgbx->GetTextureFormat()),
                                        rgbx->GetTextureFormat(), texels.texels);
            image.BlitImage(system->atlasOffsetX, system->atlasOffsetY, source);
        }
        record.needsUpload[kAtlasSlotRgbx].store(1, std::memory_order_release);
        record.valid[kAtlasSlotRgbx].store(1, std::memory_order_release);
    }

    Texture2D* texture = SlotTexture(record, slot);
    // Unsharing comes before the data is fetched, because the address returned below is for
    // writing and must belong to this texture alone.
    if (texture != nullptr)
        texture->UnshareData();
    SharedTextureData* image = texture != nullptr ? texture->GetTextureData() : nullptr;
    bound.atlasBinding = &record;
    if (image == nullptr || image->GetData() == nullptr)
        return nullptr;
    const int32_t format = image->GetFormat();
    // Whole rows first, then texels within the row. With size 512, four bytes a texel and offset
    // (64, 32) the byte offset is 32 * 2048 + 64 * 4 = 65792.
    return image->GetData() + size_t(system->atlasOffsetY) * size_t(GetRowBytesFromWidthAndFormat(atlas->atlasSize, format)) +
           size_t(system->atlasOffsetX) * size_t(GetBytesPerPixel(format));
}

// Both outputs get a GPU texture in any case: without a mapping, or where the bind fails, the
// updater is created with null texels.
void EnlightenRuntimeManager::CreateSystemOutputTextures(const Geo::GeoGuid& guid, AtlasedSystem& system,
                                                         const RadiosityData& data, const EnlightenSceneMapping* mapping,
                                                         Enlighten::IGpuTexture* textures[2])
{
    if (mapping == nullptr)
        mapping = GetActiveSceneMapping();
    int32_t width = 0, height = 0;
    data.GetOutputSize(width, height);
    const bool rgb9e5 = IsGIIrradianceRGB9e5();
    for (int32_t slot = kGIOutputIrradiance; slot <= kGIOutputDirectionality; ++slot)
    {
        int32_t pitch = 0;
        uint8_t* texels = nullptr;
        if (mapping != nullptr)
        {
            pitch = GetAtlasRowPitch(guid, slot, *mapping);
            texels = BindSystemToAtlas(guid, system, slot, *mapping);
        }
        const int32_t format =
            slot == kGIOutputIrradiance && rgb9e5 ? Enlighten::kOutputFormatRgb9e5 : Enlighten::kOutputFormatRgba8;
        textures[slot] = TolvaGPUTexture::Create(TolvaGPUTextureUpdater::Create(
            format, pitch, texels, width, height, GetActiveColorSpace(),
            slot == kGIOutputIrradiance ? kGITextureIrradiance : kGITextureDirectionality));
    }
}

// True when every live system that has input lighting has it computed and its atlas slots in use
// are uploaded and valid. A system without an atlas counts only by its input lighting; with no
// live systems the answer is true.
bool EnlightenRuntimeManager::AreAllOutputsReady() const
{
    const bool directional = m_LightmapsMode != kNonDirectionalLightmapsMode;
    for (const auto& entry : m_LiveSystems)
    {
        const AtlasedSystem& system = *entry.second;
        if (system.HasInputLighting() && !system.IsInputLightingComputed())
            return false;
        const AtlasTextures* record = system.atlasBinding;
        if (record == nullptr)
            continue;
        for (int32_t slot = 0; slot < kAtlasSlotCount; ++slot)
        {
            // A slot without a texture is passed over, and so is directionality in non-directional
            // mode. RGBX is still checked in that mode.
            if (record->textures[slot] == 0 || (slot == kGIOutputDirectionality && !directional))
                continue;
            if (record->needsUpload[slot].load(std::memory_order_acquire) != 0 ||
                record->valid[slot].load(std::memory_order_acquire) == 0)
                return false;
        }
    }
    return true;
}

// The data hash leads to a GUID, the GUID to the live system, and that to its atlas; a gap at any
// step gives null, as does a slot outside 0 to 2.
Texture2D* EnlightenRuntimeManager::GetSystemAtlasTexture(const Hash128& dataHash, int32_t slot) const
{
    if (slot < 0 || slot >= kAtlasSlotCount || !m_CurrentSystems.Contains(dataHash))
        return nullptr;
    auto guid = m_CurrentSystemGuids.find(dataHash);
    if (guid == m_CurrentSystemGuids.end())
        return nullptr;
    const AtlasedSystem* system = FindLiveSystem(guid->second);
    return system != nullptr && system->atlasBinding != nullptr ? SlotTexture(*system->atlasBinding, slot) : nullptr;
}

// Entry i of the array belongs to atlas i of the mapping, so an entry is added for every atlas,
// with black in place of a texture that is not there; skipping one would shift those behind it.
void EnlightenRuntimeManager::PublishRealtimeLightmaps()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr)
        return;
    const EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    dynamic_array<LightmapTextureEntry> entries(kMemTempAlloc);
    for (const EnlightenSystemAtlasInformation& atlas : mapping.m_SystemAtlases)
    {
        const bool known = atlas.firstSystemId >= 0 && size_t(atlas.firstSystemId) < mapping.m_Systems.size();
        const EnlightenSystemInformation* first = known ? &mapping.m_Systems[size_t(atlas.firstSystemId)] : nullptr;
        Texture2D* textures[kAtlasSlotCount] = {nullptr, nullptr, nullptr};
        for (int32_t slot = 0; first != nullptr && slot < kAtlasSlotCount; ++slot)
            textures[slot] = GetSystemAtlasTexture(first->radiositySystemHash, slot);
        if (textures[0] == nullptr)
        {
            const Hash128 input = first != nullptr ? first->inputSystemHash : Hash128();
            const Hash128 data = first != nullptr ? first->radiositySystemHash : Hash128();
            WarningStringMsg("GI output for inputsystem: %s (%s) is missing.", GIHashDigits(input).c_str(), GIHashDigits(data).c_str());
        }
        LightmapTextureEntry entry;
        for (int32_t slot = 0; slot < kAtlasSlotCount; ++slot)
            entry.textures[slot] = GetTextureIDOrBlack(textures[slot]);
        entries.push_back(entry);
    }
    settings->SetRealtimeLightmapTextures(entries.data(), int32_t(entries.size()));
}

// The result says whether a probe set has a new version, not whether textures were uploaded;
// uploads show in m_OutputVersion.
bool EnlightenRuntimeManager::UploadOutputs()
{
    bool uploaded = false;
    for (const auto& entry : m_Atlases)
    {
        AtlasTextures& record = *entry.second;
        std::lock_guard<std::mutex> lock(record.texelLock);
        for (int32_t slot = 0; slot < kAtlasSlotCount; ++slot)
        {
            // Reading and clearing are one atomic step, so a mark set after it survives for the
            // next call. Clearing only after the upload could lose a mark made in between.
            if (record.needsUpload[slot].exchange(0, std::memory_order_acq_rel) == 0)
                continue;
            uploaded = true;
            if (Texture2D* texture = SlotTexture(record, slot))
                texture->Apply(false, false);
        }
    }
    if (uploaded)
        ++m_OutputVersion;

    bool probesChanged = false;
    for (auto& entry : m_LiveProbeSets)
    {
        const int32_t version = entry.second.probeSet->outputVersion.load(std::memory_order_acquire);
        // There is no early exit: every set's version is recorded even after a change is found, or
        // the next call would report the rest again.
        probesChanged = probesChanged || version != entry.second.outputVersion;
        entry.second.outputVersion = version;
    }
    return probesChanged;
}

void EnlightenRuntimeManager::ReleaseUnreferencedAtlases()
{
    for (auto it = m_Atlases.begin(); it != m_Atlases.end();)
    {
        if (it->second->referenceCount.load(std::memory_order_acquire) != 0)
        {
            ++it;
            continue;
        }
        ReleaseAtlasTextures(*it->second);
        TOLVA_DELETE(it->second, kMemGI);
        it = m_Atlases.erase(it);
    }
}

// Destroys the textures only; the record itself is left for the caller to delete, and only on
// true. The IDs are zeroed so that a later lookup finds no texture.
bool EnlightenRuntimeManager::ReleaseAtlasTextures(AtlasTextures& record)
{
    if (record.referenceCount.load(std::memory_order_acquire) > 0)
    {
        ErrorString("Attempting to release atlas texture that is in use. Cannot release texture.");
        return false;
    }
    for (int32_t slot = 0; slot < kAtlasSlotCount; ++slot)
    {
        if (Texture2D* texture = SlotTexture(record, slot))
            DestroySingleObject(texture);
        record.textures[slot] = 0;
    }
    return true;
}

void EnlightenRuntimeManager::ReleaseAtlases()
{
    // A record systems still hold stays allocated for them.
    for (auto& entry : m_Atlases)
        if (ReleaseAtlasTextures(*entry.second))
            TOLVA_DELETE(entry.second, kMemGI);
    m_Atlases.clear();
}
