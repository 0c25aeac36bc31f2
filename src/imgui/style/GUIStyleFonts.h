#pragma once
// The fonts a style draws with and the built-in skin. A style's own font comes first, then
// the default font scripts set, then the built-in "Arial.ttf". The built-in font and skin are
// remembered by instance ID and fetched again from the built-in resources whenever that ID
// no longer resolves.
//
// Main thread only.
#include <cstdint>

#include "imgui/GUIStyle.h"
#include "objects/base/InstanceIDCastCache.h"
#include "text/fonts/Font.h"

class Object;

// Every text measure and draw resolves its style's font, nearly always the one the call
// before did: the style's own font is found through a remembered lookup, inline; only a
// style without a font of its own that resolves goes on to the default and built-in fonts.
extern InstanceIDCastCache<TextRendering::Font> gStyleOwnFonts;
// The default font, else the built-in one (the style's own font did not resolve).
TextRendering::Font* StyleGetFallbackFont();

// Null, with the message "Couldn't load default font or font material!", when no font
// resolves.
inline TextRendering::Font* StyleGetFont(const GUIStyle& style)
{
    if (TextRendering::Font* font = gStyleOwnFonts.Get(style.font)) [[likely]]
        return font;
    return StyleGetFallbackFont();
}
// 0 without a font.
float StyleLineHeight(const GUIStyle& style);

// The default font's instance ID (0 clears it).
void SetDefaultGUIFont(int32_t fontInstanceID);
int32_t GetDefaultGUIFont();

// The built-in skin object ("GameSkin/GameSkin.guiskin"), null when there is none.
Object* GetBuiltinSkin();

// Forgets the default font and the remembered built-in font and skin (module clean-up).
void ResetGUIStyleFonts();

inline constexpr const char* kGUIDefaultFontMissingMessage = "Couldn't load default font or font material!";
inline constexpr const char* kGUIBuiltinFontPath = "Arial.ttf";
inline constexpr const char* kGUIBuiltinSkinPath = "GameSkin/GameSkin.guiskin";
// The skin's script asset in the built-in resources.
inline constexpr const char* kGUIBuiltinSkinScriptPath = "GUISkin";
