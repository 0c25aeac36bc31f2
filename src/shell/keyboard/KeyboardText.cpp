/*
 * Converts text between UTF-8 and UTF-16 and tests UTF-16 text for emoji. Each converter reads one
 * code point at a time and passes it to an Append helper, which picks the encoded length; what
 * cannot be decoded goes through as kReplacement, so a conversion has no failure result.
 * ContainsEmoji cuts the text into a base with its marks and tests each piece until one matches.
 * No state is kept between calls.
 */
#include "shell/keyboard/KeyboardText.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace
{
constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Expects a code point up to 0x10FFFF, which its callers ensure. U+1F600 less 0x10000 is 0xF600:
// the top ten bits, 0x3D, give D83D and the low ten, 0x200, give DE00.
void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c >= 0x10000)
    {
        c -= 0x10000;
        out.push_back(char16_t(0xD800 + (c >> 10)));
        out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
    }
    else
        out.push_back(char16_t(c));
}

// The lead byte shows the length and each later byte carries six bits: U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(char(c));
    else if (c < 0x800)
    {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Symbol code points the platform shows as emoji, as sorted inclusive ranges.
struct Range
{
    char32_t first, last;
};
// Must stay sorted and free of overlaps, since IsEmojiStart searches it by halves.
constexpr Range kEmojiStarts[] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool IsEmojiStart(char32_t c)
{
    // Finds the first range starting after c, so the one before it is the only candidate. For
    // 0x2195 that is 0x2194 to 0x2199, a match; 0x219A gets the same candidate but lies past its
    // end. Anything below 0x00A9 has no candidate.
    const Range* it = std::upper_bound(std::begin(kEmojiStarts), std::end(kEmojiStarts), c,
                                       [](char32_t value, const Range& r) { return value < r.first; });
    return it != std::begin(kEmojiStarts) && c <= std::prev(it)->last;
}

// Marks that join the character before them into one composed sequence: combining marks,
// variation selectors, the zero-width joiner and the keycap mark.
bool IsExtending(char16_t u)
{
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
           (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F) || u == 0x200D;
}
} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // Enough for the whole result: a sequence of one to three bytes gives one unit and one of four
    // bytes gives two.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size())
    {
        const uint8_t lead = uint8_t(text[i]);
        // The number of continuation bytes the lead byte announces, or -1 when it cannot start a
        // sequence, as with a stray 0x80.
        const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
        // A bad lead byte or a sequence cut short by the end.
        if (extra < 0 || i + size_t(extra) >= text.size())
        {
            // Only one byte is skipped, so decoding resumes at the very next one. A text ending in
            // E2 82 therefore yields two replacements.
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: five, four or three bits for one, two or three
        // continuation bytes. E2 82 AC starts as 2, grows to 0x82 and ends as 0x20AC.
        char32_t c = extra == 0 ? lead : char32_t(lead & (0x3F >> extra));
        bool ok = true;
        for (int k = 1; k <= extra; ++k)
        {
            const uint8_t next = uint8_t(text[i + size_t(k)]);
            if ((next & 0xC0) != 0x80)
            {
                ok = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        // Rejects well-shaped bytes with a forbidden value: C0 80 is an overlong 0, ED A0 80 is
        // the surrogate D800, and F4 90 80 80 is 0x110000, past the last code point.
        if (!ok || c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            AppendUtf16(out, kReplacement);
            ++i;
            continue;
        }
        AppendUtf16(out, c);
        i += size_t(extra) + 1;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    // Only a starting size, as one unit can take up to three bytes.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t u = text[i];
        if (IsHighSurrogate(u) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
        {
            AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            // The low surrogate was used with its partner and must not be read again as a lone
            // one.
            ++i;
        }
        else if (IsHighSurrogate(u) || IsLowSurrogate(u))
            AppendUtf8(out, kReplacement);
        else
            AppendUtf8(out, u);
    }
    return out;
}

bool ContainsEmoji(std::u16string_view text)
{
    // Empty text never enters the loop and holds no emoji. Each round takes at least one unit, so
    // a mark with no base before it becomes a base itself.
    size_t i = 0;
    while (i < text.size())
    {
        // One composed sequence: a base (a whole surrogate pair when there is one) and the
        // marks that extend it.
        size_t end = i + 1;
        if (IsHighSurrogate(text[i]) && end < text.size() && IsLowSurrogate(text[end]))
            ++end;
        while (end < text.size() && IsExtending(text[end]))
            ++end;
        const std::u16string_view sequence = text.substr(i, end - i);
        if (sequence.size() >= 2 && IsHighSurrogate(sequence[0]))
        {
            // Joins the pair into its code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // 0x1F600, which is in the range.
            const char32_t c = 0x10000 + ((char32_t(sequence[0]) - 0xD800) << 10) + (char32_t(sequence[1]) - 0xDC00);
            if (c >= 0x1D000 && c <= 0x1F9FF)
                return true;
        }
        // Catches a character that is no emoji by itself, such as the digit 1 followed directly by
        // U+20E3.
        if (sequence.size() >= 2 && sequence[1] == 0x20E3)
            return true;
        // Looks at the base only, so 0x2764 matches with or without a variation selector after it.
        if (IsEmojiStart(sequence[0]))
            return true;
        i = end;
    }
    return false;
}
