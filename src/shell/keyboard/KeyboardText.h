#pragma once
// The keyboard's text in the two forms it crosses: UTF-8 to and from the engine, UTF-16 in the
// platform's text views. Ill-formed input becomes U+FFFD per bad sequence.
#include <string>
#include <string_view>

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Whether typed text holds an emoji, which the keyboard refuses: any composed character
// sequence that is a pictograph pair (U+1D000 to U+1F9FF), has the keycap mark U+20E3 as
// its second unit, or starts with one of the symbol code points shown as emoji.
bool ContainsEmoji(std::u16string_view text);
