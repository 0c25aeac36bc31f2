#pragma once
// The scene inputs of real-time GI besides surfaces: the environment (the sky as a cube of
// radiance) and the real-time lights, with the 128-bit fingerprints the GI runtime compares
// from frame to frame to re-send only what changed. Fingerprints chain SpookyHash V2 fields
// from (0, 0); directions and matrices enter them quantised to thousandths.
#include <cstdint>
#include <vector>

#include "core/hash/Hash128.h"
#include "core/math/Vector3f.h"
#include "lighting/skybox/Skybox.h"

class Material;
class RenderSettings;
struct SharedLightData;
struct ImageReference;

// The sky's sun direction: the sun's local (0, 0, -1) in world space, (0, 0, -1) without one.
Vector3f GetGISunDirection();
Hash128 ComputeMaterialHash(const Material& material);
Hash128 ComputeSkyboxHash(const Material& skybox, const Vector3f& sunDirection);
// Of the given render settings; the first form takes the active scene's (zero without).
Hash128 ComputeEnvironmentHash(const RenderSettings& settings);
Hash128 ComputeEnvironmentHash();

// Fills N × N texels of six faces (+X, -X, +Y, -Y, +Z, -Z), four floats each, from the active
// render settings: the sky captured on the device in skybox mode, the three ambient colours
// in trilight mode, the sky colour otherwise. False without a destination or when the capture
// could not start.
bool RenderEnvironmentCube(int32_t resolution, float* destination);
bool RenderEnvironmentCube(const RenderSettings& settings, int32_t resolution, float* destination);
// The six-sided sky's face drawn for each environment face (its faces are +Z, -Z, +X, -X, +Y, -Y).
int32_t GetSkyFaceForEnvironmentFace(int32_t environmentFace);
// The sky's draws of one environment face: that face of a six-pass sky, else the sky sphere
// once per sky-drawing pass.
void DrawEnvironmentSky(const SubShader& sub, SkyPassSetter setPass, void* userData, int32_t environmentFace);
// Converts an image (bytes or floats) into face `face` of the destination with intensity k;
// with the gamma flag the values are taken as gamma-encoded. Other formats leave it unwritten.
void ConvertEnvironmentFace(const ImageReference& image, int32_t face, float intensity, bool gamma, int32_t resolution,
                            float* destination);

// Appends every light of the registry that takes part in real-time GI; the number appended.
int32_t CollectRealtimeGILights(std::vector<SharedLightData*>& out);
// The light's GI-relevant settings (its derived data is brought up to date first).
Hash128 ComputeLightHash(SharedLightData& light);
