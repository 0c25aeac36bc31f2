/*
 * Keeps the list of halos and draws them as camera-facing squares in one triangle strip.
 * RenderHalosForCamera picks the view, or one view per eye, and calls RenderHalos. That refreshes
 * positions, drops halos that are too near or masked out, copies the rest into batches and
 * schedules one fill job per batch. The jobs read only these copies, not the manager's list. The
 * manager exists between InitializeHaloManager and CleanupHaloManager, and callers must expect
 * null outside that span.
 */
#include "camera/halos/HaloManager.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "objects/transform/Transform.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/material/Material.h"

namespace
{
HaloManager* gHaloManager = nullptr;
// One count across managers, as a manager made again hands its handles out again.
uint32_t gLastHaloGeneration = 0;
// Position, colour and the first texture coordinate.
constexpr uint32_t kHaloVertexChannels = 0x1 | 0x4 | 0x8;
StaticVertexFormat gHaloVertexFormat(kHaloVertexChannels);
BuiltinShaderMaterialSlot gHaloMaterial;

// Alpha is coverage, not light, so it passes through unconverted.
ColorRGBA32 ToLinear(ColorRGBA32 c)
{
    const ColorRGBAf f(float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f);
    return ColorRGBA32::FromColorRGBAf(ColorRGBAf(ShaderGammaToLinear(f.r), ShaderGammaToLinear(f.g), ShaderGammaToLinear(f.b), f.a));
}

void HaloFillJob(void* userData, unsigned index)
{
    GeometryJobData* data = static_cast<GeometryJobData**>(userData)[index];
    const HaloBatch* batch = static_cast<const HaloBatch*>(data->userData);
    // Without vertex memory or a batch the job writes nothing.
    if (data->vertexData == nullptr || batch == nullptr)
        return;
    FillHaloBatch(*batch, GetActiveColorSpace() == 1, static_cast<HaloVertex*>(data->vertexData));
}
} // namespace

// Dims a halo as the camera comes close, before RenderHalos drops it at z > -size. For size 2 and
// z -3 the factor is 129, so a channel of 200 becomes 200 x 129 / 256 = 100. From twice the size
// outwards the colour is unchanged. A size of zero or less fails the range test, so the division
// only ever sees a positive size.
ColorRGBA32 FadeHaloColor(ColorRGBA32 color, float z, float size)
{
    if (!(z <= -size && z > -2.0f * size))
        return color;
    // 1 at z = -size, 256 at z = -2 x size.
    const uint32_t f = uint32_t(std::floor(255.0f * (-z / size) - 255.0f + 0.5f)) + 1u;
    return ColorRGBA32(uint8_t(uint32_t(color.r) * f / 256u), uint8_t(uint32_t(color.g) * f / 256u),
                       uint8_t(uint32_t(color.b) * f / 256u), uint8_t(uint32_t(color.a) * f / 256u));
}

// The output must have room for kHaloVertexCount vertices per halo in the batch.
void FillHaloBatch(const HaloBatch& batch, bool linearColorSpace, HaloVertex* out)
{
    for (int32_t h = 0; h < batch.count; ++h)
    {
        const Halo& halo = batch.halos[h];
        const float s = halo.size;
        // The fade works on the stored colour, and the conversion to linear comes after it;
        // swapping them would change the brightness of the faded range.
        ColorRGBA32 color = FadeHaloColor(halo.color, halo.viewPosition.z, s);
        if (linearColorSpace)
            color = ToLinear(color);
        Vector3f centre, left, bottomLeft, bottom, bottomRight, right, topRight, top, topLeft;
        if (!batch.stereo)
        {
            const Vector3f& p = halo.viewPosition;
            centre = Vector3f(p.x, p.y, p.z + 0.333f * s);
            left = Vector3f(p.x - s, p.y, p.z);
            bottomLeft = Vector3f(p.x - s, p.y - s, p.z);
            bottom = Vector3f(p.x, p.y - s, p.z);
            bottomRight = Vector3f(p.x + s, p.y - s, p.z);
            right = Vector3f(p.x + s, p.y, p.z);
            topRight = Vector3f(p.x + s, p.y + s, p.z);
            top = Vector3f(p.x, p.y + s, p.z);
            topLeft = Vector3f(p.x - s, p.y + s, p.z);
        }
        else
        {
            // World space, facing the camera.
            const Vector3f& p = halo.worldPosition;
            const Vector3f d = batch.cameraPosition - p;
            const float length = Magnitude(d);
            // With the camera practically on the halo there is no direction to normalise, so a
            // fixed axis stands in.
            const Vector3f w = length >= 1e-5f ? d / length : Vector3f(0.0f, 0.0f, 1.0f);
            Vector3f up(0.0f, 1.0f, 0.0f);
            Vector3f u = Cross(up, w);
            // Seen from straight above or below, the up axis is parallel to w and the cross
            // product vanishes. The x axis replaces it, so that Normalize gets a usable length.
            if (length < 1e-5f || Magnitude(u) < 1e-5f)
            {
                up = Vector3f(1.0f, 0.0f, 0.0f);
                u = Cross(up, w);
            }
            u = Normalize(u);
            // Needs no normalising: w and u are perpendicular unit vectors.
            const Vector3f v = Cross(w, u);
            centre = p - w * (0.333f * s);
            left = p - u * s;
            bottomLeft = p - u * s - v * s;
            bottom = p - v * s;
            bottomRight = p + u * s - v * s;
            right = p + u * s;
            topRight = p + u * s + v * s;
            top = p + v * s;
            topLeft = p - u * s + v * s;
        }
        const HaloVertex c{centre, color, 0.5f, 0.5f};
        // The strip alternates the centre with the rim points; left comes twice to close the ring,
        // which gives eight visible triangles. The doubled centre at both ends makes the triangles
        // between two halos degenerate, so nothing shows between them.
        const HaloVertex vertices[kHaloVertexCount] = {
            c, c, {left, color, 0.0f, 0.5f}, c, {bottomLeft, color, 0.0f, 0.0f}, c, {bottom, color, 0.5f, 0.0f}, c,
            {bottomRight, color, 1.0f, 0.0f}, c, {right, color, 1.0f, 0.5f}, c, {topRight, color, 1.0f, 1.0f}, c,
            {top, color, 0.5f, 1.0f}, c, {topLeft, color, 0.0f, 1.0f}, c, {left, color, 0.0f, 0.5f}, c, c};
        std::copy(vertices, vertices + kHaloVertexCount, out + size_t(h) * kHaloVertexCount);
    }
}

int32_t HaloManager::AddHalo()
{
    Halo halo;
    // Taking the last handle plus one works because halos are appended and erased in place, so
    // handles stay in ascending order. Handles start at 1. After deleting 3 from 1, 2, 3 the next
    // halo is 3 again, and only its generation tells it from the old one.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    halo.generation = ++gLastHaloGeneration;
    m_Halos.push_back(halo);
    return halo.handle;
}

// An unknown handle is ignored. The erase keeps the order that AddHalo relies on.
void HaloManager::DeleteHalo(int32_t handle)
{
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    if (it != m_Halos.end())
        m_Halos.erase(it);
}

// The pointer goes into the vector, so use it before the next AddHalo or DeleteHalo, which can
// move the halos.
Halo* HaloManager::FindHalo(int32_t handle)
{
    auto it = std::find_if(m_Halos.begin(), m_Halos.end(), [handle](const Halo& h) { return h.handle == handle; });
    return it != m_Halos.end() ? &*it : nullptr;
}

// For holders that keep a handle over time: a handle given out again has another generation and
// yields null.
Halo* HaloManager::FindHalo(int32_t handle, uint32_t generation)
{
    Halo* halo = FindHalo(handle);
    return halo != nullptr && halo->generation == generation ? halo : nullptr;
}

bool HaloManager::HasHalosToRender(const CullResults* results) const
{
    // A camera drawing with a replacement shader gets no halos. Null results count as no
    // replacement.
    return !m_Halos.empty() && (results == nullptr || results->replacementShader == nullptr);
}

void HaloManager::RenderHalos(const CullResults* results, ShaderPassContext& context, const Matrix4x4f& view)
{
    if (!HasHalosToRender(results))
        return;
    Material* material = GetBuiltinFeatureMaterial(kBuiltinShaderLightHalo, gHaloMaterial, 1);
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (material == nullptr || camera == nullptr)
        return;
    const uint32_t mask = camera->GetCullingMask();
    const bool stereo = camera->GetStereoEnabled();
    const Vector3f cameraPosition = camera->GetPosition();

    std::vector<std::unique_ptr<HaloBatch>> batches;
    int32_t drawn = 0;
    for (Halo& halo : m_Halos)
    {
        // The transform must be null or still alive here. Without one the halo keeps its last
        // world position.
        if (halo.transform != nullptr)
            halo.worldPosition = halo.transform->GetPosition();
        halo.viewPosition = view.MultiplyPoint3(halo.worldPosition);
        // View space looks down negative z, so this drops halos behind the camera or nearer than
        // their own size: size 2 at z -1.5 goes, at z -3 it stays.
        if (halo.viewPosition.z > -halo.size || (uint32_t(halo.layerMask) & mask) == 0)
            continue;
        // Each batch sits in its own allocation, so its address holds while the vector grows.
        if (batches.empty() || batches.back()->count == kHalosPerJob)
        {
            batches.push_back(std::make_unique<HaloBatch>());
            batches.back()->cameraPosition = cameraPosition;
            batches.back()->stereo = stereo;
        }
        HaloBatch& batch = *batches.back();
        batch.halos[batch.count++] = halo;
        ++drawn;
    }
    if (batches.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    // Sized in advance because the instructions point at the records; growing this vector later
    // would leave those pointers dangling.
    std::vector<GeometryJobData> records(batches.size());
    std::vector<GeometryJobInstruction> instructions(batches.size());
    for (size_t i = 0; i < batches.size(); ++i)
    {
        records[i].userData = batches[i].get();
        instructions[i].data = &records[i];
        instructions[i].vertexSize = uint32_t(batches[i]->count) * kHaloVertexCount * sizeof(HaloVertex);
        instructions[i].vertexStride = sizeof(HaloVertex);
    }
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicGeometryJobs(&HaloFillJob, nullptr, nullptr, instructions.data(), uint32_t(instructions.size()),
                                       kPrimitiveTriangleStrip, &chunk);

    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // Mono vertices are in view space; stereo ones in world space, seen through each eye's view.
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
    const int32_t channels = material->SetPass(0, context, -1);
    // A refused pass or a missing chunk skips only the draw. The wait for the jobs and the
    // restoring of the matrices below must still happen.
    if (channels >= 0 && chunk.chunkIndex >= 0)
    {
        VertexFormat* format = gHaloVertexFormat.GetVertexFormat();
        VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(kHaloVertexChannels, nullptr, 0) : nullptr;
        // Counts the halos that were kept, not the whole list. The batches are drawn as one run of
        // vertices.
        const ChunkDrawRange range{sizeof(HaloVertex), 0, uint32_t(drawn) * kHaloVertexCount, 0, 0, 0};
        device.GetDynamicVBO().DrawChunk(chunk, uint32_t(channels), kHaloVertexChannels, declaration, &range, 1);
    }
    // The records and batches live in this call: the jobs must be done before it returns.
    device.CompletePendingDynamicChunk();
    if (!stereo)
        device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void RenderHalosForCamera(const CullResults* results, ShaderPassContext& context, Camera& camera)
{
    HaloManager* manager = GetHaloManager();
    if (manager == nullptr || !manager->HasHalosToRender(results))
        return;
    GfxDevice& device = GetGfxDevice();
    if (device.GetStereoImpl().GetSinglePassStereo() == 0)
    {
        manager->RenderHalos(results, context, camera.GetWorldToCameraMatrix());
        return;
    }
    // Both eyes in one pass: each eye's halos face that eye.
    const int32_t savedEyes = device.GetStereoActiveEye();
    for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
    {
        device.SetStereoActiveEye(eye == kCameraEyeLeft ? kStereoActiveEyeLeft : kStereoActiveEyeRight);
        manager->RenderHalos(results, context, camera.GetStereoViewMatrix(eye));
    }
    device.SetStereoActiveEye(savedEyes);
}

void InitializeHaloManager()
{
    // A second call keeps the existing manager and its halos.
    if (gHaloManager == nullptr)
        gHaloManager = new HaloManager();
}

void CleanupHaloManager()
{
    delete gHaloManager;
    // Cleared so that GetHaloManager returns null from here on and a later InitializeHaloManager
    // makes a new manager.
    gHaloManager = nullptr;
}

HaloManager* GetHaloManager() { return gHaloManager; }
