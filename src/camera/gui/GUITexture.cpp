/*
 * Draws textured GUI rectangles in two ways that meet in DrawGUIChunk. The GUITexture component
 * works out its rectangle from its transform, builds a nine-slice mesh and draws it with the
 * shared shader and its own property sheet. The drawer behind GetGUITextureDrawing takes its
 * arguments per call, writes them into a material and runs that material's passes. The shared
 * materials are held by instance ID and made on demand. Class init installs the drawer, and class
 * clean-up forgets the materials and takes the drawer out again.
 */
#include "camera/gui/GUITexture.h"

#include <algorithm>
#include <cmath>

#include "camera/gui/GUIPixelSnapping.h"
#include "camera/gui/GUITextureDrawing.h"
#include "camera/scopes/DeviceMatrixScopes.h"
#include "core/logging/Log.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/dynamicvbo/DynamicVBO.h"
#include "gfx/mesh/VertexFormat.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "shaders/material/Material.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/shader/Shader.h"

namespace
{
constexpr char kGUITextureShaderName[] = "Hidden/Internal-GUITexture";
constexpr char kGUIRoundedRectShaderName[] = "Hidden/Internal-GUIRoundedRect";
// Position, colour and the first texture coordinate.
constexpr uint32_t kGUIVertexChannels = 0x1 | 0x4 | 0x8;
constexpr uint32_t kGUIMeshVertices = 16;
// Nine cells of two triangles each: 9 x 6 = 54.
constexpr uint32_t kGUIMeshIndices = 54;

StaticVertexFormat gGUIVertexFormat(kGUIVertexChannels);

// By instance ID: a destroyed material reads as none.
int32_t gGUITextureMaterial = 0;
int32_t gGUIRoundedRectMaterial = 0;

// Returns the slot's material while its ID still resolves, otherwise makes one and stores its ID.
// A failure stores 0 and returns null, so a later call tries again once the mapper or the shader
// is there.
Material* MakeGUIMaterial(int32_t& slot, const char* shaderName)
{
    if (Material* material = slot != 0 ? dynamic_instanceID_cast<Material>(slot) : nullptr)
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kBuiltinMaterialHideFlags) : nullptr;
    slot = material != nullptr ? material->GetInstanceID() : 0;
    return material;
}

// Goes through the material, so asking for the shader can create the material.
Shader* GetGUITextureShader()
{
    Material* material = GetGUITextureMaterial();
    return material != nullptr ? material->GetShader() : nullptr;
}

float Round(float v) { return std::floor(v + 0.5f); }

// v & (v - 1) clears the lowest set bit: 64 & 63 is 0, 96 & 95 is 64. The v > 0 test keeps zero
// from passing as a power of two.
bool IsPowerOfTwoSize(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

// A texture without mip levels has no smaller level to fall back on, so the global limit does not
// count for it.
int32_t MipLimitOf(const Texture& texture) { return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0; }

// Expects vertices numbered row by row, four to a row, and room for 54 indices. The centre cell
// starts at 4 x 1 + 1 = 5 and gives the triangles 5, 9, 6 and 6, 9, 10.
void WriteNineSliceIndices(uint16_t* indices)
{
    int n = 0;
    for (uint16_t row = 0; row < 3; ++row)
        for (uint16_t column = 0; column < 3; ++column)
        {
            const uint16_t v = uint16_t(4 * row + column);
            const uint16_t triangles[6] = {v, uint16_t(v + 4), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 4), uint16_t(v + 5)};
            for (uint16_t index : triangles)
                indices[n++] = index;
        }
}

// Draws a chunk of GUI vertices once per pass; setPass applies pass i and returns the vertex
// channels (negative: the pass does not apply).
template<class SetPass>
void DrawGUIChunk(const GUIVertex* vertices, uint32_t vertexCount, const uint16_t* indices, uint32_t indexCount,
                  int32_t firstPass, int32_t endPass, SetPass setPass)
{
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    DynamicVBOChunkHandle chunk = vbo.NewChunkRecord();
    // Without a chunk, or without both write pointers, nothing is drawn and setPass is not called.
    if (!vbo.GetChunk(sizeof(GUIVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk) || chunk.vbPtr == nullptr ||
        chunk.ibPtr == nullptr)
        return;
    // The vertices and indices must be in place before ReleaseChunk; the chunk's pointers are not
    // touched after it.
    std::copy(vertices, vertices + vertexCount, static_cast<GUIVertex*>(chunk.vbPtr));
    std::copy(indices, indices + indexCount, static_cast<uint16_t*>(chunk.ibPtr));
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    VertexFormat* format = gGUIVertexFormat.GetVertexFormat();
    VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(kGUIVertexChannels, nullptr, 0) : nullptr;
    // The chunk is filled once and drawn again for each pass that applies.
    for (int32_t pass = firstPass; pass < endPass; ++pass)
    {
        const int32_t channels = setPass(pass);
        if (channels >= 0)
            vbo.DrawChunk(chunk, uint32_t(channels), kGUIVertexChannels, declaration, nullptr, 0);
    }
}

// Has no state of its own, so one static instance serves all callers; what differs between draws
// comes in the arguments.
class GUITextureDrawer final : public GUITextureDrawing
{
public:
    void DrawGUITexture(const GUITextureDrawArguments& arguments) override;
};
GUITextureDrawer gDrawer;

void GUITextureClassInit() { InstallGUITextureDrawing(); }
void GUITextureClassCleanup()
{
    ForgetGUITextureMaterials();
    // Takes out only its own drawing: one that was installed over it stays in place.
    if (&GetGUITextureDrawing() == &gDrawer)
        SetGUITextureDrawing(nullptr);
}
} // namespace

Material* GetGUITextureMaterial() { return MakeGUIMaterial(gGUITextureMaterial, kGUITextureShaderName); }

Material* GetGUIRoundedRectMaterial() { return MakeGUIMaterial(gGUIRoundedRectMaterial, kGUIRoundedRectShaderName); }

// Clears the IDs only and destroys no material here. The next getter call finds an empty slot and
// makes a new material.
void ForgetGUITextureMaterials()
{
    gGUITextureMaterial = 0;
    gGUIRoundedRectMaterial = 0;
}

void InstallGUITextureDrawing() { SetGUITextureDrawing(&gDrawer); }

// A 100 x 50 image stored as 128 x 64 gives 100 / 128 = 0.78125 and 50 / 64 = 0.78125. An image
// whose own sizes are both powers of two keeps (1, 1), whatever its storage, and so does one in
// raw padded mode.
Vector2f GetGUITextureScale(const Texture& texture)
{
    const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
    const int32_t storedWidth = texture.GetGPUWidth(), storedHeight = texture.GetGPUHeight();
    const bool padded = (storedWidth != width || storedHeight != height) && storedWidth > 0 && storedHeight > 0;
    if (texture.GetDimension() != 2 || (IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height)) || !padded ||
        texture.GetUsageMode() == kTextureUsageRawPadded)
        return Vector2f(1.0f, 1.0f);
    // Image and storage shrink by the same mip shift, and whole-number shifts drop the remainder:
    // a width of 101 in 128 at shift 1 gives 50 / 64. The lower bound of 1 keeps a small storage
    // size from becoming a zero divisor.
    const int32_t shift = MipLimitOf(texture);
    const float storedW = float(std::max(storedWidth >> shift, 1));
    const float storedH = float(std::max(storedHeight >> shift, 1));
    return Vector2f(float(width >> shift) / storedW, float(height >> shift) / storedH);
}

// Row 0 is the low y edge and takes the bottom border and v = 0. A rectangle at x 10.4, width 100,
// with side borders of 8 has columns at 10, 18, 102 and 110; for a texture 64 wide their u values
// are 0, 0.125, 0.875 and 1. With zero borders the outer cells have no area and the centre cell
// covers the whole rectangle, so the vertex and index counts stay fixed. The arrays must hold 16
// vertices and 54 indices.
void BuildGUITextureMesh(const Rectf& rect, int32_t textureWidth, int32_t textureHeight, int32_t left, int32_t right,
                         int32_t top, int32_t bottom, ColorRGBA32 color, GUIVertex* vertices, uint16_t* indices)
{
    const float x0 = Round(rect.x), x3 = Round(rect.x + rect.width);
    const float y0 = Round(rect.y), y3 = Round(rect.y + rect.height);
    const float xs[4] = {x0, x0 + float(left), x3 - float(right), x3};
    const float ys[4] = {y0, y0 + float(bottom), y3 - float(top), y3};
    // A size of zero is replaced by 1 to keep the border divisions below finite.
    const float w = textureWidth > 0 ? float(textureWidth) : 1.0f;
    const float h = textureHeight > 0 ? float(textureHeight) : 1.0f;
    const float us[4] = {0.0f, float(left) / w, 1.0f - float(right) / w, 1.0f};
    const float vs[4] = {0.0f, float(bottom) / h, 1.0f - float(top) / h, 1.0f};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = GUIVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    WriteNineSliceIndices(indices);
}

// ---- GUITexture ----------------------------------------------------------------------------

void GUITexture::RegisterClass()
{
    // The init hook is what installs the drawer, so it is in place as soon as this class has been
    // initialised.
    ObjectClassDescription description{"GUITexture", "", kGUITextureClassID, false, false,
                                       &GUITextureClassInit, nullptr, &GUITextureClassCleanup};
    description.module = "Core";
    RegisterObjectClass<GUITexture>(description);
}

GUITexture::GUITexture(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode)
{
    m_CachedMipLimit = Texture::GetMasterTextureLimit();
}

GUITexture::~GUITexture()
{
    // The sheet belongs to this object, which releases it here and whenever BuildPropertySheet
    // replaces it.
    if (m_Sheet != nullptr)
        m_Sheet->Release();
}

void GUITexture::Reset()
{
    Super::Reset();
    m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
    m_PixelInset = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUITexture::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Runs after the base class and after loading, when m_Texture already holds the loaded
    // reference.
    BuildPropertySheet();
}

// Resolved from the ID on each call, so callers must handle null: the texture may be unset or
// gone.
Texture* GUITexture::GetTexture() const { return dynamic_instanceID_cast<Texture>(m_Texture.GetInstanceID()); }

void GUITexture::SetTexture(Texture* texture)
{
    m_Texture.SetInstanceID(texture != nullptr ? texture->GetInstanceID() : 0);
    BuildPropertySheet();
}

void GUITexture::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    BuildPropertySheet();
}

// Needs no sheet rebuild: the borders go only into the vertices, which are built anew on each
// draw.
void GUITexture::SetBorders(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    m_LeftBorder = left;
    m_RightBorder = right;
    m_TopBorder = top;
    m_BottomBorder = bottom;
}

void GUITexture::BuildPropertySheet()
{
    // Called for their effect: both shared materials get made here if they can be, even when there
    // is no texture.
    GetGUITextureMaterial();
    GetGUIRoundedRectMaterial();
    Texture* texture = GetTexture();
    // Without a texture the previous sheet stays. RenderGUIElement stops on the same null texture
    // before it gets to the sheet.
    if (texture == nullptr)
        return;
    // The pointer is overwritten just below, so the old sheet has to be released first or it would
    // leak.
    if (m_Sheet != nullptr)
        m_Sheet->Release();
    m_Sheet = ShaderPropertySheet::Create(GetMemoryLabel());
    ShaderTexturePropertyName mainTex(GetPropertyID("_MainTex"));
    m_Sheet->SetTexture(mainTex, texture);
    // The scale is set only if the sheet really took the texture.
    if (m_Sheet->FindTextureSlot(mainTex.name) == nullptr)
        return;
    // This scale depends on the texture's size and the mip limit, which is why RenderGUIElement
    // watches those values and rebuilds the sheet when they change.
    const Vector2f scale = GetGUITextureScale(*texture);
    if (scale.x != 1.0f || scale.y != 1.0f)
        m_Sheet->SetTextureWithScaleOffset(mainTex, texture, scale, Vector2f(0.0f, 0.0f));
}

// The result is relative to the camera rectangle's corner; its x and y are not used. Position x
// 0.5 and scale x 0.2 in a camera 800 wide, with inset x 10 and width 20, run from 0.4 x 800 + 10
// = 330 to 0.6 x 800 + 30 = 510. With scale 0 the inset alone gives the size. Without a transform,
// position 0 and scale 1 are used.
Rectf GUITexture::GetScreenRect(const Rectf& cameraRect)
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryTransform() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f s = transform != nullptr ? transform->GetLossyScale() : Vector3f(1.0f, 1.0f, 1.0f);
    const float W = cameraRect.width, H = cameraRect.height;
    const Rectf& i = m_PixelInset;
    const float x0 = (p.x - s.x * 0.5f) * W + i.x;
    const float y0 = (p.y - s.y * 0.5f) * H + i.y;
    const float x1 = (p.x + s.x * 0.5f) * W + i.x + i.width;
    const float y1 = (p.y + s.y * 0.5f) * H + i.y + i.height;
    return Rectf(x0, y0, x1 - x0, y1 - y0);
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect, ShaderPassContext& context)
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int32_t mipLimit = MipLimitOf(*texture);
    // The cached sizes start at 0, so the first draw of a texture with a real size rebuilds the
    // sheet. A missing sheet also forces a rebuild.
    if (texture->GetDataWidth() != m_CachedWidth || texture->GetDataHeight() != m_CachedHeight ||
        mipLimit != m_CachedMipLimit || m_Sheet == nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipLimit = mipLimit;
        BuildPropertySheet();
    }
    Shader* shader = GetGUITextureShader();
    RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->GetSubShaderCount() == 0 || m_Sheet == nullptr)
        return;
    SubShader& subShader = runtime->GetActiveSubShader();

    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState matrices(device);
    // The origin is 0, 0 and not the camera rectangle's corner, to match what GetScreenRect
    // returns.
    LoadPixelMatrix(Rectf(0.0f, 0.0f, cameraRect.width, cameraRect.height), device, true);
    GUIVertex vertices[kGUIMeshVertices];
    uint16_t indices[kGUIMeshIndices];
    // The cached sizes equal the texture's current ones here, because the check above has just
    // refreshed them. The colour travels in the vertices, not in the sheet.
    BuildGUITextureMesh(GetScreenRect(cameraRect), m_CachedWidth, m_CachedHeight, m_LeftBorder, m_RightBorder, m_TopBorder,
                        m_BottomBorder, ColorRGBA32::FromColorRGBAf(m_Color), vertices, indices);
    ShaderPropertySheet* sheet = m_Sheet;
    // Runs all passes of the active subshader; the sheet is handed to each one.
    DrawGUIChunk(vertices, kGUIMeshVertices, indices, kGUIMeshIndices, 0, subShader.GetPassCount(), [&](int32_t pass) {
        return subShader.GetPass(pass).ApplyPass(0, sheet, context, shader, pass, nullptr, nullptr, nullptr);
    });
}

TOLVA_INSTANTIATE_OBJECT_TRANSFER(GUITexture)
TOLVA_IMPLEMENT_OBJECT_TRANSFER(GUITexture)

// ---- DrawGUITexture --------------------------------------------------------------------------

void GUITextureDrawer::DrawGUITexture(const GUITextureDrawArguments& a)
{
    GetGUITextureMaterial();
    GetGUIRoundedRectMaterial();
    if (a.texture == nullptr)
    {
        ErrorString(kDrawGUITextureNullMessage);
        return;
    }
    Texture& texture = *a.texture;
    // The source rectangle is in fractions of the image, and the extents turn these into texture
    // coordinates. With a texel size of 1/128 and an image 100 wide the extent is 0.78125, so a
    // source x of 0.5 with width 0.5 runs from u 0.390625 to 0.78125.
    float texelX = 0.0f, texelY = 0.0f;
    texture.GetTexelSize(texelX, texelY);
    const float extentX = texelX * float(texture.GetDataWidth());
    const float extentY = texelY * float(texture.GetDataHeight());
    const float uLeft = extentX * a.sourceRect.x, uRight = extentX * (a.sourceRect.x + a.sourceRect.width);
    const float vLow = extentY * a.sourceRect.y, vHigh = extentY * (a.sourceRect.y + a.sourceRect.height);

    const Rectf snapped = SnapRectToPixels(a.screenRect);
    // T is the smaller y and takes the high v, B the larger y and the low v. This is the reverse
    // of BuildGUITextureMesh, where low y goes with low v, so the two vertex layouts cannot be
    // swapped.
    const float L = snapped.x, T = snapped.y, R = snapped.x + snapped.width, B = snapped.y + snapped.height;
    GUIVertex vertices[kGUIMeshVertices];
    uint16_t indices[kGUIMeshIndices];
    uint32_t vertexCount = 4, indexCount = 6;
    // A single non-zero border is enough for the full grid; without any, four vertices and two
    // triangles do.
    const bool borders = a.leftBorder != 0 || a.rightBorder != 0 || a.topBorder != 0 || a.bottomBorder != 0;
    if (!borders)
    {
        vertices[0] = GUIVertex{L, B, 0.0f, a.color, uLeft, vLow};
        vertices[1] = GUIVertex{R, B, 0.0f, a.color, uRight, vLow};
        vertices[2] = GUIVertex{L, T, 0.0f, a.color, uLeft, vHigh};
        vertices[3] = GUIVertex{R, T, 0.0f, a.color, uRight, vHigh};
        const uint16_t quad[6] = {0, 2, 1, 1, 2, 3};
        std::copy(quad, quad + 6, indices);
    }
    else
    {
        vertexCount = kGUIMeshVertices;
        indexCount = kGUIMeshIndices;
        const Vector2f inner0 = SnapPointToPixels(Vector2f(L + float(a.leftBorder), B - float(a.bottomBorder)));
        const Vector2f inner1 = SnapPointToPixels(Vector2f(R - float(a.rightBorder), T + float(a.topBorder)));
        const float xs[4] = {L, inner0.x, inner1.x, R};
        const float ys[4] = {B, inner0.y, inner1.y, T};
        // On screen a border is as many pixels wide as its value; borderScale changes only how
        // much of the texture it shows. A border of 8 with a texel size of 1/64 and a scale of 2
        // covers 8 x 2 / 64 = 0.25 of u.
        const float us[4] = {uLeft, uLeft + float(a.leftBorder) * texelX * a.borderScale,
                             uRight - float(a.rightBorder) * texelX * a.borderScale, uRight};
        const float vs[4] = {vLow, vLow + float(a.bottomBorder) * texelY * a.borderScale,
                             vHigh - float(a.topBorder) * texelY * a.borderScale, vHigh};
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                vertices[4 * row + column] = GUIVertex{xs[column], ys[row], 0.0f, a.color, us[column], vs[row]};
        WriteNineSliceIndices(indices);
    }

    // The shared material is null when its shader was not found, and then nothing is drawn.
    Material* material = a.material != nullptr ? a.material : GetGUITextureMaterial();
    if (material == nullptr)
        return;
    const SharedMaterialData* shared = material->GetSharedMaterialData();
    // The properties are built and the data unshared before the first value is written below; keep
    // this order.
    if (shared == nullptr || !shared->HasFlag(SharedMaterialData::kPropertiesBuilt))
        material->BuildProperties();
    material->UnshareMaterialData();
    const int32_t mainTex = GetPropertyID("_MainTex");
    const int32_t rectName = GetPropertyID("_Rect");
    const int32_t cornerName = GetPropertyID("_CornerRadiuses");
    const int32_t borderName = GetPropertyID("_BorderWidths");
    // The values stay in the material after the draw, and the shared material serves many draws.
    // Each call therefore writes all of them, or a quad would take over the rectangle, corners or
    // widths of the one before.
    material->SetTexture(mainTex, &texture);
    material->SetTextureScaleAndOffset(mainTex, GetGUITextureScale(texture), Vector2f(0.0f, 0.0f));
    const Rectf& r = a.screenRect;
    // Negative sizes count as 0. That keeps the upper limits below from falling under 0, which
    // std::clamp does not allow.
    const float width = std::max(r.width, 0.0f), height = std::max(r.height, 0.0f);
    material->SetVector(rectName, Vector4f(r.x, r.y, width, height));
    // Half the shorter side is the largest radius: in a 100 x 40 rectangle a radius of 30 becomes
    // 20.
    const float maxRadius = std::min(width, height) * 0.5f;
    const Vector4f radii(std::clamp(a.cornerRadii.x, 0.0f, maxRadius), std::clamp(a.cornerRadii.y, 0.0f, maxRadius),
                         std::clamp(a.cornerRadii.z, 0.0f, maxRadius), std::clamp(a.cornerRadii.w, 0.0f, maxRadius));
    material->SetVector(cornerName, radii);
    const Vector4f& bw = a.borderWidths;
    // Four zero widths stand for the full width and height. Once one of them is non-zero, the
    // zeros among the others stay zero.
    Vector4f widths(width, height, width, height);
    // Each width is limited to what its corner radius leaves of the side: with a side of 100 and a
    // radius of 20, a width of 90 becomes 80.
    if (bw.x != 0.0f || bw.y != 0.0f || bw.z != 0.0f || bw.w != 0.0f)
        widths = Vector4f(std::clamp(bw.x, 0.0f, std::max(width - radii.x, 0.0f)),
                          std::clamp(bw.y, 0.0f, std::max(height - radii.y, 0.0f)),
                          std::clamp(bw.z, 0.0f, std::max(width - radii.z, 0.0f)),
                          std::clamp(bw.w, 0.0f, std::max(height - radii.w, 0.0f)));
    material->SetVector(borderName, widths);

    const int32_t passCount = material->GetPassCount();
    // Passes count from 0, so pass 2 of a material with two passes is refused. Negative numbers
    // get through here and mean all passes.
    if (a.pass >= passCount)
    {
        ErrorStringMsg(kDrawGUITextureInvalidPassMessage, a.pass, material->GetName(), passCount);
        return;
    }
    // The end is exclusive: with three passes, -1 gives 0 to 3 and pass 1 gives 1 to 2.
    const int32_t firstPass = a.pass < 0 ? 0 : a.pass;
    const int32_t endPass = a.pass < 0 ? passCount : a.pass + 1;
    DrawGUIChunk(vertices, vertexCount, indices, indexCount, firstPass, endPass,
                 [&](int32_t pass) { return material->SetPass(pass, GetDefaultPassContext(), -1); });
}
