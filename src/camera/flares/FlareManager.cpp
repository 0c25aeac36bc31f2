/*
 * Keeps the flare slots and fades and draws them for the current camera. A handle is an index into
 * the slot vector, and each listed camera holds a brightness vector with the same indices, so the
 * two have to grow together. RenderFlares drives a frame: it calls Update, which refreshes
 * positions, casts the occlusion rays and moves the brightness values, then has BuildFlareGeometry
 * turn every visible flare into quads. All quads go into one dynamic chunk, drawn in one range per
 * run of equal textures. Assets are looked up by instance ID at each draw, through a lookup that
 * can be replaced.
 */
#include "camera/flares/FlareManager.h"

#include <algorithm>
#include <cmath>

#include "camera/camera/Camera.h"
#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/init/RuntimeInitializeAndCleanup.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/textures/Texture.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "player/settings/PlayerSettings.h"
#include "player/time/TimeManager.h"
#include "shaders/material/Material.h"

namespace
{
FlareManager* gFlareManager = nullptr;
// Counts on across managers, so that no handle outlives its manager unnoticed.
uint32_t gLastFlareGeneration = 0;
void DestroyFlareManager(void*)
{
    // Clearing the pointer lets a later Get make a new manager instead of returning a deleted one.
    delete gFlareManager;
    gFlareManager = nullptr;
}
RegisterRuntimeInitializeAndCleanup gFlareManagerRegistration(nullptr, &DestroyFlareManager);

// Stands in when no lookup is installed, so gLookup is never null and FindFlareAsset needs no
// check.
class NullFlareAssetLookup : public FlareAssetLookup
{
public:
    const FlareAssetData* FindFlare(int32_t) override { return nullptr; }
};
NullFlareAssetLookup gNullLookup;
FlareAssetLookup* gLookup = &gNullLookup;

BuiltinShaderMaterialSlot gLensFlareMaterial;
// The vertex format, its declaration and the draw call all take this one mask, so it has to change
// together with the layout of FlareVertex.
constexpr uint32_t kFlareVertexChannels = 0x1 | 0x4 | 0x8;
StaticVertexFormat gFlareVertexFormat(kFlareVertexChannels);
// A 2D hit record of the 2D world's ray query.
constexpr size_t kRaycastHit2DSize = 40;
constexpr float kDirectionalRayLength = 10000.0f;

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b) { return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }
ColorRGBAf Scale(const ColorRGBAf& a, float k) { return ColorRGBAf(a.r * k, a.g * k, a.b * k, a.a * k); }

// Where a flare's point is before the view: a directional flare (a point at infinity) sits
// `directionalDepth` along its reversed direction, else its world position.
Vector3f FlareViewPoint(const FlareEntry& flare, const Matrix4x4f& view, float directionalDepth)
{
    if (flare.directional)
        return view.MultiplyVector3(flare.position * -directionalDepth);
    return view.MultiplyPoint3(flare.position);
}
} // namespace

// The lookup is not owned: it has to outlive its installation, and passing null puts the Null
// lookup back.
void SetFlareAssetLookup(FlareAssetLookup* lookup) { gLookup = lookup != nullptr ? lookup : &gNullLookup; }

const FlareAssetData* FindFlareAsset(int32_t instanceID) { return gLookup->FindFlare(instanceID); }

FlareManager& FlareManager::Get()
{
    if (gFlareManager == nullptr)
        gFlareManager = new FlareManager();
    return *gFlareManager;
}

int32_t FlareManager::AddFlare()
{
    // Only the used flag and the generation are reset in a reused slot. Its colour, position,
    // transform and other fields still hold the previous owner's values, so the caller has to
    // write them all.
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        if (m_Flares[i].used)
            continue;
        m_Flares[i].used = true;
        m_Flares[i].generation = ++gLastFlareGeneration;
        for (auto& [camera, brightness] : m_Cameras)
            brightness[i] = 0.0f;
        return int32_t(i);
    }
    // Growing the vector can move the entries, so a reference from GetFlare or a pointer from
    // FindFlare must not be kept across this call.
    m_Flares.emplace_back().generation = ++gLastFlareGeneration;
    for (auto& [camera, brightness] : m_Cameras)
        brightness.push_back(0.0f);
    return int32_t(m_Flares.size() - 1);
}

FlareEntry* FlareManager::FindFlare(int32_t handle, uint32_t generation)
{
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return nullptr;
    FlareEntry& entry = m_Flares[size_t(handle)];
    // The generation check rejects a stale handle: if slot 2 was handed out as generation 5 and
    // later as 9, a holder asking for (2, 5) gets null.
    return entry.used && entry.generation == generation ? &entry : nullptr;
}

void FlareManager::AddCamera(Camera& camera)
{
    std::vector<float>& brightness = m_Cameras[&camera];
    // Swapping with an empty vector also gives up the old storage. Adding a camera that is already
    // listed therefore restarts its fades from 0.
    std::vector<float>().swap(brightness);
    brightness.assign(m_Flares.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera& camera) { m_Cameras.erase(&camera); }

float FlareManager::GetBrightness(const Camera& camera, int32_t handle) const
{
    auto it = m_Cameras.find(&camera);
    // A handle beyond the camera's values also gives -1, which no real brightness can be, since
    // Update keeps them within 0 to 1.
    if (it == m_Cameras.end() || handle < 0 || size_t(handle) >= it->second.size())
        return -1.0f;
    return it->second[size_t(handle)];
}

// Tests the depth and the viewport before casting a ray, so a flare out of view costs no physics
// query. The result is exactly 0 or 1; Update does the fading.
float FlareManager::ComputeVisibilityTarget(const Camera& camera, const FlareEntry& flare) const
{
    const Vector3f cameraPosition = camera.GetPosition();
    const Vector3f viewport = camera.WorldToViewportPoint(flare.directional ? cameraPosition + flare.position : flare.position);
    // The comparison is negated so that a depth that is not a number also counts as out of range.
    // Directional flares skip the test, having no distance.
    if (!flare.directional && !(viewport.z < camera.GetFar()))
        return 0.0f;
    if (!(viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f))
        return 0.0f;
    Vector3f direction;
    float length = kDirectionalRayLength;
    if (flare.directional)
        direction = flare.position * -1.0f;
    else
    {
        const Vector3f toFlare = flare.position - cameraPosition;
        length = Magnitude(toFlare);
        // A flare exactly at the camera has no direction; a fixed axis avoids dividing by zero.
        // For other flares the ray's length is the distance to the flare, so geometry behind it
        // does not hide it.
        direction = length > 0.0f ? toFlare / length : Vector3f(0.0f, 0.0f, 1.0f);
    }
    // Rays take the layers to hit, hence the inversion. An entry left with the default
    // ignoreLayers yields an empty mask of 0.
    const int32_t mask = int32_t(~flare.ignoreLayers);
    // Either physics world can hide the flare, and one whose module is absent is passed over.
    if (IRaycast* raycast = GetIRaycast())
    {
        PhysicsRaycastHit hit{};
        if (raycast->Raycast(cameraPosition, direction, mask, 0, hit, length))
            return 0.0f;
    }
    if (IPhysics2D* physics2D = GetIPhysics2D())
    {
        alignas(16) uint8_t hit2D[kRaycastHit2DSize] = {};
        if (physics2D->GetRayIntersectionIntoBuffer(cameraPosition, direction, mask, hit2D, length))
            return 0.0f;
    }
    return 1.0f;
}

namespace
{
// The occlusion rays of one update see the physics worlds as they were when it began: pending
// Transform changes are pushed once, and automatic syncing stays off until the rays are cast,
// so no ray pays for a sync of its own.
class PhysicsQueryReadMode
{
public:
    PhysicsQueryReadMode() : m_Physics(GetIPhysics()), m_Physics2D(GetIPhysics2D())
    {
        if (m_Physics != nullptr)
        {
            m_Physics->AutoSyncTransforms();
            // The setting is saved before it is switched off, because the destructor has to put
            // back whatever the project had chosen.
            m_AutoSync = m_Physics->GetAutoSyncTransforms();
            m_Physics->SetAutoSyncTransforms(false);
        }
        if (m_Physics2D != nullptr)
        {
            m_Physics2D->AutoSyncTransforms();
            m_AutoSync2D = m_Physics2D->GetAutoSyncTransforms();
            m_Physics2D->SetAutoSyncTransforms(false);
        }
    }
    ~PhysicsQueryReadMode()
    {
        if (m_Physics != nullptr)
            m_Physics->SetAutoSyncTransforms(m_AutoSync);
        if (m_Physics2D != nullptr)
            m_Physics2D->SetAutoSyncTransforms(m_AutoSync2D);
    }
    // A copy would restore the settings a second time, possibly while the first object still needs
    // syncing off.
    PhysicsQueryReadMode(const PhysicsQueryReadMode&) = delete;
    PhysicsQueryReadMode& operator=(const PhysicsQueryReadMode&) = delete;

private:
    IPhysics* m_Physics;
    IPhysics2D* m_Physics2D;
    bool m_AutoSync = false;
    bool m_AutoSync2D = false;
};
} // namespace

void FlareManager::Update(float fadeDelta)
{
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    auto it = camera != nullptr ? m_Cameras.find(camera) : m_Cameras.end();
    if (it == m_Cameras.end())
        return;
    std::vector<float>& brightness = it->second;
    brightness.resize(m_Flares.size(), 0.0f);
    // Has to live until the end of the function: its destructor turns automatic syncing back on,
    // which must not happen between two rays.
    const PhysicsQueryReadMode readMode;
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        FlareEntry& flare = m_Flares[i];
        if (!flare.used)
            continue;
        // The transform is a raw pointer read at every update, so the owner of the slot has to
        // clear it before the Transform is destroyed. Without one, the position last written stays
        // in force.
        if (flare.transform != nullptr)
            flare.position = flare.directional ? flare.transform->TransformDirection(Vector3f(0.0f, 0.0f, 1.0f))
                                               : flare.transform->GetPosition();
        const float target = ComputeVisibilityTarget(*camera, flare);
        // With a fade speed of 3 and a delta of 0.1 the step is 0.3: a flare coming into view goes
        // 0, 0.3, 0.6, 0.9, 1, and a hidden one loses 0.15 per update. The clamps stop the value
        // from overshooting its target.
        const float step = flare.fadeSpeed * fadeDelta;
        float& value = brightness[i];
        if (target > value)
            value = std::min(value + step, 1.0f);
        else if (target < value)
            value = std::max(value - step * 0.5f, 0.0f);
    }
}

// Finds the cell in image coordinates, insets it by half a texel against bleeding from
// neighbouring cells, and flips it to v up last.
void GetFlareTextureRect(int32_t layout, int32_t i, const Vector2f& halfTexel, float rect[4])
{
    // Top-down image coordinates first (y grows downwards).
    float x0 = 0.0f, y0 = 0.0f, x1 = 1.0f, y1 = 1.0f;
    bool insetAll = true;
    if (layout == 0)
    {
        // One image fills the top half; the rest are cells half as wide and a quarter as high, two
        // per row. Image 4 gives row 1, column 1, so x runs from 0.5 to 1 and y from 0.75 to 1.
        if (i <= 0)
            y1 = 0.5f;
        else
        {
            const int32_t row = (i - 1) / 2, column = (i - 1) % 2;
            x0 = 0.5f * float(column);
            x1 = x0 + 0.5f;
            y0 = 0.5f + 0.25f * float(row);
            y1 = y0 + 0.25f;
        }
    }
    else if (layout == 1)
    {
        // Image 0 fills the top half, images 1 and 2 are stacked in the lower left, and later ones
        // are small cells in the lower right. Image 6 gives row 1, column 1: x from 0.75 to 1, y
        // from 0.625 to 0.75.
        if (i <= 0)
            y1 = 0.5f;
        else if (i <= 2)
        {
            x1 = 0.5f;
            y0 = i == 1 ? 0.5f : 0.75f;
            y1 = y0 + 0.25f;
        }
        else
        {
            const int32_t row = (i - 3) / 2, column = (i - 3) % 2;
            x0 = 0.5f + 0.25f * float(column);
            x1 = x0 + 0.25f;
            y0 = 0.5f + 0.125f * float(row);
            y1 = y0 + 0.125f;
        }
        // The three large images are inset only at their right and bottom edges, the small cells
        // on all four sides.
        insetAll = i > 2;
    }
    else
    {
        // An n by n grid. Layout 1 is handled above, so n cannot be 0 here. Layout 3 gives n = 2,
        // where image 2 lies in column 0, row 1.
        const int32_t n = layout - 1;
        const int32_t column = i % n, row = i / n;
        x0 = float(column) / float(n);
        x1 = x0 + 1.0f / float(n);
        y0 = float(row) / float(n);
        y1 = y0 + 1.0f / float(n);
    }
    if (insetAll)
    {
        x0 += halfTexel.x;
        y0 += halfTexel.y;
    }
    x1 -= halfTexel.x;
    y1 -= halfTexel.y;
    // v up: the bottom edge of the cell is its lower v.
    rect[0] = x0;
    rect[1] = 1.0f - y1;
    rect[2] = x1 - x0;
    rect[3] = y1 - y0;
}

float CalculateExpSquaredFogFactor(float density, float distance)
{
    // Squaring makes the sign of the distance irrelevant, so a view-space depth can be passed
    // directly. Density 0.01 at distance 100 gives 1 - exp(-1), about 0.63.
    const float d = density * distance;
    return 1.0f - std::exp(-(d * d));
}

void BuildFlareGeometry(const FlareEntry& flare, const FlareAssetData& asset, const Matrix4x4f& view, float brightness,
                        float fogDensity, float directionalDepth, const Vector2f& halfTexel, bool linearColorSpace,
                        const Matrix4x4f* stereoInverseView, std::vector<FlareVertex>& out)
{
    const Vector3f point = FlareViewPoint(flare, view, directionalDepth);
    const Vector2f f(point.x, point.y);
    const float d = point.z;
    const float length = std::sqrt(f.x * f.x + f.y * f.y);
    // A flare at the view's centre has no direction to turn its elements by, so the x axis is
    // used.
    const Vector2f n = length > 0.00001f ? Vector2f(f.x / length, f.y / length) : Vector2f(1.0f, 0.0f);
    const Vector2f nPerp(-n.y, n.x);
    float b = brightness;
    if (asset.useFog)
        b *= 1.0f - CalculateExpSquaredFogFactor(fogDensity, d);
    const float c = ShaderLinearToGamma(b);
    for (const FlareElement& element : asset.elements)
    {
        // Position 0 puts the element on the flare, 1 on the view's centre, and 2 mirrored on the
        // far side of it.
        const Vector2f centre(f.x * (1.0f - element.position), f.y * (1.0f - element.position));
        // Scaling by depth cancels the perspective division, so the element keeps its screen size
        // at any distance. At depth 10 a size of 5 gives a half extent of 0.5; zoom shrinks that
        // further as the flare dims.
        const float s = d * element.size * (element.zoom ? b * 0.01f : 0.01f);
        Vector2f corners[4];
        if (element.rotate)
        {
            // These corners lie on the axes through the centre, so their distance has to be the
            // half diagonal, about 1.4 times the half extent, to match the unrotated quad's size.
            const float k = 1.4f * s;
            corners[0] = Vector2f(centre.x - k * n.x, centre.y - k * n.y);
            corners[1] = Vector2f(centre.x - k * nPerp.x, centre.y - k * nPerp.y);
            corners[2] = Vector2f(centre.x + k * n.x, centre.y + k * n.y);
            corners[3] = Vector2f(centre.x + k * nPerp.x, centre.y + k * nPerp.y);
        }
        else
        {
            corners[0] = Vector2f(centre.x - s, centre.y - s);
            corners[1] = Vector2f(centre.x + s, centre.y - s);
            corners[2] = Vector2f(centre.x + s, centre.y + s);
            corners[3] = Vector2f(centre.x - s, centre.y + s);
        }
        ColorRGBAf colour = element.useLightColor ? Multiply(element.color, flare.color) : element.color;
        // Only an element that takes the light's colour and has fade off keeps its full colour
        // while the flare dims.
        if (!element.useLightColor || element.fade)
            colour = Scale(colour, c);
        ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(colour);
        // Converts the already rounded bytes; alpha is not a colour and passes through unchanged.
        if (linearColorSpace)
            bytes = ColorRGBA32::FromColorRGBAf(ColorRGBAf(ShaderGammaToLinear(bytes.r / 255.0f), ShaderGammaToLinear(bytes.g / 255.0f),
                                                           ShaderGammaToLinear(bytes.b / 255.0f), bytes.a / 255.0f));
        float rect[4];
        GetFlareTextureRect(asset.textureLayout, element.imageIndex, halfTexel, rect);
        const Vector2f uvs[4] = {Vector2f(rect[0], rect[1]), Vector2f(rect[0] + rect[2], rect[1]),
                                 Vector2f(rect[0] + rect[2], rect[1] + rect[3]), Vector2f(rect[0], rect[1] + rect[3])};
        for (int k = 0; k < 4; ++k)
        {
            const Vector3f corner(corners[k].x, corners[k].y, d);
            out.push_back(FlareVertex{stereoInverseView != nullptr ? stereoInverseView->MultiplyPoint3(corner) : corner, bytes, uvs[k]});
        }
    }
}

void FlareManager::RenderFlares(const Matrix4x4f& view)
{
    RenderManager* manager = GetRenderManager();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Material* material = GetBuiltinFeatureMaterial(kBuiltinShaderLensFlare, gLensFlareMaterial, 1);
    if (material == nullptr || camera == nullptr)
        return;
    const float fogDensity = GetLightingServices().GetFlareFogDensity();
    // With a delta of 1 the default fade speed gives a step of 3, so flares appear or vanish in a
    // single update when the game world is not running.
    float fadeDelta = 1.0f;
    if (IsGameWorldRunning())
        if (const TimeManager* time = GetTimeManager())
            fadeDelta = time->GetDeltaTime();
    // Has to come before the geometry is built, which reads the positions and brightness values
    // refreshed here.
    Update(fadeDelta);
    auto it = m_Cameras.find(camera);
    if (it == m_Cameras.end())
        return;

    // Consecutive flares of one texture share a draw.
    struct Batch
    {
        Texture* texture;
        uint32_t firstQuad;
        uint32_t quadCount;
    };
    std::vector<Batch> batches;
    std::vector<FlareVertex> vertices;
    const bool linear = GetActiveColorSpace() == 1;
    const bool stereo = camera->GetStereoEnabled();
    Matrix4x4f inverseView;
    if (stereo)
        InvertMatrix4x4Full(view, inverseView);
    for (size_t i = 0; i < m_Flares.size(); ++i)
    {
        const FlareEntry& flare = m_Flares[i];
        const float brightness = i < it->second.size() ? it->second[i] : 0.0f;
        if (!flare.used || !(brightness > 0.0f))
            continue;
        const FlareAssetData* asset = FindFlareAsset(flare.flare);
        if (asset == nullptr || asset->texture == nullptr)
            continue;
        // Taken before the flare's vertices are appended, so it is the index of its first quad.
        const uint32_t firstQuad = uint32_t(vertices.size() / 4);
        const Vector2f halfTexel(0.5f / float(std::max(asset->texture->GetDataWidth(), 1)),
                                 0.5f / float(std::max(asset->texture->GetDataHeight(), 1)));
        // Twice the near distance keeps a directional flare's point beyond the near clip plane.
        BuildFlareGeometry(flare, *asset, view, brightness * flare.brightness, fogDensity, 2.0f * camera->GetNear(), halfTexel,
                           linear, stereo ? &inverseView : nullptr, vertices);
        const uint32_t quads = uint32_t(vertices.size() / 4) - firstQuad;
        if (!batches.empty() && batches.back().texture == asset->texture)
            batches.back().quadCount += quads;
        else
            batches.push_back(Batch{asset->texture, firstQuad, quads});
    }
    if (vertices.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk = vbo.NewChunkRecord();
    const uint32_t quadCount = uint32_t(vertices.size() / 4);
    // Nothing on the device has been changed yet, so giving up here needs no restoring.
    if (!vbo.GetChunk(sizeof(FlareVertex), quadCount * 4, quadCount * 6, kPrimitiveTriangles, &chunk) || chunk.vbPtr == nullptr ||
        chunk.ibPtr == nullptr)
        return;
    std::copy(vertices.begin(), vertices.end(), static_cast<FlareVertex*>(chunk.vbPtr));
    uint16_t* indices = static_cast<uint16_t*>(chunk.ibPtr);
    for (uint32_t q = 0; q < quadCount; ++q)
    {
        // Two triangles share the diagonal from corner 0 to corner 2: quad 2 starts at vertex 8
        // and gets 8, 9, 10 and 8, 10, 11.
        const uint16_t v = uint16_t(q * 4);
        const uint16_t quad[6] = {v, uint16_t(v + 1), uint16_t(v + 2), v, uint16_t(v + 2), uint16_t(v + 3)};
        std::copy(quad, quad + 6, indices + q * 6);
    }
    vbo.ReleaseChunk(chunk, quadCount * 4, quadCount * 6);

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    // The quads are in view space (in world space in stereo, where each eye keeps its view);
    // the camera's projection stays.
    device.SetWorldMatrix(Matrix4x4f());
    if (!stereo)
        device.SetViewMatrix(Matrix4x4f());
    VertexFormat* format = gFlareVertexFormat.GetVertexFormat();
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(kFlareVertexChannels, nullptr, 0) : nullptr;
    ShaderPassContext& context = GetDefaultPassContext();
    ShaderTexturePropertyName flareTexture(GetPropertyID("_FlareTexture"));
    for (const Batch& batch : batches)
    {
        // The texture has to be in the context before SetPass, which is handed that context.
        context.properties.SetTexture(flareTexture, batch.texture);
        const int32_t channels = material->SetPass(0, context, -1);
        if (channels < 0)
            continue;
        // Indices count from the start of the chunk, so every batch names the whole vertex range
        // and only its index offset differs. That offset is in bytes: first quad 3 starts at 3 * 6
        // * 2 = 36.
        const ChunkDrawRange range{sizeof(FlareVertex), 0, quadCount * 4, sizeof(uint16_t), batch.firstQuad * 6 * uint32_t(sizeof(uint16_t)),
                                   batch.quadCount * 6};
        vbo.DrawChunk(chunk, uint32_t(channels), kFlareVertexChannels, declaration, &range, 1);
    }
    // Mirrors the condition under which the view matrix was replaced; a batch skipped above still
    // reaches this restore.
    if (!stereo)
        device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
