// Copying channels between two layouts, converting component format and dimension.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/logging/Log.h"
#include "core/math/FloatToHalf.h"
#include "core/vertexdata/VertexData.h"

namespace
{
bool IsIntegerFormat(uint32_t format)
{
    // The integer formats must stay one unbroken run in the enum from UInt8 to SInt32; a format
    // inserted between them would be treated as an integer here.
    return format >= kVertexFormatUInt8 && format <= kVertexFormatSInt32;
}

bool IsFloatFormat(uint32_t format)
{
    return format == kVertexFormatFloat || format == kVertexFormatFloat16;
}

bool IsNormalizedByte(uint32_t format)
{
    return format == kVertexFormatColor || format == kVertexFormatUNorm8 || format == kVertexFormatSNorm8;
}

// The pairs of different formats that convert; 16-bit normalised formats never do, nor do
// Color and UNorm8 into each other.
bool IsSupportedConversion(uint32_t from, uint32_t to)
{
    if (IsFloatFormat(from))
        return IsFloatFormat(to) || IsNormalizedByte(to);
    if (IsNormalizedByte(from))
        return IsFloatFormat(to);
    return IsIntegerFormat(from) && IsIntegerFormat(to);
}

// memcpy is used because p is a bare byte position inside a vertex and may not be aligned for the
// type read.
float ReadAsFloat(uint32_t format, const uint8_t* p)
{
    switch (format)
    {
        case kVertexFormatFloat:
        {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        case kVertexFormatFloat16:
        {
            uint16_t h;
            std::memcpy(&h, p, 2);
            return HalfToFloat(h);
        }
        case kVertexFormatColor:
        case kVertexFormatUNorm8: return float(*p) / 255.0f;
        // The factor is about 1/127, so 127 reads as 1 and -127 as -1; -128 comes out near -1.008
        // because nothing clamps it here.
        case kVertexFormatSNorm8: return float(int8_t(*p)) * 0.007874016f;
        default: return 0.0f;
    }
}

void WriteFromFloat(uint32_t format, float value, uint8_t* p)
{
    switch (format)
    {
        case kVertexFormatFloat: std::memcpy(p, &value, 4); break;
        case kVertexFormatFloat16:
        {
            const uint16_t h = FloatToHalf(value);
            std::memcpy(p, &h, 2);
            break;
        }
        case kVertexFormatColor:
        case kVertexFormatUNorm8:
        {
            // Casting a float outside the range of uint8_t is undefined, so the value is clamped
            // first. Adding a half then rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1
            // gives 255.5, cut to 255.
            const float clamped = std::clamp(value, 0.0f, 1.0f);
            *p = uint8_t(clamped * 255.0f + 0.5f);
            break;
        }
        case kVertexFormatSNorm8:
        {
            // Round half up: floor(x * 127 + 0.5). Adding almost -1 to negative values before
            // truncating would do the same in exact arithmetic but rounds wrongly in floats.
            const float scaled = std::floor(std::clamp(value, -1.0f, 1.0f) * 127.0f + 0.5f);
            *p = uint8_t(int8_t(scaled));
            break;
        }
        default: break;
    }
}

int64_t ReadInteger(uint32_t format, const uint8_t* p)
{
    switch (format)
    {
        case kVertexFormatUInt8: return *p;
        case kVertexFormatSInt8: return int8_t(*p);
        case kVertexFormatUInt16:
        {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case kVertexFormatSInt16:
        {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case kVertexFormatUInt32:
        {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
        default:
        {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

void WriteInteger(uint32_t format, int64_t value, uint8_t* p)
{
    // Narrower destinations keep the low bits (little-endian memory).
    const uint64_t bits = uint64_t(value);
    // There is no saturation: 300 from UInt16 is 0x012C and lands in a UInt8 as 0x2C, which is 44.
    // Widening keeps the sign, since -1 from SInt8 arrives with its upper bits set.
    std::memcpy(p, &bits, GetVertexFormatSize(format));
}

// The w a widened channel gets: 1 for positions, 0 otherwise, in the destination format.
void WriteDefaultW(uint32_t format, bool isPosition, uint8_t* p)
{
    // All-zero bytes mean 0 in float, half, normalised and integer formats alike, so memset needs
    // no case per format. Integer channels get 0 even for positions.
    if (IsIntegerFormat(format) || !isPosition)
    {
        std::memset(p, 0, GetVertexFormatSize(format));
        return;
    }
    if (format == kVertexFormatSNorm8)
        *p = 127;
    else
        WriteFromFloat(format, 1.0f, p);
}

// A separate loop for this pair avoids the format switch for each component. The pointers are
// passed by value, so the caller's src and dst still stand at the first vertex afterwards.
void ConvertFloatToHalf(uint32_t count, uint32_t components, const uint8_t* src, uint32_t srcStride, uint8_t* dst,
                        uint32_t dstStride)
{
    for (uint32_t v = 0; v < count; ++v, src += srcStride, dst += dstStride)
    {
        for (uint32_t k = 0; k < components; ++k)
        {
            float f;
            std::memcpy(&f, src + k * 4, 4);
            const uint16_t h = FloatToHalf(f);
            std::memcpy(dst + k * 2, &h, 2);
        }
    }
}
} // namespace

// Works channel by channel with a stride on each side, so the two layouts may interleave channels
// differently. Both buffers must hold vertexCount vertices and must not overlap, because memcpy is
// used. Skipped channels leave the destination bytes as they were.
void CopyConvertChannelData(uint32_t vertexCount, uint32_t channelMask, const StreamInfo sourceStreams[kMaxVertexStreams],
                            const ChannelInfo sourceChannels[kShaderChannelCount], const uint8_t* source,
                            const StreamInfo destinationStreams[kMaxVertexStreams],
                            const ChannelInfo destinationChannels[kShaderChannelCount], uint8_t* destination)
{
    if (vertexCount == 0 || source == nullptr || destination == nullptr)
        return;
    // The shift test ends the loop once no requested channel is left: mask 0x5 handles channels 0
    // and 2 and stops at 3.
    for (int c = 0; c < kShaderChannelCount && (channelMask >> c) != 0; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& S = sourceChannels[c];
        const ChannelInfo& D = destinationChannels[c];
        if (!S.IsValid() || !D.IsValid() || S.stream >= kMaxVertexStreams || D.stream >= kMaxVertexStreams)
            continue;
        const StreamInfo& ss = sourceStreams[S.stream];
        const StreamInfo& ds = destinationStreams[D.stream];
        const uint8_t* src = source + ss.offset + S.offset;
        uint8_t* dst = destination + ds.offset + D.offset;
        const uint32_t srcSize = S.CalcSize();
        const uint32_t dstSize = D.CalcSize();

        if (S.format == D.format)
        {
            // Equal formats need no decoding, so bytes are copied. A narrower destination drops
            // the trailing components, and a wider one gets zero bytes.
            const uint32_t n = std::min(srcSize, dstSize);
            for (uint32_t v = 0; v < vertexCount; ++v, src += ss.stride, dst += ds.stride)
            {
                std::memcpy(dst, src, n);
                if (dstSize > n)
                    std::memset(dst + n, 0, dstSize - n);
            }
            continue;
        }
        // A refused pair leaves this channel of the destination unwritten, and the loop goes on
        // with the next channel.
        if (!IsSupportedConversion(S.format, D.format))
        {
            ErrorStringMsg("Unsupported conversion of vertex data (format %d to %d, dimensions %d to %d)", S.format, D.format,
                           S.dimension, D.dimension);
            continue;
        }
        const uint32_t k = std::min(S.dimension, D.dimension);
        const uint32_t srcComponent = GetVertexFormatSize(S.format);
        const uint32_t dstComponent = GetVertexFormatSize(D.format);
        const bool isPosition = c == kShaderChannelVertex;
        const bool floatToHalf = S.format == kVertexFormatFloat && D.format == kVertexFormatFloat16;
        if (floatToHalf)
            ConvertFloatToHalf(vertexCount, k, src, ss.stride, dst, ds.stride);
        // With no component left to fill, the bulk pass has done everything. Otherwise the loop
        // below goes over the vertices again and, as floatToHalf turns off its first inner loop,
        // writes just the missing components.
        if (floatToHalf && k == D.dimension)
            continue;
        for (uint32_t v = 0; v < vertexCount; ++v, src += ss.stride, dst += ds.stride)
        {
            for (uint32_t i = 0; i < k && !floatToHalf; ++i)
            {
                if (IsIntegerFormat(S.format))
                    WriteInteger(D.format, ReadInteger(S.format, src + i * srcComponent), dst + i * dstComponent);
                else
                    WriteFromFloat(D.format, ReadAsFloat(S.format, src + i * srcComponent), dst + i * dstComponent);
            }
            for (uint32_t i = k; i < D.dimension; ++i)
            {
                // Component 3 is w. Two Float components widened to a four-component Float16
                // position give x, y, 0 and 1: k is 2, so i = 2 writes zero bytes and i = 3 the
                // default w.
                if (i == 3)
                    WriteDefaultW(D.format, isPosition, dst + i * dstComponent);
                else
                    std::memset(dst + i * dstComponent, 0, dstComponent);
            }
        }
    }
}

// The destination must already have its layout and buffer; nothing is allocated, and a null data
// pointer on either side makes the call do nothing.
void CopyConvertChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination)
{
    CopyConvertChannelData(vertexCount, channelMask, source.streams, source.channels, source.data, destination.streams,
                           destination.channels, destination.data);
}
