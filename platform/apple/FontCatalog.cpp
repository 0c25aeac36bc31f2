/*
 * Asks fontconfig for the closest match to a family, weight and slant, then accepts it only if it
 * carries the family asked for. FindFont holds one mutex across the whole exchange, and the
 * helpers read properties from the matched pattern while it is alive.
 */
#include "apple/FontCatalog.h"

#include <fontconfig/fontconfig.h>
#include <mutex>
#include <strings.h>

namespace
{
std::mutex gFontMutex;

std::string StringOf(FcPattern* pattern, const char* object)
{
    // The string belongs to the pattern, so it is copied out before FindFont destroys the match. A
    // missing property gives an empty string.
    FcChar8* value = nullptr;
    return FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value != nullptr
               ? std::string(reinterpret_cast<const char*>(value))
               : std::string();
}

bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    // A face may list several family names, for example in different languages, so each index is
    // tried until fontconfig has no more.
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(value), family) == 0)
            return true;
    return false;
}
} // namespace

bool FontCatalog::FindFont(const char* family, uint32_t symbolicTraits, FontMatch& out)
{
    out = FontMatch();
    if (family == nullptr || family[0] == '\0')
        return false;
    // Fontconfig's configuration is process-wide and not meant for concurrent first use.
    std::lock_guard<std::mutex> lock(gFontMutex);
    if (!FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, (symbolicTraits & kFontBoldTrait) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (symbolicTraits & kFontItalicTrait) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch expects both substitutions, the configuration's rules and then the defaults, to
    // have been applied to the pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    // Fontconfig offers its nearest font even when the family is not installed; such a substitute
    // is refused here and out stays blank.
    const bool found = HasFamily(match, family);
    if (found)
    {
        out.path = StringOf(match, FC_FILE);
        out.family = StringOf(match, FC_FAMILY);
        out.name = StringOf(match, FC_POSTSCRIPT_NAME);
        if (out.name.empty())
            out.name = StringOf(match, FC_FULLNAME);
        out.style = StringOf(match, FC_STYLE);
        // Traits describe the face found, not the request: asking for bold where the family has
        // only a regular face succeeds without the bold bit. These defaults stand if a property is
        // absent.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        if (weight >= FC_WEIGHT_BOLD)
            out.symbolicTraits |= kFontBoldTrait;
        if (slant != FC_SLANT_ROMAN)
            out.symbolicTraits |= kFontItalicTrait;
    }
    FcPatternDestroy(match);
    return found;
}
