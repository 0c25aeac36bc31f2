/*
 * Splits the names of shader parameters into their parts and cuts a combined program text into the
 * blocks of one symbol. The functions keep no state between calls and report through return values
 * and output arguments. Name parsing treats a bad name as a struct member with an error text, so a
 * caller has to look at outError even when the result is true. Block extraction scans forward
 * once, copying block bodies and, when asked, the text between them.
 */
#include "gfx/programs/GpuProgramText.h"

#include <climits>
#include <cstring>

namespace
{
bool IsSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

// The value atoi reads: leading white space, a sign, digits up to the first other character;
// clamped to the int32 range instead of overflowing.
int32_t ReadInteger(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Stops one above INT_MAX so that a minus sign can still reach INT_MIN: "-2147483648"
        // gives -2147483648, while "2147483648" ends as 2147483647 in the return below.
        if (value > int64_t(INT_MAX) + 1)
            value = int64_t(INT_MAX) + 1;
    }
    value = negative ? -value : value;
    return value > INT_MAX ? INT_MAX : int32_t(value);
}

// The format must contain "%s", since the search result is used without a test, and name must not
// be null.
core::string Quoted(const char* format, const char* name)
{
    // The format holds one '%s', replaced by the full name.
    const char* at = std::strstr(format, "%s");
    core::string text(format, size_t(at - format));
    text.append(name);
    text.append(at + 2);
    return text;
}
}

bool IsArrayParameterName(const char* name, int32_t length, int32_t arraySize, bool* outZeroIndex)
{
    // A length of at least 4 leaves one character or more before "[0]", and it keeps name + length
    // - 3 inside the name.
    const bool zeroIndex = name != nullptr && length >= 4 && std::memcmp(name + length - 3, "[0]", 3) == 0;
    if (outZeroIndex != nullptr)
        *outZeroIndex = zeroIndex;
    return zeroIndex || arraySize > 1;
}

bool ParseStructMemberName(const char* name, core::string& outStructName, core::string& outMemberName,
                           int32_t& outElementIndex, core::string& outError)
{
    // A null name becomes empty text, finds no "]." and returns false, so the calls to Quoted
    // further down never see null.
    const std::string_view text(name != nullptr ? name : "");
    const size_t close = text.find("].");
    if (close == std::string_view::npos)
        return false;
    if (text.find("].", close + 2) != std::string_view::npos)
    {
        outError = Quoted("struct parameter '%s' has nested arrays", name);
        return true;
    }
    const size_t open = text.find('[');
    // A missing '[' gives npos, the largest size_t, so this one comparison also rejects names such
    // as "a].b".
    if (open < close)
    {
        // For "lights[2].color", open is 6 and close is 8: the index text is "2", the struct name
        // "lights" and the member name "color".
        const std::string_view index = text.substr(open + 1, close - open - 1);
        const int32_t value = ReadInteger(index);
        // ReadInteger returns 0 both for "0" and for text without digits, so zero counts only when
        // the text is exactly "0".
        if (index == "0" || value != 0)
        {
            outStructName.assign(text.data(), open);
            outMemberName.assign(text.data() + close + 2, text.size() - close - 2);
            outElementIndex = value;
            return true;
        }
    }
    outError = Quoted("array index of struct parameter '%s' cannot be recognized", name);
    return true;
}

core::string ExtractIfdefBlocks(const char* symbol, std::string_view source, core::string* outOutside)
{
    core::string tag("#ifdef ");
    tag.append(symbol != nullptr ? symbol : "");
    const std::string_view opening(tag.c_str(), tag.size());
    constexpr size_t kEndifLength = 6;
    // The outside text resumes past the "#endif" and the character after it.
    constexpr size_t kResumeAfterEndif = 7;

    core::string result;
    if (outOutside != nullptr)
        outOutside->clear();
    bool found = false;
    size_t lastEndif = 0;
    size_t searchFrom = 0;
    for (;;)
    {
        const size_t start = source.find(opening, searchFrom);
        if (start == std::string_view::npos)
            break;
        const size_t body = start + opening.size();
        // Keeps "#ifdef VERTEXLIT" from matching the symbol VERTEX. The white space itself stays
        // as the first character of the body.
        if (body >= source.size() || !IsSpace(source[body]))
        {
            searchFrom = body;
            continue;
        }
        // Find the matching "#endif"; every "#if" before it (also "#ifdef" and "#ifndef")
        // opens one more level. The next-match positions are kept while still ahead.
        size_t position = body;
        size_t nextEndif = source.find("#endif", position);
        size_t nextIf = source.find("#if", position);
        size_t endif = std::string_view::npos;
        int depth = 1;
        while (nextEndif != std::string_view::npos)
        {
            // With no "#if" left, nextIf is npos and this test is false, so the remaining "#endif"
            // marks close the open levels.
            if (nextIf < nextEndif)
            {
                ++depth;
                position = nextIf + 3;
                nextIf = source.find("#if", position);
                continue;
            }
            position = nextEndif + kEndifLength;
            if (--depth == 0)
            {
                endif = nextEndif;
                break;
            }
            nextEndif = source.find("#endif", position);
            if (nextIf < position)
                nextIf = source.find("#if", position);
        }
        if (endif == std::string_view::npos)
            break;
        result.append(source.data() + body, endif - body);
        if (outOutside != nullptr)
        {
            const size_t from = found ? lastEndif + kResumeAfterEndif : 0;
            // Two blocks may touch, as in "#endif#ifdef X". Then from lies one past start, and the
            // subtraction would wrap without this test.
            if (from < start)
                outOutside->append(source.data() + from, start - from);
        }
        found = true;
        lastEndif = endif;
        // Searching resumes behind the whole block, so a nested block of the same symbol is not
        // extracted a second time.
        searchFrom = endif + kEndifLength;
    }
    if (outOutside != nullptr)
    {
        if (!found)
            outOutside->assign(source.data(), source.size());
        else if (lastEndif + kResumeAfterEndif < source.size())
            outOutside->append(source.data() + lastEndif + kResumeAfterEndif,
                               source.size() - lastEndif - kResumeAfterEndif);
    }
    return result;
}
