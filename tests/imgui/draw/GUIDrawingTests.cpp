// Drawing on the recording device: backgrounds, images and text of styles, the clip texture
// and the clip-texture matrix text clipping narrows, and the GUI materials.
#include <gtest/gtest.h>

#include "gfx/GfxTestSupport.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/Texture2D.h"
#include "imgui/GUIDrawTestSupport.h"
#include "imgui/GUITestSupport.h"
#include "imgui/draw/GUIDrawing.h"
#include "imgui/style/GUIStyleDrawing.h"
#include "shaders/material/Material.h"
#include "support/LogCapture.h"
#include "text/fonts/Font.h"

namespace
{
// Fixture that draws styles directly through StyleDraw and reads back the quads asked for.
// Textures and fonts made through its helpers belong to m_Objects and are destroyed in TearDown;
// whatever a test makes by other means it must destroy itself.
class GUIDrawingTest : public GUIModuleFixture
{
protected:
    void SetUp() override
    {
        GUIModuleFixture::SetUp();
        // The tests draw without a GUI call around them, so the top-level clip is opened here. It
        // needs the state and event the base SetUp prepares, hence the order.
        GUIClipBeginTopLevel(State().clipState, *State().currentEvent);
    }
    void TearDown() override
    {
        // GUI materials and the clip texture are made on request and kept, so they are dropped
        // here and the next test starts without them.
        ForgetGUIMaterials();
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        GUIModuleFixture::TearDown();
    }
    Texture2D* Texture(int32_t width, int32_t height)
    {
        Texture2D* texture = MakeTestTexture(width, height);
        m_Objects.push_back(texture);
        return texture;
    }
    // Named like the class it makes, so inside this fixture the class has to be written
    // TextRendering::Font. The font gets the glyph texture by instance ID, not by pointer.
    int32_t Font(Texture2D* glyphs)
    {
        TextRendering::Font* font = MakeTestFont(20, 16, glyphs->GetInstanceID());
        m_Objects.push_back(font);
        return font->GetInstanceID();
    }
    void Draw(const GUIStyle& style, const Rectf& rect, const GUIContent& content, bool hover = false)
    {
        StyleDraw(style, State(), rect, content, hover, false, false, false);
    }

    // Members exist from before SetUp until after TearDown, so the recording device is still there
    // while the materials are being forgotten.
    ScopedMainRecordingDevice m_Device;
    RecordingGUITextureDrawing m_Quads;
    std::vector<Object*> m_Objects;
};

TEST_F(GUIDrawingTest, ABackgroundIsNineSlicedIntoTheRectGrownByTheOverflow)
{
    Texture2D* background = Texture(32, 32);
    GUIStyle style;
    style.states[GUIStyle::kNormal].background = background->GetInstanceID();
    style.border = RectOffsetValue{4, 5, 6, 7};
    style.overflow = RectOffsetValue{1, 2, 3, 4};
    GUIState& state = State();
    state.color = ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f);
    state.backgroundColor = ColorRGBAf(0.5f, 1.0f, 1.0f, 0.8f);

    // The rect is snapped to whole pixels first.
    Draw(style, Rectf(10.4f, 20.6f, 100.0f, 30.0f), GUIContent());
    ASSERT_EQ(1u, m_Quads.quads.size());
    const GUITextureDrawArguments& quad = m_Quads.quads[0].arguments;
    // The rect snaps to (10, 21, 100, 30). The overflow of left 1, right 2, top 3, bottom 4 then
    // gives x 10 - 1 = 9, y 21 - 3 = 18, width 100 + 3 = 103 and height 30 + 7 = 37.
    ExpectGUIRect(Rectf(9, 18, 103, 37), quad.screenRect, "grown by the overflow");
    EXPECT_EQ(background, quad.texture);
    ExpectGUIRect(Rectf(0, 0, 1, 1), quad.sourceRect, "whole texture");
    EXPECT_EQ(4, quad.leftBorder);
    EXPECT_EQ(5, quad.rightBorder);
    EXPECT_EQ(6, quad.topBorder);
    EXPECT_EQ(7, quad.bottomBorder);
    // GUI colour times background colour, channel by channel: red 1 x 0.5 and green 0.5 x 1 both
    // give 128, blue stays 255, and alpha 0.8 gives 204.
    EXPECT_EQ(ColorRGBA32(128, 128, 255, 204), quad.color);
    EXPECT_FLOAT_EQ(1.0f, quad.borderScale);
    EXPECT_EQ(-1, quad.pass);
    EXPECT_EQ(GetGUIMaterial(kGUITextureClipMaterial), quad.material);

    // Disabled: half the alpha; a fixed width replaces the rect's.
    state.enabled = 0;
    style.fixedWidth = 50;
    Draw(style, Rectf(10, 20, 100, 30), GUIContent());
    ASSERT_EQ(2u, m_Quads.quads.size());
    EXPECT_EQ(ColorRGBA32(128, 128, 255, 102), m_Quads.quads[1].arguments.color);
    // The overflow is added after the fixed width has replaced the 100: 50 + 1 + 2 = 53.
    EXPECT_FLOAT_EQ(53.0f, m_Quads.quads[1].arguments.screenRect.width);
}

TEST_F(GUIDrawingTest, HoverShowsOnlyWhereHoverIsAllowedAndMissingBackgroundsDrawNothing)
{
    LogCapture capture;
    Texture2D* normal = Texture(8, 8);
    Texture2D* hover = Texture(8, 8);
    GUIStyle style;
    style.states[GUIStyle::kNormal].background = normal->GetInstanceID();
    style.states[GUIStyle::kHover].background = hover->GetInstanceID();
    Draw(style, Rectf(0, 0, 10, 10), GUIContent(), true);
    // Both draws pass hover as true, so the difference between the two quads comes from this flag
    // alone. It is set back afterwards because the orphan draw below also asks for hover.
    State().shared->hoverAllowed = false;
    Draw(style, Rectf(0, 0, 10, 10), GUIContent(), true);
    State().shared->hoverAllowed = true;
    ASSERT_EQ(2u, m_Quads.quads.size());
    EXPECT_EQ(hover, m_Quads.quads[0].arguments.texture);
    EXPECT_EQ(normal, m_Quads.quads[1].arguments.texture);

    // A background that no longer resolves makes the state unusable: no quad at all, so the
    // texture draw never sees a null texture.
    Texture2D* gone = MakeTestTexture(8, 8);
    GUIStyle orphan;
    orphan.states[GUIStyle::kNormal].background = gone->GetInstanceID();
    // This texture came from MakeTestTexture and is not in m_Objects, so destroying it here does
    // not lead to a second destroy in TearDown. The style keeps the ID, which now leads nowhere.
    DestroySingleObject(gone);
    Draw(orphan, Rectf(0, 0, 10, 10), GUIContent(), true);
    // Hover has no background here, so it cannot stand in for the normal state; the count stays at
    // the two quads drawn before.
    EXPECT_EQ(2u, m_Quads.quads.size());
    for (const RecordedGUIQuad& quad : m_Quads.quads)
        EXPECT_NE(nullptr, quad.arguments.texture);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(GUIDrawingTest, TextClippingNarrowsTheClipTextureMatrixAndRestoresIt)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    GUIState& state = State();
    // The matrix to compare with is taken after this push, so it stands for the 300 x 200 area and
    // not for the top-level clip.
    GUIClipPush(state.clipState, *state.currentEvent, Rectf(0, 0, 300, 200), Vector2f(), Vector2f(), false);
    const Matrix4x4f visible = MakeGUIClipTextureMatrix(state.clipState.visibleRect);

    GUIStyle style;
    style.font = Font(Texture(64, 64));
    style.imagePosition = 1;
    style.textClipping = 1;
    style.contentOffset = Vector2f(0, 0);
    style.clipOffset = Vector2f(5, 0);
    // The test text module gives 10 pixels a character, so this is 200 wide against a rect of 50
    // and clipping has something to cut.
    const std::u16string wide(20, u'w');
    Texture2D* image = Texture(20, 20);
    // The text is wider than the content rect: the image is drawn under the narrowed clip.
    Draw(style, Rectf(10, 10, 50, 50), TextContent(wide, image->GetInstanceID()));
    ASSERT_EQ(1u, m_Quads.quads.size());
    EXPECT_EQ(image, m_Quads.quads[0].arguments.texture);
    // The clip rect is the drawn rect moved by clipOffset: x 10 + 5 = 15, size unchanged. The
    // recorder keeps the matrix in force at the time of the quad, which is why it can differ from
    // the current one checked next.
    EXPECT_TRUE(m_Quads.quads[0].clipMatrix.CompareApproximately(MakeGUIClipTextureMatrix(Rectf(15, 10, 50, 50))));
    EXPECT_TRUE(CurrentGUIClipMatrix().CompareApproximately(visible));

    // Without clipping the visible rect stays.
    style.textClipping = 0;
    Draw(style, Rectf(10, 10, 50, 50), TextContent(wide, image->GetInstanceID()));
    ASSERT_EQ(2u, m_Quads.quads.size());
    EXPECT_TRUE(m_Quads.quads[1].clipMatrix.CompareApproximately(visible));

    // A clip rect outside the visible area leaves nothing to draw.
    style.textClipping = 1;
    // The visible area ends at x = 300 and this rect starts at 400, so the two do not meet. The
    // matrix must come out unchanged on this early way out too.
    Draw(style, Rectf(400, 10, 50, 50), TextContent(wide, image->GetInstanceID()));
    EXPECT_EQ(2u, m_Quads.quads.size());
    EXPECT_TRUE(CurrentGUIClipMatrix().CompareApproximately(visible));
    GUIClipPop(state.clipState, *state.currentEvent);
}

TEST_F(GUIDrawingTest, TheClipTextureIsOpaqueInsideATransparentFrame)
{
    Material* blit = GetGUIMaterial(kGUIBlitMaterial);
    ASSERT_NE(nullptr, blit);
    EXPECT_EQ(blit, GetGUIMaterial(kGUIBlitMaterial));
    EXPECT_EQ(kBuiltinMaterialHideFlags, blit->GetHideFlags());
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(nullptr, clip);
    EXPECT_STREQ(kGUIClipTextureName, clip->GetName());
    EXPECT_EQ(16, clip->GetDataWidth());
    EXPECT_EQ(kTexFormatAlpha8, clip->GetTextureFormat());
    EXPECT_EQ(0, clip->GetSettings().m_FilterMode);
    EXPECT_EQ(1, clip->GetSettings().m_WrapU);
    const uint8_t* texels = clip->GetTextureData()->GetData();
    // Alpha8 has one byte a texel and the texture is 16 wide, so (15, 7) is byte 7 * 16 + 15 =
    // 127. The cast makes a failure print a number instead of a character.
    const auto at = [&](int x, int y) { return int(texels[y * 16 + x]); };
    EXPECT_EQ(0, at(0, 0));
    EXPECT_EQ(0, at(15, 7));
    EXPECT_EQ(0, at(7, 15));
    EXPECT_EQ(255, at(1, 1));
    EXPECT_EQ(255, at(14, 14));
    EXPECT_NE(nullptr, GetDefaultPassContext().properties.FindTextureSlot(GetPropertyID("_GUIClipTexture")));

    // Forgotten by the clean-up, made again at the next request.
    const int32_t first = blit->GetInstanceID();
    // The material is looked up by the ID saved above, since the blit pointer must not be followed
    // once this call has destroyed it.
    ForgetGUIMaterials();
    EXPECT_EQ(nullptr, GetGUIClipTexture());
    EXPECT_EQ(nullptr, InstanceIDToLoadedObject(first));
    // Asking for a material also builds the clip texture. GetGUIClipTexture does not build it, as
    // the null result above shows, so these two lines cannot be swapped.
    EXPECT_NE(nullptr, GetGUIMaterial(kGUIBlitMaterial));
    EXPECT_NE(nullptr, GetGUIClipTexture());
}

TEST_F(GUIDrawingTest, EachTextDrawSetsItsFontTextureAndRestoresTheMatrices)
{
    FixedTextRendering text;
    ScopedTextRendering scoped(&text);
    Material* material = GetGUIMaterial(kGUITextClipMaterial);
    const int32_t mainTex = GetPropertyID("_MainTex");
    // The material keeps "_MainTex" as a saved texture, as its shader declares it.
    material->GetSavedPropertiesForWriting().m_TexEnvs[mainTex];
    Texture2D* glyphsA = Texture(64, 64);
    Texture2D* glyphsB = Texture(64, 64);
    GUIStyle a, b;
    a.font = Font(glyphsA);
    b.font = Font(glyphsB);
    Matrix4x4f view;
    view.SetTranslate(Vector3f(1, 2, 3));
    // A view matrix other than identity, so that a draw which left its own matrix behind, or reset
    // it to identity, would be noticed.
    m_Device.Get().SetViewMatrix(view);

    const std::u16string label = u"label";
    Draw(a, Rectf(0, 0, 100, 30), TextContent(label));
    EXPECT_EQ(glyphsA, material->GetTexture(mainTex));
    Draw(b, Rectf(0, 0, 100, 30), TextContent(label));
    EXPECT_EQ(glyphsB, material->GetTexture(mainTex));
    // Going back to the first font shows that the texture is set again for each draw: both fonts
    // share one material, which still holds glyphsB at this point.
    Draw(a, Rectf(0, 0, 100, 30), TextContent(label));
    EXPECT_EQ(glyphsA, material->GetTexture(mainTex));
    const Vector4f white = material->GetColor(GetPropertyID("_Color"));
    EXPECT_FLOAT_EQ(1.0f, white.x);
    EXPECT_FLOAT_EQ(1.0f, white.w);
    EXPECT_TRUE(m_Device.Get().GetViewMatrix().CompareApproximately(view));
    // The text was generated with the style's alignment and the state's colours.
    ASSERT_FALSE(text.requests.empty());
    // Neither style sets a text colour, so the default black arrives in the request, while the
    // material's own colour stays white.
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), text.requests.back().color);
    EXPECT_EQ(16, text.requests.back().tabSize);
}
} // namespace
