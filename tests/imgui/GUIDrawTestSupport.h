#pragma once
// What the style, control and window tests draw and measure with: test textures and fonts,
// a text module whose generators answer a fixed size per character, and a GUI texture
// drawing that records every quad together with the clip-texture matrix in force.
#include <string>
#include <vector>

#include "camera/gui/GUITextureDrawing.h"
#include "core/math/Matrix4x4f.h"
#include "imgui/style/GUIContent.h"
#include "objects/modules/ModuleInterfaces.h"

class Texture2D;

// A width x height RGBA32 texture (no device upload); destroy it with DestroySingleObject.
Texture2D* MakeTestTexture(int32_t width, int32_t height);
// A font with the line spacing and size, drawing from the texture (instance ID).
TextRendering::Font* MakeTestFont(float lineSpacing, int32_t fontSize, int32_t textureInstanceID);

// Text is 10 pixels a character and 20 a line; a wrap width narrower than the text wraps it
// into as many lines as needed at that width.
class FixedTextRendering : public TextRendering::ITextRendering
{
public:
    static constexpr float kCharWidth = 10.0f;
    static constexpr float kLineHeight = 20.0f;

    TextRendering::ITextMeshGenerator* GetGenerator(const TextRendering::TextGenerationSettings& settings) override;

    std::vector<TextRendering::TextGenerationSettings> requests;

private:
    class Generator : public TextRendering::ITextMeshGenerator
    {
    public:
        float GetTextWidth() const override { return width; }
        float GetTextHeight() const override { return height; }
        Vector2f GetTextOrigin(const Rectf& rect) const override { return Vector2f(rect.x, rect.y); }
        ImmediateDrawMesh* GetMesh() override { return nullptr; }
        float width = 0.0f;
        float height = 0.0f;
    };
    Generator m_Generator;
};

// Installs the text module for a scope.
class ScopedTextRendering
{
public:
    explicit ScopedTextRendering(TextRendering::ITextRendering* module) { SetITextRendering(module); }
    ~ScopedTextRendering() { SetITextRendering(nullptr); }
};

struct RecordedGUIQuad
{
    GUITextureDrawArguments arguments;
    // The clip-texture matrix on the device at the draw (identity without a device).
    Matrix4x4f clipMatrix;
};

class RecordingGUITextureDrawing : public GUITextureDrawing
{
public:
    RecordingGUITextureDrawing() { SetGUITextureDrawing(this); }
    ~RecordingGUITextureDrawing() override { SetGUITextureDrawing(nullptr); }
    void DrawGUITexture(const GUITextureDrawArguments& arguments) override;

    std::vector<RecordedGUIQuad> quads;
};

// The device's clip-texture matrix (identity without a device).
Matrix4x4f CurrentGUIClipMatrix();

void ExpectGUIRect(const Rectf& expected, const Rectf& actual, const std::string& what);

inline GUIContent TextContent(const std::u16string& text, int32_t image = 0)
{
    GUIContent content;
    content.text = text;
    content.image = image;
    return content;
}
