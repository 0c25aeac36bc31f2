/*
 * Answers platform queries with fixed values and maps system-language numbers to codes by table
 * position.
 */
#include "player/platform/PlatformInfo.h"

#include <iterator>

namespace
{
bool gOperatingSystemFamilyAsked = false;

// The index is the language number, so entries must keep their order: 10 gives "en". The assert
// below checks only the count, not a swap.
constexpr const char* kLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hant", "zh-hans",
};
static_assert(std::size(kLanguageCodes) == 42, "one code per system language 0..41");
} // namespace

int32_t GetRuntimePlatform() { return kRuntimePlatformIPhonePlayer; }
const char* GetPlatformName() { return "iPhonePlayer"; }

int32_t GetOperatingSystemFamily()
{
    gOperatingSystemFamilyAsked = true;
    return 0;
}

bool DeviceCapabilityQuery1() { return true; }
bool DeviceCapabilityQuery2() { return true; }

const char* SystemLanguageToCode(int32_t language)
{
    // Rejected numbers get an empty literal, never null.
    if (language < 0 || size_t(language) >= std::size(kLanguageCodes))
        return "";
    return kLanguageCodes[language];
}
