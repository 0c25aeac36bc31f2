/*
 * Keeps one settings object behind a file-level pointer and hooks a callback into the cameras'
 * post-render step. Each callback runs Draw, which may step the selection, rebuilds the shown
 * texture when its runtime hash changes, then draws the wire box and the corner overlay. The
 * texture, renderer and materials are held as instance IDs and resolved again at each use, so an
 * object destroyed elsewhere reads as null instead of leaving a dangling pointer. The drawing
 * functions change device matrices and put them back before they return, because they run in the
 * middle of the camera's own state.
 */
#include "lighting/gi/GIDebugView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "camera/renderloops/PerObjectCaches.h"
#include "camera/camera/CameraRender.h"
#include "core/math/AABB.h"
#include "core/math/Matrix4x4f.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/gi/EnlightenSceneMapping.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshImmediateDraw.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/textures/ImmediateDraws.h"
#include "graphics/textures/Texture2D.h"
#include "lighting/gi/GIGuids.h"
#include "lighting/gi/GIMetaPass.h"
#include "lighting/gi/GIRuntimeTextures.h"
#include "lighting/gi/GISystemTextures.h"
#include "lighting/gi/GITextureFormats.h"
#include "lighting/settings/LightmapSettings.h"
#include "objects/base/ObjectModel.h"
#include "player/platform/ScreenManager.h"
#include "player/settings/PlayerSettings.h"
#include "player/time/TimeManager.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
// Null while no view exists; Create and Destroy are the writers, and the camera callback tests it
// before drawing.
GIDebugView* gView = nullptr;

constexpr uint32_t kOverlayHideFlags = 61; // hidden, not saved
// Shared by the UV layout lines and the wire box; the alpha of 95/255 (about 0.37) lets the
// texture show through where the shader blends.
const Vector4f kLayoutColor(125.0f / 255.0f, 176.0f / 255.0f, 250.0f / 255.0f, 95.0f / 255.0f);
const Vector4f kFrameColor(1.0f, 1.0f, 1.0f, 1.0f);
// Takes the place of the white frame when the scale is zero or below. The texture rectangle is
// then empty and the frame shrinks to 2 × 2 pixels at (4, 4), so this colour marks an overlay that
// is scaled away.
const Vector4f kFrameColorAtZeroScale(242.0f / 255.0f, 184.0f / 255.0f, 68.0f / 255.0f, 1.0f);

// Property IDs, resolved once.
struct OverlayProperties
{
    int32_t mainTex = GetPropertyID("_MainTex");
    int32_t staticUV1 = GetPropertyID("_StaticUV1");
    int32_t decodeHDR = GetPropertyID("_Decode_HDR");
    int32_t convertToLinear = GetPropertyID("_ConvertToLinearSpace");
    int32_t color = GetPropertyID("_Color");
};
// The IDs are looked up on the first call rather than during static initialisation, so the
// property name table need not be ready when the program loads.
const OverlayProperties& Properties()
{
    static const OverlayProperties properties;
    return properties;
}

// Indexed by GIOverlayMaterial, as is the slot array below: the order of both must follow the
// enum.
const char* const kOverlayShaderNames[3] = {"Hidden/GIDebug/TextureUV", "Unlit/Color", "Hidden/GIDebug/UV1sAsPositions"};
int32_t gOverlayMaterials[3] = {0, 0, 0}; // instance IDs: a destroyed material reads as none

// The camera is not used: the overlay draws with whatever view, projection and viewport the device
// holds after that camera.
void DrawAfterCamera(Camera&)
{
    if (gView != nullptr)
        GIDebugView::Draw(*gView);
}

// Zero without a time manager. Since nextStepTime starts at 0 and Draw tests for strictly greater,
// cycling then never takes its first step.
double SecondsSinceStartup()
{
    const TimeManager* time = GetTimeManager();
    return time != nullptr ? time->GetRealtimeSinceStartup() : 0.0;
}

// One quad over the whole viewport, texture coordinates 0 to 1.
void DrawViewportQuad(GfxDevice& device)
{
    // Each corner serves as both position and texture coordinate, so the quad fills the viewport
    // only under the 0 to 1 orthographic projection that DrawGITextureOverlay sets with identity
    // view and world matrices.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    device.ImmediateBegin(kPrimitiveQuads, -1);
    for (const float* corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

// SetPass returns a channel mask, or a negative value when the pass cannot be used; callers must
// skip their draw on false.
bool SetFirstPass(Material& material)
{
    return material.SetPass(0, GetDefaultPassContext(), -1) >= 0;
}

// The value for _Decode_HDR. It has to match how the texture was encoded: irradiance depends on
// the format in use, and baked lightmaps take the project's own decode values, with (1, 1, 0, 0)
// when there are no lightmap settings.
Vector4f DecodeValuesFor(int32_t textureKind)
{
    if (textureKind == kGITextureIrradiance)
        return IsGIIrradianceRGB9e5() ? Vector4f(-1.0f, 1.0f, 0.0f, 0.0f) : Vector4f(5.0f, 1.0f, 0.0f, 0.0f);
    if (textureKind == kGITextureBaked)
    {
        const LightmapSettings* settings = GetLightmapSettings();
        return settings != nullptr ? settings->GetLightmapDecodeValues() : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    }
    return Vector4f(-1.0f, 1.0f, 0.0f, 0.0f);
}

// Chooses the UV set for the texture quad's shader. Kind 7 lies inside the listed range but is not
// part of it, so the cases cannot be folded into a range test.
bool UsesStaticUV1(int32_t textureKind)
{
    switch (textureKind)
    {
    case 5: case 6: case 8: case 9: case 10: case 11: case 12: return true;
    default: return false;
    }
}

// The renderer's lightmap layout over the texture: each of its sub-meshes at its lightmap UVs.
void DrawUVLayout(GfxDevice& device, Renderer& renderer, int32_t layoutKind)
{
    Material* material = GetGIOverlayMaterial(kGIOverlayUVLayout);
    // Only a mesh renderer with a live shared mesh has a layout to draw; other renderers leave the
    // texture without lines.
    MeshRenderer* meshRenderer = dynamic_cast<MeshRenderer*>(&renderer);
    Mesh* mesh = meshRenderer != nullptr ? dynamic_instanceID_cast<Mesh>(meshRenderer->GetSharedMesh()) : nullptr;
    if (material == nullptr || mesh == nullptr)
        return;
    material->SetColor(Properties().color, kLayoutColor);
    material->SetFloat(Properties().staticUV1, layoutKind == 1 ? 0.0f : 1.0f);
    const Vector4f st = GetGIDebugLayoutScaleOffset(*meshRenderer, layoutKind);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // Both constants receive the same scale and offset, so the layout lands in the same place
    // whichever of the two the shader reads.
    WriteBuiltinVector(values, GetBuiltinVectorIndex("tolva_LightmapST"), st);
    WriteBuiltinVector(values, GetBuiltinVectorIndex("tolva_DynamicLightmapST"), st);
    const int32_t channels = material->SetPass(0, GetDefaultPassContext(), -1);
    if (channels < 0)
        return;
    // Saved only after the last early return, so no path leaves the device in wireframe mode.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(true);
    MeshImmediateDraw draw(*mesh);
    for (int32_t subMesh = 0; subMesh < int32_t(mesh->GetSubMeshCount()); ++subMesh)
        DrawMeshSubset(device, draw, subMesh, uint32_t(channels));
    device.SetWireframe(wireframe);
}
} // namespace

// A second call while a view exists changes nothing: the first runtime stays in use until Destroy.
void GIDebugView::Create(EnlightenRuntimeManager* runtime)
{
    if (gView != nullptr)
        return;
    gView = TOLVA_NEW(GIDebugView, kMemGI)();
    gView->runtime = runtime;
    SetCameraPostRenderOverlay(&DrawAfterCamera);
}

void GIDebugView::Destroy()
{
    if (gView == nullptr)
        return;
    // The callback is removed before anything is freed, so no camera can draw with a view that is
    // being torn down.
    SetCameraPostRenderOverlay(nullptr);
    if (Texture2D* shown = dynamic_instanceID_cast<Texture2D>(gView->texture))
        DestroySingleObject(shown);
    // The overlay materials live as long as the view.
    for (int32_t& slot : gOverlayMaterials)
    {
        if (Material* material = slot != 0 ? dynamic_instanceID_cast<Material>(slot) : nullptr)
            DestroySingleObject(material);
        // Cleared so that a later view makes its materials anew instead of looking up an old ID.
        slot = 0;
    }
    TOLVA_DELETE(gView, kMemGI);
    gView = nullptr;
}

bool GIDebugView::Exists()
{
    return gView != nullptr;
}

GIDebugView* GIDebugView::Get()
{
    return gView;
}

// Draws nothing until a live renderer is selected and its texture exists. The order matters:
// stepping comes first, so a newly chosen renderer is shown in the same call, and the hash check
// comes before the texture is resolved.
void GIDebugView::Draw(GIDebugView& settings)
{
    if (!IsGameWorldRunning() || settings.runtime == nullptr)
        return;
    if (settings.cycling[0] != 0 && settings.cycling[1] == 0)
    {
        const double now = SecondsSinceStartup();
        if (now > settings.nextStepTime)
        {
            // Counted from now, not from the missed deadline, so a long pause causes one step and
            // not a burst. With an interval of 2, a step at 10.5 allows the next after 12.5. Other
            // cameras drawing at the same moment find the deadline already moved on.
            settings.nextStepTime = now + double(settings.interval);
            Step(settings, 1);
        }
    }
    Renderer* renderer = settings.selectedRenderer != 0 ? dynamic_instanceID_cast<Renderer>(settings.selectedRenderer) : nullptr;
    if (renderer == nullptr)
        return;

    const Geo::GeoGuid system = GuidFromHash(settings.selectedSystem);
    const Hash128 fingerprint = GetRuntimeTextureHash(*settings.runtime, system, settings.textureKind);
    // The texture is rebuilt only when the hash differs from the stored one. The stored value
    // starts at zero, so a zero hash creates nothing.
    if (fingerprint.u64[0] != settings.fingerprint[0] || fingerprint.u64[1] != settings.fingerprint[1])
    {
        // The view owns the old texture, and its ID is about to be overwritten; this is the last
        // chance to destroy it.
        if (Texture2D* old = dynamic_instanceID_cast<Texture2D>(settings.texture))
            DestroySingleObject(old);
        settings.texture = CreateEnlightenRuntimeTexture(*settings.runtime, system, settings.textureKind);
        // Stored even when no texture was made, so a failed creation is not repeated for every
        // camera but waits for the hash to change.
        settings.fingerprint[0] = fingerprint.u64[0];
        settings.fingerprint[1] = fingerprint.u64[1];
    }
    Texture2D* texture = dynamic_instanceID_cast<Texture2D>(settings.texture);
    if (texture == nullptr)
        return;
    const int32_t filter = texture->GetSettings().m_FilterMode;
    texture->SetFilterMode(settings.filterMode);
    AABB bounds;
    renderer->UpdateTransformDataNowAndGetBounds(bounds);
    // The box is drawn in the scene with the camera's matrices still on the device; the overlay
    // below swaps in its own.
    DrawGIWireBox(bounds);
    DrawGITextureOverlay(texture, 1, renderer, settings.textureKind, 1.0f);
    texture->SetFilterMode(filter);
}

void GIDebugView::Step(GIDebugView& settings, int32_t step)
{
    const EnlightenSceneMapping* mapping = GetActiveSceneMapping();
    if (mapping == nullptr || mapping->m_Renderers.empty())
        return;
    // Every renderer record in order (terrains are not in this system).
    const int32_t count = int32_t(mapping->m_Renderers.size());
    // Folds the sum into 0 to count - 1 for steps of either sign, and also when the list has
    // become shorter. With 5 records, position 1 and step -3: 1 - 3 = -2, -2 % 5 = -2, -2 + 5 = 3,
    // and 3 % 5 = 3.
    settings.position = ((settings.position + step % count) % count + count) % count;
    const EnlightenRendererInformation& entry = mapping->m_Renderers[size_t(settings.position)];
    // A record whose renderer is gone keeps the old selection, but the position has already moved,
    // so the next step continues past it.
    if (dynamic_instanceID_cast<Renderer>(entry.renderer) == nullptr)
        return;
    settings.selectedRenderer = entry.renderer;
    // A renderer with no valid system index gets a zero hash rather than the previous renderer's
    // system.
    const bool known = entry.systemId >= 0 && size_t(entry.systemId) < mapping->m_Systems.size();
    settings.selectedSystem = known ? mapping->m_Systems[size_t(entry.systemId)].inputSystemHash : Hash128();
}

Vector4f GetGIDebugLayoutScaleOffset(const Renderer& renderer, int32_t layoutKind)
{
    if (layoutKind != 1)
        return renderer.GetLightmapScaleOffset();
    // The overlay shows the system's texture: the renderer's place in its system.
    const EnlightenSceneMapping* mapping = GetActiveSceneMapping();
    const EnlightenRendererInformation* record =
        mapping != nullptr ? mapping->FindRendererInformation(renderer.GetInstanceID()) : nullptr;
    return record != nullptr ? record->dynamicLightmapSTInSystem : renderer.GetRealtimeLightmapScaleOffset();
}

GIOverlayRects ComputeGIOverlayRects(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight,
                                     float scale)
{
    GIOverlayRects rects;
    if (textureWidth <= 0 || textureHeight <= 0)
        return rects;
    // The 10 pixels leave a margin of 5 on each side at scale 1. A 512 × 256 texture on a 1920 ×
    // 1080 screen has 1910 × 1070 available; the ratios are about 3.73 and 4.18, the smaller wins,
    // and the texture becomes 1910 × 955 with a 1912 × 957 frame. Small textures are enlarged by
    // the same rule.
    const float availableWidth = float(screenWidth - 10) * scale;
    const float availableHeight = float(screenHeight - 10) * scale;
    const float fit = std::min(availableWidth / float(textureWidth), availableHeight / float(textureHeight));
    // A negative scale or a screen under 10 pixels would give negative sizes; they become zero.
    const int32_t width = std::max(0, int32_t(float(textureWidth) * fit));
    const int32_t height = std::max(0, int32_t(float(textureHeight) * fit));
    rects.texture = RectInt(5, 5, width, height);
    rects.frame = RectInt(4, 4, width + 2, height + 2);
    return rects;
}

Material* GetGIOverlayMaterial(int32_t which)
{
    if (which < 0 || which > 2)
        return nullptr;
    int32_t& slot = gOverlayMaterials[which];
    // A stored ID that no longer resolves falls through to creation, so a material destroyed
    // elsewhere is replaced on the next call.
    if (Material* material = slot != 0 ? dynamic_instanceID_cast<Material>(slot) : nullptr)
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kOverlayShaderNames[which]) : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kOverlayHideFlags) : nullptr;
    // Zero after a failure, so the shader is looked up again on the next call.
    slot = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Draws back to front: a solid frame quad, then the texture over all of it but a one-pixel border,
// then the UV lines. A missing frame material costs only the frame.
void DrawGITextureOverlay(Texture2D* texture, int32_t layoutKind, Renderer* renderer, int32_t textureKind, float scale)
{
    if (texture == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const RectInt viewport = device.GetViewport();

    ScreenManager& screen = GetScreenManager();
    const GIOverlayRects rects = ComputeGIOverlayRects(texture->GetDataWidth(), texture->GetDataHeight(), screen.GetWidth(),
                                                       screen.GetHeight(), scale);
    Matrix4x4f ortho;
    ortho.SetOrtho(0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);

    if (Material* frame = GetGIOverlayMaterial(kGIOverlayColor))
    {
        frame->SetColor(Properties().color, scale <= 0.0f ? kFrameColorAtZeroScale : kFrameColor);
        if (SetFirstPass(*frame))
        {
            device.SetViewport(rects.frame);
            DrawViewportQuad(device);
        }
    }
    // Records that the texture was drawn and the viewport was set to its rectangle. The UV layout
    // depends on that viewport; without it the lines would be laid over the frame's rectangle or
    // the whole screen.
    bool texturePass = false;
    if (Material* material = GetGIOverlayMaterial(kGIOverlayTextureUV))
    {
        const OverlayProperties& ids = Properties();
        material->SetTexture(ids.mainTex, texture);
        material->SetFloat(ids.staticUV1, UsesStaticUV1(textureKind) ? 1.0f : 0.0f);
        material->SetVector(ids.decodeHDR, DecodeValuesFor(textureKind));
        // Only emissive and irradiance need the conversion, and only in colour space 0, which the
        // GI input code treats as gamma.
        const bool linearize = (textureKind == kGITextureEmissive || textureKind == kGITextureIrradiance) &&
                               GetActiveColorSpace() == 0;
        material->SetFloat(ids.convertToLinear, linearize ? 1.0f : 0.0f);
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        // Scale 1 and offset 0 make the quad show the whole texture, whatever the last drawn
        // renderer left here. DrawUVLayout then writes its own values.
        WriteBuiltinVector(values, GetBuiltinVectorIndex("tolva_LightmapST"), Vector4f(1, 1, 0, 0));
        WriteBuiltinVector(values, GetBuiltinVectorIndex("tolva_DynamicLightmapST"), Vector4f(1, 1, 0, 0));
        texturePass = SetFirstPass(*material);
        if (texturePass)
        {
            device.SetViewport(rects.texture);
            DrawViewportQuad(device);
        }
    }
    if (renderer != nullptr && scale > 0.0f && texturePass)
        DrawUVLayout(device, *renderer, layoutKind);

    device.SetViewport(viewport);
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
}

void DrawGIWireBox(const AABB& bounds)
{
    Material* material = GetGIOverlayMaterial(kGIOverlayColor);
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f world = device.GetWorldMatrix();
    // The corners are computed in world space, so a leftover object matrix would move the box.
    device.SetWorldMatrix(Matrix4x4f::identity);
    // The overlay's frame uses this same material, so the colour must be set before each pass.
    material->SetColor(Properties().color, kLayoutColor);
    if (SetFirstPass(*material))
    {
        const Vector3f c = bounds.center;
        // One percent larger than the bounds, which keeps the lines from coinciding with faces of
        // a box-shaped mesh.
        const Vector3f e = bounds.extent * 1.01f;
        // Bits 0, 1 and 2 of the index choose the positive side on x, y and z: corner 5 (binary
        // 101) is +x, -y, +z.
        auto corner = [&](int i) {
            return Vector3f(c.x + ((i & 1) ? e.x : -e.x), c.y + ((i & 2) ? e.y : -e.y), c.z + ((i & 4) ? e.z : -e.z));
        };
        device.ImmediateBegin(kPrimitiveLines, -1);
        // The 12 edges: corner pairs that differ in one axis bit.
        for (int i = 0; i < 8; ++i)
            for (int bit = 1; bit < 8; bit <<= 1)
                if ((i & bit) == 0)
                {
                    // Starting only from corners with the bit clear gives each edge once: corner 1
                    // with bit 2 joins 1 to 3, and corner 3 skips that bit.
                    const Vector3f a = corner(i), b = corner(i | bit);
                    device.ImmediateVertex(a.x, a.y, a.z);
                    device.ImmediateVertex(b.x, b.y, b.z);
                }
        device.ImmediateEnd();
    }
    device.SetWorldMatrix(world);
}
