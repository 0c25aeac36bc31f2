/*
 * Finds the rich-text tags of a UTF-16 text and turns them into a flat list of records in text
 * order. The parser matches names from one table, reads their values, and accepts the list only
 * when openings and closings nest properly. FormatStackWalker replays such a list on a stack: an
 * opening pushes a changed copy of the current size and style, a closing drops it. A walker serves
 * one pass, since its place in the list only moves forward.
 */
#include "text/layout/RichTextFormat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// One table serves tags and quad attributes.
const char* const kRichTextNames[] = {"b", "i", "color", "size", "material", "quad", "x", "y", "width", "height"};
constexpr int kRichTextNameCount = 10;
constexpr int kQuadNameIndex = 5;
// Names below this index become flags through 1 << index, so their order must follow
// RichTextFlags: size has index 3 and flag 0x8.
constexpr int kFirstAttributeIndex = 6;

char LowByte(uint16_t c) { return char(c & 0xFF); }

// The text continues at `at` with the name (ASCII letters compared without case).
bool MatchesRichTextName(const uint16_t* text, int32_t length, int32_t at, const char* name)
{
    for (int32_t k = 0; name[k] != '\0'; ++k)
    {
        if (at + k >= length)
            return false;
        // Only the text is lowered, so the names in the table must be lower case.
        if (std::tolower(static_cast<unsigned char>(LowByte(text[at + k]))) != name[k])
            return false;
    }
    return true;
}

int32_t NameLength(int index) { return int32_t(std::char_traits<char>::length(kRichTextNames[index])); }

// Reads a value at '=': up to '>' or the end (quad attributes also stop at a space). Quotes
// around a value of 3 or more characters are dropped. Returns the position it stopped at.
int32_t ReadRichTextValue(const uint16_t* text, int32_t length, int32_t equals, bool stopAtSpace, std::string& value)
{
    value.clear();
    int32_t at = equals + 1;
    while (at < length && text[at] != '>' && !(stopAtSpace && text[at] == ' '))
        value.push_back(LowByte(text[at++]));
    if (value.size() >= 3 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return at;
}

// A decimal integer that saturates at the int32 range.
int32_t ParseRichTextInt(const std::string& value)
{
    errno = 0;
    const long long parsed = std::strtoll(value.c_str(), nullptr, 10);
    // strtoll itself stops at the limits of long long and gives 0 without digits, so a very long
    // number still ends at INT32_MAX.
    if (parsed > INT32_MAX)
        return INT32_MAX;
    if (parsed < INT32_MIN)
        return INT32_MIN;
    return int32_t(parsed);
}

void ApplyRichTextAttribute(int index, const std::string& value, RichTextFormat& format)
{
    switch (index)
    {
        case 2:
            // An unreadable colour becomes white and still overrides the colour around the tag.
            if (!ParseColorString(value, format.color))
                format.color = ColorRGBA32(255, 255, 255, 255);
            format.flags |= kRichTextColor;
            break;
        case 3:
            format.size = ParseRichTextInt(value);
            format.flags |= kRichTextSize;
            break;
        case 4:
            format.material = ParseRichTextInt(value);
            format.flags |= kRichTextMaterial;
            break;
        default: break;
    }
}

// Quad attributes up to '>'; returns the position of the '>' (or the end).
int32_t ReadQuadAttributes(const uint16_t* text, int32_t length, int32_t at, RichTextFormat& format)
{
    std::string value;
    while (at < length && text[at] != '>')
    {
        int matched = -1;
        for (int n = 0; n < kRichTextNameCount; ++n)
        {
            const int32_t len = NameLength(n);
            if (MatchesRichTextName(text, length, at, kRichTextNames[n]) && at + len < length && text[at + len] == '=')
            {
                matched = n;
                break;
            }
        }
        if (matched < 0)
        {
            ++at;
            continue;
        }
        const int32_t equals = at + NameLength(matched);
        // These names take no value inside a quad. Going on from the '=' keeps the scan moving
        // forward.
        if (matched == 0 || matched == 1 || matched == kQuadNameIndex)
        {
            at = equals;
            continue;
        }
        at = ReadRichTextValue(text, length, equals, true, value);
        if (matched < kFirstAttributeIndex)
        {
            ApplyRichTextAttribute(matched, value, format);
        }
        else
        {
            float number = 0.0f;
            // A value that is not a number leaves the field at its default, such as a width of 1.
            if (std::sscanf(value.c_str(), "%f", &number) == 1)
            {
                float* fields[] = {&format.quadX, &format.quadY, &format.quadWidth, &format.quadHeight};
                *fields[matched - kFirstAttributeIndex] = number;
            }
        }
    }
    return at;
}

bool RichTextFormatsBalance(const dynamic_array<RichTextFormat>& formats)
{
    std::vector<int32_t> stack;
    for (const RichTextFormat& format : formats)
    {
        if ((format.flags & kRichTextClosing) == 0)
        {
            stack.push_back(format.flags);
            continue;
        }
        // A closing must carry the flags of the latest open record. <b><i></b></i> fails at </b>,
        // as italic is on top, and that one mistake discards the whole list.
        if (stack.empty() || stack.back() != (format.flags & ~kRichTextClosing))
            return false;
        stack.pop_back();
    }
    return stack.empty();
}
} // namespace

void ParseRichTextFormats(const uint16_t* text, int32_t length, dynamic_array<RichTextFormat>& formats)
{
    formats.clear();
    std::string value;
    int32_t i = 0;
    while (i < length)
    {
        // A '<' at the very end cannot start a tag. Past this test, text[i + 1] is within the
        // text.
        if (text[i] != '<' || i == length - 1)
        {
            ++i;
            continue;
        }
        int32_t at = i + 1;
        const bool closing = text[at] == '/';
        if (closing)
            ++at;
        int matched = -1;
        for (int n = 0; n < kRichTextNameCount && matched < 0; ++n)
        {
            if (!MatchesRichTextName(text, length, at, kRichTextNames[n]))
                continue;
            const int32_t next = at + NameLength(n);
            if (next >= length)
                continue;
            // The character after the name decides, so <bold> is not taken for b. A quad may also
            // go on with a space before its attributes.
            if (text[next] == '>' || (!closing && text[next] == '=') || (n == kQuadNameIndex && text[next] == ' '))
                matched = n;
        }
        if (matched < 0)
        {
            ++i;
            continue;
        }
        RichTextFormat format;
        format.start = i;
        format.flags = matched < kFirstAttributeIndex ? (1 << matched) : 0;
        // An attribute name used as a tag, such as <x>, becomes a closing that no opening matches,
        // so the balance check rejects the list.
        if (closing || matched >= kFirstAttributeIndex)
            format.flags |= kRichTextClosing;
        int32_t end = at + NameLength(matched);
        if (!closing)
        {
            if (matched == kQuadNameIndex)
                end = ReadQuadAttributes(text, length, end, format);
            else if (text[end] == '=')
            {
                end = ReadRichTextValue(text, length, end, false, value);
                ApplyRichTextAttribute(matched, value, format);
            }
        }
        else
        {
            while (end < length && text[end] != '>')
                ++end;
        }
        // For <b> at index 0, end is 2 and the length 3. A tag without '>' runs through the last
        // character.
        format.length = (end < length ? end : length - 1) - i + 1;
        formats.push_back(format);
        if (matched == kQuadNameIndex)
        {
            // A quad encloses no text, so a closing record of length 0 follows at once and undoes
            // its format.
            RichTextFormat pair = format;
            pair.flags |= kRichTextClosing;
            pair.length = 0;
            formats.push_back(pair);
        }
        i = end + 1;
    }
    if (!RichTextFormatsBalance(formats))
        formats.clear();
}

int32_t FormatStackWalker::Advance(const dynamic_array<RichTextFormat>& formats, int32_t index, int32_t count)
{
    // Passing one tag can bring the next within reach, so adjacent tags are applied in one call:
    // in <b><i>x, index 0 moves to 3 and then to 6.
    while (m_Next < formats.size() && formats[m_Next].start <= index)
    {
        const RichTextFormat& format = formats[m_Next++];
        if (format.flags & kRichTextClosing)
        {
            // The bottom entry is the format given at construction; CurrentSize and CurrentStyle
            // need it to stay.
            if (m_Stack.size() > 1)
                m_Stack.pop_back();
        }
        else
        {
            Entry entry = m_Stack.back();
            entry.style |= uint32_t(format.flags & (kRichTextBold | kRichTextItalic));
            if (format.flags & kRichTextSize)
                entry.size = format.size;
            m_Stack.push_back(entry);
        }
        const int64_t end = std::min<int64_t>(int64_t(index) + format.length, count);
        if (end > index)
            index = int32_t(end);
    }
    return index;
}
