/*
 * Makes and keeps the GUI's materials and clip texture, and draws textured quads and text meshes
 * with them. GetGUIMaterial is the way in for both draw functions: it reuses a living material or
 * makes the clip texture and then the material. The objects are held by instance ID, so each use
 * looks them up again and a destroyed one is noticed. ForgetGUIMaterials destroys what is left and
 * zeroes the IDs, after which the next request starts afresh. Text drawing changes the device's
 * view matrix for the length of the draw and puts it back.
 */
#include "imgui/draw/GUIDrawing.h"

#include <cmath>

#include "camera/gui/GUIPixelSnapping.h"
#include "camera/gui/GUITextureDrawing.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/ImmediateDraws.h"
#include "graphics/textures/Texture2D.h"
#include "imgui/GUIStyle.h"
#include "imgui/style/GUIStyleFonts.h"
#include "objects/modules/ModuleInterfaces.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/shader/Shader.h"
#include "text/fonts/Font.h"

namespace
{
// Remembered by instance ID: whoever destroys one of them leaves nothing dangling here.
int32_t gMaterials[kGUIMaterialCount] = {};
// 0 while no clip texture was made, or when making it failed.
int32_t gClipTexture = 0;

// Point filtering keeps the step from opaque to transparent sharp, and clamping repeats the
// transparent frame for coordinates beyond the texture.
constexpr int32_t kFilterPoint = 0;
constexpr int32_t kWrapClamp = 1;

// Opaque inside, a transparent one-texel frame: sampled through the clip-texture matrix,
// whose visible rect maps onto texels 1 to 15, anything outside reads 0.
void FillClipTexel(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t* out)
{
    // At 16 x 16, columns and rows 0 and 15 get 0, and the 14 x 14 texels between them get 255.
    const bool edge = x == 0 || y == 0 || x == width - 1 || y == height - 1;
    *out = edge ? 0 : 255;
}

void MakeClipTexture()
{
    // A non-zero ID is not enough: the texture may have been destroyed since, and then the cast
    // gives null and a new one is made.
    if (gClipTexture != 0 && dynamic_instanceID_cast<Texture2D>(gClipTexture) != nullptr)
        return;
    Texture2D* texture =
        CreateBuiltinTexture(kGUIClipTextureName, kGUIClipTextureSize, kGUIClipTextureSize, kTexFormatAlpha8, &FillClipTexel);
    gClipTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    if (texture == nullptr)
        return;
    texture->SetFilterMode(kFilterPoint);
    texture->SetWrapMode(kWrapClamp);
    // Set in the default pass context, the one DrawGUIText hands to SetPass, so no material needs
    // the texture set on itself.
    ShaderTexturePropertyName name(GetPropertyID("_GUIClipTexture"));
    GetDefaultPassContext().properties.SetTexture(name, texture);
}

Material* MakeMaterial(GUIMaterialKind kind)
{
    Shader* shader = dynamic_cast<Shader*>(GetShaderRuntimeServices().FindShaderByName(core::string(kGUIMaterialShaderNames[kind])));
    return Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
}
} // namespace

Material* GetGUIMaterial(GUIMaterialKind kind)
{
    // Checked before the kind is used as an index; kGUIMaterialCount itself is refused too.
    if (kind < 0 || kind >= kGUIMaterialCount)
        return nullptr;
    if (Material* material = gMaterials[kind] != 0 ? dynamic_instanceID_cast<Material>(gMaterials[kind]) : nullptr)
        return material;
    MakeClipTexture();
    Material* material = MakeMaterial(kind);
    // A failure stores 0, so the next request tries again.
    gMaterials[kind] = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

Texture2D* GetGUIClipTexture() { return gClipTexture != 0 ? dynamic_instanceID_cast<Texture2D>(gClipTexture) : nullptr; }

void ForgetGUIMaterials()
{
    for (int32_t& id : gMaterials)
    {
        if (Object* material = id != 0 ? InstanceIDToLoadedObject(id) : nullptr)
            DestroySingleObject(material);
        // Zeroed even when the object was already gone, so no stale ID is looked up later.
        id = 0;
    }
    if (Object* texture = gClipTexture != 0 ? InstanceIDToLoadedObject(gClipTexture) : nullptr)
        DestroySingleObject(texture);
    gClipTexture = 0;
}

void DrawGUITextureClipped(const Rectf& rect, Texture* texture, const ColorRGBAf& color, int32_t left, int32_t right,
                           int32_t top, int32_t bottom)
{
    GUITextureDrawArguments arguments;
    arguments.screenRect = rect;
    arguments.texture = texture;
    arguments.leftBorder = left;
    arguments.rightBorder = right;
    arguments.topBorder = top;
    arguments.bottomBorder = bottom;
    arguments.color = ColorRGBA32::FromColorRGBAf(color);
    arguments.borderScale = 1.0f;
    arguments.material = GetGUIMaterial(kGUITextureClipMaterial);
    // -1 asks for every pass of the material.
    arguments.pass = -1;
    DrawGUITexture(arguments);
}

void DrawGUIText(const GUIStyle& style, const Rectf& rect, TextRendering::ITextMeshGenerator& generator, const ColorRGBAf&)
{
    Material* material = GetGUIMaterial(kGUITextClipMaterial);
    if (material == nullptr)
        return;
    const SharedMaterialData* shared = material->GetSharedMaterialData();
    // The properties have to be built before the setters below write to them.
    if (shared == nullptr || !shared->HasFlag(SharedMaterialData::kPropertiesBuilt))
        material->BuildProperties();
    material->UnshareMaterialData();
    static const int32_t colorName = GetPropertyID("_Color");
    static const int32_t mainTexName = GetPropertyID("_MainTex");
    // White, because the text colour is already in the mesh.
    material->SetColor(colorName, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    // All text draws share this one material, so the font texture is set again for each draw.
    if (const TextRendering::Font* font = StyleGetFont(style))
        material->SetTexture(mainTexName, InstanceIDToLoadedObject(font->GetTextureInstanceID()));

    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The mesh is placed by a translation in the view matrix, snapped to whole pixels so that
    // glyphs are not smeared between neighbouring pixels.
    const Vector2f origin = SnapPointToPixels(generator.GetTextOrigin(rect));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(origin.x, origin.y, 0.0f));
    device.SetViewMatrix(view);
    if (ImmediateDrawMesh* mesh = generator.GetMesh())
    {
        const int32_t passes = material->GetPassCount();
        for (int32_t pass = 0; pass < passes; ++pass)
        {
            // A negative result means the pass cannot be drawn and is skipped; otherwise the value
            // tells the mesh draw which vertex channels to supply.
            const int32_t channels = material->SetPass(pass, GetDefaultPassContext(), -1);
            if (channels >= 0)
                DrawMeshDynamic(device, *mesh, uint32_t(channels));
        }
    }
    // The returns above all come before the view matrix is changed, so every path that changes it
    // ends here.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}
