/*
 * Turns the GI runtime's data for one system (albedo, emission, input lighting or its region of an
 * output atlas) into a standalone texture. A job runs in fixed order: preparing finds the size and
 * the atlas source and builds the destination, filling copies the texels in as bytes or floats,
 * and Apply finishes the texture; a failure in the first two destroys what was built. For a
 * terrain's first system the image is sized for all chunks. Lookups go through the active scene
 * mapping, so without one no texture comes out.
 */
#include "lighting/gi/GIRuntimeTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/hash/SpookyHash.h"
#include "core/math/Color.h"
#include "core/math/FloatToHalf.h"
#include "graphics/gi/EnlightenSceneMapping.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/gi/EnlightenRuntimeManager.h"
#include "lighting/gi/GIGuids.h"
#include "lighting/gi/GISystemTextures.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/gi/HLRTManager.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/base/ObjectModel.h"

namespace
{

const EnlightenSystemInformation* FindSystemInformation(const Geo::GeoGuid& guid)
{
    const EnlightenSceneMapping* mapping = GetActiveSceneMapping();
    return mapping != nullptr ? mapping->FindSystem(HashFromGuid(guid)) : nullptr;
}

// The store's record of a live system or probe set, found through the runtime's system-data map.
RadiosityData* FindRadiosityData(EnlightenRuntimeManager& manager, const Geo::GeoGuid& guid)
{
    // The GUID stands for the input system's hash while the store is keyed by the radiosity hash,
    // so the mapping translates between them. A system that is not live yields null without the
    // store being asked.
    const EnlightenSystemInformation* info = FindSystemInformation(guid);
    return info != nullptr && manager.IsSystemLive(info->radiositySystemHash)
               ? manager.GetDataManager().FindSystem(info->radiositySystemHash)
               : nullptr;
}

bool IsFloatFill(int32_t kind)
{
    // Irradiance goes through floats only when its atlas is RGB9E5, a format whose values can
    // exceed 1 and would be clipped in bytes.
    return kind == kGITextureEmissive || (kind == kGITextureIrradiance && IsGIIrradianceRGB9e5());
}

// The terrain the system is the first chunk of: its chunk counts; false for other systems.
bool GetTerrainChunks(const Geo::GeoGuid& guid, int32_t& chunksX, int32_t& chunksY)
{
    const EnlightenSceneMapping* mapping = GetActiveSceneMapping();
    return mapping != nullptr && mapping->GetTerrainChunkCounts(HashFromGuid(guid), chunksX, chunksY) && chunksX > 0 &&
           chunksY > 0;
}

// The size of the image a fill produces: the whole terrain for a terrain's first system.
bool GetFilledSize(EnlightenRuntimeManager& manager, const Geo::GeoGuid& guid, int32_t kind, int32_t& width, int32_t& height)
{
    if (!GetRuntimeTextureSize(manager, guid, kind, width, height))
        return false;
    int32_t chunksX = 0, chunksY = 0;
    if (!GetTerrainChunks(guid, chunksX, chunksY))
        return true;
    if (kind == kGITextureIrradiance || kind == kGITextureDirectionality)
    {
        // Neighbouring chunks share one row or column of output texels, so it is counted once:
        // four chunks of 33 give 32 * 4 + 1 = 129. Kinds in the other branch lie side by side, and
        // four of 33 give 132.
        width = (width - 1) * chunksX + 1;
        height = (height - 1) * chunksY + 1;
    }
    else
    {
        width *= chunksX;
        height *= chunksY;
    }
    return true;
}

uint8_t ToColorByte(float value)
{
    // Adding one half rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. Clamping comes
    // first, so 1.0 and above end at 255 instead of wrapping.
    return uint8_t(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// A system's own texels of kind 1 or 7 as 32-bit colours, texelCount of them.
bool CopyRuntimeTextureData(EnlightenRuntimeManager& manager, const Geo::GeoGuid& guid, int32_t kind,
                            ColorRGBA32* destination, size_t texelCount)
{
    if (kind == kGITextureAlbedo)
    {
        RadiosityData* data = FindRadiosityData(manager, guid);
        int32_t width = 0, height = 0;
        // The destination of a terrain chunk is sized from the terrain's first system, so a later
        // chunk with more texels is refused rather than copied past the end.
        if (data == nullptr || data->PeekAlbedoTextureData() == nullptr || !data->GetOutputSize(width, height) ||
            size_t(width) * size_t(height) > texelCount)
            return false;
        std::memcpy(destination, data->PeekAlbedoTextureData(), size_t(width) * size_t(height) * 4);
        return true;
    }
    if (kind != kGITextureInputWorkspace)
        return false;
    if (manager.GetUpdateManager() == nullptr)
        manager.RecreateUpdateManager();
    HLRTManager* kit = manager.GetUpdateManager();
    if (kit == nullptr)
        return false;
    Enlighten::InputLightingCopy* copy = nullptr;
    // The result arrives through the pointer, which is tested only after FlushAndWait; an earlier
    // test could miss a copy that is still queued.
    kit->CopyInputLighting(guid, &copy);
    kit->FlushAndWait();
    if (copy == nullptr)
        return false;
    // The image is a rectangle and can have more texels than there are points. The surplus stays
    // zero, alpha included, while texels of real points get alpha 255.
    std::memset(static_cast<void*>(destination), 0, texelCount * sizeof(ColorRGBA32));
    const size_t points = std::min(size_t(copy->pointCount), texelCount);
    for (size_t i = 0; i < points; ++i)
    {
        const float* value = copy->lighting + i * 4;
        destination[i] = ColorRGBA32{ToColorByte(value[0]), ToColorByte(value[1]), ToColorByte(value[2]), ToColorByte(1.0f)};
    }
    // The copy is this function's to free; no path returns between the null check and here.
    Enlighten::FreeInputLightingCopy(copy);
    return true;
}

// The atlas region a kind 3 or 4 texture shows, read under the atlas's lock.
template<class Color, class Reader>
bool ReadAtlasRegion(EnlightenRuntimeManager& manager, const CreateEnlightenRuntimeTextureJob& job,
                     const EnlightenSystemInformation& info, int32_t width, int32_t height, std::vector<Color>& colors,
                     Reader read)
{
    if (job.source == nullptr)
        return false;
    colors.resize(size_t(width) * size_t(height));
    const AtlasedSystem* system = manager.FindLiveSystem(job.system);
    if (system == nullptr || system->atlasBinding == nullptr)
        return false;
    // UploadOutputs and BindSystemToAtlas take the same lock, so the region is not read while they
    // upload or change the record's textures.
    std::lock_guard<std::mutex> lock(system->atlasBinding->texelLock);
    return read(*job.source, info.atlasOffsetX, info.atlasOffsetY, width, height, colors.data());
}

bool FillRuntimeTexture32(EnlightenRuntimeManager& manager, CreateEnlightenRuntimeTextureJob& job)
{
    int32_t width = 0, height = 0;
    const EnlightenSystemInformation* info = FindSystemInformation(job.system);
    if (!GetFilledSize(manager, job.system, job.kind, width, height) || info == nullptr)
        return false;
    std::vector<ColorRGBA32> image(size_t(width) * size_t(height));
    if (job.kind == kGITextureIrradiance || job.kind == kGITextureDirectionality)
    {
        auto read = [](Texture2D& texture, int32_t x, int32_t y, int32_t w, int32_t h, ColorRGBA32* out) {
            return texture.GetPixels32(x, y, w, h, 0, out, 0);
        };
        if (!ReadAtlasRegion(manager, job, *info, width, height, image, read))
            return false;
    }
    else
    {
        // The size of a single chunk, whereas width and height span the whole terrain.
        int32_t w = 0, h = 0, chunksX = 0, chunksY = 0;
        GetRuntimeTextureSize(manager, job.system, job.kind, w, h);
        if (GetTerrainChunks(job.system, chunksX, chunksY))
        {
            const EnlightenSceneMapping& mapping = *GetActiveSceneMapping();
            const int32_t first = mapping.FindSystemIndex(HashFromGuid(job.system));
            const EnlightenRendererInformation* terrain =
                mapping.GetSystemRendererCount(first) > 0 ? mapping.GetSystemRenderers(first) : nullptr;
            std::vector<ColorRGBA32> chunk(size_t(w) * size_t(h));
            // The chunks are taken to be consecutive systems of the mapping, starting with the
            // first. Their place in the image comes from each one's scale and offset, not from j.
            for (int32_t j = 0; j < chunksX * chunksY; ++j)
            {
                const size_t index = size_t(first) + size_t(j);
                Vector4f scaleOffset;
                if (terrain == nullptr || index >= mapping.m_Systems.size() ||
                    !mapping.GetTerrainChunkScaleOffset(terrain->renderer, mapping.m_Systems[index].inputSystemHash,
                                                        scaleOffset))
                    return false;
                const Geo::GeoGuid chunkGuid = GuidFromHash(mapping.m_Systems[index].inputSystemHash);
                if (!CopyRuntimeTextureData(manager, chunkGuid, job.kind, chunk.data(), chunk.size()))
                    return false;
                // Offset divided by scale is the chunk's column: scale 0.25 and offset 0.5 give 2.
                // Adding one half before the floor absorbs rounding error; a quotient of 1.9999
                // would otherwise land in column 1.
                const int32_t column = int32_t(std::floor(scaleOffset.z / scaleOffset.x + 0.5f));
                const int32_t row = int32_t(std::floor(scaleOffset.w / scaleOffset.y + 0.5f));
                if (column < 0 || row < 0 || column >= chunksX || row >= chunksY)
                    return false;
                // Row y of the chunk starts at (row * h + y) * width + column * w. With 16 by 16
                // chunks in a terrain four chunks wide, column 2, row 1 and y 0 give 16 * 64 + 32
                // = 1056.
                for (int32_t y = 0; y < h; ++y)
                    std::copy_n(chunk.begin() + ptrdiff_t(y) * w, w,
                                image.begin() + (ptrdiff_t(row) * h + y) * width + ptrdiff_t(column) * w);
            }
        }
        else if (!CopyRuntimeTextureData(manager, job.system, job.kind, image.data(), image.size()))
            return false;
    }
    return job.destination != nullptr && job.destination->SetPixels32(0, image.data(), int32_t(image.size()));
}

bool FillRuntimeTextureFloat(EnlightenRuntimeManager& manager, CreateEnlightenRuntimeTextureJob& job)
{
    int32_t width = 0, height = 0;
    const EnlightenSystemInformation* info = FindSystemInformation(job.system);
    if (!GetFilledSize(manager, job.system, job.kind, width, height) || info == nullptr)
        return false;
    std::vector<ColorRGBAf> colors;
    if (job.kind == kGITextureIrradiance)
    {
        auto read = [](Texture2D& texture, int32_t x, int32_t y, int32_t w, int32_t h, ColorRGBAf* out) {
            return texture.GetPixels(x, y, w, h, 0, out, 0);
        };
        if (!ReadAtlasRegion(manager, job, *info, width, height, colors, read))
            return false;
    }
    else if (job.kind == kGITextureEmissive)
    {
        RadiosityData* data = FindRadiosityData(manager, job.system);
        int32_t w = 0, h = 0;
        // Without emission data the fill succeeds and writes nothing.
        if (data == nullptr || data->PeekEmissiveTextureData() == nullptr || !data->GetOutputSize(w, h))
            return true;
        const uint16_t* halves = data->PeekEmissiveTextureData();
        colors.resize(size_t(w) * size_t(h));
        // Emission is stored as four half floats a texel, hence the stride of 4 and the conversion
        // before SetPixels.
        for (size_t i = 0; i < colors.size(); ++i)
            colors[i] = ColorRGBAf{HalfToFloat(halves[i * 4 + 0]), HalfToFloat(halves[i * 4 + 1]),
                                   HalfToFloat(halves[i * 4 + 2]), HalfToFloat(halves[i * 4 + 3])};
        width = w;
        height = h;
    }
    if (job.destination == nullptr)
        return false;
    job.destination->SetPixels(0, 0, width, height, colors.data(), int32_t(colors.size()), 0, 0);
    return true;
}

bool PrepareRuntimeTextureJob(EnlightenRuntimeManager& manager, CreateEnlightenRuntimeTextureJob& job)
{
    const EnlightenSystemInformation* info = FindSystemInformation(job.system);
    int32_t width = 0, height = 0;
    if (info == nullptr || !GetFilledSize(manager, job.system, job.kind, width, height))
        return false;
    // Only the atlas outputs need a source. It may be null here; ReadAtlasRegion then fails and
    // RunRuntimeTextureJob destroys the destination.
    if (job.kind == kGITextureIrradiance || job.kind == kGITextureDirectionality)
        job.source = manager.GetSystemAtlasTexture(info->radiositySystemHash,
                                                   job.kind == kGITextureIrradiance ? kGIOutputIrradiance : kGIOutputDirectionality);
    job.destination = BuildSystemTexture(width, height, job.kind);
    return job.destination != nullptr;
}
} // namespace

// Gives the size of the system's own data without regard to terrain, which GetFilledSize adds.
// False means that the system is not live or has nothing of this kind.
bool GetRuntimeTextureSize(EnlightenRuntimeManager& manager, const Geo::GeoGuid& guid, int32_t kind, int32_t& width,
                           int32_t& height)
{
    RadiosityData* data = FindRadiosityData(manager, guid);
    if (data == nullptr)
        return false;
    switch (kind)
    {
    case kGITextureAlbedo:
    case kGITextureEmissive:
    {
        const bool hasTexels =
            kind == kGITextureAlbedo ? data->PeekAlbedoTextureData() != nullptr : data->PeekEmissiveTextureData() != nullptr;
        return hasTexels && data->GetOutputSize(width, height);
    }
    case kGITextureCharting:
    case kGITextureIrradiance:
    case kGITextureDirectionality:
        if (data->systemCore == nullptr)
            return false;
        width = data->systemCore->outputWidth;
        height = data->systemCore->outputHeight;
        return width > 0 && height > 0;
    case kGITextureInputWorkspace:
    {
        const int32_t points = data->inputWorkspace != nullptr ? data->inputWorkspace->samplePointCount : 0;
        if (points < 1)
            return false;
        // Points are packed into a nearly square image. The width is the square root rounded down,
        // and the 1.0 added to the height leaves room for every point: 10 points give 3 by 4, and
        // 9 points also give 3 by 4, with the last row unused.
        width = std::max(1, int32_t(std::sqrt(double(points))));
        height = int32_t(double(points) / double(width) + 1.0);
        return true;
    }
    default: return false;
    }
}

// The GUID seeds the hash, then the kind and a version are mixed in, so the hash changes when the
// data behind the image does. Albedo and emission follow the albedo version, atlas outputs and
// input lighting the output version; for other kinds the GUID and kind alone decide.
Hash128 GetRuntimeTextureHash(const EnlightenRuntimeManager& manager, const Geo::GeoGuid& guid, int32_t kind)
{
    Hash128 hash;
    hash.u64[0] = guid.Word(0);
    hash.u64[1] = guid.Word(1);
    SpookyHashAccumulate(hash.u64[0], hash.u64[1], &kind, sizeof(kind));
    int32_t version = 0;
    if (kind == kGITextureAlbedo || kind == kGITextureEmissive)
        version = manager.GetAlbedoVersion();
    else if (kind == kGITextureIrradiance || kind == kGITextureDirectionality || kind == kGITextureInputWorkspace)
        version = manager.GetOutputVersion();
    else
        return hash;
    SpookyHashAccumulate(hash.u64[0], hash.u64[1], &version, sizeof(version));
    return hash;
}

bool RunRuntimeTextureJob(EnlightenRuntimeManager& manager, CreateEnlightenRuntimeTextureJob& job)
{
    // Filling needs the destination and source that preparing sets, so it is skipped when
    // preparing fails.
    const bool filled = PrepareRuntimeTextureJob(manager, job) &&
                        (IsFloatFill(job.kind) ? FillRuntimeTextureFloat(manager, job) : FillRuntimeTexture32(manager, job));
    if (!filled)
    {
        // A texture made before the failure is not handed out.
        if (job.destination != nullptr)
            DestroySingleObject(job.destination);
        job.destination = nullptr;
        return false;
    }
    job.destination->Apply(false, false);
    return true;
}

// Each call builds a new texture, even when the hash is unchanged, and nothing here keeps or
// destroys it after success. Zero means failure.
int32_t CreateEnlightenRuntimeTexture(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t kind)
{
    CreateEnlightenRuntimeTextureJob job;
    job.kind = kind;
    job.hash = GetRuntimeTextureHash(manager, system, kind);
    job.system = system;
    return RunRuntimeTextureJob(manager, job) ? job.destination->GetInstanceID() : 0;
}
