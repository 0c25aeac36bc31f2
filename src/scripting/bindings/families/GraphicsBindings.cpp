// TolvaEngine.Graphics: the limits the scripts' draw calls must respect, and the GUI's texture
// draw (the managed argument record unpacked into the GUI texture drawing).
#include <cstddef>

#include "camera/gui/GUITextureDrawing.h"
#include "graphics/textures/Texture.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "shaders/material/Material.h"

namespace
{
// Instances one instanced mesh draw may carry.
constexpr int32_t kMaxDrawMeshInstanceCount = 1023;

int32_t GetMaxDrawMeshInstanceCount() { return kMaxDrawMeshInstanceCount; }

// The managed Internal_DrawTextureArguments as the script API lays it out: two rectangles
// (x, y, width, height), four borders, a 32-bit colour, the texture, the material, the pass,
// the border widths and the corner radii of a rounded rectangle.
struct DrawTextureArguments
{
    float screenRect[4];
    float sourceRect[4];
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    uint8_t color[4];
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
    int32_t pass;
    float borderWidths[4];
    float cornerRadii[4];
};
static_assert(offsetof(DrawTextureArguments, color) == 48 && offsetof(DrawTextureArguments, texture) == 56 &&
                  offsetof(DrawTextureArguments, material) == 64 && offsetof(DrawTextureArguments, pass) == 72 &&
                  offsetof(DrawTextureArguments, borderWidths) == 76 && offsetof(DrawTextureArguments, cornerRadii) == 92 &&
                  sizeof(DrawTextureArguments) == 112,
              "the layout of the managed record");

template<class T>
T* NativeOrNull(ScriptingObjectPtr managed)
{
    Object* object = managed != nullptr ? static_cast<Object*>(ScriptingObjectGetCachedPtr(managed)) : nullptr;
    return object != nullptr && object->Is<T>() ? static_cast<T*>(object) : nullptr;
}

namespace GraphicsScripting
{
void DrawTexture(const DrawTextureArguments* arguments)
{
    if (arguments == nullptr)
        return;
    GUITextureDrawArguments draw;
    draw.screenRect = Rectf(arguments->screenRect[0], arguments->screenRect[1], arguments->screenRect[2], arguments->screenRect[3]);
    draw.sourceRect = Rectf(arguments->sourceRect[0], arguments->sourceRect[1], arguments->sourceRect[2], arguments->sourceRect[3]);
    draw.leftBorder = arguments->leftBorder;
    draw.rightBorder = arguments->rightBorder;
    draw.topBorder = arguments->topBorder;
    draw.bottomBorder = arguments->bottomBorder;
    draw.color = ColorRGBA32{arguments->color[0], arguments->color[1], arguments->color[2], arguments->color[3]};
    draw.borderScale = 1.0f;
    draw.texture = NativeOrNull<Texture>(arguments->texture);
    draw.material = NativeOrNull<Material>(arguments->material);
    draw.pass = arguments->pass;
    draw.borderWidths = Vector4f(arguments->borderWidths[0], arguments->borderWidths[1], arguments->borderWidths[2],
                                 arguments->borderWidths[3]);
    draw.cornerRadii =
        Vector4f(arguments->cornerRadii[0], arguments->cornerRadii[1], arguments->cornerRadii[2], arguments->cornerRadii[3]);
    DrawGUITexture(draw);
}
} // namespace GraphicsScripting
} // namespace

void RegisterGraphicsBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Graphics::Internal_GetMaxDrawMeshInstanceCount", &GetMaxDrawMeshInstanceCount);
    registrar.Add("TolvaEngine.Graphics::Internal_DrawTexture", &GraphicsScripting::DrawTexture);
}
