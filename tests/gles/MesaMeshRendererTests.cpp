// Mesh renderers drawn headless on the OpenGL ES device over Mesa: the renderer scene's
// preparation turns them into render nodes, and the nodes draw through their draw callback
// with the shaders the data builder writes (the sprite shader over a white texture, so the
// vertex colours show; the font shader for a TextMesh). The driver stands in for a camera
// pass: an orthographic view, the node's material pass applied, the node's matrix set, then
// its draw callback.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "camera/init/RegisterCameraClasses.h"
#include "datatools/BuiltinShaders.h"
#include "files/init/RegisterFilesClasses.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/MesaColorTarget.h"
#include "gles/MesaObjectWorldTest.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/mesh/MeshScripting.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/renderer/MeshRenderNodes.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SetupObjectMatrix.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "support/LogCapture.h"
#include "text/fonts/Font.h"
#include "text/fonts/FontImpl.h"
#include "text/fonts/FontSystem.h"
#include "text/generator/TextMeshGenerator.h"
#include "text/init/RegisterTextClasses.h"
#include "text/legacy/TextMesh.h"

namespace mesa_mesh_renderer_tests
{
void RegisterMeshTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
    RegisterCameraClasses();
    RegisterTextClasses();
}

// What the built-in font lookup answers in the text test.
TextRendering::Font* gBuiltinFont = nullptr;

// 256 × 256 pixels, by default over 8 × 8 world units around the origin.
constexpr int32_t kSize = 256;
constexpr float kPixelsPerWorldUnit = 32.0f;
// Position, colour and first texture coordinates: what the sprite pass reads.
constexpr int32_t kPassChannels = 0x0D;
// The target's clear colour as bytes.
constexpr uint8_t kClear[3] = {26, 26, 51};

class MesaMeshRendererTest : public MesaObjectWorldTest
{
protected:
    static void SetUpTestSuite() { StartObjectWorld(&RegisterMeshTestClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }
    void AfterDeviceStarts() override
    {
        SetTextureDevice(device);
        TextRendering::InitializeFontSystem();
    }
    void BeforeDeviceStops() override
    {
        TextRendering::TextMeshGenerator::Flush();
        TextRendering::CleanupFontSystem();
        SetTextureDevice(nullptr);
    }

    // The sprite material over a white texture: what it draws is the vertex colour.
    int32_t MakeVertexColorMaterial()
    {
        Shader* errorShader = LoadKeptShader(GetErrorShaderSource(),
                                             GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
        EXPECT_NE(errorShader, nullptr);
        Shader* shader = LoadKeptShader(GetSpriteShaderSource());
        EXPECT_NE(shader, nullptr);
        if (shader == nullptr)
            return 0;
        EXPECT_TRUE(shader->IsSupported());
        Texture2D* white = Keep(static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault)));
        white->Reset();
        EXPECT_TRUE(white->InitStorage(2, 2, kTexFormatRGBA32, 0, 1, -1, 0));
        std::memset(white->GetTextureData()->GetData(), 255, 2 * 2 * 4);
        white->UploadToDevice();
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetTexture(GetPropertyID("_MainTex"), white);
        return material->GetInstanceID();
    }

    // The square (-2, -2) to (2, 2) with red, green, blue and white corners (counter-clockwise
    // from the lower left), as one submesh of the topology and indices.
    Mesh* MakeSquare(int32_t topology, const std::vector<int32_t>& indices)
    {
        Mesh* mesh = Keep(Mesh::CreateMesh());
        const Vector3f positions[4] = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
        mesh->SetVertices(positions, 4);
        const ColorRGBA32 colors[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255), ColorRGBA32(0, 0, 255, 255),
                                       ColorRGBA32(255, 255, 255, 255)};
        mesh->SetColors32(colors, 4);
        const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        mesh->SetUV(0, uv, 2, 4);
        EXPECT_TRUE(MeshScripting::SetIndices(*mesh, 0, topology, indices.data(), int32_t(indices.size()), true, 0));
        mesh->AwakeAfterLoad(kDidLoadFromDisk);
        return mesh;
    }

    MeshRenderer& Place(Mesh& mesh, int32_t materialID)
    {
        GameObject* go = Keep(CreateGameObjectWithComponents("Mesh", true, {"Transform", "MeshFilter", "MeshRenderer"}));
        MeshRenderer& renderer = *go->QueryComponent<MeshRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterialAt(0, materialID);
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
        return renderer;
    }

    // One frame of the scene's mesh renderers into a target cleared to dark blue; the target's
    // rows, top row first.
    std::vector<uint8_t> RenderScene(const Vector2f& center = Vector2f(0.0f, 0.0f), float half = 4.0f,
                                     const ColorRGBAf& clear = ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f))
    {
        RenderSurfaceBase* target = BeginColorTarget(*device, kSize, kSize, clear);

        RendererScene& scene = GetRendererScene();
        GetRendererUpdateManager().UpdateAll(scene);
        std::vector<int32_t> visible;
        for (int32_t i = 0; i < scene.GetNodeCount(); ++i)
        {
            const BaseRenderer* renderer = scene.GetSceneNodes()[i].renderer;
            if (renderer != nullptr && renderer->GetRendererType() == kMeshRendererType)
                visible.push_back(i);
        }
        RenderNodeSourceLists lists;
        lists.nodes[0] = scene.GetSceneNodes();
        lists.visible[0] = visible.data();
        lists.visibleCount[0] = int32_t(visible.size());
        RenderNodeQueue queue(kMemTempAlloc);
        queue.FinishPrepare(queue.PrepareCullResults(lists, nullptr, 0));
        const RenderNode* nodes = queue.GetNodes();
        EXPECT_EQ(queue.GetNodeCount(), int32_t(visible.size())) << "every mesh renderer makes a node";

        // Orthographic: the square of half size `half` around the centre fills the target.
        Matrix4x4f projection;
        projection.Get(0, 0) = 1.0f / half;
        projection.Get(1, 1) = 1.0f / half;
        projection.Get(2, 2) = -0.01f;
        projection.Get(0, 3) = -center.x / half;
        projection.Get(1, 3) = -center.y / half;
        // The camera's matrices, before the passes and again after each (a program a pass has
        // just made takes them only when they are set while it is current).
        device->SetViewMatrix(Matrix4x4f());
        device->SetProjectionMatrix(projection);
        ShaderPassContext context;
        for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
        {
            const RenderNode& node = nodes[i];
            EXPECT_EQ(node.drawCallback, &DrawMeshRenderNode);
            const Renderer* renderer = static_cast<const Renderer*>(node.renderer);
            Material* material = dynamic_instanceID_cast<Material>(renderer->GetMaterial(0));
            if (material == nullptr || material->SetPass(0, context, 0) < 0)
            {
                ADD_FAILURE() << "the node's material cannot be applied";
                continue;
            }
            device->SetViewMatrix(Matrix4x4f());
            device->SetProjectionMatrix(projection);
            SetupObjectMatrix(node.objectToWorld, node.transformType);
            node.drawCallback(nodes, uint32_t(i), kPassChannels, 0);
        }

        std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
        queue.Clear();
        EndColorTarget(*device, target);
        return pixels;
    }

    // The pixel at a world position (x right, y up).
    static const uint8_t* At(const std::vector<uint8_t>& pixels, float x, float y)
    {
        const int32_t px = int32_t((x + 4.0f) * kPixelsPerWorldUnit);
        const int32_t py = int32_t((4.0f - y) * kPixelsPerWorldUnit);
        return &pixels[(size_t(py) * kSize + size_t(px)) * 4];
    }
    static void ExpectColor(const uint8_t* pixel, int r, int g, int b, int tolerance, const char* what)
    {
        EXPECT_NEAR(pixel[0], r, tolerance) << what;
        EXPECT_NEAR(pixel[1], g, tolerance) << what;
        EXPECT_NEAR(pixel[2], b, tolerance) << what;
    }
};

TEST_F(MesaMeshRendererTest, AQuadOfVertexColoursLandsOnItsPixels)
{
    LogCapture log;
    const int32_t material = MakeVertexColorMaterial();
    ASSERT_NE(material, 0);
    Mesh* quad = MakeSquare(kPrimitiveQuads, {0, 1, 2, 3});
    MeshRenderer& renderer = Place(*quad, material);
    renderer.GetGameObject().QueryTransform()->SetPosition(Vector3f(0.5f, 0.0f, 0.0f));

    const std::vector<uint8_t> picture = RenderScene();
    // Moved half a unit right: the square covers x -1.5 to 2.5, y -2 to 2.
    ExpectColor(At(picture, -1.45f, -1.95f), 255, 0, 0, 12, "lower left: red");
    ExpectColor(At(picture, 2.45f, -1.95f), 0, 255, 0, 12, "lower right: green");
    ExpectColor(At(picture, 2.45f, 1.95f), 0, 0, 255, 12, "upper right: blue");
    ExpectColor(At(picture, -1.45f, 1.95f), 255, 255, 255, 12, "upper left: white");
    // The quad is split along its red-blue diagonal: the middle is half of each.
    ExpectColor(At(picture, 0.5f, 0.0f), 128, 0, 128, 8, "middle");
    ExpectColor(At(picture, -1.6f, 0.0f), kClear[0], kClear[1], kClear[2], 1, "left of it");
    ExpectColor(At(picture, 2.6f, 0.0f), kClear[0], kClear[1], kClear[2], 1, "right of it");
    ExpectColor(At(picture, 0.5f, 2.1f), kClear[0], kClear[1], kClear[2], 1, "above it");
    ExpectColor(At(picture, 0.5f, -2.1f), kClear[0], kClear[1], kClear[2], 1, "below it");
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MesaMeshRendererTest, AStripAndQuadsOfTheSameShapeGiveTheSamePicture)
{
    LogCapture log;
    const int32_t material = MakeVertexColorMaterial();
    ASSERT_NE(material, 0);
    // The strip's triangles are the quad's: (1, 2, 0) and (0, 2, 3).
    Mesh* strip = MakeSquare(kPrimitiveTriangleStrip, {1, 2, 0, 3});
    Mesh* quads = MakeSquare(kPrimitiveQuads, {0, 1, 2, 3});
    MeshRenderer& renderer = Place(*strip, material);
    const std::vector<uint8_t> stripPicture = RenderScene();
    renderer.GetGameObject().QueryComponent<MeshFilter>()->SetSharedMesh(quads->GetInstanceID());
    const std::vector<uint8_t> quadPicture = RenderScene();

    size_t covered = 0, differing = 0;
    for (size_t i = 0; i < stripPicture.size(); i += 4)
    {
        if (std::memcmp(&stripPicture[i], kClear, 3) != 0)
            ++covered;
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(stripPicture[i + c]) - int(quadPicture[i + c])) > 1)
            {
                ++differing;
                break;
            }
    }
    // 4 × 4 units at 32 pixels a unit.
    EXPECT_NEAR(double(covered), 128.0 * 128.0, 600.0);
    EXPECT_EQ(differing, 0u);
    ExpectColor(At(stripPicture, 0.0f, 0.0f), 128, 0, 128, 8, "the strip's middle");
    EXPECT_EQ(log.Text(), "");
}
// A TextMesh "Hi" at size 32 over a dynamic font (DejaVu Sans): its glyphs' coverage (the
// alpha the font shader writes, read back) lies inside the renderer's world bounds and only
// there, and covers part of them, not whole glyph quads.
TEST_F(MesaMeshRendererTest, ATextMeshDrawsItsGlyphsInsideItsBounds)
{
    const char* fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::vector<char> fontBytes;
    if (FILE* f = std::fopen(fontPath, "rb"))
    {
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            fontBytes.insert(fontBytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    if (fontBytes.empty())
        GTEST_SKIP() << "no " << fontPath;
    LogCapture log;
    ASSERT_NE(LoadKeptShader(GetErrorShaderSource(),
                             GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath)),
              nullptr);
    Shader* shader = LoadKeptShader(GetFontShaderSource());
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());

    TextRendering::Font* font = Keep(static_cast<TextRendering::Font*>(Object::Produce(
        TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemBaseObject, kCreateObjectDefault)));
    font->Reset();
    font->SetName("Dynamic");
    font->SetFontSize(16);
    Texture2D* texture = Keep(static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault)));
    texture->Reset();
    font->SetTextureReferenceInstanceID(texture->GetInstanceID());
    TextRendering::FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = TextRendering::kDynamicFontConvertCase;
    impl.m_FontData.assign(fontBytes.data(), fontBytes.data() + fontBytes.size());
    impl.m_FontNames.push_back(core::string("DejaVu Sans", kMemFont));
    Material* material = Keep(Material::CreateMaterial(shader, 0));
    font->SetDefaultMaterialInstanceID(material->GetInstanceID());
    font->AwakeAfterLoad(kDidLoadFromDisk);
    // The font is also the built-in one (the data folder's "Arial.ttf" is not loaded here).
    gBuiltinFont = font;
    TextRendering::SetDefaultFontSource([] { return gBuiltinFont; });

    GameObject* go = Keep(CreateGameObjectWithComponents("Label", true, {"Transform", "MeshRenderer", "TextMesh"}));
    TextRenderingPrivate::TextMesh& label = *go->QueryComponent<TextRenderingPrivate::TextMesh>();
    label.SetFontInstanceID(font->GetInstanceID());
    label.SetText("Hi");
    label.m_FontSize = 32;
    label.m_Anchor = 4; // middle centre
    label.SetupRenderer();
    label.ApplyToMesh();
    TextRendering::SetDefaultFontSource(nullptr);
    // The glyphs are in the font's texture now.
    material->SetTexture(GetPropertyID("_MainTex"), texture);
    MeshRenderer& renderer = *go->QueryComponent<MeshRenderer>();
    ASSERT_EQ(renderer.GetMaterial(0), material->GetInstanceID());
    ASSERT_NE(renderer.GetCachedMesh(), nullptr);
    ASSERT_GT(renderer.GetCachedMesh()->GetVertexCount(), 0u);

    AABB bounds;
    renderer.UpdateTransformDataNowAndGetBounds(bounds);
    ASSERT_GT(bounds.extent.x, 0.0f);
    ASSERT_GT(bounds.extent.y, 0.0f);
    // The text fills the middle half of the picture.
    const float half = std::max(bounds.extent.x, bounds.extent.y) * 2.0f;
    const Vector2f center(bounds.center.x, bounds.center.y);
    const std::vector<uint8_t> picture = RenderScene(center, half, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));

    // The bounds in pixels (x right, rows down). The bounds are the layout's box, while glyph
    // bitmaps sit on whole font pixels: one font pixel of slack.
    const float pixelsPerUnit = float(kSize) / (2.0f * half);
    const float slack = std::max(1.0f, font->GetImpl().m_PixelScale * label.m_CharacterSize * pixelsPerUnit);
    const float left = (bounds.center.x - bounds.extent.x - center.x + half) * pixelsPerUnit - slack;
    const float right = (bounds.center.x + bounds.extent.x - center.x + half) * pixelsPerUnit + slack;
    const float top = (half - (bounds.center.y + bounds.extent.y - center.y)) * pixelsPerUnit - slack;
    const float bottom = (half - (bounds.center.y - bounds.extent.y - center.y)) * pixelsPerUnit + slack;
    size_t inside = 0, outside = 0;
    for (int32_t py = 0; py < kSize; ++py)
        for (int32_t px = 0; px < kSize; ++px)
        {
            if (picture[(size_t(py) * kSize + size_t(px)) * 4 + 3] < 128)
                continue;
            const bool within = float(px) >= left && float(px) <= right && float(py) >= top && float(py) <= bottom;
            ++(within ? inside : outside);
        }
    const float boxPixels = (right - left) * (bottom - top);
    EXPECT_EQ(outside, 0u) << "no glyph pixel outside the bounds";
    EXPECT_GT(double(inside), 0.05 * boxPixels) << "the glyphs show";
    EXPECT_LT(double(inside), 0.8 * boxPixels) << "coverage, not whole quads";
    // "H" and "i" are apart: an empty column lies between the first and last covered ones.
    std::vector<bool> columnCovered(size_t(kSize), false);
    for (int32_t py = 0; py < kSize; ++py)
        for (int32_t px = 0; px < kSize; ++px)
            if (picture[(size_t(py) * kSize + size_t(px)) * 4 + 3] >= 128)
                columnCovered[size_t(px)] = true;
    const auto first = std::find(columnCovered.begin(), columnCovered.end(), true);
    const auto last = std::find(columnCovered.rbegin(), columnCovered.rend(), true).base();
    ASSERT_TRUE(first < last);
    EXPECT_NE(std::find(first, last, false), last) << "a gap between the two letters";
    EXPECT_EQ(log.Text(), "");
}
} // namespace mesa_mesh_renderer_tests
