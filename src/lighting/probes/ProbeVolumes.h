#pragma once
// Light probe volumes: a box over a large or many-part object sampled on a grid of up to 32
// cells per axis from the scene's light probes, stored in volume textures the shaders read.
// The ProbeVolumeManager keeps the volumes; once a frame it brings each one's box, grid and
// textures up to date and publishes one ProbeVolumeGpuData record per volume for the render
// loops. No volume component is registered: the manager runs over the volumes added to it.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "core/math/Vector4f.h"

class GameObject;

enum ProbeVolumeBoxMode : int32_t
{
    kProbeVolumeBoxAutomaticLocal = 0,
    kProbeVolumeBoxAutomaticWorld = 1,
    kProbeVolumeBoxCustom = 2,
};

enum ProbeVolumeRefreshMode : int32_t
{
    kProbeVolumeRefreshAutomatic = 0,
    kProbeVolumeRefreshEveryFrame = 1,
    // Other values refresh only when made dirty.
    kProbeVolumeRefreshViaScripting = 2,
};

inline constexpr int32_t kProbeVolumeMaxResolution = 32;

struct ProbeVolume
{
    // The volume's object: its transform gives the volume space and its hierarchy the
    // renderers of the automatic boxes. Null: the world's origin and axes, no renderers.
    GameObject* gameObject = nullptr;
    int32_t boundingBoxMode = kProbeVolumeBoxAutomaticLocal;
    int32_t resolutionMode = 0;
    int32_t refreshMode = kProbeVolumeRefreshAutomatic;
    int32_t customResolution[3] = {4, 4, 4};
    float probeDensity = 0.25f;
    Vector3f customSize{INFINITY, INFINITY, INFINITY};
    Vector3f customOrigin{0, 0, 0};
    // 0: the outer probes lie on the box's faces; otherwise probes sit at cell centres.
    int32_t probePositionMode = 0;

    // Computed each frame.
    AABB box;
    float previousWorldBox[6] = {0, 0, 0, 0, 0, 0};
    int32_t resolution[3] = {1, 1, 1};
    int16_t volumeIndex = -1;
    uint8_t dirty = 1;
    // Combined SH textures (double buffered), then the real-time SH textures.
    int32_t textures[4] = {0, 0, 0, 0};
    int32_t currentBuffer = 0;
    Matrix4x4f volumeToWorld = Matrix4x4f::identity;
    Matrix4x4f worldToVolume = Matrix4x4f::identity;
    // The probe cell the first qualifying renderer was lit from (the fill's first start).
    int32_t firstRendererProbeCell = -1;
};

struct ProbeVolumeGpuData
{
    int32_t combinedTextureID = 0;
    int32_t realtimeTextureID = 0;
    float texelWidth = 1.0f;
    Vector3f center{0, 0, 0};
    Vector3f extents{INFINITY, INFINITY, INFINITY};
    Matrix4x4f worldToVolume = Matrix4x4f::identity;
    bool localSpace = true;
};

class ProbeVolumeManager
{
public:
    // Null before InitializeProbeVolumeManager and after CleanupProbeVolumeManager.
    static ProbeVolumeManager* Get();

    void AddVolume(ProbeVolume& volume);
    void RemoveVolume(ProbeVolume& volume);
    const dynamic_array<ProbeVolume*>& GetVolumes() const { return m_Volumes; }

    // Once a frame, after the lights are refreshed.
    void Update();
    // Marks every automatically refreshed volume dirty.
    void OnLightProbesChanged();

    const dynamic_array<ProbeVolumeGpuData>& GetGpuData() const { return m_GpuData; }
    bool IsEnabled() const { return m_Enabled; }

private:
    dynamic_array<ProbeVolume*> m_Volumes{kMemDynamicArray};
    dynamic_array<ProbeVolumeGpuData> m_GpuData{kMemRenderer};
    bool m_Enabled = false;
};

// Creates the manager and registers it with the light-probes-changed list; cleanup destroys
// the volumes' textures it made and the manager.
void InitializeProbeVolumeManager();
void CleanupProbeVolumeManager();

bool ProbeVolumesSupported();
// Real-time lightmaps are on and the renderers' LOD registry holds more than its reserved
// entry.
bool RealtimeProbeVolumesInUse();
// One colour channel's nine coefficients as the volume texture's vector.
void ConvertSHForVolume(const SphericalHarmonicsL2& sh, Vector4f out[3]);

// Per axis: floor(size x density + 0.5) rounded to the nearer power of two (ties up), at
// least 1; density clamped to [0.01, 1].
void ComputeAutomaticProbeVolumeResolution(const Vector3f& size, float density, int32_t out[3]);
// The box, volume matrices and resolution of one volume (dirty marks in refresh mode 0).
void UpdateProbeVolumeBoxAndResolution(ProbeVolume& volume);
// The record a volume publishes (defaults without a combined texture).
ProbeVolumeGpuData MakeProbeVolumeGpuData(const ProbeVolume& volume);
