// Mesh effects: a shadow's and an outline's copies, the alpha rule, the distance limit, the
// marks of their setters, and local positions as the second uv set.
#include "ImageTestWorld.h"
#include "ui/core/ObjectPool.h"

namespace UITests
{
namespace
{
using MeshEffectTests = ImageTest;

// A shadow whose helper form can be made to fail, with the animation step reachable.
class ProbeShadow : public Shadow
{
    CIL_CLASS(ProbeShadow, Shadow)
public:
    ProbeShadow() {}
    CIL_OVERRIDE_METHOD(public, void, ModifyMesh, (Ref<VertexHelper> vh))
    {
        // The throw comes before the base call, so a failing effect leaves the helper's geometry
        // exactly as it was handed in.
        if (fail)
            cilnat::RaiseNew<System::InvalidOperationException>("effect failed");
        Shadow::ModifyMesh(vh);
    }
    using Shadow::ModifyMesh;
    CIL_METHOD(public, void, AnimationApplied, ()) { OnDidApplyAnimationProperties(); }
    bool fail = false;
};

// Constructed during static initialisation, so the class is registered before a test body adds a
// ProbeShadow to an object.
const EngineTests::TestScripts gMeshEffectScripts([](cilnat::ImageBuilder& image) {
    image.Class<ProbeShadow>("UITests", "ProbeShadow");
});

// One quad of the given vertex alpha into a fresh helper.
Ref<VertexHelper> Quad(uint8_t alpha)
{
    Ref<VertexHelper> vh = cilnat::NewObject<VertexHelper>();
    Color32 c{};
    c.r = c.g = c.b = 255;
    c.a = alpha;
    vh->AddVertex(Vector3(0, 0, 0), c, Vector2(0, 0));
    vh->AddVertex(Vector3(0, 10, 0), c, Vector2(0, 1));
    vh->AddVertex(Vector3(10, 10, 0), c, Vector2(1, 1));
    vh->AddVertex(Vector3(10, 0, 0), c, Vector2(1, 0));
    // The two triangles share the diagonal from vertex 0 to vertex 2. Four stored vertices
    // therefore unfold into a stream of six (0, 1, 2, 2, 3, 0), which is the unit the counts below
    // are made of.
    vh->AddTriangle(0, 1, 2);
    vh->AddTriangle(2, 3, 0);
    return vh;
}

UIVertex At(Ref<VertexHelper> vh, int32_t i)
{
    UIVertex v{};
    vh->ReadVertex(v, i);
    return v;
}

TEST_F(MeshEffectTests, AShadowAndAnOutlineCopyTheTriangleStream)
{
    Ref<TestImage> image = NewUI<TestImage>("Shadowed", nullptr);
    Ref<Shadow> shadow = Add<Shadow>(Ref<Component>(image));
    Ref<VertexHelper> vh = Quad(255);
    shadow->ModifyMesh(vh);
    // The shadow works on the unfolded stream: six copied vertices plus the six originals make 12,
    // not 4 + 4.
    ASSERT_EQ(vh->get_vertexCount(), 12);
    UIVertex unmoved[6];
    // A second, untouched quad is unfolded the same way, so that index i of its stream matches
    // index i of the effect's output.
    Ref<VertexHelper> original = Quad(255);
    Ref<VertexHelper::ListOf<UIVertex>> stream = VertexHelper::ListOf<UIVertex>::New();
    original->GetTriangleStream(stream);
    for (int32_t i = 0; i < 6; ++i)
    {
        unmoved[i] = (*stream)[i];
        const UIVertex s = At(vh, i);
        // The copies take the first six places and the originals move to 6 to 11, so the shadow is
        // drawn first and lies beneath. The offset is the default distance (1, -1), and the
        // default colour is black at half alpha, giving 127 on an opaque vertex.
        EXPECT_EQ(s.position.x, unmoved[i].position.x + 1.0f);
        EXPECT_EQ(s.position.y, unmoved[i].position.y - 1.0f);
        EXPECT_EQ(s.color.r, 0);
        EXPECT_EQ(s.color.a, 127);
        const UIVertex u = At(vh, i + 6);
        EXPECT_EQ(u.position.x, unmoved[i].position.x);
        EXPECT_EQ(u.color.a, 255);
    }

    Ref<TestImage> outlined = NewUI<TestImage>("Outlined", nullptr);
    Ref<Outline> outline = Add<Outline>(Ref<Component>(outlined));
    vh = Quad(255);
    outline->ModifyMesh(vh);
    // Four copies and the original, six vertices each: 5 * 6 = 30.
    ASSERT_EQ(vh->get_vertexCount(), 30);
    // The four copies: (+x, +y), (+x, -y), (-x, +y), (-x, -y) of the distance (1, -1).
    const float dx[4] = {1, 1, -1, -1}, dy[4] = {-1, 1, -1, 1};
    for (int32_t pass = 0; pass < 4; ++pass)
        EXPECT_EQ(At(vh, pass * 6).position.x - unmoved[0].position.x, dx[pass]) << pass;
    for (int32_t pass = 0; pass < 4; ++pass)
        EXPECT_EQ(At(vh, pass * 6).position.y - unmoved[0].position.y, dy[pass]) << pass;
    // Vertex 24 is the first after the four copies (4 * 6), so the original comes last and is
    // drawn on top with its own alpha.
    EXPECT_EQ(At(vh, 24).color.a, 255);

    // A disabled effect leaves the geometry.
    outline->set_enabled(false);
    vh = Quad(255);
    outline->ModifyMesh(vh);
    // Still 4 and not 6: a disabled effect does not even unfold the quad into its triangle stream.
    EXPECT_EQ(vh->get_vertexCount(), 4);
}

TEST_F(MeshEffectTests, ShadowAlphaDistanceAndMarks)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestImage> image = NewUI<TestImage>("Shadowed", canvas->get_transform());
    Ref<Shadow> shadow = Add<Shadow>(Ref<Component>(image));
    shadow->set_effectColor(Color(0.0f, 0.0f, 0.0f, 128.0f / 255.0f));
    Ref<VertexHelper> vh = Quad(128);
    shadow->ModifyMesh(vh);
    // The two alphas are multiplied as bytes: 128 * 128 / 255 is 64.25, cut to 64. With the
    // graphic's alpha ignored, the effect's own 128 is written as it is.
    EXPECT_EQ(At(vh, 0).color.a, 64);
    shadow->set_useGraphicAlpha(false);
    vh = Quad(128);
    shadow->ModifyMesh(vh);
    EXPECT_EQ(At(vh, 0).color.a, 128);

    shadow->set_effectDistance(Vector2(700.0f, -800.0f));
    // Each axis is limited to 600 on its own and keeps its sign: 700 becomes 600 and -800 becomes
    // -600.
    EXPECT_EQ(shadow->get_effectDistance(), Vector2(600.0f, -600.0f));

    RunRebuild();
    // The rebuild before this clears earlier marks. The distance setter skips an equal value,
    // while the colour and alpha setters below mark the graphic even when nothing changes.
    shadow->set_effectDistance(Vector2(600.0f, -600.0f));
    EXPECT_FALSE(image->VerticesDirty());
    shadow->set_effectColor(shadow->get_effectColor());
    EXPECT_TRUE(image->VerticesDirty());
    RunRebuild();
    shadow->set_useGraphicAlpha(false);
    EXPECT_TRUE(image->VerticesDirty());
    RunRebuild();
    shadow->set_enabled(false);
    EXPECT_TRUE(image->VerticesDirty());
}

TEST_F(MeshEffectTests, PositionsBecomeTheSecondUvSet)
{
    Ref<TestImage> image = NewUI<TestImage>("Positioned", nullptr);
    Ref<PositionAsUV1> effect = Add<PositionAsUV1>(Ref<Component>(image));
    Ref<VertexHelper> vh = cilnat::NewObject<VertexHelper>();
    vh->AddVertex(Vector3(10.0f, 20.0f, 0.0f), Color32{}, Vector2(0.5f, 0.5f));
    effect->ModifyMesh(vh);
    const UIVertex v = At(vh, 0);
    // Only x and y of the position go into the second set; the first uv set and the position
    // itself must come through unchanged.
    EXPECT_EQ(v.uv1, Vector2(10.0f, 20.0f));
    EXPECT_EQ(v.uv0, Vector2(0.5f, 0.5f));
    EXPECT_EQ(v.position.x, 10.0f);
}

TEST_F(MeshEffectTests, AGraphicReplacedOnTheObjectIsFoundAgain)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestImage> first = NewUI<TestImage>("Shadowed", canvas->get_transform());
    Ref<Shadow> shadow = Add<Shadow>(Ref<Component>(first));
    // The setter finds and keeps the first graphic.
    shadow->set_useGraphicAlpha(true);
    RunRebuild();
    // Destroyed at once and not at the end of the frame, so the graphic the shadow kept is already
    // dead when the second one is added.
    TolvaEngine::Object::DestroyImmediate(Ref<TolvaEngine::Object>(first));
    Ref<TestImage> second = Add<TestImage>(Ref<Component>(shadow));
    RunRebuild();
    // The new graphic must be clean here, or the mark expected below could be left over from
    // adding it.
    ASSERT_FALSE(second->VerticesDirty());
    shadow->set_useGraphicAlpha(false);
    EXPECT_TRUE(second->VerticesDirty());
    EXPECT_TRUE(ErrorLogs().empty());
}
// The mesh form runs the helper form over the mesh's geometry and writes it back; a failure
// passes on with the helper's streams returned to their pools. Enabling and an animation
// step make the graphic regenerate.
TEST_F(MeshEffectTests, TheMeshFormWritesBackAndReleasesItsHelper)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TestImage> image = NewUI<TestImage>("Shadowed", canvas->get_transform());
    Ref<ProbeShadow> shadow = Add<ProbeShadow>(Ref<Component>(image));
    Ref<Mesh> mesh = cilnat::NewObject<Mesh>();
    Quad(255)->WriteToMesh(mesh);
    // The pool is shared, so the test compares with the count before the call instead of expecting
    // zero.
    const int32_t positionsOut = ListPool<Vector3>::Pool()->activeCount();
    shadow->ModifyMesh(mesh);
    EXPECT_EQ(mesh->get_vertices()->Length(), 12);
    // Vertex 0 is the shadow's copy of the corner (0, 0), moved by the default distance (1, -1).
    EXPECT_EQ((*mesh->get_vertices())[0].x, 1.0f);
    EXPECT_EQ((*mesh->get_vertices())[0].y, -1.0f);
    EXPECT_EQ(ListPool<Vector3>::Pool()->activeCount(), positionsOut);

    shadow->fail = true;
    EXPECT_EQ(EngineTests::Catch([&] { shadow->ModifyMesh(mesh); }).className, "System.InvalidOperationException");
    // The 12 vertices are those of the first call: a failing effect ends the call before anything
    // is written to the mesh.
    EXPECT_EQ(mesh->get_vertices()->Length(), 12);
    EXPECT_EQ(ListPool<Vector3>::Pool()->activeCount(), positionsOut);
    shadow->fail = false;

    RunRebuild();
    ASSERT_FALSE(image->VerticesDirty());
    shadow->AnimationApplied();
    EXPECT_TRUE(image->VerticesDirty());
    shadow->set_enabled(false);
    // Disabling marks the graphic as well. This rebuild uses up that mark, so the one checked next
    // can only come from enabling.
    RunRebuild();
    shadow->set_enabled(true);
    EXPECT_TRUE(image->VerticesDirty());
    TolvaEngine::Object::DestroyImmediate(Ref<TolvaEngine::Object>(mesh));
}
} // namespace
} // namespace UITests
