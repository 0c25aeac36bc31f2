#pragma once
// The GUI's textured-quad draw (a 9-sliced quad with a material), as the immediate-mode GUI
// and the script call behind Graphics.DrawTexture reach it. The render loops install the
// drawing; until then the Null drawing draws nothing.
//
// Main thread only.
#include <cstdint>

#include "core/math/Color.h"
#include "core/math/Rectf.h"
#include "core/math/Vector4f.h"

class Texture;
class Material;

struct GUITextureDrawArguments
{
    Rectf screenRect;
    // Null is refused by the drawing with "DrawGUITexture: texture is null".
    Texture* texture = nullptr;
    Rectf sourceRect{0.0f, 0.0f, 1.0f, 1.0f};
    int32_t leftBorder = 0;
    int32_t rightBorder = 0;
    int32_t topBorder = 0;
    int32_t bottomBorder = 0;
    ColorRGBA32 color;
    float borderScale = 1.0f;
    Vector4f borderWidths;
    Vector4f cornerRadii;
    // Null for the GUI texture material.
    Material* material = nullptr;
    // -1: every pass.
    int32_t pass = -1;
};

class GUITextureDrawing
{
public:
    virtual ~GUITextureDrawing() = default;
    virtual void DrawGUITexture(const GUITextureDrawArguments& arguments) = 0;
};

class NullGUITextureDrawing : public GUITextureDrawing
{
public:
    void DrawGUITexture(const GUITextureDrawArguments&) override {}
};

GUITextureDrawing& GetGUITextureDrawing();
// Null restores the Null drawing.
void SetGUITextureDrawing(GUITextureDrawing* drawing);

inline void DrawGUITexture(const GUITextureDrawArguments& arguments) { GetGUITextureDrawing().DrawGUITexture(arguments); }
