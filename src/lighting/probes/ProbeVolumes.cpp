/*
 * Keeps 3D textures of interpolated light-probe lighting for the registered probe volumes and
 * builds the records through which the GPU finds them. ProbeVolumeManager::Update drives
 * everything: for each volume it recomputes the box, matrices and resolution, refills the textures
 * when probe volumes are enabled, and then appends the record. The box step must come first,
 * because it sets the dirty flag, the resolution and the start cell that the refill reads. A
 * refill splits the cells among jobs that write straight into the texture memory, and waits for
 * them. Textures come in pairs written in turn, and currentBuffer tells both the refill and the
 * record which one holds the newest data.
 */
#include "lighting/probes/ProbeVolumes.h"

#include <algorithm>
#include <cmath>

#include "camera/lighting/LightingServices.h"
#include "camera/lod/LODGroupManager.h"
#include "camera/renderloops/LightProbeContext.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Intersection.h"
#include "core/math/MinMaxAABB.h"
#include "core/memory/MemoryManager.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture3D.h"
#include "lighting/jobs/LightingJobs.h"
#include "lighting/probes/LightProbes.h"
#include "lighting/probes/SceneLightProbes.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"

namespace
{
ProbeVolumeManager* gProbeVolumeManager = nullptr;

// Cells are handed out in fixed blocks: 100 cells make two jobs, the first with cells 0 to 63 and
// the second with 64 to 99.
constexpr int32_t kProbeVolumeCellsPerJob = 64;
constexpr uint32_t kProbeVolumeTextureHideFlags = 61;
constexpr int32_t kProbeVolumeTextureFormat = kTexFormatARGBFloat;
// Renderer extents at or below this squared length add nothing to an automatic box.
constexpr float kMinRendererExtentSqr = 1.1920929e-7f;

// Plain function for the callback list, which forwards to the manager if there is one.
void ProbeVolumesOnLightProbesChanged()
{
    if (gProbeVolumeManager != nullptr)
        gProbeVolumeManager->OnLightProbesChanged();
}

Transform* VolumeTransform(const ProbeVolume& volume)
{
    // A volume without a game object has no transform; the box update then works with identity
    // matrices and no renderers.
    return volume.gameObject != nullptr ? volume.gameObject->QueryComponent<Transform>() : nullptr;
}

// Renderers of the volume's hierarchy that sample a probe volume, depth first, components in
// order.
void CollectVolumeRenderers(Transform& transform, dynamic_array<Renderer*>& out)
{
    if (GameObject* object = transform.GetGameObjectPtr())
        for (int i = 0; i < object->GetComponentCount(); ++i)
        {
            Tolva::Component& component = object->GetComponentAtIndex(i);
            // The activity test skips only this object's own renderers; the recursion below still
            // visits its children, which are tested on their own.
            if (!component.Is<Renderer>() || !object->IsActive())
                continue;
            Renderer& renderer = static_cast<Renderer&>(component);
            if (renderer.GetLightProbeUsage() == kLightProbeUsageProxyVolume)
                out.push_back(&renderer);
        }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectVolumeRenderers(transform.GetChild(i), out);
}

// The first transform of the hierarchy, depth first, to end its subtree.
Transform& FirstLeaf(Transform& transform)
{
    Transform* at = &transform;
    while (at->GetChildrenCount() > 0)
        at = &at->GetChild(0);
    return *at;
}

// Rounds to the closer power of two, and a tie goes up: 5 lies between 4 and 8 and gives 4, while
// 3 is equally far from 2 and 4 and gives 4. Values of 1 or less, zero and negatives included,
// give 1.
int32_t NearestPowerOfTwo(float value)
{
    if (value <= 1.0f)
        return 1;
    int32_t below = 1;
    while (float(below) * 2.0f <= value)
        below *= 2;
    const int32_t above = below * 2;
    return value - float(below) < float(above) - value ? below : above;
}

Texture3D* TextureOf(int32_t instanceID) { return instanceID != 0 ? dynamic_instanceID_cast<Texture3D>(instanceID) : nullptr; }

// Clears the caller's ID even when the texture object is already gone, so that a stale ID cannot
// pass for a present texture in RealtimeTexturesMatch.
void DestroyVolumeTexture(int32_t& instanceID)
{
    if (Texture3D* texture = TextureOf(instanceID))
        DestroySingleObject(texture);
    instanceID = 0;
}

int32_t CreateVolumeTexture(const char* name, const int32_t resolution[3])
{
    Texture3D* texture =
        static_cast<Texture3D*>(Object::Produce(TypeOf<Texture3D>(), TypeOf<Texture3D>(), 0, kMemTexture, kCreateObjectDefault));
    texture->SetName(name);
    texture->SetHideFlags(kProbeVolumeTextureHideFlags);
    // The width is four times the cell count along x because four runs lie side by side: one for
    // each colour channel's harmonics and one for occlusion. On failure the half-made object is
    // destroyed and 0, the ID for no texture, is returned.
    if (!texture->InitStorage(4 * resolution[0], resolution[1], resolution[2], kProbeVolumeTextureFormat, false))
    {
        DestroySingleObject(texture);
        return 0;
    }
    texture->SetFilterMode(1);
    texture->SetWrapMode(1);
    return texture->GetInstanceID();
}

// An ID of 0 or one whose object no longer exists counts as not fitting, which makes
// EnsureTexturePair create the texture again.
bool TextureFits(int32_t instanceID, const int32_t resolution[3])
{
    const Texture3D* texture = TextureOf(instanceID);
    return texture != nullptr && texture->GetDataWidth() == 4 * resolution[0] && texture->GetDataHeight() == resolution[1] &&
           texture->GetDepth() == resolution[2];
}

// Recreates a texture pair when either one is missing or has other dimensions.
void EnsureTexturePair(int32_t ids[2], const char* name, const int32_t resolution[3])
{
    if (TextureFits(ids[0], resolution) && TextureFits(ids[1], resolution))
        return;
    // Both go even if only one is unfit, so the two always share one size and the refill can
    // switch between them. They are destroyed before their IDs are overwritten, since the IDs are
    // what leads to the old objects.
    DestroyVolumeTexture(ids[0]);
    DestroyVolumeTexture(ids[1]);
    ids[0] = CreateVolumeTexture(name, resolution);
    ids[1] = CreateVolumeTexture(name, resolution);
}

// In probe position mode 0 the outer probes lie on the box's faces: the record's box grows by
// n / (n - 1) per axis so that the shaders' cell centres land there.
Vector3f RecordExtents(const ProbeVolume& volume)
{
    // Example: extent 3 with 4 cells grows to 3 * 4 / 3 = 4, so cells are 2 wide and their centres
    // run from -3 to 3, the faces of the original box. An axis with one cell keeps its extent,
    // which avoids a division by zero and leaves its centre in the middle.
    Vector3f extents = volume.box.extent;
    if (volume.probePositionMode == 0)
        for (int k = 0; k < 3; ++k)
            if (volume.resolution[k] > 1)
                extents[k] *= float(volume.resolution[k]) / float(volume.resolution[k] - 1);
    return extents;
}

// Input shared by all jobs of one refill. The jobs treat it as read-only and write only through
// the two texel pointers. It lives on the stack of RefreshVolume, which must therefore wait for
// the jobs before it returns.
struct VolumeFill
{
    const LightProbeContext* context = nullptr;
    Vector3f center;
    Vector3f extents;
    Matrix4x4f toWorld;
    // False when the box is already in world space, where cell centres need no matrix.
    bool transformCells = false;
    int32_t resolution[3] = {1, 1, 1};
    int32_t cellCount = 0;
    // Mesh cell where each job begins its first probe lookup, taken from the volume's first
    // collected renderer; -1 when there is none.
    int32_t firstStart = -1;
    bool rotateOcclusion = false;
    float* combined = nullptr;
    // Null when no realtime texture exists; the jobs then write only the combined one.
    float* realtime = nullptr;
};

// Texels are ordered x, then y, then z, with a row 4 * rx long. For a resolution of 8 x 4 x 4,
// cell (3, 2, 1) in run 2 is texel 3 + 16 + 64 + 128 = 211, and its floats start at 844.
void WriteTexel(float* texels, const VolumeFill& fill, int32_t x, int32_t y, int32_t z, int32_t run, const Vector4f& value)
{
    const int32_t rx = fill.resolution[0], ry = fill.resolution[1];
    const size_t index = size_t(x + run * rx + 4 * rx * y + 4 * rx * ry * z);
    float* texel = texels + index * 4;
    texel[0] = value.x;
    texel[1] = value.y;
    texel[2] = value.z;
    texel[3] = value.w;
}

// Spreads one cell over four texels, one in each run at the same y and z: runs 0 to 2 hold the
// colour channels and run 3 the occlusion.
void WriteCellSH(float* texels, const VolumeFill& fill, int32_t x, int32_t y, int32_t z, const SphericalHarmonicsL2& sh,
                 const Vector4f& occlusion)
{
    Vector4f vectors[3];
    ConvertSHForVolume(sh, vectors);
    for (int run = 0; run < 3; ++run)
        WriteTexel(texels, fill, x, y, z, run, vectors[run]);
    WriteTexel(texels, fill, x, y, z, 3, occlusion);
}

// Job body. The jobs' cell ranges do not overlap, so they write to different texels and need no
// lock; the last range is cut at the cell count.
void FillVolumeCells(void* userData, unsigned job)
{
    const VolumeFill& fill = *static_cast<const VolumeFill*>(userData);
    const int32_t first = int32_t(job) * kProbeVolumeCellsPerJob;
    const int32_t last = std::min(first + kProbeVolumeCellsPerJob, fill.cellCount);
    // Each lookup starts from the mesh cell the previous one ended in, which is usually close by
    // and keeps the walk short. The hint is local to the job because jobs may run at the same
    // time.
    int32_t hint = fill.firstStart;
    for (int32_t cell = first; cell < last; ++cell)
    {
        // Unpacks the running cell number with x fastest: for 8 x 4 x 4, cell 83 is x = 3, y = 10
        // % 4 = 2, z = 83 / 32 = 2.
        const int32_t x = cell % fill.resolution[0];
        const int32_t y = (cell / fill.resolution[0]) % fill.resolution[1];
        const int32_t z = cell / (fill.resolution[0] * fill.resolution[1]);
        const int32_t at[3] = {x, y, z};
        Vector3f position;
        // Samples at cell centres, half a cell in from the faces: centre 0, extent 4 and 4 cells
        // give -3, -1, 1 and 3.
        for (int k = 0; k < 3; ++k)
            position[k] = fill.center[k] - fill.extents[k] + (float(at[k]) + 0.5f) * 2.0f * fill.extents[k] / float(fill.resolution[k]);
        if (fill.transformCells)
            position = fill.toWorld.MultiplyPoint3(position);
        LightProbeSamplingCoordinates coordinates;
        const float point[3] = {position.x, position.y, position.z};
        fill.context->FindTetrahedron(point, hint, coordinates);
        hint = coordinates.tetrahedronIndex;
        float occlusion[4] = {1, 1, 1, 1};
        fill.context->InterpolateOcclusion(coordinates, occlusion);
        // Moves the last component to the front, the same rotation ConvertSHForVolume applies
        // under the same condition, so that all four runs share one component order.
        const Vector4f occlusionVector = fill.rotateOcclusion ? Vector4f(occlusion[3], occlusion[0], occlusion[1], occlusion[2])
                                                              : Vector4f(occlusion[0], occlusion[1], occlusion[2], occlusion[3]);
        SphericalHarmonicsL2 sh;
        fill.context->InterpolateSH(coordinates, kProbeModeBakedAndRealtime, sh);
        WriteCellSH(fill.combined, fill, x, y, z, sh, occlusionVector);
        if (fill.realtime != nullptr)
        {
            fill.context->InterpolateSH(coordinates, kProbeModeRealtime, sh);
            WriteCellSH(fill.realtime, fill, x, y, z, sh, occlusionVector);
        }
    }
}

// If only one of the two IDs is set, neither test holds and the result is false either way;
// RefreshVolume then recreates or removes the pair.
bool RealtimeTexturesMatch(const ProbeVolume& volume, bool inUse)
{
    const bool present = volume.textures[2] != 0 && volume.textures[3] != 0;
    const bool absent = volume.textures[2] == 0 && volume.textures[3] == 0;
    return inUse ? present : absent;
}

// Refills one volume's textures. Work is skipped only if the volume does not refresh every frame,
// is not dirty, and has its realtime pair exactly when realtime lighting is in use.
void RefreshVolume(ProbeVolume& volume, const LightProbes& probes)
{
    const bool realtimeInUse = RealtimeProbeVolumesInUse();
    if (volume.refreshMode != kProbeVolumeRefreshEveryFrame && volume.dirty == 0 && RealtimeTexturesMatch(volume, realtimeInUse))
        return;
    EnsureTexturePair(volume.textures, "LPPV_CombinedSHCoefficients", volume.resolution);
    if (realtimeInUse)
        EnsureTexturePair(volume.textures + 2, "LPPV_RealtimeSHCoefficients", volume.resolution);
    else
    {
        DestroyVolumeTexture(volume.textures[2]);
        DestroyVolumeTexture(volume.textures[3]);
    }

    // Switches between 0 and 1 before writing, so the refill goes to the texture that the previous
    // record did not name. The record made afterwards reads the same index and gets the new data.
    volume.currentBuffer = 1 - volume.currentBuffer;
    Texture3D* combined = TextureOf(volume.textures[volume.currentBuffer]);
    Texture3D* realtime = TextureOf(volume.textures[2 + volume.currentBuffer]);
    // Without a texture the dirty flag keeps its value, so a dirty volume is tried again at the
    // next refresh; meanwhile its record names the fallback texture.
    if (combined == nullptr)
        return;

    LightProbeContext context;
    SphericalHarmonicsL2 ambient;
    float realtimeWeight = 1.0f;
    GetLightingServices().GetAmbientProbe(ambient, realtimeWeight);
    context.Init(GetLightProbeView(&probes), ambient, realtimeWeight);

    VolumeFill fill;
    fill.context = &context;
    fill.center = volume.box.center;
    // Must be the same extents that the GPU record carries, or the shaders would look up cells at
    // other places than those sampled here.
    fill.extents = RecordExtents(volume);
    fill.toWorld = volume.volumeToWorld;
    fill.transformCells = volume.boundingBoxMode != kProbeVolumeBoxAutomaticWorld;
    for (int k = 0; k < 3; ++k)
        fill.resolution[k] = volume.resolution[k];
    fill.cellCount = volume.resolution[0] * volume.resolution[1] * volume.resolution[2];
    fill.firstStart = volume.firstRendererProbeCell;
    fill.rotateOcclusion = !GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat];
    fill.combined = reinterpret_cast<float*>(combined->GetData());
    fill.realtime = realtime != nullptr ? reinterpret_cast<float*>(realtime->GetData()) : nullptr;

    JobWaitHandle handle;
    // Rounds up so that a partly filled last block gets its job: (100 + 63) / 64 = 2.
    const int jobs = (fill.cellCount + kProbeVolumeCellsPerJob - 1) / kProbeVolumeCellsPerJob;
    ScheduleLightingJobs(handle, &FillVolumeCells, &fill, jobs, nullptr);
    // The wait must come before the uploads, which need finished texels, and before the return,
    // because the jobs hold pointers to the local fill and context.
    WaitForJobCompletion(handle);

    combined->Apply(false);
    if (realtime != nullptr)
        realtime->Apply(false);
    volume.dirty = 0;
}
} // namespace

ProbeVolumeManager* ProbeVolumeManager::Get() { return gProbeVolumeManager; }

// Stores a pointer without taking ownership, so a volume has to be removed before it is destroyed.
// Adding a volume twice has no effect.
void ProbeVolumeManager::AddVolume(ProbeVolume& volume)
{
    if (std::find(m_Volumes.begin(), m_Volumes.end(), &volume) == m_Volumes.end())
        m_Volumes.push_back(&volume);
}

// Leaves the volume's textures and its last volumeIndex as they are; the remaining volumes are
// numbered again by the next Update. An unknown volume is ignored.
void ProbeVolumeManager::RemoveVolume(ProbeVolume& volume)
{
    ProbeVolume** found = std::find(m_Volumes.begin(), m_Volumes.end(), &volume);
    if (found != m_Volumes.end())
        m_Volumes.erase(found);
}

// Marks only the volumes in automatic refresh mode. Those that refresh every frame are refilled
// regardless of the flag, and other modes are not refilled on account of new probes.
void ProbeVolumeManager::OnLightProbesChanged()
{
    for (ProbeVolume* volume : m_Volumes)
        if (volume->refreshMode == kProbeVolumeRefreshAutomatic)
            volume->dirty = 1;
}

void ProbeVolumeManager::Update()
{
    if (m_Volumes.empty())
        return;
    m_GpuData.clear();
    const LightProbes* probes = GetSceneLightProbes();
    const GraphicsSettings* settings = GetGraphicsSettings();
    // Decided once per Update for all volumes. The null test on probes also guards the dereference
    // in the RefreshVolume call below.
    m_Enabled = probes != nullptr && probes->GetData().GetPositionCount() > 0 && ProbeVolumesSupported() && settings != nullptr &&
                settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).enableLPPV;
    for (size_t i = 0; i < m_Volumes.size(); ++i)
    {
        ProbeVolume& volume = *m_Volumes[i];
        // One record is appended per volume, even while probe volumes are disabled, so volumeIndex
        // is always the position of the volume's record in m_GpuData.
        volume.volumeIndex = int16_t(i);
        UpdateProbeVolumeBoxAndResolution(volume);
        if (m_Enabled)
            RefreshVolume(volume, *probes);
        m_GpuData.push_back(MakeProbeVolumeGpuData(volume));
    }
}

void InitializeProbeVolumeManager()
{
    // A second call must not replace the manager or register the callback again.
    if (gProbeVolumeManager != nullptr)
        return;
    gProbeVolumeManager = TOLVA_NEW(ProbeVolumeManager, kMemDefault)();
    GlobalCallbacks::Get().lightProbesChanged.Register(&ProbeVolumesOnLightProbesChanged);
}

void CleanupProbeVolumeManager()
{
    if (gProbeVolumeManager == nullptr)
        return;
    // Order matters: the callback goes first so that it cannot reach a manager being torn down,
    // and the textures go before the manager because its list is what leads to them.
    GlobalCallbacks::Get().lightProbesChanged.Unregister(&ProbeVolumesOnLightProbesChanged);
    for (ProbeVolume* volume : gProbeVolumeManager->GetVolumes())
        for (int32_t& texture : volume->textures)
            DestroyVolumeTexture(texture);
    TOLVA_DELETE(gProbeVolumeManager, kMemDefault);
    gProbeVolumeManager = nullptr;
}

// Needs one of the listed renderers, 3D textures, and at least one of the two float formats.
bool ProbeVolumesSupported()
{
    switch (int32_t(GetGfxDevice().GetRenderer()))
    {
        case 2: case 13: case 14: case 16: case 17: case 18: case 21: case 23:
            break;
        default:
            return false;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.has3DTextures && (caps.textureFormatSupported[kTexFormatARGBFloat] || caps.textureFormatSupported[kTexFormatRGBAFloat]);
}

// Missing lightmap settings or a missing LOD group manager count as not in use, which makes
// RefreshVolume drop the realtime pair.
bool RealtimeProbeVolumesInUse()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (settings == nullptr || settings->GetWritableGISettings().m_EnableRealtimeLightmaps == 0)
        return false;
    const LODGroupManager* lods = GetLODGroupManager();
    return lods != nullptr && lods->GetGroupCount() > 1;
}

void ConvertSHForVolume(const SphericalHarmonicsL2& sh, Vector4f out[3])
{
    const bool argb = GetGraphicsCaps().textureFormatSupported[kTexFormatARGBFloat];
    for (int k = 0; k < 3; ++k)
    {
        // Each channel has nine coefficients in a row. The result keeps the three linear ones and
        // the constant; in the usual order coefficient 6 belongs to 3z^2 - 1, and subtracting it
        // folds the -1 part into the constant. The other quadratic terms are left out.
        const float* c = sh.sh + 9 * k;
        out[k] = argb ? Vector4f(c[3], c[1], c[2], c[0] - c[6]) : Vector4f(c[0] - c[6], c[3], c[1], c[2]);
    }
}

// Density is cells per unit of length, held between 0.01 and 1. A side of 10 at density 0.5 gives
// 5 cells, rounded to 4; a side of 0 still gives 1. The upper limit on the resolution is applied
// by the caller.
void ComputeAutomaticProbeVolumeResolution(const Vector3f& size, float density, int32_t out[3])
{
    const float clamped = std::min(1.0f, std::max(0.01f, density));
    for (int k = 0; k < 3; ++k)
        out[k] = std::max(1, NearestPowerOfTwo(std::floor(size[k] * clamped + 0.5f)));
}

// Recomputes all that depends on the transform and the renderers: start cell, box, matrices and
// resolution. Only in automatic refresh mode does a change of the world box or resolution set the
// dirty flag.
void UpdateProbeVolumeBoxAndResolution(ProbeVolume& volume)
{
    Transform* transform = VolumeTransform(volume);
    const Matrix4x4f localToWorld = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
    const Matrix4x4f worldToLocal = transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
    const int32_t mode = volume.boundingBoxMode;

    dynamic_array<Renderer*> renderers(kMemTempAlloc);
    if (transform != nullptr)
        CollectVolumeRenderers(*transform, renderers);
    volume.firstRendererProbeCell = renderers.empty() ? -1 : renderers[0]->GetLightProbeHint();

    // Boxes of the automatic modes: the qualifying renderers' bounds, in world space (mode 1)
    // or through their corners in the volume object's local space (mode 0).
    auto automaticBox = [&](bool world) {
        MinMaxAABB all;
        bool any = false;
        for (Renderer* renderer : renderers)
        {
            AABB bounds;
            renderer->UpdateTransformDataNowAndGetBounds(bounds);
            // Renderers with almost no extent are left out, as their position alone would
            // otherwise stretch the box.
            if (SqrMagnitude(bounds.extent) <= kMinRendererExtentSqr)
                continue;
            AABB inSpace = bounds;
            if (!world)
                TransformAABBByCorners(bounds, worldToLocal, inSpace);
            all.Encapsulate(inSpace.GetMin());
            all.Encapsulate(inSpace.GetMax());
            any = true;
        }
        // With no qualifying renderer the box is a unit cube, around the first leaf's position in
        // world space or around the local origin otherwise.
        if (any)
            return AABB(all.GetCenter(), all.GetExtent());
        Vector3f around(0, 0, 0);
        if (world && transform != nullptr)
            around = FirstLeaf(*transform).GetPosition();
        return AABB(around, Vector3f(0.5f, 0.5f, 0.5f));
    };

    // One NaN or infinite component makes the sum non-finite, which marks a custom box as not set
    // yet. It is fitted to the renderers once and stored, so later calls find finite values and
    // keep them.
    if (mode == kProbeVolumeBoxCustom && !std::isfinite(volume.customSize.x + volume.customSize.y + volume.customSize.z))
    {
        const AABB local = automaticBox(false);
        volume.customSize = local.extent * 2.0f;
        volume.customOrigin = local.center;
    }
    AABB box;
    Matrix4x4f translate = Matrix4x4f::identity, untranslate = Matrix4x4f::identity;
    translate.SetTranslate(volume.customOrigin);
    untranslate.SetTranslate(-volume.customOrigin);
    switch (mode)
    {
        case kProbeVolumeBoxCustom:
            // The custom box is centred on zero and its origin is carried by the matrices. With an
            // identity transform and origin (2, 0, 0), the box centre maps to (2, 0, 0) in the
            // world, and worldToVolume takes that point back to zero.
            box = AABB(Vector3f(0, 0, 0), volume.customSize * 0.5f);
            MultiplyMatrices4x4(localToWorld, translate, volume.volumeToWorld);
            MultiplyMatrices4x4(untranslate, worldToLocal, volume.worldToVolume);
            break;
        case kProbeVolumeBoxAutomaticWorld:
            box = automaticBox(true);
            volume.volumeToWorld = Matrix4x4f::identity;
            volume.worldToVolume = worldToLocal;
            break;
        default:
            box = automaticBox(false);
            volume.volumeToWorld = localToWorld;
            volume.worldToVolume = worldToLocal;
            break;
    }
    volume.box = box;

    AABB worldBox;
    // Comparing in world space lets a moved, turned or scaled object count as a change even when
    // its local box stays the same.
    TransformAABBByCorners(box, volume.volumeToWorld, worldBox);
    const float current[6] = {worldBox.center.x, worldBox.center.y, worldBox.center.z,
                              worldBox.extent.x, worldBox.extent.y, worldBox.extent.z};
    if (volume.refreshMode == kProbeVolumeRefreshAutomatic && !std::equal(current, current + 6, volume.previousWorldBox))
        volume.dirty = 1;
    std::copy(current, current + 6, volume.previousWorldBox);

    Vector3f size = box.extent * 2.0f;
    if (mode != kProbeVolumeBoxAutomaticWorld && transform != nullptr)
    {
        // Local boxes are scaled to approximate world lengths before cells are counted. The
        // absolute value keeps a mirrored axis, with its negative scale, from ending up with a
        // single cell.
        const Vector3f scale = transform->GetLocalScale();
        for (int k = 0; k < 3; ++k)
            size[k] *= std::fabs(scale[k]);
    }
    int32_t resolution[3];
    if (volume.resolutionMode != 0)
        for (int k = 0; k < 3; ++k)
            resolution[k] = std::max(1, volume.customResolution[k]);
    else
        ComputeAutomaticProbeVolumeResolution(size, volume.probeDensity, resolution);
    // Compared after the clamp: a custom 40 would otherwise differ from the stored 32 every
    // frame and refill the volume each time.
    for (int k = 0; k < 3; ++k)
    {
        resolution[k] = std::min(resolution[k], kProbeVolumeMaxResolution);
        if (volume.refreshMode == kProbeVolumeRefreshAutomatic && resolution[k] != volume.resolution[k])
            volume.dirty = 1;
        volume.resolution[k] = resolution[k];
    }
}

// Reads currentBuffer after any refill, so it names the texture written last. Without a combined
// texture both IDs become the built-in default and the remaining fields keep their initial values.
ProbeVolumeGpuData MakeProbeVolumeGpuData(const ProbeVolume& volume)
{
    ProbeVolumeGpuData data;
    const Texture3D* combined = TextureOf(volume.textures[volume.currentBuffer]);
    const int32_t fallback = GetBuiltinDefaultTextureID(kTexDim3D).m_ID;
    if (combined == nullptr)
    {
        data.combinedTextureID = fallback;
        data.realtimeTextureID = fallback;
        return data;
    }
    data.combinedTextureID = combined->GetTextureID().m_ID;
    const Texture3D* realtime = TextureOf(volume.textures[2 + volume.currentBuffer]);
    data.realtimeTextureID = realtime != nullptr ? realtime->GetTextureID().m_ID : fallback;
    // Width of one texel in texture coordinates, counted over all four runs: 8 cells along x give
    // 1 / 32.
    data.texelWidth = 1.0f / float(combined->GetDataWidth());
    data.center = volume.box.center;
    data.extents = RecordExtents(volume);
    data.worldToVolume = volume.worldToVolume;
    // True for the two modes whose box is not in world space, so that points must pass through
    // worldToVolume before they are compared with it.
    data.localSpace = volume.boundingBoxMode == kProbeVolumeBoxAutomaticLocal || volume.boundingBoxMode == kProbeVolumeBoxCustom;
    return data;
}
