// The sprite renderer: what a renderer added by script starts with, sizes and bounds in the
// draw modes, the serialized form, the animation binding, the registry of owned render data,
// the vertex colour in linear space, world transforms from the update jobs, and the render
// nodes with their single, batched and masked draws on the recording device.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "core/containers/AllocationCounter.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/PageAllocator.h"
#include "gfx/batching/DynamicBatching.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/renderer/RendererTestSupport.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SceneNode.h"
#include "core/memory/BaseAllocator.h"
#include "graphics/sprites/SlicedSpriteGeometry.h"
#include "graphics/sprites/SpriteRenderNodes.h"
#include "graphics/sprites/SpriteRenderer.h"
#include "graphics/sprites/SpriteTestSupport.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/properties/AnimationBinding.h"
#include "objects/recttransform/RectTransform.h"
#include "objects/transform/Transform.h"
#include "player/settings/PlayerSettings.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TypeTree.h"
#include "shaders/material/Material.h"

namespace
{
std::vector<SpriteTilingProperty> gTilingMessages;
void RecordTiling(Object*, int, MessageData& data)
{
    gTilingMessages.push_back(*reinterpret_cast<const SpriteTilingProperty*>(data.objectData));
}

// The graphics settings' answer for the sprite material.
class SpriteMaterialServices : public NullCameraServices
{
public:
    int32_t GetSpritesDefaultMaterial() override { return material; }
    int32_t material = 0;
};

class SpriteRendererTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (!IsPropertyNameRegistryCreated())
            InitializePropertyNameRegistry();
        gTilingMessages.clear();
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterMessageCallback(TypeOf<VisibilityRecorder>(), kOnSpriteTilingPropertyChange, &RecordTiling,
                                        TypeOf<SpriteTilingProperty>());
        handler.ResolveCallbacks();
        // Earlier tests' changes are not this test's.
        GetRendererUpdateManager().UpdateAll(GetRendererScene());
    }
    void TearDown() override
    {
        for (size_t i = 0; i < m_GameObjects.size(); ++i)
            if (IsObjectAlive(m_GameObjectIDs[i], m_GameObjects[i]))
                DestroyRendererObject(m_GameObjects[i]);
        SetCameraServices(nullptr);
        SpriteFixture::TearDown();
    }
    GameObject& MakeObject(const char* name = "Hero", const std::vector<std::string>& components = {"VisibilityRecorder"})
    {
        GameObject* go = MakeRendererObject(name, components);
        m_GameObjects.push_back(go);
        m_GameObjectIDs.push_back(go->GetInstanceID());
        return *go;
    }
    SpriteRenderer& AddRenderer(GameObject& go)
    {
        Tolva::Component* added = AddComponentByClassName(go, "SpriteRenderer", nullptr);
        EXPECT_NE(added, nullptr);
        return *static_cast<SpriteRenderer*>(added);
    }
    // A sprite of width x height pixels of a texture of its own, pivot given.
    Sprite* MakeTexturedSprite(float width, float height, float pixelsPerUnit, const Vector2f& pivot = Vector2f(0.5f, 0.5f))
    {
        Texture2D* texture = MakeTexture(int32_t(width), int32_t(height));
        return MakeSprite(texture, Rectf(0, 0, width, height), pivot, pixelsPerUnit);
    }
    std::vector<GameObject*> m_GameObjects;
    std::vector<int32_t> m_GameObjectIDs;
};

void ExpectBox(const AABB& box, const Vector3f& lo, const Vector3f& hi)
{
    const Vector3f min = box.center - box.extent, max = box.center + box.extent;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(min[i], lo[i], 1e-5f) << "min " << i;
        EXPECT_NEAR(max[i], hi[i], 1e-5f) << "max " << i;
    }
}

// The renderer run through the back ends as a whole value.
struct SpriteRendererView
{
    SpriteRendererView()
        : object(static_cast<SpriteRenderer*>(
              Object::Produce(TypeOf<SpriteRenderer>(), TypeOf<SpriteRenderer>(), 0, kMemTest, kCreateObjectDefault)))
    {
    }
    ~SpriteRendererView() { DestroySingleObject(object); }
    SpriteRendererView(const SpriteRendererView&) = delete;
    SpriteRendererView& operator=(const SpriteRendererView&) = delete;
    static const char* GetTypeString() { return "SpriteRenderer"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    SpriteRenderer* object;
};

class RecordingAnimation : public IAnimation
{
public:
    void RegisterAnimationBinding(const RuntimeTypeInfo* type, int32_t bindingNumber, IAnimationBinding* binding) override
    {
        registeredType = type;
        number = bindingNumber;
        registered = binding;
    }
    bool GetSkeletonIndicesOfBones(Object*, const uint32_t*, int32_t, int16_t*) override { return false; }
    const GenericBinding* GetClipGenericBindings(Object*, size_t& count) override
    {
        count = 0;
        return nullptr;
    }
    AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const AnimatedPropertyDescription*, Object*) override
    {
        return nullptr;
    }
    void DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator) override { *evaluator = nullptr; }
    const RuntimeTypeInfo* registeredType = nullptr;
    int32_t number = -1;
    IAnimationBinding* registered = nullptr;
};
} // namespace

TEST_F(SpriteRendererTest, AddedByScriptSizedBySpriteAndRefreshedOnlyOnChange)
{
    Material* material = Material::CreateMaterial(nullptr, 0);
    m_Objects.emplace_back(material->GetInstanceID(), material);
    SpriteMaterialServices services;
    services.material = material->GetInstanceID();
    SetCameraServices(&services);

    GameObject& go = MakeObject();
    SpriteRenderer& renderer = AddRenderer(go);
    ASSERT_EQ(renderer.GetMaterialCount(), 1);
    EXPECT_EQ(renderer.GetMaterial(0), material->GetInstanceID());
    EXPECT_EQ(renderer.GetSize(), Vector2f(1.0f, 1.0f));
    EXPECT_EQ(renderer.GetDrawMode(), int32_t(kSpriteDrawModeSimple));
    EXPECT_EQ(renderer.GetColor(), ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(renderer.GetCastShadows(), 0u);
    EXPECT_FALSE(renderer.GetReceiveShadows());

    Sprite* sprite = MakeTexturedSprite(64, 32, 32.0f);
    renderer.SetSprite(sprite->GetInstanceID());
    EXPECT_EQ(renderer.GetSize(), Vector2f(2.0f, 1.0f));
    EXPECT_TRUE(renderer.GetWasSpriteAssigned());
    EXPECT_EQ(renderer.GetCachedSprite(), sprite);
    ASSERT_EQ(gTilingMessages.size(), 1u);
    EXPECT_EQ(gTilingMessages[0].oldSize, Vector2f(2.0f, 1.0f));
    EXPECT_EQ(gTilingMessages[0].newSize, Vector2f(2.0f, 1.0f));
    ExpectBox(renderer.GetTransformInfo().localBounds, Vector3f(-1.0f, -0.5f, -0.1f), Vector3f(1.0f, 0.5f, 0.1f));

    // The same sprite again: nothing is refreshed (no message, no new size).
    renderer.SetSize(Vector2f(5.0f, 5.0f));
    gTilingMessages.clear();
    renderer.SetSprite(sprite->GetInstanceID());
    EXPECT_TRUE(gTilingMessages.empty());
    EXPECT_EQ(renderer.GetSize(), Vector2f(5.0f, 5.0f));

    // A second live sprite keeps the size the renderer has.
    Sprite* other = MakeTexturedSprite(16, 16, 16.0f);
    renderer.SetSprite(other->GetInstanceID());
    EXPECT_EQ(renderer.GetSize(), Vector2f(5.0f, 5.0f));
    EXPECT_EQ(gTilingMessages.size(), 1u);

    // The sprite going away leaves the renderer without a cached sprite.
    DestroySingleObject(other);
    EXPECT_EQ(renderer.GetCachedSprite(), nullptr);
}

// A rect transform fits itself to the sprite its own sprite renderer shows: the size in
// units and the pivot of the sprite's bounds; a renderer without a sprite gives one unit
// square, and without a renderer nothing changes.
TEST_F(SpriteRendererTest, ARectTransformFitsTheSpriteOfItsRenderer)
{
    Sprite* sprite = MakeTexturedSprite(64, 32, 32.0f, Vector2f(0.25f, 0.75f));
    const struct
    {
        const char* name;
        bool renderer;
        Sprite* sprite;
        Vector2f sizeDelta;
        Vector2f pivot;
    } rows[] = {
        {"no renderer", false, nullptr, Vector2f(10, 20), Vector2f(0, 1)},
        {"no sprite", true, nullptr, Vector2f(1, 1), Vector2f(0, 1)},
        {"sprite", true, sprite, Vector2f(2, 1), Vector2f(0.25f, 0.75f)},
    };
    for (const auto& row : rows)
    {
        GameObject* go = CreateGameObjectWithComponents(row.name, true, {"RectTransform"});
        ASSERT_NE(go, nullptr);
        m_GameObjects.push_back(go);
        m_GameObjectIDs.push_back(go->GetInstanceID());
        if (row.renderer)
        {
            SpriteRenderer& renderer = AddRenderer(*go);
            if (row.sprite != nullptr)
                renderer.SetSprite(row.sprite->GetInstanceID());
        }
        RectTransform* rect = go->QueryComponent<RectTransform>();
        ASSERT_NE(rect, nullptr);
        rect->SetSizeDelta(Vector2f(10, 20));
        rect->SetPivot(Vector2f(0, 1));
        rect->ResetWithDefaults();
        EXPECT_NEAR(rect->GetSizeDeltaRaw().x, row.sizeDelta.x, 1e-6f) << row.name;
        EXPECT_NEAR(rect->GetSizeDeltaRaw().y, row.sizeDelta.y, 1e-6f) << row.name;
        EXPECT_NEAR(rect->GetPivotRaw().x, row.pivot.x, 1e-6f) << row.name;
        EXPECT_NEAR(rect->GetPivotRaw().y, row.pivot.y, 1e-6f) << row.name;
    }
}

// The sheet given back (an animator that stops animating the renderer's material does so):
// values others wrote go, the sprite's texture values are written into the new sheet.
TEST_F(SpriteRendererTest, AReleasedSheetGetsTheSpriteValuesAgain)
{
    GameObject& go = MakeObject();
    SpriteRenderer& renderer = AddRenderer(go);
    renderer.SetSprite(MakeTexturedSprite(64, 32, 32.0f)->GetInstanceID());
    const int32_t texelSize = GetPropertyID("_MainTex_TexelSize");
    const int32_t glow = GetPropertyID("_Glow");
    renderer.GetUniquePropertySheet().SetFloat(glow, 0.5f);
    ShaderPropertySheet* before = renderer.GetPropertyBlock();
    ASSERT_NE(before, nullptr);
    const Vector4f texel = before->GetVector(before->FindProperty(texelSize, kShaderPropVector));
    EXPECT_EQ(texel.z, 64.0f);

    renderer.ReleasePropertySheet();
    const ShaderPropertySheet* after = renderer.GetPropertyBlock();
    ASSERT_NE(after, nullptr);
    EXPECT_LT(after->FindProperty(glow, kShaderPropFloat), 0) << "the written value is gone";
    const int32_t index = after->FindProperty(texelSize, kShaderPropVector);
    ASSERT_GE(index, 0) << "the sprite's values are back";
    const Vector4f again = after->GetVector(index);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(again[i], texel[i]) << i;
}

TEST_F(SpriteRendererTest, DrawModesKeepTheWorldSizeAndBoundTheDrawnSize)
{
    GameObject& go = MakeObject();
    SpriteRenderer& renderer = AddRenderer(go);
    Sprite* sprite = MakeTexturedSprite(64, 32, 32.0f);
    sprite->SetBorder(Vector4f(8, 8, 8, 8));
    renderer.SetSprite(sprite->GetInstanceID());
    go.QueryTransform()->SetLocalScale(Vector3f(1.0f, 1.0f, 3.0f));

    // Simple (2 x 1) to sliced at size (4, 4): the scale shrinks so the world size stays.
    renderer.SetSize(Vector2f(4.0f, 4.0f));
    renderer.SetDrawMode(kSpriteDrawModeSliced);
    const Vector3f scale = go.QueryTransform()->GetLocalScale();
    EXPECT_FLOAT_EQ(scale.x, 0.5f);
    EXPECT_FLOAT_EQ(scale.y, 0.25f);
    EXPECT_FLOAT_EQ(scale.z, 3.0f);
    ASSERT_FALSE(gTilingMessages.empty());
    EXPECT_EQ(gTilingMessages.back().drawMode, int32_t(kSpriteDrawModeSliced));
    EXPECT_EQ(gTilingMessages.back().border, Vector4f(0.25f, 0.25f, 0.25f, 0.25f));

    // The own render data holds the nine cells and is what is drawn.
    SpriteRenderData* drawn = renderer.GetRenderDataForDrawing();
    ASSERT_EQ(drawn, renderer.GetOwnRenderData());
    EXPECT_EQ(drawn->GetSharedMeshData()->GetVertexData().GetVertexCount(), 36u);
    EXPECT_EQ(drawn->GetTexture(), sprite->GetRenderData().GetTexture());

    // Sliced bounds with pivot (0, 0), size (3, 2) and flip x.
    Sprite* corner = MakeTexturedSprite(32, 32, 32.0f, Vector2f(0.0f, 0.0f));
    renderer.SetSprite(corner->GetInstanceID());
    renderer.SetSize(Vector2f(3.0f, 2.0f));
    renderer.SetFlipX(true);
    ExpectBox(renderer.GetLocalBounds(kSpriteDrawModeSliced), Vector3f(-3.0f, 0.0f, -0.1f), Vector3f(0.0f, 2.0f, 0.1f));
    ExpectBox(renderer.GetTransformInfo().localBounds, Vector3f(-3.0f, 0.0f, -0.1f), Vector3f(0.0f, 2.0f, 0.1f));

    // A sprite whose texture is gone: nothing assigned, the own geometry forgotten.
    DestroySingleObject(corner->GetRenderData().GetTexture());
    renderer.RefreshRenderData(false);
    EXPECT_FALSE(renderer.GetWasSpriteAssigned());
    EXPECT_EQ(renderer.GetOwnRenderData()->GetSharedMeshData()->GetVertexData().GetVertexCount(), 0u);
}

TEST_F(SpriteRendererTest, SerializedFormAnimationBindingAndOwnedRenderData)
{
    // The field order and names of the stored form.
    {
        GameObject& go = MakeObject();
        SpriteRenderer& renderer = AddRenderer(go);
        TypeTree tree;
        GenerateObjectTypeTree(renderer, tree, 0);
        std::vector<std::string> names;
        for (const TypeTreeNode& node : tree.m_Nodes)
            if (node.m_Level == 1)
                names.push_back(tree.GetString(node.m_NameStrOffset));
        const std::vector<std::string> tail = {"m_Sprite",   "m_Color",  "m_FlipX",
                                               "m_FlipY",    "m_DrawMode", "m_Size",
                                               "m_AdaptiveModeThreshold", "m_SpriteTileMode", "m_WasSpriteAssigned",
                                               "m_MaskInteraction"};
        ASSERT_GE(names.size(), tail.size());
        EXPECT_EQ(std::vector<std::string>(names.end() - long(tail.size()), names.end()), tail);
        for (const TypeTreeNode& node : tree.m_Nodes)
        {
            const std::string name = tree.GetString(node.m_NameStrOffset);
            if (name == "m_WasSpriteAssigned")
            {
                EXPECT_EQ(node.m_MetaFlag & 0x800001, 0x800001);
            }
            if (name == "m_Sprite")
            {
                EXPECT_STREQ(tree.GetString(node.m_TypeStrOffset), "PPtr<Sprite>");
            }
        }
    }
    // Through every back end.
    {
        SpriteRendererView view;
        view.object->SetMaterialCount(1);
        view.object->SetMaterialAt(0, 77);
        view.object->SetColor(ColorRGBAf(0.5f, 0.25f, 1.0f, 0.75f));
        view.object->SetMaskInteraction(2);
        view.object->SetSprite(79);
        ExpectTransferConformance(view);
        ExpectTransferConformance(view, kTransferSkipOwnerLinks);
    }
    // Animation: an object curve on "m_Sprite" binds and switches the sprite.
    {
        RecordingAnimation animation;
        SetIAnimation(&animation);
        InitializeSpriteRendererAnimationBinding();
        ASSERT_NE(animation.registered, nullptr);
        EXPECT_EQ(animation.number, kSpriteRendererBindingKind);
        EXPECT_EQ(animation.registeredType, TypeOf<SpriteRenderer>());
        IAnimationBinding& binding = *animation.registered;
        GenericBinding generic;
        generic.attribute = 99;
        EXPECT_TRUE(binding.GenerateBinding(core::string("m_Sprite"), true, generic));
        EXPECT_EQ(generic.attribute, 0u);
        EXPECT_FALSE(binding.GenerateBinding(core::string("m_Sprite"), false, generic));
        EXPECT_FALSE(binding.GenerateBinding(core::string("m_Color"), true, generic));
        GameObject& go = MakeObject();
        SpriteRenderer& renderer = AddRenderer(go);
        Sprite* sprite = MakeTexturedSprite(8, 8, 8.0f);
        BoundCurve bound;
        bound.targetObject = &renderer;
        EXPECT_EQ(binding.BindValue(renderer, generic, bound), TypeOf<Sprite>());
        binding.SetObjectReferenceValue(bound, sprite->GetInstanceID());
        EXPECT_EQ(binding.GetObjectReferenceValue(bound), sprite->GetInstanceID());
        EXPECT_EQ(renderer.GetCachedSprite(), sprite);
        // The animator's jobs may ask whether a write would do nothing: only for the sprite the
        // renderer has already, or without a renderer.
        EXPECT_TRUE(binding.LeavesObjectReferenceUnchanged(bound, sprite->GetInstanceID()));
        EXPECT_FALSE(binding.LeavesObjectReferenceUnchanged(bound, 0));
        EXPECT_TRUE(binding.LeavesObjectReferenceUnchanged(BoundCurve{}, sprite->GetInstanceID()));
        CleanupSpriteRendererAnimationBinding();
        SetIAnimation(nullptr);
        EXPECT_EQ(GetSpriteRendererAnimationBinding(), nullptr);
    }
    // Owned render data enters the registry once.
    {
        SpriteRenderer* renderer = Make<SpriteRenderer>();
        const size_t before = GetSpriteRendererOwnedRenderData().size();
        LogCapture capture;
        AddSpriteRendererOwnedRenderData(renderer->GetOwnRenderData());
        EXPECT_EQ(capture.Count(kSpriteRenderDataTwiceMessage), 1u);
        EXPECT_EQ(GetSpriteRendererOwnedRenderData().size(), before);
    }
    // The device going away: every registered render data gives up its GPU buffers and is
    // rebuilt on its next use; the stencil states are forgotten until they are made again.
    {
        SpriteRenderer* renderer = Make<SpriteRenderer>();
        SpriteRenderData& own = *renderer->GetOwnRenderData();
        own.GenerateQuadMesh(Rectf(0, 0, 10, 10), Vector2f(0, 0), 10.0f);
        own.uvsDirty = false;
        own.UpdateBuffers();
        ASSERT_NE(own.GetMeshBuffers()->indexBuffer, nullptr);
        ASSERT_NE(GetSpriteMaskStencilState(1), nullptr);
        ReleaseSpriteRendererDeviceState();
        EXPECT_EQ(own.GetMeshBuffers()->indexBuffer, nullptr);
        EXPECT_EQ(own.GetMeshBuffers()->streams[0].buffer, nullptr);
        EXPECT_TRUE(own.uvsDirty);
        EXPECT_TRUE(own.buffersDirty);
        for (int32_t interaction = 0; interaction < 3; ++interaction)
            EXPECT_EQ(GetSpriteMaskStencilState(interaction), nullptr) << interaction;
        CreateSpriteMaskStencilStates();
        EXPECT_NE(GetSpriteMaskStencilState(1), nullptr);
    }
}

TEST_F(SpriteRendererTest, VertexColourFollowsTheActiveColourSpace)
{
    PlayerSettings* settings = Make<PlayerSettings>();
    settings->m_ActiveColorSpace = 1;
    SetGameManagerByIndex(kPlayerSettingsIndex, settings);
    ASSERT_TRUE(IsShaderLinearColorSpace());
    const ColorRGBA32 linear = GammaToActiveColorSpace32(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    // 0.5 in gamma is about 0.214 in linear space.
    EXPECT_EQ(linear.r, uint8_t(0.2140f * 255.0f + 0.5f));
    EXPECT_EQ(linear.g, linear.r);
    EXPECT_EQ(linear.b, linear.r);
    EXPECT_EQ(linear.a, 128);
    EXPECT_EQ(GammaToActiveColorSpace32(ColorRGBAf(2.0f, 1.0f, 0.01f, -1.0f)), ColorRGBA32(255, 255, 0, 0));
    settings->m_ActiveColorSpace = 0;
    EXPECT_EQ(GammaToActiveColorSpace32(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f)), ColorRGBA32(128, 128, 128, 128));
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
}

TEST_F(SpriteRendererTest, WorldTransformsFromTheJobsEqualTheComposedHierarchies)
{
    CreateMainJobQueue("Sprite transform test", "Worker Thread", 3);
    std::mt19937 random(118);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::vector<GameObject*> objects;
    std::vector<SpriteRenderer*> renderers;
    Sprite* sprite = MakeTexturedSprite(32, 16, 16.0f);
    for (int i = 0; i < 1000; ++i)
    {
        GameObject& go = MakeObject("Piece", {});
        SpriteRenderer& renderer = AddRenderer(go);
        renderer.SetSprite(sprite->GetInstanceID());
        // Random parents among the earlier objects (or none).
        if (i > 0 && random() % 3 != 0)
            go.QueryTransform()->SetParent(objects[random() % objects.size()]->QueryTransform(), false);
        objects.push_back(&go);
        renderers.push_back(&renderer);
    }
    for (GameObject* go : objects)
    {
        Transform& t = *go->QueryTransform();
        t.SetLocalPosition(Vector3f(value(random), value(random), value(random)));
        t.SetLocalScale(Vector3f(1.0f + std::fabs(value(random)), 1.0f + std::fabs(value(random)), 1.0f));
        t.SetLocalRotation(Normalize(Quaternionf(value(random), value(random), value(random), value(random))));
    }
    GetRendererUpdateManager().UpdateAll(GetRendererScene());
    ShutdownJobSystem();
    CleanupJobSystem();
    for (size_t i = 0; i < renderers.size(); ++i)
    {
        // Composed directly: each ancestor's local matrix, root first.
        std::vector<Transform*> chain;
        for (Transform* t = objects[i]->QueryTransform(); t != nullptr; t = t->GetParent())
            chain.push_back(t);
        Matrix4x4f expected;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        {
            Matrix4x4f local;
            local.SetTRS((*it)->GetLocalPosition(), (*it)->GetLocalRotation(), (*it)->GetLocalScale());
            expected *= local;
        }
        const Matrix4x4f& actual = renderers[i]->GetTransformInfo().worldMatrix;
        for (int k = 0; k < 16; ++k)
            ASSERT_NEAR(actual.m_Data[k], expected.m_Data[k], 1e-3f * (1.0f + std::fabs(expected.m_Data[k]))) << i << " " << k;
        EXPECT_EQ(renderers[i]->GetTransformInfo().transformType & 4u, 0u);
    }
}

// ---- Render nodes and their draws
namespace
{
// Renderers of the fixture's making, prepared into a queue by the main-thread preparation.
struct PreparedSprites
{
    explicit PreparedSprites(const std::vector<SpriteRenderer*>& renderers) : queue(kMemTest), scene(renderers.size())
    {
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            scene[i].renderer = renderers[i];
            records.push_back(RenderNodeMainThreadRecord{kSpriteRendererType, &scene[i]});
        }
        PrepareSpriteRenderNodes(queue, RenderNodeMainThreadRun{records.data(), int32_t(records.size()), nullptr, nullptr});
        for (int32_t i = 0; i < queue.GetNodeCount(); ++i)
            if (queue.GetNode(i).drawCallback != nullptr)
                references.push_back(RenderNodeReference{uint32_t(i), 0});
    }
    void Draw(bool batching, uint32_t channels = 0x0D)
    {
        RenderNodeBatch batch;
        batch.references = references.data();
        batch.count = uint32_t(references.size());
        batch.flags.dynamicBatching = batching;
        DrawSpriteRenderNodes(queue.GetNodes(), batch, int32_t(channels));
    }
    RenderNodeQueue queue;
    std::vector<SceneNode> scene;
    std::vector<RenderNodeMainThreadRecord> records;
    std::vector<RenderNodeReference> references;
};

// A sprite mesh of count vertices along x and 3 × (count - 2) indices (a fan), or only its
// first triangles.
void MakeFan(Sprite& sprite, uint32_t count, uint32_t triangles = 0)
{
    if (triangles == 0)
        triangles = count - 2;
    SharedMeshData* data = sprite.GetRenderData().AcquireUniqueData();
    SharedMeshData::ResizeVertices(*data, count);
    SharedMeshData::ResizeIndices(*data, triangles * 3);
    StrideIterator<Vector3f> position = VertexData::MakeStrideIterator<Vector3f>(data->GetVertexData(), kShaderChannelVertex, 0);
    for (uint32_t v = 0; v < count; ++v, ++position)
        *position = Vector3f(float(v), float(v % 2), 0.0f);
    uint16_t* indices = reinterpret_cast<uint16_t*>(data->m_IndexBuffer.data());
    for (uint32_t t = 0; t < triangles; ++t)
    {
        indices[t * 3] = 0;
        indices[t * 3 + 1] = uint16_t(t + 1);
        indices[t * 3 + 2] = uint16_t(t + 2);
    }
    data->m_SubMeshes[0].indexCount = triangles * 3;
    data->Release();
    sprite.MarkRenderDataDirty();
}

size_t DrawCount(GfxDeviceRecording& device) { return device.CountCalls("DynamicVBO::DrawChunk"); }
} // namespace

TEST_F(SpriteRendererTest, NodesBatchWithinTheLimitsAndBakeColourAndFlips)
{
    Sprite* quad = MakeTexturedSprite(32, 32, 32.0f);
    // Woken as a sprite made by code is, which gives it its ID.
    quad->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    auto makeRenderers = [&](int count, Sprite* sprite) {
        std::vector<SpriteRenderer*> out;
        for (int i = 0; i < count; ++i)
        {
            SpriteRenderer& renderer = AddRenderer(MakeObject("Quad", {}));
            renderer.SetSprite(sprite->GetInstanceID());
            out.push_back(&renderer);
        }
        return out;
    };

    // 100 quads of one material: one batch of 400 vertices and 600 indices.
    {
        std::vector<SpriteRenderer*> renderers = makeRenderers(100, quad);
        PreparedSprites prepared(renderers);
        ASSERT_EQ(prepared.references.size(), 100u);
        EXPECT_EQ(prepared.queue.GetNode(0).batchKey, kSpriteNodeBatchedFlags);
        // Every node names the sprite it draws.
        ASSERT_NE(quad->GetSpriteID(), 0u);
        EXPECT_EQ(prepared.queue.GetNode(99).meshID, quad->GetSpriteID());
        Device().ClearCalls();
        const int32_t batchesBefore = Device().GetFrameStats().draw.dynamicBatches;
        prepared.Draw(true);
        EXPECT_EQ(DrawCount(Device()), 1u);
        EXPECT_EQ(Device().GetFrameStats().draw.dynamicBatches, batchesBefore + 1);
        EXPECT_EQ(Device().GetLastReleasedChunkIndices().size(), 600u * 2u);
        // Position, colour and texture coordinates: 24 bytes a vertex.
        EXPECT_EQ(Device().GetLastReleasedChunkVertices().size(), 400u * 24u);
        // Without batching each draws alone.
        Device().ClearCalls();
        prepared.Draw(false);
        EXPECT_EQ(DrawCount(Device()), 100u);
    }
    // 301 vertices, or 250 vertices with 4 output channels, draw alone.
    {
        Sprite* big = MakeTexturedSprite(32, 32, 32.0f);
        Sprite* wide = MakeTexturedSprite(32, 32, 32.0f);
        MakeFan(*big, 301);
        MakeFan(*wide, 250);
        std::vector<SpriteRenderer*> renderers = makeRenderers(2, big);
        std::vector<SpriteRenderer*> more = makeRenderers(2, wide);
        {
            PreparedSprites prepared(renderers);
            Device().ClearCalls();
            prepared.Draw(true);
            EXPECT_EQ(DrawCount(Device()), 2u);
        }
        {
            PreparedSprites prepared(more);
            // Position, colour and first texture coordinates (3 channels): 750 ≤ 900, one batch.
            Device().ClearCalls();
            prepared.Draw(true, 0x0D);
            EXPECT_EQ(DrawCount(Device()), 1u);
            // A second texture coordinate set too (4 channels, 1000 > 900): alone.
            Device().ClearCalls();
            prepared.Draw(true, 0x1D);
            EXPECT_EQ(DrawCount(Device()), 2u);
        }
    }
    // A batch closes before the node that would pass 32000 indices: 70 fans of 150 vertices
    // (444 indices each) make 72 per batch at most.
    {
        Sprite* fan = MakeTexturedSprite(32, 32, 32.0f);
        MakeFan(*fan, 150);
        std::vector<SpriteRenderer*> renderers = makeRenderers(80, fan);
        PreparedSprites prepared(renderers);
        Device().ClearCalls();
        prepared.Draw(true);
        EXPECT_EQ(DrawCount(Device()), 2u);
        EXPECT_EQ(Device().GetLastReleasedChunkIndices().size(), size_t(80 - 32000 / 444) * 444u * 2u);
    }
    // ... and before the node that would pass 65535 vertices: 230 meshes of 300 vertices and
    // one triangle make 218 per batch.
    {
        Sprite* loose = MakeTexturedSprite(32, 32, 32.0f);
        MakeFan(*loose, 300, 1);
        std::vector<SpriteRenderer*> renderers = makeRenderers(230, loose);
        PreparedSprites prepared(renderers);
        Device().ClearCalls();
        prepared.Draw(true);
        EXPECT_EQ(DrawCount(Device()), 2u);
        EXPECT_EQ(Device().GetLastReleasedChunkVertices().size(), size_t(230 - 65535 / 300) * 300u * 24u);
    }
    // Mask interactions 0 and 1 never share a batch; the masked one binds its stencil state.
    {
        std::vector<SpriteRenderer*> renderers = makeRenderers(3, quad);
        renderers[1]->SetMaskInteraction(kSpriteMaskInteractionVisibleInside);
        PreparedSprites prepared(renderers);
        Device().ClearCalls();
        prepared.Draw(true);
        EXPECT_EQ(DrawCount(Device()), 3u);
        EXPECT_EQ(Device().CountCalls("SetStencilState"), 1u);
        EXPECT_EQ(Device().GetStencilRef(), 1);
        EXPECT_EQ(Device().GetStencilState(), GetSpriteMaskStencilState(1));
    }
    // A flipped, tinted sprite in a batch: mirrored positions and the tint in the vertices,
    // while "_Flip" and "_RendererColor" are neutral for the run.
    {
        std::vector<SpriteRenderer*> renderers = makeRenderers(2, quad);
        renderers[1]->SetFlipX(true);
        renderers[1]->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
        PreparedSprites prepared(renderers);
        Device().ClearCalls();
        prepared.Draw(true);
        ASSERT_EQ(DrawCount(Device()), 1u);
        const std::vector<uint8_t>& bytes = Device().GetLastReleasedChunkVertices();
        ASSERT_EQ(bytes.size(), 8u * 24u);
        for (uint32_t v = 0; v < 4; ++v)
        {
            float plain, flipped;
            std::memcpy(&plain, bytes.data() + v * 24, 4);
            std::memcpy(&flipped, bytes.data() + (4 + v) * 24, 4);
            EXPECT_FLOAT_EQ(flipped, -plain) << v;
            EXPECT_EQ(bytes[(4 + v) * 24 + 12], 255);
            EXPECT_EQ(bytes[(4 + v) * 24 + 13], 0);
            EXPECT_EQ(bytes[v * 24 + 13], 255);
        }
        // The run's sheet of the two neutral values, applied before the batch is drawn.
        bool neutral = false;
        for (const std::string& call : Device().GetCallTexts())
        {
            if (call.find("DynamicVBO::DrawChunk") == 0)
                break;
            neutral |= call.find("SetShaderPropertiesCopied") == 0 && call.find("_RendererColor") != std::string::npos &&
                       call.find("_Flip") != std::string::npos;
        }
        EXPECT_TRUE(neutral);
    }
}

// Batched sprite nodes carry their renderer's probe data, as mesh nodes do: the probe usage
// stays, a fixed light probe hint is taken as the node's probe, and the reflection probe choice
// (none from the null camera services) is made.
TEST_F(SpriteRendererTest, BatchedNodesCarryTheRenderersProbeData)
{
    Sprite* quad = MakeTexturedSprite(32, 32, 32.0f);
    quad->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    SpriteRenderer& fixed = AddRenderer(MakeObject("Fixed", {}));
    SpriteRenderer& blended = AddRenderer(MakeObject("Blended", {}));
    for (SpriteRenderer* renderer : {&fixed, &blended})
        renderer->SetSprite(quad->GetInstanceID());
    fixed.SetPackedSettings(fixed.GetPackedSettings() | kRendererFixedLightProbeHint);
    fixed.SetLightProbeHint(8);

    PreparedSprites prepared({&fixed, &blended});
    ASSERT_EQ(prepared.references.size(), 2u);
    for (const RenderNodeReference& reference : prepared.references)
    {
        const RenderNode& node = prepared.queue.GetNode(int32_t(reference.nodeIndex));
        const bool isFixed = node.renderer == &fixed;
        SCOPED_TRACE(isFixed ? "fixed hint" : "blended");
        EXPECT_EQ((node.packedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift,
                  kLightProbeUsageBlendProbes);
        EXPECT_EQ((node.packedSettings & kRendererReflectionProbeUsageMask) >> kRendererReflectionProbeUsageShift, 1u);
        EXPECT_EQ(node.lightProbeCoordinates.tetrahedronIndex, isFixed ? 8 : -1);
        EXPECT_EQ(node.reflectionProbeIndex, -1);
        EXPECT_EQ(node.reflectionProbeImportance, -1);
        EXPECT_EQ(node.lightProbeProxyVolumeIndex, -1);
    }
}

TEST_F(SpriteRendererTest, PreparationSkipsHandsBackAndAllocatesNothing)
{
    Sprite* quad = MakeTexturedSprite(32, 32, 32.0f);
    quad->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    std::vector<SpriteRenderer*> renderers;
    for (int i = 0; i < 4; ++i)
    {
        SpriteRenderer& renderer = AddRenderer(MakeObject("Quad", {}));
        renderer.SetSprite(quad->GetInstanceID());
        renderers.push_back(&renderer);
    }
    // A mesh without indices warns and makes no node.
    {
        Sprite* broken = MakeTexturedSprite(16, 16, 16.0f);
        SharedMeshData* data = broken->GetRenderData().AcquireUniqueData();
        SharedMeshData::ResizeIndices(*data, 0);
        data->Release();
        SpriteRenderer& renderer = AddRenderer(MakeObject("Broken", {}));
        renderer.SetSprite(broken->GetInstanceID());
        LogCapture capture;
        PreparedSprites prepared({&renderer});
        EXPECT_EQ(prepared.references.size(), 0u);
        EXPECT_EQ(capture.Count(kIncompleteSpriteMeshMessage), 1u);
    }
    // Two materials: no node, a warning naming the game object.
    {
        LogCapture capture;
        renderers[0]->SetMaterialCount(2);
        RenderNodeQueue queue(kMemTest);
        const int32_t index = queue.ReserveNextNode();
        RenderNodeQueueEntry entry;
        entry.renderer = renderers[0];
        entry.nodeIndex = index;
        entry.scratch = &queue.GetMainThreadScratch();
        EXPECT_EQ(renderers[0]->AddAsRenderNode(queue.GetNodes(), entry), -1);
        EXPECT_EQ(capture.Count("Quad has more than 1 material attached to its SpriteRenderer. Use Debug Inspector to reset "
                                "the SpriteRenderer's material list."),
                  1u);
        renderers[0]->SetMaterialCount(1);
        EXPECT_EQ(renderers[0]->AddAsRenderNode(queue.GetNodes(), entry), index);
        EXPECT_EQ(queue.GetNode(index).batchKey, kSpriteNodeSingleFlags);
        EXPECT_EQ(queue.GetNode(index).meshID, quad->GetSpriteID());
        queue.CommitNextNode();
    }
    // The job variant hands back a sprite whose buffers are not ready and a renderer whose
    // material it may not build (an empty slot takes the default material, made on first use),
    // and fills the others without touching the heap.
    {
        quad->MarkRenderDataDirty();
        Sprite* ready = MakeTexturedSprite(32, 32, 32.0f);
        ready->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        ASSERT_TRUE(ready->PrepareRenderData(true));
        renderers[2]->SetSprite(ready->GetInstanceID());
        renderers[3]->SetSprite(ready->GetInstanceID());
        Material* built = Material::GetDefaultMaterial();
        ASSERT_NE(built, nullptr);
        // The test device compiles no shaders: mark the record built, as the main thread leaves
        // it once it has drawn with the material.
        SharedMaterialData* record = built->AcquireSharedMaterialData();
        record->SetFlag(SharedMaterialData::kPropertiesBuilt, true);
        record->SetFlag(SharedMaterialData::kHashesOutOfDate, false);
        record->Release();
        renderers[2]->SetMaterialAt(0, built->GetInstanceID());
        renderers[3]->SetMaterialAt(0, 0);
        std::vector<SceneNode> scene(4);
        std::vector<int32_t> visible = {0, 1, 2, 3};
        for (int i = 0; i < 4; ++i)
            scene[size_t(i)].renderer = renderers[size_t(i)];
        dynamic_array<RenderNode> nodes(kMemTest);
        nodes.resize(4);
        PageAllocator pages("RenderNodeQueue", kMemTest);
        RenderNodeJobContext job;
        job.nodes = nodes.data();
        job.begin = job.next = 0;
        job.end = 4;
        job.scratch.Init(&pages);
        job.scratch.NewPage(32768);
        job.mainThread.reserve(4);
        (void)Material::GetDefaultMaterial();
        size_t liveBefore = 0;
        MemoryManager& memory = GetMemoryManager();
        for (int a = 0; a < memory.GetAllocatorCount(); ++a)
            liveBefore += size_t(memory.GetAllocator(a)->GetNumberOfAllocations());
        AllocationCounter counter;
        PrepareSpriteRenderNodesJob(job, scene.data(), visible.data(), 4, nullptr);
        EXPECT_EQ(counter.Allocations() + counter.Reallocations(), 0u);
        size_t liveAfter = 0;
        for (int a = 0; a < memory.GetAllocatorCount(); ++a)
            liveAfter += size_t(memory.GetAllocator(a)->GetNumberOfAllocations());
        EXPECT_EQ(liveAfter, liveBefore);
        EXPECT_EQ(job.next, 1);
        ASSERT_EQ(job.mainThread.size(), 3u);
        EXPECT_EQ(job.mainThread[0].sceneNode, &scene[0]);
        EXPECT_EQ(job.mainThread[1].sceneNode, &scene[1]);
        EXPECT_EQ(job.mainThread[2].sceneNode, &scene[3]);
        ASSERT_NE(ready->GetSpriteID(), quad->GetSpriteID());
        EXPECT_EQ(nodes[0].meshID, ready->GetSpriteID());
        ASSERT_EQ(nodes[0].materialCount, 1);
        EXPECT_EQ(nodes[0].materials[0].sharedData, built->GetSharedMaterialData());
        // The nodes' references go back as a queue would let them go.
        RenderNodeQueue holder(kMemTest);
        for (int i = 0; i < job.next; ++i)
        {
            const int32_t at = holder.ReserveNextNode();
            holder.GetNode(at) = nodes[size_t(i)];
            holder.CommitNextNode();
        }
        holder.Clear();
    }
}
