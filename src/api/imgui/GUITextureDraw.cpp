// GUI.DrawTexture: the scale-mode rectangles, the material choice and the one drawing
// request to the engine's immediate texture drawing. Only Repaint events draw.
#include "api/bindings/InternalCall.h"
#include "api/imgui/Event.h"
#include "api/imgui/GUI.h"
#include "api/imgui/GUIUtility.h"
#include "api/logging/Debug.h"
#include "api/ui/Graphics.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// Exact, per component: the rounded material is for any border or corner at all.
bool AnyNonZero(Vector4 v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f || v.w != 0.0f; }
} // namespace

void GUI::DrawTexture(Rect position, Ref<Texture> image)
{
    DrawTexture(position, image, TextureScaleMode::Stretch);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, TextureScaleMode scaleMode)
{
    DrawTexture(position, image, scaleMode, true);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend)
{
    DrawTexture(position, image, scaleMode, alphaBlend, 0.0f);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend, float imageAspect)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, get_color(), 0.0f, 0.0f);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend, float imageAspect,
                      Color color, float borderWidth, float borderRadius)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, Vector4::get_one() * borderWidth, borderRadius);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend, float imageAspect,
                      Color color, Vector4 borderWidths, float borderRadius)
{
    DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, borderWidths,
                Vector4::get_one() * borderRadius);
}

void GUI::DrawTexture(Rect position, Ref<Texture> image, TextureScaleMode scaleMode, bool alphaBlend, float imageAspect,
                      Color color, Vector4 borderWidths, Vector4 borderRadiuses)
{
    GUIUtility::RequireGUIDepth();
    if (Event::get_current()->get_type() != EventType::Repaint)
        return;
    if (!TolvaEngine::Object::op_Implicit(image))
    {
        Debug::LogWarning(System::String::New("GUI.DrawTexture: the texture is null or destroyed."));
        return;
    }
    if (imageAspect == 0.0f)
        imageAspect = float(image->get_width()) / float(image->get_height());

    Ref<Material> material;
    if (AnyNonZero(borderWidths) || AnyNonZero(borderRadiuses))
        material = get_roundedRectMaterial();
    else
        material = alphaBlend ? get_blendMaterial() : get_blitMaterial();

    Internal_DrawTextureArguments arguments;
    arguments.color = Color32::op_Implicit(color);
    arguments.borderWidths = borderWidths;
    arguments.cornerRadiuses = borderRadiuses;
    arguments.texture = image;
    arguments.mat = material;
    ComputeScaledTextureRects(position, scaleMode, imageAspect, arguments.screenRect, arguments.sourceRect);
    Graphics::Internal_DrawTexture(arguments);
}

void GUI::ComputeScaledTextureRects(Rect position, TextureScaleMode scaleMode, float imageAspect, Rect& outScreenRect,
                                      Rect& outSourceRect)
{
    const float rectAspect = position.get_width() / position.get_height();
    outScreenRect = Rect();
    outSourceRect = Rect();
    switch (scaleMode)
    {
    case TextureScaleMode::Stretch:
        outScreenRect = position;
        outSourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        break;
    case TextureScaleMode::Crop:
        outScreenRect = position;
        if (imageAspect < rectAspect)
        {
            const float s = imageAspect / rectAspect;
            outSourceRect = Rect(0.0f, (1.0f - s) * 0.5f, 1.0f, s);
        }
        else
        {
            const float s = rectAspect / imageAspect;
            outSourceRect = Rect(0.5f - s * 0.5f, 0.0f, s, 1.0f);
        }
        break;
    case TextureScaleMode::Fit:
        outSourceRect = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        if (imageAspect < rectAspect)
        {
            const float s = imageAspect / rectAspect;
            outScreenRect = Rect(position.get_xMin() + (1.0f - s) * position.get_width() * 0.5f, position.get_yMin(),
                                 s * position.get_width(), position.get_height());
        }
        else
        {
            const float s = rectAspect / imageAspect;
            outScreenRect = Rect(position.get_xMin(), position.get_yMin() + (1.0f - s) * position.get_height() * 0.5f,
                                 position.get_width(), s * position.get_height());
        }
        break;
    }
}

namespace
{
Ref<Material> MaterialFrom(System::Object* object) { return cilnat::Cast<Material>(Ref<System::Object>(object)); }
} // namespace

Ref<Material> GUI::get_blendMaterial()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.GUI::get_blendMaterial()");
    return MaterialFrom(get());
}

Ref<Material> GUI::get_blitMaterial()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.GUI::get_blitMaterial()");
    return MaterialFrom(get());
}

Ref<Material> GUI::get_roundedRectMaterial()
{
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.GUI::get_roundedRectMaterial()");
    return MaterialFrom(get());
}
} // namespace TolvaEngine
