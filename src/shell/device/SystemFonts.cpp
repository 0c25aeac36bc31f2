/*
 * Builds the null-terminated list of fallback fonts by copying a default order and overwriting its
 * first four entries for Korean or Chinese. The process-wide list is built once from
 * TolvaSystemLanguage and then shared by all callers.
 */
#include "shell/device/SystemFonts.h"

#include <cstring>
#include <mutex>

#include "shell/device/DeviceInformation.h"

namespace
{
// A shorter list would still compile but leave null entries, which end the list early for a reader
// that stops at null.
const char* const kDefaultFonts[kSystemFontCount] = {
    "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI", "AppleGothic",
    "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla",
    "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort",
};
// Both four-name tables must be permutations of the first four defaults, because they overwrite
// those slots; another name would drop one font from the list.
const char* const kKoreanFirst[4] = {"Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC"};
const char* const kChineseFirst[4] = {"Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo"};
} // namespace

void SystemFontsForLanguage(const char* language, const char* (&out)[kSystemFontCount + 1])
{
    for (size_t i = 0; i < kSystemFontCount; ++i)
        out[i] = kDefaultFonts[i];
    out[kSystemFontCount] = nullptr;
    const char* const* first = nullptr;
    // Only the first two letters count, so "ko-KR" matches, and "zh-Hans" and "zh-Hant" get the
    // same order.
    if (language != nullptr && strncmp(language, "ko", 2) == 0)
        first = kKoreanFirst;
    else if (language != nullptr && strncmp(language, "zh", 2) == 0)
        first = kChineseFirst;
    if (first != nullptr)
        for (size_t i = 0; i < 4; ++i)
            out[i] = first[i];
}

const char* const* TolvaSystemFontsForLanguage()
{
    static const char* fonts[kSystemFontCount + 1];
    static std::once_flag once;
    // Concurrent first callers wait until the array is filled. ResetDeviceInformationForTests does
    // not reach this flag, so a later language change does not alter the list.
    std::call_once(once, [] { SystemFontsForLanguage(TolvaSystemLanguage(), fonts); });
    return fonts;
}
