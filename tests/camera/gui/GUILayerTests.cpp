/*
 * Checks GUI textures from layout to drawing: the screen rectangle, the order in which a layer
 * draws and hit tests its elements, the bordered mesh, the direct texture draw and the serialized
 * fields. The fixture gives the tests two named shaders and one shared texture, and results are
 * read back from the device's recorded calls and the last vertex chunk it released. Elements enter
 * and leave a global set through a queue that a render applies, so a test must render before it
 * hit tests. The transfer test at the end uses no fixture and works on bare objects.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../imagefilters/ImageFilterTestSupport.h"
#include "camera/flares/FlareLayer.h"
#include "camera/gui/GUILayer.h"
#include "camera/gui/GUITexture.h"
#include "camera/gui/GUITextureDrawing.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/Texture2D.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transform/Transform.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

namespace imagefiltertest
{
namespace
{
class GUILayerTest : public ImageFilterWorld
{
protected:
    GUILayerTest()
    {
        AddNamedShader("Hidden/Internal-GUITexture", 1, {MakeShaderProperty("_MainTex", 4)});
        AddNamedShader("Hidden/Internal-GUIRoundedRect", 1, {MakeShaderProperty("_MainTex", 4)});
        texture = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTest, kCreateObjectDefault));
        made.push_back(texture->GetInstanceID());
        texture->InitStorage(16, 16, kTexFormatRGBA32, 0, 1, -1, 0);
        // Changes queued before the test began are applied now, so that they don't arrive during
        // the first render and disturb its counts.
        GetGUIElementSet()->ApplyQueuedChanges();
    }
    ~GUILayerTest() override
    {
        ForgetGUITextureMaterials();
        // The element set outlives the fixture, so removals are queued by ID and applied at once,
        // before the base class destructor runs. An element left behind would be counted by the
        // next test that looks at the size of the set.
        if (GUIElementSet* set = GetGUIElementSet())
        {
            for (int32_t id : made)
                set->QueueRemove(id);
            set->ApplyQueuedChanges();
        }
    }
    // Position is the element's centre and scale its size, both as fractions of the camera
    // rectangle, while the inset adds pixels. The new element waits in the queue until the next
    // render.
    GUITexture* MakeGUITexture(const char* name, Vector3f position, Vector3f scale, Rectf inset = Rectf())
    {
        GameObject* go = MakeObject(name, {"Transform", "GUITexture"});
        go->GetTransform().SetLocalPosition(position);
        go->GetTransform().SetLocalScale(scale);
        GUITexture* element = go->QueryComponent<GUITexture>();
        made.push_back(element->GetInstanceID());
        element->SetPixelInset(inset);
        element->SetTexture(texture);
        return element;
    }
    GUILayer* MakeGUICamera()
    {
        GameObject* go = MakeObject("GUI Camera", {"Transform", "Camera", "GUILayer"});
        camera = go->QueryComponent<Camera>();
        return go->QueryComponent<GUILayer>();
    }
    // The vertices of the last GUI chunk, as positions.
    std::vector<GUIVertex> LastVertices()
    {
        // The device keeps one chunk here, so after several elements are drawn these are the
        // vertices of the last one. That is how a test can tell the draw order.
        const std::vector<uint8_t>& bytes = Device().GetLastReleasedChunkVertices();
        std::vector<GUIVertex> out(bytes.size() / sizeof(GUIVertex));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(GUIVertex));
        return out;
    }

    Texture2D* texture = nullptr;
    Camera* camera = nullptr;
};
} // namespace

TEST_F(GUILayerTest, TheScreenRectIsAFractionOfTheCameraRectMovedByTheInset)
{
    const Rectf cameraRect(0, 0, 320, 180);
    GUITexture* full = MakeGUITexture("Full", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1));
    const Rectf covered = full->GetScreenRect(cameraRect);
    EXPECT_EQ(covered.x, 0.0f);
    EXPECT_EQ(covered.y, 0.0f);
    EXPECT_EQ(covered.width, 320.0f);
    EXPECT_EQ(covered.height, 180.0f);

    // With scale 0 the size comes from the inset alone: x is 0.5 * 320 - 32 = 128, y is 0.5 * 180
    // - 32 = 58, and both sides are 0 + 64.
    GUITexture* square = MakeGUITexture("Square", Vector3f(0.5f, 0.5f, 0), Vector3f(0, 0, 1), Rectf(-32, -32, 64, 64));
    const Rectf centred = square->GetScreenRect(cameraRect);
    EXPECT_EQ(centred.x, 128.0f);
    EXPECT_EQ(centred.y, 58.0f);
    EXPECT_EQ(centred.width, 64.0f);
    EXPECT_EQ(centred.height, 64.0f);
}

TEST_F(GUILayerTest, TheHigherLocalZIsDrawnLastAndWinsTheHitTest)
{
    GUILayer* layer = MakeGUICamera();
    // Made first, so its instance ID is the lower one: the order comes from z alone.
    GUITexture* front = MakeGUITexture("Front", Vector3f(0.5f, 0.5f, 2), Vector3f(0.5f, 0.5f, 1));
    // On a 1024 by 768 screen the front element spans x 256 to 768 and y 192 to 576, and the back
    // one x 153.6 to 665.6 and y 115.2 to 499.2. Point (500, 380) lies in both, (200, 150) in the
    // back one alone, and (1000, 10) in neither.
    GUITexture* back = MakeGUITexture("Back", Vector3f(0.4f, 0.4f, 1), Vector3f(0.5f, 0.5f, 1));
    const Rectf cameraRect(0, 0, 1024, 768);

    EXPECT_EQ(layer->HitTest(Vector2f(500, 380)), nullptr) << "queued additions are applied by a render first";
    Device().ClearCalls();
    GUILayer::RenderGUILayer(~0u, context, cameraRect);
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 2u);
    const std::vector<GUIVertex> last = LastVertices();
    ASSERT_EQ(last.size(), 16u);
    // Vertices sit on whole pixels, so the expected x is rounded the same way. The front element
    // starts at 256 and the back one at 153.6, rounded to 154, so this one vertex identifies the
    // element.
    EXPECT_EQ(last[0].x, std::floor(front->GetScreenRect(cameraRect).x + 0.5f)) << "the z 2 element is drawn last";

    EXPECT_EQ(layer->HitTest(Vector2f(500, 380)), front);
    EXPECT_EQ(layer->HitTest(Vector2f(200, 150)), back) << "only the z 1 element covers this point";
    EXPECT_EQ(layer->HitTest(Vector2f(1000, 10)), nullptr);

    // A culling mask without the elements' layer draws nothing.
    Device().ClearCalls();
    GUILayer::RenderGUILayer(0u, context, cameraRect);
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 0u);
}

TEST_F(GUILayerTest, TheViewportEdgeAndTheIgnoreRaycastLayerAreNeverHit)
{
    GUILayer* layer = MakeGUICamera();
    GUITexture* full = MakeGUITexture("Full", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1));
    GUILayer::RenderGUILayer(~0u, context, Rectf(0, 0, 1024, 768));
    EXPECT_EQ(layer->HitTest(Vector2f(0, 0)), full);
    // The viewport range is half open: 1023.5 / 1024 is just below 1 and hits, while 1024 / 1024
    // is exactly 1 and misses.
    EXPECT_EQ(layer->HitTest(Vector2f(1023.5f, 767.5f)), full);
    EXPECT_EQ(layer->HitTest(Vector2f(1024, 100)), nullptr) << "viewport x exactly 1";
    EXPECT_EQ(layer->HitTest(Vector2f(100, 768)), nullptr) << "viewport y exactly 1";
    // No render follows the layer change, so the hit test has to read the layer at the time of the
    // call.
    full->GetGameObject().SetLayer(2);
    EXPECT_EQ(layer->HitTest(Vector2f(100, 100)), nullptr) << "layer 2";
}

TEST_F(GUILayerTest, ADisabledElementLeavesTheSetAtTheNextRender)
{
    MakeGUICamera();
    GUITexture* element = MakeGUITexture("Element", Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1));
    GUILayer::RenderGUILayer(~0u, context, Rectf(0, 0, 1024, 768));
    ASSERT_EQ(GetGUIElementSet()->GetElements().size(), 1u);
    element->SetEnabled(false);
    EXPECT_EQ(GetGUIElementSet()->GetElements().size(), 1u) << "the removal is queued";
    // Without this the draw from the first render would still be counted below.
    Device().ClearCalls();
    GUILayer::RenderGUILayer(~0u, context, Rectf(0, 0, 1024, 768));
    EXPECT_TRUE(GetGUIElementSet()->GetElements().empty());
    EXPECT_EQ(Device().CountCalls("DynamicVBO::DrawChunk"), 0u);
}

TEST_F(GUILayerTest, ZeroBordersStillBuildTheSixteenVertexMesh)
{
    GUIVertex vertices[16];
    // The mesh is a 4 by 4 grid of vertices with 3 by 3 cells, and two triangles per cell make 9 *
    // 6 = 54 indices. The cell in row 1, column 2 is number 1 * 3 + 2 = 5, so its indices start at
    // 30.
    uint16_t indices[54];
    BuildGUITextureMesh(Rectf(10.4f, 20.6f, 30, 40), 16, 16, 0, 0, 0, 0, ColorRGBA32(1, 2, 3, 4), vertices, indices);
    // The edges land on whole pixels, 10.4 becoming 10 and 20.6 becoming 21. With no borders the
    // inner grid lines fall on the outer ones, which leaves the outer cells without area but keeps
    // the vertex count.
    const float xs[4] = {10, 10, 40, 40};
    const float ys[4] = {21, 21, 61, 61};
    for (int i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(vertices[i].x, xs[i % 4]);
        EXPECT_EQ(vertices[i].y, ys[i / 4]);
    }
    EXPECT_EQ(vertices[5].u, 0.0f);
    EXPECT_EQ(vertices[6].u, 1.0f);
    // Cell (1, 2): lower left vertex 6.
    EXPECT_EQ(indices[30], 6);
    EXPECT_EQ(indices[31], 10);
    EXPECT_EQ(indices[32], 7);
    EXPECT_EQ(indices[35], 11);

    // Borders are passed as left, right, top, bottom, and rows count up from the bottom. The inner
    // columns are at 4 and 64 - 2 = 62, the inner rows at 1 and 32 - 3 = 29. Texture coordinates
    // divide the border by the texture size, so the left one ends at 4 / 16 = 0.25.
    BuildGUITextureMesh(Rectf(0, 0, 64, 32), 16, 16, 4, 2, 3, 1, ColorRGBA32(1, 2, 3, 4), vertices, indices);
    EXPECT_EQ(vertices[1].x, 4.0f);
    EXPECT_EQ(vertices[2].x, 62.0f);
    EXPECT_EQ(vertices[4].y, 1.0f);
    EXPECT_EQ(vertices[8].y, 29.0f);
    EXPECT_FLOAT_EQ(vertices[1].u, 4.0f / 16.0f);
    EXPECT_FLOAT_EQ(vertices[8].v, 1.0f - 3.0f / 16.0f);
}

TEST_F(GUILayerTest, DrawTextureRefusesANullTextureAndAnInvalidPass)
{
    LogCapture log;
    GUITextureDrawArguments arguments;
    arguments.screenRect = Rectf(10, 10, 100, 50);
    DrawGUITexture(arguments);
    EXPECT_TRUE(log.Contains("DrawGUITexture: texture is null"));
    EXPECT_EQ(Draws(), 0u);

    Material* material = GetGUITextureMaterial();
    ASSERT_NE(material, nullptr);
    arguments.texture = texture;
    // The shader was registered with one pass, so 0 is its sole valid index and 3 must be refused
    // with a message and no draw.
    arguments.pass = 3;
    DrawGUITexture(arguments);
    EXPECT_TRUE(log.Contains("Invalid pass number (3) for Graphics.DrawTexture. Material=" + std::string(material->GetName()) +
                             ", npasses=1"))
        << log.Text();
    EXPECT_EQ(Draws(), 0u);

    // Pass -1 is accepted although it is no index; with this one-pass shader it gives a single
    // draw.
    arguments.pass = -1;
    DrawGUITexture(arguments);
    EXPECT_EQ(Draws(), 1u);
    EXPECT_EQ(LastVertices().size(), 4u) << "no borders: one quad";
    // One border that isn't zero is enough to switch from the plain quad to the 16 vertex mesh.
    arguments.leftBorder = 2;
    DrawGUITexture(arguments);
    EXPECT_EQ(LastVertices().size(), 16u);
}

TEST_F(GUILayerTest, DrawTextureClampsTheCornerRadiiAndBorderWidths)
{
    GUITextureDrawArguments arguments;
    arguments.screenRect = Rectf(0, 0, 100, 40);
    arguments.texture = texture;
    // A radius is held between 0 and half the shorter side, here 40 / 2 = 20: 50 becomes 20, -3
    // becomes 0, and 10 and 20 stay.
    arguments.cornerRadii = Vector4f(50, -3, 10, 20);
    // Widths are limited as well: 200 comes back as 80, which equals 100 - 20, and 30 comes back
    // as 20, which equals 40 - 20. The negative one becomes 0.
    arguments.borderWidths = Vector4f(200, -1, 5, 30);
    DrawGUITexture(arguments);
    Material* material = GetGUITextureMaterial();
    const Vector4f radii = material->GetColor(GetPropertyID("_CornerRadiuses"));
    EXPECT_EQ(radii.x, 20.0f);
    EXPECT_EQ(radii.y, 0.0f);
    EXPECT_EQ(radii.z, 10.0f);
    EXPECT_EQ(radii.w, 20.0f);
    const Vector4f widths = material->GetColor(GetPropertyID("_BorderWidths"));
    EXPECT_EQ(widths.x, 80.0f);
    EXPECT_EQ(widths.y, 0.0f);
    EXPECT_EQ(widths.z, 5.0f);
    EXPECT_EQ(widths.w, 20.0f);

    // When all four widths are zero the property receives the size of the rectangle, 100 and 40,
    // instead of zeros.
    arguments.borderWidths = Vector4f(0, 0, 0, 0);
    DrawGUITexture(arguments);
    const Vector4f whole = material->GetColor(GetPropertyID("_BorderWidths"));
    EXPECT_EQ(whole.x, 100.0f);
    EXPECT_EQ(whole.y, 40.0f);
}
} // namespace imagefiltertest

namespace
{
TEST(GUITextureTransfer, TheFieldsFollowTheBehavioursInOrderAndConform)
{
    ObjectView<GUITexture> view;
    GUITexture& element = *view.object;
    EXPECT_EQ(element.GetColor().r, 0.5f) << "reset colour";
    element.SetColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    element.SetPixelInset(Rectf(-32, -16, 64, 48));
    // Four different numbers, so two borders swapped on the way through a transfer would not
    // compare equal.
    element.SetBorders(1, 2, 3, 4);

    TypeTree tree;
    GenerateObjectTypeTree(element, tree, 0);
    std::vector<std::string> names;
    // Walks the direct children of the root, so nested fields such as the parts of the colour are
    // not in the list.
    for (TypeTreeIterator child = RootOf(tree).Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.GetName());
    // The enabled flag and the game object link come ahead of the element's own seven fields. The
    // comparison is ordered, so moving a field in the transfer function fails here even if its
    // name stays.
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_Texture", "m_Color", "m_PixelInset",
                                               "m_LeftBorder", "m_RightBorder", "m_TopBorder", "m_BottomBorder"};
    EXPECT_EQ(names, expected);
    EXPECT_STREQ(RootOf(tree).FindChildByPath("m_Texture").GetType(), "PPtr<Texture>");
    ExpectTransferConformance(view);

    ObjectView<GUILayer> layer;
    ExpectTransferConformance(layer);
    ObjectView<FlareLayer> flares;
    ExpectTransferConformance(flares);
}
} // namespace
