// GUIText and TextMesh over the static test font (every printable character 10 wide): the
// font and material they fall back to, where a GUIText draws and what it reports for hit
// tests, how a TextMesh fills and hands out its mesh, and both serialized forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/math/Intersection.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transform/Transform.h"
#include "player/platform/ScreenManager.h"
#include "serialize/transfer/TypeTree.h"
#include "support/LogCapture.h"
#include "text/generator/TextMeshTestSupport.h"

using namespace TextRendering;
using TextRenderingPrivate::GUIText;
using TextRenderingPrivate::TextMesh;

namespace
{
// A screen of known size, so that expected pixels can be worked out by hand: viewport point (0.5,
// 0.5) is pixel (512, 384). Tests create it as a local and pass its address to SetScreenManager,
// so they set the manager back to nullptr before the local goes out of scope.
class FixedScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 1024; }
    int32_t GetHeight() override { return 768; }
};

// Walks the nodes in tree order and returns the first with that name, or nullptr when there is
// none. The pointer refers into tree.m_Nodes, so it holds only while the tree lives and its node
// list is unchanged.
const TypeTreeNode* FindNode(const TypeTree& tree, const char* name)
{
    for (const TypeTreeNode& node : tree.m_Nodes)
        if (std::string(tree.GetString(node.m_NameStrOffset)) == name)
            return &node;
    return nullptr;
}
} // namespace

// Helpers shared by the GUIText and TextMesh tests. The inherited font has a default material; a
// font straight from MakeStaticFont has none, and the fallback tests depend on that difference.
class LegacyTextFixture : public TextMeshFixture
{
protected:
    // Sets neither font nor material, so the text depends on the built-in font until a test calls
    // SetFontInstanceID. The position is a viewport point, not a pixel; the default is the middle
    // of the screen.
    GUIText* MakeGUIText(const char* text, Vector3f position = Vector3f(0.5f, 0.5f, 0.0f))
    {
        GUIText* guiText = MakeObject("GUIText", {"Transform", "GUIText"})->QueryComponent<GUIText>();
        guiText->SetText(text);
        guiText->QueryTransform()->SetPosition(position);
        return guiText;
    }
    // Adds the default material that MakeStaticFont leaves out. Without it GetFontAndMaterial
    // would return false for a text that has no material of its own.
    Font* MakeFontWithMaterial()
    {
        Font* other = MakeStaticFont(16, Printable());
        other->SetDefaultMaterialInstanceID(Make<Material>()->GetInstanceID());
        return other;
    }
};

TEST_F(LegacyTextFixture, GUITextFallsBackToTheBuiltinFontAndItsMaterial)
{
    GUIText* guiText = MakeGUIText("text");
    Font* builtin = MakeFontWithMaterial();
    // TestBuiltinFont() hands out a reference, so this assignment replaces the built-in font. It
    // has to come before the lookup below, as the text has nothing else to fall back on.
    TestBuiltinFont() = builtin;
    Font* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    ASSERT_TRUE(guiText->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(usedFont, builtin);
    EXPECT_EQ(usedMaterial->GetInstanceID(), builtin->GetDefaultMaterialInstanceID());

    // A font without a material of the text's own: the font's default material.
    guiText->SetFontInstanceID(font->GetInstanceID());
    ASSERT_TRUE(guiText->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(usedFont, font);
    EXPECT_EQ(usedMaterial->GetInstanceID(), font->GetDefaultMaterialInstanceID());
    // The text's own material wins.
    Material* own = Make<Material>();
    guiText->SetMaterialInstanceID(own->GetInstanceID());
    ASSERT_TRUE(guiText->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(usedMaterial, own);
}

TEST_F(LegacyTextFixture, GUITextReportsAMissingBuiltinFontEachTimeAndItsMaterialOnce)
{
    LogCapture log;
    GUIText* guiText = MakeGUIText("text");
    Font* usedFont = nullptr;
    Material* usedMaterial = nullptr;
    // Called twice on purpose: one call could not tell a message logged on each failure from one
    // logged a single time.
    EXPECT_FALSE(guiText->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_FALSE(guiText->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(log.Count("Couldn't load default font!"), 2u);
    // Asked for after the count, so a message logged on this path cannot disturb the expected 2.
    // Without a font the rectangle is simply empty.
    EXPECT_EQ(guiText->GetScreenRect().width, 0.0f);

    Font* bare = MakeStaticFont(16, "ab");
    TestBuiltinFont() = bare;
    // Drops the two font messages from above, so that the counts below belong to the bare font
    // alone.
    log.Clear();
    EXPECT_FALSE(guiText->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_FALSE(guiText->GetFontAndMaterial(usedFont, usedMaterial));
    EXPECT_EQ(log.Count("Couldn't load default font material!"), 1u);
    // The exclamation mark keeps the messages apart: "font!" does not occur in "font material!".
    // Zero here shows that the font itself was found and only its material was missing.
    EXPECT_EQ(log.Count("Couldn't load default font!"), 0u);
    // Two failed calls leave a single entry in the whole log, and it is a plain log entry, not a
    // warning or an error.
    ASSERT_EQ(log.Levels().size(), 1u);
    EXPECT_EQ(log.Levels()[0], LogType_Log);

    // A font of its own without any material: nothing is drawn, but the hit-test rectangle is
    // still there.
    FixedScreen screen;
    SetScreenManager(&screen);
    Font* plain = MakeStaticFont(16, Printable());
    guiText->SetFontInstanceID(plain->GetInstanceID());
    EXPECT_FALSE(guiText->GetFontAndMaterial(usedFont, usedMaterial));
    // The font is handed out although the call returned false. A caller therefore has to go by the
    // return value, not by a non-null font, to know whether it may draw.
    EXPECT_EQ(usedFont, plain);
    // Four characters of 10 pixels each.
    EXPECT_FLOAT_EQ(guiText->GetScreenRect().width, 40.0f);
    SetScreenManager(nullptr);
}

TEST_F(LegacyTextFixture, PixelCorrectTextDrawsFromTheViewportPointInWholePixels)
{
    GUIText* guiText = MakeGUIText("abcd");
    guiText->SetFontInstanceID(font->GetInstanceID());
    // The fractions show the snapping: 512 + 3.4 = 515.4 becomes 515, and 384 - 2.6 = 381.4
    // becomes 381. A positive offset moves the text right and up.
    guiText->m_PixelOffset = Vector2f(3.4f, -2.6f);
    TextMeshGenerator* generator = guiText->GetTextMeshGenerator(*font);
    ASSERT_NE(generator, nullptr);
    Matrix4x4f projection, world;
    ASSERT_TRUE(guiText->GetDrawMatrices(Rectf(0.0f, 0.0f, 1024.0f, 768.0f), *font, *generator, projection, world));
    // Mapping the layout's zero point through the world matrix gives the pixel at which the text
    // starts.
    const Vector3f origin = world.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(origin.x, 515.0f);
    EXPECT_FLOAT_EQ(origin.y, 381.0f);
    // Layout y grows downwards, screen y upwards.
    EXPECT_FLOAT_EQ(world.MultiplyPoint3(Vector3f(0.0f, 10.0f, 0.0f)).y, 371.0f);
    // The projection maps the camera's pixels onto clip space.
    EXPECT_NEAR(projection.MultiplyPoint3(Vector3f(1024.0f, 768.0f, 0.0f)).x, 1.0f, 1e-5f);
}

TEST_F(LegacyTextFixture, InViewportUnitsThePixelScaleAndTheLossyScaleSizeTheText)
{
    GUIText* guiText = MakeGUIText("abcd");
    guiText->SetFontInstanceID(font->GetInstanceID());
    guiText->m_PixelCorrect = false;
    guiText->m_Anchor = 4;
    // Only x is scaled, so a factor applied to the wrong axis, or to both, shows up in the width
    // and height checks below.
    guiText->QueryTransform()->SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f));
    // 0.1 x 0.05 makes a layout unit 0.005 of the viewport. The 40 wide text thus spans 40 x 0.005
    // x 2 = 0.4 of the viewport's width.
    font->GetImpl().m_PixelScale = 0.1f;
    TextMeshGenerator* generator = guiText->GetTextMeshGenerator(*font);
    ASSERT_NE(generator, nullptr);
    Matrix4x4f projection, world;
    ASSERT_TRUE(guiText->GetDrawMatrices(Rectf(0.0f, 0.0f, 1024.0f, 768.0f), *font, *generator, projection, world));
    const Rectf& b = generator->GetBounds();
    // One layout unit is pixel scale x 0.05 of the viewport, times the lossy scale; y flips.
    const Vector3f a = world.MultiplyPoint3(Vector3f(b.x, b.y, 0.0f));
    // The corner opposite to a. Layout y grows downwards, so this is the lower right corner and
    // c.y is less than a.y, hence the minus sign in the height check.
    const Vector3f c = world.MultiplyPoint3(Vector3f(b.x + b.width, b.y + b.height, 0.0f));
    EXPECT_NEAR(c.x - a.x, b.width * 0.005f * 2.0f, 1e-5f);
    EXPECT_NEAR(c.y - a.y, -b.height * 0.005f, 1e-5f);
    // Anchor 4 centres the block on the viewport point.
    EXPECT_NEAR((a.x + c.x) / 2.0f, 0.5f, 1e-5f);
    EXPECT_NEAR((a.y + c.y) / 2.0f, 0.5f, 1e-5f);
    // The projection spans the viewport 0 .. 1.
    EXPECT_NEAR(projection.MultiplyPoint3(Vector3f(1.0f, 1.0f, 0.0f)).x, 1.0f, 1e-5f);
    // Viewport y 0 lands on -1, the bottom of clip space, so the projection itself does not flip
    // y; the world matrix does that.
    EXPECT_NEAR(projection.MultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f)).y, -1.0f, 1e-5f);
}

TEST_F(LegacyTextFixture, AnchorFourCentresTheBlockWhateverTheAlignment)
{
    // Lines of unequal width, 40 and 20, so that alignment really changes the layout.
    GUIText* guiText = MakeGUIText("abcd\nab");
    guiText->SetFontInstanceID(font->GetInstanceID());
    guiText->m_Anchor = 4;
    for (int16_t alignment = 0; alignment <= 3; ++alignment)
    {
        SCOPED_TRACE(alignment);
        guiText->m_Alignment = alignment;
        // Fetched again in each round because the alignment is part of the layout. Alignment also
        // moves the bounds: a 40 wide line starts at x 0, -20 or -40 for alignments 0, 1 and 2.
        // The draw matrix has to take that shift out again to keep the centre in place.
        TextMeshGenerator* generator = guiText->GetTextMeshGenerator(*font);
        Matrix4x4f projection, world;
        ASSERT_TRUE(guiText->GetDrawMatrices(Rectf(0.0f, 0.0f, 1024.0f, 768.0f), *font, *generator, projection, world));
        const Rectf& b = generator->GetBounds();
        EXPECT_FLOAT_EQ(b.width, 40.0f);
        const Vector3f a = world.MultiplyPoint3(Vector3f(b.x, b.y, 0.0f));
        const Vector3f c = world.MultiplyPoint3(Vector3f(b.x + b.width, b.y + b.height, 0.0f));
        EXPECT_FLOAT_EQ((a.x + c.x) / 2.0f, 512.0f);
        // Half a pixel of tolerance, because the origin is snapped to whole pixels: a block of odd
        // height cannot have its centre exactly on 384. The width of 40 is even, so x is compared
        // without such slack (492 to 532 around 512).
        EXPECT_NEAR((a.y + c.y) / 2.0f, 384.0f, 0.5f);
    }
}

TEST_F(LegacyTextFixture, TheScreenRectangleForHitTests)
{
    FixedScreen screen;
    SetScreenManager(&screen);
    GUIText* guiText = MakeGUIText("abcd");
    guiText->SetFontInstanceID(font->GetInstanceID());
    TextMeshGenerator* generator = guiText->GetTextMeshGenerator(*font);
    const float h = generator->GetTextHeight();
    Rectf rect = guiText->GetScreenRect();
    EXPECT_FLOAT_EQ(rect.x, 512.0f);
    // Screen y grows upwards and the text hangs down from its point at 384, so the rectangle's y
    // is the bottom edge of the text.
    EXPECT_FLOAT_EQ(rect.y, 384.0f - h);
    EXPECT_FLOAT_EQ(rect.width, 40.0f);
    EXPECT_FLOAT_EQ(rect.height, h);

    // In viewport units the font's pixel scale x 0.05 sizes the text; the height comes out
    // positive below the point.
    guiText->m_PixelCorrect = false;
    font->GetImpl().m_PixelScale = 0.1f;
    rect = guiText->GetScreenRect();
    EXPECT_FLOAT_EQ(rect.x, 512.0f);
    // 40 units x 0.005 = 0.2 of the screen's width, which is 204.8 pixels. The result is not
    // rounded to whole pixels here.
    EXPECT_FLOAT_EQ(rect.width, 40.0f * 0.005f * 1024.0f);
    EXPECT_NEAR(rect.height, h * 0.005f * 768.0f, 1e-3f);
    EXPECT_NEAR(rect.y, 384.0f - rect.height, 1e-3f);

    // A pixel scale that is not finite places nothing.
    font->GetImpl().m_PixelScale = std::numeric_limits<float>::infinity();
    Matrix4x4f projection, world;
    // With an infinite scale the call reports failure, and a caller must not draw with the
    // matrices.
    EXPECT_FALSE(guiText->GetDrawMatrices(Rectf(0.0f, 0.0f, 1024.0f, 768.0f), *font, *generator, projection, world));
    SetScreenManager(nullptr);
}

TEST_F(LegacyTextFixture, GUITextIsAGUIElementTheHitTestFindsOnTheScreen)
{
    FixedScreen screen;
    SetScreenManager(&screen);
    GUIText* guiText = MakeGUIText("abcd");
    guiText->SetFontInstanceID(font->GetInstanceID());
    // The calls go through the base type, so the test covers what code holding only a GUIElement
    // gets to see.
    GUIElement* element = guiText;
    const float h = guiText->GetTextMeshGenerator(*font)->GetTextHeight();
    // The camera rectangle does not move the text: it places itself on the screen.
    EXPECT_TRUE(element->HitTest(Vector2f(512.0f, 384.0f - h), Rectf(0.0f, 0.0f, 100.0f, 100.0f)));
    // The text covers x from 512 up to but not including 552, so 551 is its last pixel column. The
    // y of 383 lies just below the top edge at 384.
    EXPECT_TRUE(element->HitTest(Vector2f(551.0f, 383.0f), Rectf(0.0f, 0.0f, 1024.0f, 768.0f)));
    // 512 + 40 = 552 is already outside. With the edge excluded, two texts side by side never both
    // claim the same column.
    EXPECT_FALSE(element->HitTest(Vector2f(552.0f, 383.0f), Rectf(0.0f, 0.0f, 1024.0f, 768.0f))) << "right edge excluded";
    EXPECT_FALSE(element->HitTest(Vector2f(511.0f, 383.0f), Rectf(0.0f, 0.0f, 1024.0f, 768.0f)));
    SetScreenManager(nullptr);
}

TEST_F(LegacyTextFixture, TextMeshWithoutFontUsesTheBuiltinFontAndScalesIntoWorldUnits)
{
    TestBuiltinFont() = font;
    font->GetImpl().m_PixelScale = 0.1f;
    GameObject* go = MakeObject("Label", {"Transform", "MeshRenderer", "TextMesh"});
    TextMesh* label = go->QueryComponent<TextMesh>();
    label->SetText("Hi");
    label->ApplyToMesh();
    // Fetched once and read again after the later ApplyToMesh calls, so the component has to
    // refill this mesh and not replace it.
    Mesh* mesh = label->GetMesh();
    EXPECT_EQ(go->QueryComponent<MeshRenderer>()->GetSharedMesh(), mesh->GetInstanceID());
    EXPECT_EQ(mesh->GetHideFlags(), 61u);
    const AABB one = mesh->GetLocalAABB();
    // An AABB extent is half the size, hence the doubling.
    EXPECT_NEAR(one.extent.x * 2.0f, 2.0f, 1e-4f);  // 20 pixels x 0.1

    // Writing the field does not rebuild anything; the new size reaches the mesh with the next
    // ApplyToMesh.
    label->m_CharacterSize = 2.0f;
    label->ApplyToMesh();
    const AABB two = mesh->GetLocalAABB();
    EXPECT_NEAR(two.extent.x, one.extent.x * 2.0f, 1e-4f);
    EXPECT_NEAR(two.extent.y, one.extent.y * 2.0f, 1e-4f);
    // y grows upwards: at anchor 0 (upper left) the text hangs below the object's origin.
    EXPECT_LT(two.center.y, 0.0f);
    // Centre plus extent is the top edge. It may touch the origin's height but not rise above it,
    // apart from rounding.
    EXPECT_LE(two.center.y + two.extent.y, 1e-4f);

    // A character size that is not finite leaves an empty mesh.
    label->m_CharacterSize = std::numeric_limits<float>::quiet_NaN();
    // The mesh still holds the vertices of the size 2 pass, so the call has to clear it; returning
    // early would leave the old text in place.
    label->ApplyToMesh();
    EXPECT_EQ(mesh->GetVertexCount(), 0u);
}

TEST_F(LegacyTextFixture, TheRendererGetsTheFontMaterialOnlyForAnEmptySlot)
{
    GameObject* go = MakeObject("Label", {"Transform", "MeshRenderer"});
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    // Creates one slot without assigning a material, which is the case the font's material is
    // meant to fill.
    renderer->SetMaterialCount(1);
    ASSERT_NE(AddComponentByClassName(*go, "TextMesh", nullptr), nullptr);
    TextMesh* label = go->QueryComponent<TextMesh>();
    label->SetFontInstanceID(font->GetInstanceID());
    label->SetupRenderer();
    EXPECT_EQ(renderer->GetMaterial(0), font->GetDefaultMaterialInstanceID());
    EXPECT_EQ(renderer->GetSharedMesh(), label->GetMesh()->GetInstanceID());

    Material* own = Make<Material>();
    renderer->SetMaterialAt(0, own->GetInstanceID());
    // A second setup must be harmless: it finds the slot taken and leaves the user's material
    // there.
    label->SetupRenderer();
    EXPECT_EQ(renderer->GetMaterial(0), own->GetInstanceID());
}

TEST_F(LegacyTextFixture, AMeshRendererAddedLaterReceivesTheMesh)
{
    GameObject* go = MakeObject("Label", {"Transform"});
    ASSERT_NE(AddComponentByClassName(*go, "TextMesh", nullptr), nullptr);
    TextMesh* label = go->QueryComponent<TextMesh>();
    label->SetFontInstanceID(font->GetInstanceID());
    // Makes sure that adding a TextMesh does not bring a renderer along; otherwise the test would
    // not cover the late arrival.
    ASSERT_EQ(go->QueryComponent<MeshRenderer>(), nullptr);
    ASSERT_NE(AddComponentByClassName(*go, "MeshRenderer", nullptr), nullptr);
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    // No SetupRenderer or ApplyToMesh call comes before this check, so adding the renderer has to
    // be enough for the mesh to reach it.
    EXPECT_EQ(renderer->GetSharedMesh(), label->GetMesh()->GetInstanceID());
}

TEST_F(LegacyTextFixture, AnInactiveObjectGetsNoMeshAtLoad)
{
    GameObject* go = MakeObject("Hidden", {"Transform", "MeshRenderer", "TextMesh"}, false);
    TextMesh* label = go->QueryComponent<TextMesh>();
    label->SetFontInstanceID(font->GetInstanceID());
    label->SetText("Hi");
    // Runs the load step by hand, with font and text already set, so the inactive object is the
    // only reason left for doing nothing.
    label->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(go->QueryComponent<MeshRenderer>()->GetSharedMesh(), 0);
    // The cache is shared by all texts, not kept per label. Zero means that not even a layout was
    // generated for the hidden text, and it relies on the cache being empty when the test starts.
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
}

TEST_F(LegacyTextFixture, SerializedFormsRoundTrip)
{
    TextMesh* label = MakeObject("Label", {"Transform", "TextMesh"})->QueryComponent<TextMesh>();
    label->SetText("round trip");
    label->SetFontInstanceID(font->GetInstanceID());
    label->m_OffsetZ = 1.5f;
    label->m_CharacterSize = 0.25f;
    label->m_Anchor = 7;
    label->m_Alignment = 2;
    label->m_TabSize = 8.0f;
    label->m_FontSize = 30;
    label->m_FontStyle = 1;
    label->m_RichText = false;
    // Four different channel values, so swapped channels in the serialized form would be noticed.
    label->m_Color = ColorRGBA32(1, 2, 3, 4);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*label, bytes, 0));
    TextMesh* labelCopy = Make<TextMesh>();
    ASSERT_TRUE(ReadObjectBytesExactly(*labelCopy, bytes));
    EXPECT_EQ(labelCopy->GetText(), "round trip");
    // The font is stored as a reference: the copy points to the same font object and does not get
    // one of its own.
    EXPECT_EQ(labelCopy->GetFontInstanceID(), font->GetInstanceID());
    EXPECT_FLOAT_EQ(labelCopy->m_OffsetZ, 1.5f);
    EXPECT_FLOAT_EQ(labelCopy->m_CharacterSize, 0.25f);
    EXPECT_EQ(labelCopy->m_Anchor, 7);
    EXPECT_EQ(labelCopy->m_Alignment, 2);
    EXPECT_EQ(labelCopy->m_FontSize, 30);
    EXPECT_EQ(labelCopy->m_FontStyle, 1);
    EXPECT_FALSE(labelCopy->m_RichText);
    EXPECT_EQ(labelCopy->m_Color, ColorRGBA32(1, 2, 3, 4));
    TypeTree meshTree;
    GenerateObjectTypeTree(*label, meshTree, 0);
    // Node 0 is the root, so this is the version of the whole TextMesh form.
    EXPECT_EQ(meshTree.m_Nodes[0].m_Version, 3);
    // Stops the test on a missing node, since the next line dereferences the result.
    ASSERT_NE(FindNode(meshTree, "m_FontStyle"), nullptr);
    // Masks a single bit, so other flags on the node may change without failing the test.
    EXPECT_EQ(FindNode(meshTree, "m_FontStyle")->m_MetaFlag & 0x800000u, 0x800000u);
    EXPECT_EQ(FindNode(meshTree, "m_Color")->m_MetaFlag & 1u, 1u);

    GUIText* guiText = MakeGUIText("screen");
    guiText->SetFontInstanceID(font->GetInstanceID());
    guiText->SetMaterialInstanceID(font->GetDefaultMaterialInstanceID());
    guiText->m_PixelOffset = Vector2f(2.0f, -3.0f);
    guiText->m_LineSpacing = 1.25f;
    guiText->m_PixelCorrect = false;
    guiText->m_Anchor = 4;
    guiText->m_Color = ColorRGBA32(9, 8, 7, 6);
    // The buffer still holds the TextMesh from above. The write has to replace its content, not
    // append to it, or the read below would start with the wrong object.
    ASSERT_TRUE(WriteObjectToMemory(*guiText, bytes, 0));
    GUIText* guiCopy = Make<GUIText>();
    ASSERT_TRUE(ReadObjectBytesExactly(*guiCopy, bytes));
    EXPECT_EQ(guiCopy->GetText(), "screen");
    // Font and text material are separate references in the form, so the material is stored even
    // though it equals the font's default.
    EXPECT_EQ(guiCopy->GetMaterialInstanceID(), font->GetDefaultMaterialInstanceID());
    EXPECT_EQ(guiCopy->m_PixelOffset, Vector2f(2.0f, -3.0f));
    EXPECT_FLOAT_EQ(guiCopy->m_LineSpacing, 1.25f);
    EXPECT_FALSE(guiCopy->m_PixelCorrect);
    EXPECT_EQ(guiCopy->m_Anchor, 4);
    EXPECT_EQ(guiCopy->m_Color, ColorRGBA32(9, 8, 7, 6));
    TypeTree textTree;
    GenerateObjectTypeTree(*guiText, textTree, 0);
    EXPECT_EQ(textTree.m_Nodes[0].m_Version, 3);
    EXPECT_EQ(FindNode(textTree, "m_PixelOffset")->m_MetaFlag & 0x200000u, 0x200000u);
    EXPECT_EQ(FindNode(textTree, "m_FontStyle")->m_MetaFlag & 0x800000u, 0x800000u);
}
