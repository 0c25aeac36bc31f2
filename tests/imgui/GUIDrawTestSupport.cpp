/*
 * Builds the textures and fonts that the GUI drawing tests use, and supplies the predictable text
 * sizes and recorded quads they compare against. Text requests are stored and answered by
 * arithmetic alone, while draws are stored with the clip matrix read from the device at that
 * moment.
 */
#include "imgui/GUIDrawTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/textures/Texture2D.h"
#include "text/fonts/Font.h"

Texture2D* MakeTestTexture(int32_t width, int32_t height)
{
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTest, kCreateObjectDefault));
    texture->Reset();
    texture->InitStorage(width, height, kTexFormatRGBA32, 0, 1, 1, 0);
    return texture;
}

// The font refers to its texture by instance ID and does not receive the pointer, so the caller
// keeps both objects and destroys each of them.
TextRendering::Font* MakeTestFont(float lineSpacing, int32_t fontSize, int32_t textureInstanceID)
{
    TextRendering::Font* font = static_cast<TextRendering::Font*>(Object::Produce(
        TypeOf<TextRendering::Font>(), TypeOf<TextRendering::Font>(), 0, kMemTest, kCreateObjectDefault));
    font->Reset();
    font->SetLineSpacing(lineSpacing);
    font->SetFontSize(fontSize);
    font->SetTextureReferenceInstanceID(textureInstanceID);
    return font;
}

// All requests share one generator, so a later call overwrites the sizes an earlier caller still
// holds a pointer to.
TextRendering::ITextMeshGenerator* FixedTextRendering::GetGenerator(const TextRendering::TextGenerationSettings& settings)
{
    requests.push_back(settings);
    float width = kCharWidth * float(settings.text.size());
    float lines = settings.text.empty() ? 0.0f : 1.0f;
    // A wrap width of zero or less means no wrapping. With 25 characters and a wrap width of 100,
    // the width of 250 gives ceil(2.5) = 3 lines, so the answer is 100 wide and 60 high. Empty
    // text has no width and no lines.
    if (settings.wrapWidth > 0.0f && width > settings.wrapWidth)
    {
        lines = std::ceil(width / settings.wrapWidth);
        width = settings.wrapWidth;
    }
    m_Generator.width = width;
    m_Generator.height = lines * kLineHeight;
    return &m_Generator;
}

Matrix4x4f CurrentGUIClipMatrix()
{
    int32_t index = -1;
    // The device check must come first, since the parameter values are read from the device; index
    // is used only after the lookup has succeeded.
    if (!IsGfxDevice() || !FindBuiltinMatrixParam("tolva_GUIClipTextureMatrix", &index))
        return Matrix4x4f();
    return GetGfxDevice().GetBuiltinParamValues().matrices[index];
}

void RecordingGUITextureDrawing::DrawGUITexture(const GUITextureDrawArguments& arguments)
{
    // The matrix is copied now because a later clip change would replace the device's value.
    quads.push_back(RecordedGUIQuad{arguments, CurrentGUIClipMatrix()});
}

void ExpectGUIRect(const Rectf& expected, const Rectf& actual, const std::string& what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}
