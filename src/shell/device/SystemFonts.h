#pragma once
// The platform's fallback font names, in the order the text renderer tries them; the first
// four are reordered for Korean and Chinese so those scripts find their own fonts first.
#include <cstddef>

inline constexpr size_t kSystemFontCount = 18;

// For the system language, fixed at the first call; null-terminated.
const char* const* TolvaSystemFontsForLanguage();
// The order for a language code (null: the default order); `out` gets 18 names and a null.
void SystemFontsForLanguage(const char* language, const char* (&out)[kSystemFontCount + 1]);
