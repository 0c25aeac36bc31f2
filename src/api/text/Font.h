#pragma once
// TolvaEngine.Font: the script face of the engine's fonts, and the notification that a dynamic
// font's glyph texture was rebuilt, on which the UI library regenerates its text.
// TolvaEngine.GUIText: the legacy screen-text component.
#include "api/components/Component.h"
#include "api/rendering/Material.h"
#include "cilnat/Event.h"

namespace TolvaEngine
{
enum class FontStyle : int32_t
{
    Normal = 0,
    Bold = 1,
    Italic = 2,
    BoldAndItalic = 3,
};

enum class TextAnchor : int32_t
{
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

class Font : public Object
{
    CIL_CLASS(Font, Object)
public:
    class TextureRebuildCallback : public cilnat::TypedDelegate<TextureRebuildCallback, void>
    {
        CIL_NAMED_DELEGATE(TextureRebuildCallback, void)
    };
    using RebuiltHandler = System::Action<cilnat::Ref<Font>>;

    Font();
    CIL_FIELD(internal, cilnat::Ref<TextureRebuildCallback>, rebuildCallback);
    CIL_STATIC_FIELD(private, cilnat::Event<RebuiltHandler>, textureRebuilt);

public:
    CIL_METHOD(public, cilnat::Ref<Material>, get_material, ());
    CIL_METHOD(public, bool, HasCharacter, (char16_t c));
    CIL_METHOD(public, bool, get_dynamic, ());
    CIL_METHOD(public, int32_t, get_fontSize, ());
    CIL_PROPERTY(material, get_material, );
    CIL_PROPERTY(dynamic, get_dynamic, );
    CIL_PROPERTY(fontSize, get_fontSize, );

    CIL_STATIC_METHOD(public, void, add_textureRebuilt, (cilnat::Ref<RebuiltHandler> value)) { textureRebuilt.Get().Add(value); }
    CIL_STATIC_METHOD(public, void, remove_textureRebuilt, (cilnat::Ref<RebuiltHandler> value))
    {
        textureRebuilt.Get().Remove(value);
    }
    static cilnat::Ref<RebuiltHandler> TextureRebuiltHandlers() { return textureRebuilt.Get().Get(); }

    // Called by the engine on the main thread: the static subscribers with the font, then the
    // font's own callback. A null font raises NullReferenceException after the subscribers ran.
    CIL_STATIC_METHOD(internal, void, InvokeTextureRebuilt_Internal, (cilnat::Ref<Font> font));
};

// The legacy screen-text component (a screen-space GUI element).
class GUIText : public Behaviour
{
    CIL_CLASS(GUIText, Behaviour)
public:
    GUIText() {}
    CIL_METHOD(public, cilnat::Ref<System::String>, get_text, ());
    CIL_METHOD(public, void, set_text, (cilnat::Ref<System::String> value));
    CIL_PROPERTY(text, get_text, set_text);
};
} // namespace TolvaEngine
