#pragma once
// One GI system's inputs or outputs as an engine texture, for the GI debug view: its albedo
// (kind 1), emission (2), irradiance (3) or directionality (4) output, or the lighting at its
// input sample points (7). The first system of a terrain shows the whole terrain. A caller
// keeps the texture until the system's runtime-texture hash changes.
#include <cstdint>

#include "core/hash/Hash128.h"
#include "gi/GeoCore.h"

class EnlightenRuntimeManager;
class Texture2D;

struct CreateEnlightenRuntimeTextureJob
{
    int32_t kind = 0;
    Hash128 hash;
    Geo::GeoGuid system;
    Texture2D* source = nullptr;      // the atlas texture for kinds 3 and 4
    Texture2D* destination = nullptr;
};

// The size of one system's texture of the kind; false for kinds without one or missing data.
bool GetRuntimeTextureSize(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t kind, int32_t& width,
                           int32_t& height);
// The kind seeded by the GUID, chained over the albedo version (kinds 1, 2) or the output
// version (kinds 3, 4, 7) of the runtime.
Hash128 GetRuntimeTextureHash(const EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t kind);
// Fills and uploads the job's destination; false (no texture handed out) on any failure.
bool RunRuntimeTextureJob(EnlightenRuntimeManager& manager, CreateEnlightenRuntimeTextureJob& job);
// The instance ID of a new texture of the kind for the system, or 0.
int32_t CreateEnlightenRuntimeTexture(EnlightenRuntimeManager& manager, const Geo::GeoGuid& system, int32_t kind);
