#include "imgui/style/GUIStyleFonts.h"

#include <algorithm>

#include "core/logging/Log.h"
#include "imgui/GUIStyle.h"
#include "objects/type/TypeManager.h"
#include "player/resources/BuiltinResourceManager.h"
#include "text/fonts/Font.h"

namespace
{
int32_t gDefaultFont = 0;
int32_t gBuiltinFont = 0;
int32_t gBuiltinSkin = 0;

// The largest font size a style may ask for.
constexpr int32_t kMaxFontSize = 500;

// Each of the three places a font comes from remembers its own last lookup, so styles with
// and without a font of their own, drawn in turn, do not push each other's font out.
InstanceIDCastCache<TextRendering::Font> gDefaultFonts;
InstanceIDCastCache<TextRendering::Font> gBuiltinFonts;
} // namespace

InstanceIDCastCache<TextRendering::Font> gStyleOwnFonts;

TextRendering::Font* StyleGetFallbackFont()
{
    if (TextRendering::Font* font = gDefaultFonts.Get(gDefaultFont))
        return font;
    TextRendering::Font* font = gBuiltinFonts.Get(gBuiltinFont);
    if (font == nullptr)
    {
        Object* resource = GetBuiltinResourceManager().GetResource(TypeOf<TextRendering::Font>(), kGUIBuiltinFontPath);
        gBuiltinFont = resource != nullptr ? resource->GetInstanceID() : 0;
        font = gBuiltinFonts.Get(gBuiltinFont);
    }
    if (font == nullptr)
        LogString(kGUIDefaultFontMissingMessage);
    return font;
}

float StyleLineHeight(const GUIStyle& style)
{
    const TextRendering::Font* font = StyleGetFont(style);
    if (font == nullptr)
        return 0.0f;
    const int32_t own = font->GetFontSize();
    if (style.fontSize > 0 && own != 0)
        return float(std::min(style.fontSize, kMaxFontSize)) * font->GetLineSpacing() / float(own);
    return font->GetLineSpacing();
}

void SetDefaultGUIFont(int32_t fontInstanceID) { gDefaultFont = fontInstanceID; }
int32_t GetDefaultGUIFont() { return gDefaultFont; }

Object* GetBuiltinSkin()
{
    Object* skin = gBuiltinSkin != 0 ? InstanceIDToLoadedObject(gBuiltinSkin) : nullptr;
    if (skin != nullptr)
        return skin;
    // The skin is a script object: its native class sits in the scripting layer. Its script
    // asset is loaded first, so the skin finds its class while it is read (an object cannot
    // load another during its own load).
    const RuntimeTypeInfo* scriptType = FindTypeByName("MonoScript");
    const RuntimeTypeInfo* type = FindTypeByName("MonoBehaviour");
    if (scriptType == nullptr || type == nullptr ||
        GetBuiltinResourceManager().GetResource(scriptType, kGUIBuiltinSkinScriptPath) == nullptr)
        return nullptr;
    skin = GetBuiltinResourceManager().GetResource(type, kGUIBuiltinSkinPath);
    gBuiltinSkin = skin != nullptr ? skin->GetInstanceID() : 0;
    return skin;
}

void ResetGUIStyleFonts()
{
    gDefaultFont = gBuiltinFont = gBuiltinSkin = 0;
}
