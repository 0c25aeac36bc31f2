#pragma once
// The system's installed fonts (through fontconfig): the best installed face of a family for
// the asked traits. The family is a hard requirement: a face of another family is never
// offered in its place.
#include <cstdint>
#include <string>

enum FontSymbolicTraits : uint32_t
{
    kFontItalicTrait = 1u << 0,
    kFontBoldTrait = 1u << 1,
};

struct FontMatch
{
    std::string path;
    std::string family;
    std::string name;
    std::string style;
    uint32_t symbolicTraits = 0;
};

namespace FontCatalog
{
// False when no installed face has the family.
bool FindFont(const char* family, uint32_t symbolicTraits, FontMatch& out);
}
