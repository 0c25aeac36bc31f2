#pragma once
// The fonts a style draws with and the built-in skin. A style's own font comes first, then
// the default font scripts set, then the built-in "Arial.ttf". The built-in font and skin are
// remembered by instance ID and fetched again from the built-in resources whenever that ID
// no longer resolves.
//
// Main thread only.
#include <cstdint>

struct GUIStyle;
class Object;
namespace TextRendering
{
class Font;
}

// Null, with the message "Couldn't load default font or font material!", when no font
// resolves.
TextRendering::Font* StyleGetFont(const GUIStyle& style);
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
