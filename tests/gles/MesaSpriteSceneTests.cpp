// Sprite scenes drawn headless on the OpenGL ES device over Mesa: sprite renderers on two
// sorting layers (one flipped, one tinted, one tiled, two from an atlas texture bound late by
// tag) made into render nodes by the renderer scene's preparation and drawn through their
// node callbacks with the sprite shader the data builder writes; and a sprite mask cutting
// sprites of the three mask interactions through the stencil buffer with the mask shader. The
// driver stands in for a camera pass: an orthographic view, the stencil cleared to 0, nodes
// ordered by sort entry (ties by scene order), each run's material pass applied, runs through
// the run callback and lone nodes through their draw callback. Each picture is kept as a
// golden image.
#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

#include "apple/EAGLContext.h"
#include "datatools/BuiltinShaders.h"
#include "files/archive/Decompressor.h"
#include "files/init/RegisterFilesClasses.h"
#include "files/persistent/PersistentManager.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shell/GfxShellHooks.h"
#include "gles/GLESTestSupport.h"
#include "gles/GfxDeviceGLES.h"
#include "gles/MesaColorTarget.h"
#include "gles/MesaObjectWorldTest.h"
#include "gles/GoldenImage.h"
#include "gles/MesaTestGlue.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/init/RegisterGraphicsClasses.h"
#include "graphics/image/ImageReference.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SetupObjectMatrix.h"
#include "graphics/sprites/SlicedSpriteGeometry.h"
#include "graphics/sprites/SpriteAtlas.h"
#include "graphics/sprites/SpriteAtlasManager.h"
#include "graphics/sprites/SpriteMask.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "graphics/textures/Texture2D.h"
#include "graphics/textures/Texture.h"
#include "objects/base/ObjectModel.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/ScopedSortingLayers.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/resources/BuiltinResourceManager.h"
#include "shaders/init/RegisterShadersClasses.h"
#include "shaders/material/Material.h"
#include "shaders/scriptmapper/ScriptMapper.h"
#include "shaders/serialized/ShaderAssetData.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"
#include "support/LogCapture.h"

namespace mesa_sprite_scene_tests
{
void RegisterSceneTestClasses()
{
    RegisterFilesClasses();
    RegisterPlayerClasses();
    RegisterShadersClasses();
    RegisterGraphicsClasses();
}

// 256 × 256 pixels over 8 × 8 world units around the origin.
constexpr int32_t kSize = 256;
constexpr float kPixelsPerWorldUnit = 32.0f;
// Position, colour and first texture coordinates: what the sprite pass reads.
constexpr int32_t kSpritePassChannels = 0x0D;

struct Rgba
{
    uint8_t r, g, b, a;
};

class MesaSpriteSceneTest : public MesaObjectWorldTest
{
protected:
    static void SetUpTestSuite() { StartObjectWorld(&RegisterSceneTestClasses); }
    static void TearDownTestSuite() { StopObjectWorld(); }
    void AfterDeviceStarts() override
    {
        SetTextureDevice(device);
        if (GetSpriteAtlasManager() == nullptr)
        {
            CreateSpriteAtlasManager();
            ownsAtlasManager = true;
        }
    }
    void BeforeDeviceStops() override
    {
        if (ownsAtlasManager)
            DestroySpriteAtlasManager();
        ownsAtlasManager = false;
        SetTextureDevice(nullptr);
    }

    // A texture whose pixel (x, y) (y up) is colour(x, y).
    template<class F>
    Texture2D* MakeTexture(int32_t width, int32_t height, F colour)
    {
        Texture2D* texture = Keep(static_cast<Texture2D*>(
            Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault)));
        texture->Reset();
        EXPECT_TRUE(texture->InitStorage(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        uint8_t* data = texture->GetTextureData()->GetData();
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const Rgba c = colour(x, y);
                uint8_t* p = data + (size_t(y) * width + x) * 4;
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        texture->UploadToDevice();
        return texture;
    }

    // A sprite over rect of the texture (or of none yet), the pivot in its middle.
    Sprite* MakeSprite(Texture2D* texture, const Rectf& rect, float pixelsPerUnit)
    {
        Sprite* sprite = Keep(Sprite::CreateSprite());
        sprite->SetName("Scene sprite");
        sprite->SetPixelsToUnits(pixelsPerUnit);
        sprite->SetRect(rect);
        sprite->SetPivot(Vector2f(0.5f, 0.5f));
        SpriteRenderData& rd = sprite->GetRenderData();
        rd.texture.m_InstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
        rd.textureRect = rect;
        // Texture pixel = position × pixels per unit + the pivot's pixel.
        rd.uvTransform = Vector4f(pixelsPerUnit, rect.x + rect.width * 0.5f, pixelsPerUnit, rect.y + rect.height * 0.5f);
        rd.GenerateQuadMesh(rect, sprite->GetOffset(), pixelsPerUnit);
        return sprite;
    }

    SpriteRenderer& Place(Sprite& sprite, const Vector3f& position, int32_t materialID, const char* layer, int16_t order)
    {
        GameObject* go = Keep(CreateGameObjectWithComponents("Sprite", true, {"Transform", "SpriteRenderer"}));
        go->QueryTransform()->SetLocalPosition(position);
        SpriteRenderer& renderer = *go->QueryComponent<SpriteRenderer>();
        renderer.SetMaterialAt(0, materialID);
        renderer.SetSprite(sprite.GetInstanceID());
        renderer.SetSortingLayerName(layer);
        renderer.SetSortingOrder(order);
        return renderer;
    }

    // One frame of the scene's sprite renderers and masks into a target cleared to dark blue
    // (with a depth-stencil surface whose stencil is cleared to 0 when asked); the target's
    // rows, top row first.
    std::vector<uint8_t> RenderScene(int32_t expectedNodes = 5, bool withStencil = false)
    {
        // Depth format 2 carries 8 stencil bits.
        RenderSurfaceBase* depth =
            withStencil ? device->CreateRenderDepthSurface(TextureID(), kSize, kSize, 1, 1, kTexDim2D, 2, 0) : nullptr;
        RenderSurfaceBase* target = BeginColorTarget(*device, kSize, kSize, ColorRGBAf(0.1f, 0.1f, 0.2f, 1.0f), depth);

        RendererScene& scene = GetRendererScene();
        GetRendererUpdateManager().UpdateAll(scene);
        // The visible list: every sprite renderer and mask of the scene, in scene order.
        std::vector<int32_t> visible;
        for (int32_t i = 0; i < scene.GetNodeCount(); ++i)
        {
            const BaseRenderer* renderer = scene.GetSceneNodes()[i].renderer;
            if (renderer != nullptr &&
                (renderer->GetRendererType() == kSpriteRendererType || renderer->GetRendererType() == kSpriteMaskType))
                visible.push_back(i);
        }
        RenderNodeSourceLists lists;
        lists.nodes[0] = scene.GetSceneNodes();
        lists.visible[0] = visible.data();
        lists.visibleCount[0] = int32_t(visible.size());
        RenderNodeQueue queue(kMemTempAlloc);
        queue.FinishPrepare(queue.PrepareCullResults(lists, nullptr, 0));
        const RenderNode* nodes = queue.GetNodes();
        EXPECT_EQ(queue.GetNodeCount(), expectedNodes) << "every sprite renderer makes a node, every mask two";
        std::vector<RenderNodeReference> order(size_t(queue.GetNodeCount()));
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = RenderNodeReference{uint32_t(i), 0};
        std::stable_sort(order.begin(), order.end(), [nodes](const RenderNodeReference& a, const RenderNodeReference& b) {
            const RenderNode& x = nodes[a.nodeIndex];
            const RenderNode& y = nodes[b.nodeIndex];
            if (x.sortingKey != y.sortingKey)
                return x.sortingKey < y.sortingKey;
            return x.sortingGroupKey < y.sortingGroupKey;
        });

        Matrix4x4f projection;
        const float half = float(kSize) / kPixelsPerWorldUnit * 0.5f;
        projection.Get(0, 0) = 1.0f / half;
        projection.Get(1, 1) = 1.0f / half;
        projection.Get(2, 2) = -0.01f;
        device->SetViewMatrix(Matrix4x4f());
        device->SetProjectionMatrix(projection);

        ShaderPassContext context;
        size_t i = 0;
        while (i < order.size())
        {
            const RenderNode& first = nodes[order[i].nodeIndex];
            size_t j = i + 1;
            while (first.batchDrawCallback != nullptr && j < order.size())
            {
                const RenderNode& next = nodes[order[j].nodeIndex];
                if (next.drawCallback != first.drawCallback || next.batchDrawCallback != first.batchDrawCallback ||
                    next.batchKey != first.batchKey || next.materialCount != first.materialCount ||
                    (first.materialCount > 0 && next.materials[0].sharedData != first.materials[0].sharedData))
                    break;
                ++j;
            }
            // The run's per-renderer values (its texture) go with the pass, as a camera pass
            // applies a node's property block.
            if (first.customProperties != nullptr)
                context.properties.CopyFrom(*first.customProperties);
            // The run's material: the one its first renderer names.
            const Renderer* renderer = static_cast<const Renderer*>(first.renderer);
            Material* material = dynamic_instanceID_cast<Material>(renderer->GetMaterial(0));
            if (material == nullptr || material->SetPass(0, context, 0) < 0)
            {
                ADD_FAILURE() << "the run's material cannot be applied";
                i = j;
                continue;
            }
            // The camera's matrices after the pass: a program the pass has just made takes
            // them only when they are set while it is current.
            device->SetViewMatrix(Matrix4x4f());
            device->SetProjectionMatrix(projection);
            if (j - i == 1)
            {
                SetupObjectMatrix(first.objectToWorld, first.transformType);
                first.drawCallback(nodes, order[i].nodeIndex, kSpritePassChannels, 0);
            }
            else
            {
                RenderNodeBatch batch;
                batch.references = order.data() + i;
                batch.count = uint32_t(j - i);
                batch.flags.dynamicBatching = true;
                first.batchDrawCallback(nodes, batch, kSpritePassChannels);
                ++runsBatched;
            }
            i = j;
        }

        std::vector<uint8_t> pixels = ReadColorTargetTopDown(*device, kSize, kSize);
        queue.Clear();
        EndColorTarget(*device, target, depth);
        return pixels;
    }

    // The pixel at a world position (x right, y up).
    static const uint8_t* At(const std::vector<uint8_t>& pixels, float x, float y)
    {
        const int32_t px = int32_t((x + 4.0f) * kPixelsPerWorldUnit);
        const int32_t py = int32_t((4.0f - y) * kPixelsPerWorldUnit);
        return &pixels[(size_t(py) * kSize + size_t(px)) * 4];
    }
    static bool Same(const uint8_t* a, const uint8_t* b)
    {
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > 1)
                return false;
        return true;
    }

    bool ownsAtlasManager = false;
    int runsBatched = 0;
};

TEST_F(MesaSpriteSceneTest, ASpriteSceneOnTwoLayersMatchesItsGoldenAndAnOrderChangeMovesOnlyItsOverlap)
{
    LogCapture log;
    ScopedSortingLayers layers({{"Default", 0}, {"Front", 77}});
    Shader* errorShader =
        LoadKeptShader(GetErrorShaderSource(), GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
    ASSERT_NE(errorShader, nullptr);
    Shader* shader = LoadKeptShader(GetSpriteShaderSource());
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported()) << log.Text();
    // One material per texture, as sprites of one texture share a material.
    auto materialFor = [&](Texture2D* texture) {
        Material* material = Keep(Material::CreateMaterial(shader, 0));
        material->SetTexture(GetPropertyID("_MainTex"), texture);
        return material->GetInstanceID();
    };

    // Red on the left, yellow on the right: the flip shows.
    Texture2D* halves = MakeTexture(32, 32, [](int32_t x, int32_t) { return x < 16 ? Rgba{230, 40, 40, 255} : Rgba{240, 220, 40, 255}; });
    // Green with a transparent top-left quarter: what lies below shows through.
    Texture2D* cutout = MakeTexture(32, 32, [](int32_t x, int32_t y) {
        return x < 16 && y >= 16 ? Rgba{0, 0, 0, 0} : Rgba{40, 200, 80, 255};
    });
    // The atlas: a blue sprite with a white band on the left, a magenta checker on the right.
    Texture2D* atlasTexture = MakeTexture(64, 32, [](int32_t x, int32_t y) {
        if (x < 32)
            return y >= 12 && y < 20 ? Rgba{250, 250, 250, 255} : Rgba{40, 70, 230, 255};
        return ((x / 8) + (y / 8)) % 2 == 0 ? Rgba{220, 50, 200, 255} : Rgba{250, 250, 250, 255};
    });
    // A tile: orange with a dark rim, so each repeat shows.
    Texture2D* tile = MakeTexture(16, 16, [](int32_t x, int32_t y) {
        return x < 2 || y < 2 || x >= 14 || y >= 14 ? Rgba{60, 30, 10, 255} : Rgba{250, 150, 40, 255};
    });

    Sprite* halvesSprite = MakeSprite(halves, Rectf(0, 0, 32, 32), 16.0f);
    Sprite* cutoutSprite = MakeSprite(cutout, Rectf(0, 0, 32, 32), 16.0f);
    Sprite* tileSprite = MakeSprite(tile, Rectf(0, 0, 16, 16), 16.0f);
    // The atlas sprites have no texture of their own; they wait for an atlas with their tag.
    Sprite* atlasSprites[2];
    SpriteAtlas* atlas = Keep(SpriteAtlas::CreateAtlas("scene"));
    for (int k = 0; k < 2; ++k)
    {
        atlasSprites[k] = MakeSprite(nullptr, Rectf(0, 0, 32, 32), 16.0f);
        const SpriteRenderDataKey key{GUID(7, 7, 7, uint32_t(k)), 100 + k};
        atlasSprites[k]->SetRenderDataKey(key);
        atlasSprites[k]->GetAtlasTags().push_back(core::string("scene"));
        SpriteAtlasRenderData packed;
        packed.texture = atlasTexture->GetInstanceID();
        packed.textureRect = Rectf(32.0f * float(k), 0, 32, 32);
        packed.uvTransform = Vector4f(16.0f, 32.0f * float(k) + 16.0f, 16.0f, 16.0f);
        atlas->SetSpriteRenderData(key, packed);
        atlasSprites[k]->AwakeAfterLoad(kDidLoadFromDisk);
    }

    SpriteRenderer& flipped = Place(*halvesSprite, Vector3f(-1.5f, 0.5f, 0.0f), materialFor(halves), "Default", 0);
    flipped.SetFlipX(true);
    SpriteRenderer& tinted = Place(*cutoutSprite, Vector3f(-0.5f, 1.0f, 0.0f), materialFor(cutout), "Default", 1);
    tinted.SetColor(ColorRGBAf(0.6f, 0.6f, 1.0f, 1.0f));
    const int32_t atlasMaterial = materialFor(atlasTexture);
    SpriteRenderer& first = Place(*atlasSprites[0], Vector3f(0.6f, -0.4f, 0.0f), atlasMaterial, "Default", 5);
    SpriteRenderer& second = Place(*atlasSprites[1], Vector3f(1.8f, -0.2f, 0.0f), atlasMaterial, "Default", 6);
    SpriteRenderer& tiled = Place(*tileSprite, Vector3f(-1.0f, -1.6f, 0.0f), materialFor(tile), "Front", -3);
    tiled.SetDrawMode(kSpriteDrawModeTiled);
    tiled.SetSize(Vector2f(3.0f, 1.5f));
    EXPECT_FALSE(first.GetWasSpriteAssigned()) << "no atlas yet";

    // The atlas arrives: both waiting sprites bind to it and their renderers rebuild.
    GetSpriteAtlasManager()->Register(atlas->GetInstanceID());
    EXPECT_EQ(atlasSprites[0]->GetSpriteAtlas(), atlas->GetInstanceID());
    EXPECT_TRUE(first.GetWasSpriteAssigned());
    EXPECT_TRUE(second.GetWasSpriteAssigned());

    const std::vector<uint8_t> picture = RenderScene();
    EXPECT_TRUE(MatchesGoldenImage("sprite_scene.png", kSize, kSize, picture.data()));
    EXPECT_EQ(runsBatched, 1) << "the two atlas sprites share one dynamic batch";
    // The flip puts the yellow half on the left; the tint darkens the green; the front layer
    // covers the atlas sprite; the atlas sprites show their own halves of the atlas.
    EXPECT_GT(At(picture, -2.2f, -0.2f)[1], 150);
    EXPECT_LT(At(picture, -0.8f, -0.2f)[1], 100);
    const uint8_t* green = At(picture, 0.2f, 1.2f);
    EXPECT_NEAR(green[0], int(40 * 0.6f), 3);
    EXPECT_NEAR(green[1], int(200 * 0.6f), 3);
    EXPECT_NEAR(green[2], 80, 3);
    EXPECT_LT(At(picture, 0.0f, -1.2f)[2], 100) << "the tile covers the blue sprite";
    EXPECT_GT(At(picture, 0.2f, 0.2f)[2], 200) << "blue atlas sprite";

    // Raising the flipped sprite above the tinted one changes their overlap and nothing else.
    flipped.SetSortingOrder(2);
    runsBatched = 0;
    const std::vector<uint8_t> raised = RenderScene();
    const float overlapMinX = -1.5f, overlapMaxX = -0.5f, overlapMinY = 0.0f, overlapMaxY = 1.5f;
    EXPECT_FALSE(Same(At(picture, -1.0f, 0.5f), At(raised, -1.0f, 0.5f))) << "the opaque overlap changes";
    EXPECT_TRUE(Same(At(picture, -1.0f, 1.25f), At(raised, -1.0f, 1.25f))) << "where the cutout is clear it stays";
    size_t changedOutside = 0, changedInside = 0;
    for (int32_t py = 0; py < kSize; ++py)
        for (int32_t px = 0; px < kSize; ++px)
        {
            const size_t at = (size_t(py) * kSize + size_t(px)) * 4;
            if (Same(&picture[at], &raised[at]))
                continue;
            const float x = float(px) / kPixelsPerWorldUnit - 4.0f, y = 4.0f - float(py) / kPixelsPerWorldUnit;
            const bool inside = x >= overlapMinX - 0.05f && x <= overlapMaxX + 0.05f && y >= overlapMinY - 0.05f &&
                                y <= overlapMaxY + 0.05f;
            ++(inside ? changedInside : changedOutside);
        }
    EXPECT_EQ(changedOutside, 0u);
    EXPECT_GT(changedInside, 500u);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MesaSpriteSceneTest, ACircleMaskCutsSpritesByTheirInteractionAndMatchesItsGolden)
{
    LogCapture log;
    ScopedSortingLayers layers({{"Default", 0}});
    Shader* errorShader =
        LoadKeptShader(GetErrorShaderSource(), GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Shader>(), kErrorShaderPath));
    ASSERT_NE(errorShader, nullptr);
    Shader* spriteShader = LoadKeptShader(GetSpriteShaderSource());
    Shader* maskShader = LoadKeptShader(GetSpriteMaskShaderSource());
    ASSERT_NE(spriteShader, nullptr);
    ASSERT_NE(maskShader, nullptr);
    ASSERT_TRUE(maskShader->IsSupported()) << log.Text();

    // Without "Sprites/Mask" in the shader name map masks get the error shader's material.
    SpriteMask::CreateMaskMaterial();
    Material* fallback = Keep(dynamic_instanceID_cast<Material>(SpriteMask::GetMaskMaterial()));
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->GetShader(), errorShader);
    EXPECT_EQ(fallback->GetHideFlags(), kSpriteMaskMaterialHideFlags);
    // With it, the mask shader's.
    ScriptMapper* mapper = static_cast<ScriptMapper*>(
        Object::Produce(TypeOf<ScriptMapper>(), TypeOf<ScriptMapper>(), 0, kMemBaseObject, kCreateObjectDefault));
    Keep(mapper);
    mapper->AddShader(maskShader->GetInstanceID(), kSpriteMaskShaderName);
    SetGameManagerByIndex(kScriptMapperIndex, mapper);
    SpriteMask::CreateMaskMaterial();
    SetGameManagerByIndex(kScriptMapperIndex, nullptr);
    Material* maskMaterial = Keep(dynamic_instanceID_cast<Material>(SpriteMask::GetMaskMaterial()));
    ASSERT_NE(maskMaterial, nullptr);
    EXPECT_EQ(maskMaterial->GetShader(), maskShader);

    // A disc of radius 15 pixels, clear around it, 4 world units across.
    Texture2D* disc = MakeTexture(32, 32, [](int32_t x, int32_t y) {
        const float dx = float(x) + 0.5f - 16.0f, dy = float(y) + 0.5f - 16.0f;
        return dx * dx + dy * dy <= 15.0f * 15.0f ? Rgba{255, 255, 255, 255} : Rgba{0, 0, 0, 0};
    });
    Sprite* discSprite = MakeSprite(disc, Rectf(0, 0, 32, 32), 8.0f);
    GameObject* maskObject = Keep(CreateGameObjectWithComponents("Mask", true, {"Transform", "SpriteMask"}));
    SpriteMask& mask = *maskObject->QueryComponent<SpriteMask>();
    mask.SetMaterialCount(1);
    mask.SetMaterialAt(0, maskMaterial->GetInstanceID());
    mask.SetSpriteReference(discSprite->GetInstanceID());
    mask.AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    ASSERT_EQ(mask.GetCachedSprite(), discSprite);

    // Three 3 × 3 (the bar 6 × 1.5) solid sprites across the disc's edge.
    auto solid = [&](Rgba colour) { return MakeTexture(16, 16, [colour](int32_t, int32_t) { return colour; }); };
    auto materialFor = [&](Texture2D* texture) {
        Material* material = Keep(Material::CreateMaterial(spriteShader, 0));
        material->SetTexture(GetPropertyID("_MainTex"), texture);
        return material->GetInstanceID();
    };
    Texture2D* red = solid(Rgba{230, 40, 40, 255});
    Texture2D* green = solid(Rgba{40, 200, 80, 255});
    Texture2D* blue = solid(Rgba{40, 70, 230, 255});
    SpriteRenderer& inside = Place(*MakeSprite(red, Rectf(0, 0, 16, 16), 16.0f / 3.0f), Vector3f(-1.5f, 1.0f, 0.0f),
                                   materialFor(red), "Default", 1);
    inside.SetMaskInteraction(kSpriteMaskInteractionVisibleInside);
    SpriteRenderer& outside = Place(*MakeSprite(green, Rectf(0, 0, 16, 16), 16.0f / 3.0f), Vector3f(1.5f, 1.0f, 0.0f),
                                    materialFor(green), "Default", 2);
    outside.SetMaskInteraction(kSpriteMaskInteractionVisibleOutside);
    Sprite* barSprite = MakeSprite(blue, Rectf(0, 0, 16, 16), 16.0f / 3.0f);
    SpriteRenderer& everywhere = Place(*barSprite, Vector3f(0.0f, -2.0f, 0.0f), materialFor(blue), "Default", 3);
    maskObject->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    everywhere.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(2.0f, 0.5f, 1.0f));

    // Three sprite nodes and the mask's two.
    const std::vector<uint8_t> picture = RenderScene(5, true);
    EXPECT_TRUE(MatchesGoldenImage("sprite_mask_scene.png", kSize, kSize, picture.data()));
    const uint8_t background[4] = {26, 26, 51, 255};
    auto isBackground = [&](const uint8_t* p) { return Same(p, background); };
    // Inside only: red within the disc, none of it outside.
    EXPECT_GT(At(picture, -1.0f, 0.5f)[0], 200);
    EXPECT_TRUE(isBackground(At(picture, -2.8f, 2.3f))) << "the red sprite outside the disc";
    // Outside only: green outside the disc, none of it within.
    EXPECT_GT(At(picture, 2.8f, 2.3f)[1], 180);
    EXPECT_TRUE(isBackground(At(picture, 0.8f, 0.5f))) << "the green sprite inside the disc";
    // Everywhere: the bar within and outside the disc.
    EXPECT_GT(At(picture, 0.0f, -1.5f)[2], 200);
    EXPECT_GT(At(picture, -2.8f, -2.5f)[2], 200);
    // The mask writes no colour of its own.
    EXPECT_TRUE(isBackground(At(picture, -0.5f, -0.5f)));
    EXPECT_EQ(log.Text(), "");
}
} // namespace mesa_sprite_scene_tests
