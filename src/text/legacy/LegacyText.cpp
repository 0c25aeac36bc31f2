/*
 * Stateless helpers for legacy text: one converts its encoding, the other computes the sideways
 * shift of an aligned block.
 */
#include "text/legacy/LegacyText.h"

#include <climits>
#include <cmath>

#include "core/text/UTF8.h"

namespace TextRenderingPrivate
{
std::u16string Utf8ToUtf16(const core::string& text)
{
    const int32_t length = int32_t(std::min<size_t>(text.size(), INT32_MAX / 2));
    // One UTF-16 unit per input byte is enough, because no UTF-8 sequence decodes to more units
    // than it has bytes.
    std::u16string out(size_t(length), u'\0');
    int32_t count = 0;
    if (length == 0 || !ConvertUTF8ToUTF16(text.c_str(), length, reinterpret_cast<uint16_t*>(out.data()), &count))
        count = 0;
    out.resize(size_t(count));
    return out;
}

float AlignmentShift(int32_t alignment, float width, bool pixelCorrect)
{
    if (alignment == 2)
        return width;
    if (alignment != 1)
        return 0.0f;
    const float half = width / 2.0f;
    // A width of 5 gives 3 when pixel correct and 2.5 otherwise.
    return pixelCorrect ? std::floor(half + 0.5f) : half;
}
} // namespace TextRenderingPrivate
