/*
 * Turns PVRTC blocks into RGBA32 pixels by enlarging two coarse colour images and mixing them
 * pixel by pixel. DecodePVRTC checks the arguments and the block grid, then builds a PVRTCImage,
 * whose constructor unpacks the mixing weights of the whole grid before Decode runs. Decode
 * interpolates the high and low colours of the four blocks around a pixel and mixes the two
 * results by that pixel's weight. Both passes fetch blocks through BlockAt, which finds them in
 * Morton order. The source is only pointed to, so it must outlive the PVRTCImage.
 */
#include "graphics/decoders/PVRTCDecoder.h"

#include <algorithm>
#include <bit>
#include <vector>

namespace
{
// A colour unpacked to 5-bit red, green, blue and 4-bit alpha.
struct Colour
{
    int r, g, b, a;
};

// One 8-byte block. The colours word holds the high colour in its upper 16 bits and the low colour
// in its lower 16, so its bit 0 is the mode flag.
struct Block
{
    uint32_t modulation;
    uint32_t colours;
};

// The high colour: opaque 5-5-5, or translucent 3-bit alpha and 4-4-4.
Colour UnpackHighColour(uint32_t c)
{
    if (c & 0x8000)
        return {int((c >> 10) & 0x1F), int((c >> 5) & 0x1F), int(c & 0x1F), 0xF};
    // 4-bit channels widen to 5 bits by repeating the top bit below: 9 (1001) becomes 18 | 1 = 19,
    // and 15 becomes 31. Alpha is only shifted, so a translucent colour reaches at most 7 << 1 =
    // 14, never the opaque 15.
    const int r = int((c >> 8) & 0xF), g = int((c >> 4) & 0xF), b = int(c & 0xF);
    return {r << 1 | r >> 3, g << 1 | g >> 3, b << 1 | b >> 3, int((c >> 12) & 0x7) << 1};
}

// The low colour (its bit 0 is the block's mode flag): opaque 5-5-4, or translucent 3-bit
// alpha and 4-4-3.
Colour UnpackLowColour(uint32_t c)
{
    if (c & 0x8000)
    {
        const int b = int((c >> 1) & 0xF);
        return {int((c >> 10) & 0x1F), int((c >> 5) & 0x1F), b << 1 | b >> 3, 0xF};
    }
    // Blue has 3 bits here because bit 0 is the mode flag; its top two bits fill the gap, so 5
    // (101) becomes 20 | 2 = 22.
    const int r = int((c >> 8) & 0xF), g = int((c >> 4) & 0xF), b = int((c >> 1) & 0x7);
    return {r << 1 | r >> 3, g << 1 | g >> 3, b << 2 | b >> 1, int((c >> 12) & 0x7) << 1};
}

// Morton order: row bits in the even positions and column bits in the odd ones up to the
// smaller side, the larger side's remaining high bits above them.
uint32_t MortonIndex(uint32_t column, uint32_t row, uint32_t gridWidth, uint32_t gridHeight)
{
    const uint32_t smaller = std::min(gridWidth, gridHeight);
    uint32_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift)
    {
        if (row & bit)
            index |= 1u << (2 * shift);
        if (column & bit)
            index |= 1u << (2 * shift + 1);
    }
    // In an 8 x 2 grid, column 5 of row 1 interleaves one bit of each to 3, then puts 5 >> 1 = 2
    // above them: 3 | 2 << 2 = 11. Sides that are not powers of two can give indices beyond the
    // grid.
    const uint32_t rest = (gridWidth > gridHeight ? column : row) >> shift;
    return index | rest << (2 * shift);
}

class PVRTCImage
{
public:
    PVRTCImage(const uint8_t* source, int32_t gridWidth, int32_t gridHeight, bool twoBit)
        : m_Source(source), m_GridWidth(gridWidth), m_GridHeight(gridHeight), m_TwoBit(twoBit),
          m_BlockWidth(twoBit ? 8 : 4), m_Width(gridWidth * m_BlockWidth), m_Height(gridHeight * 4),
          m_Weights(size_t(m_Width) * m_Height), m_Punchthrough(size_t(m_Width) * m_Height)
    {
        ComputeWeights();
    }

    // Writes the top-left width x height pixels of the grid. Both must fit within m_Width and
    // m_Height, since the pixel position indexes m_Weights directly.
    void Decode(uint8_t* destination, int32_t destinationWidth, int32_t width, int32_t height)
    {
        // -1 matches no block, so the first pixel loads the corners. Later pixels reload them only
        // when the surrounding blocks change, about once per m_BlockWidth pixels along a row.
        int cachedX = -1, cachedY = -1;
        Colour high[4] = {}, low[4] = {};
        const int halfWidth = m_BlockWidth / 2;
        const int area = m_BlockWidth * 4;
        const int areaShift = std::countr_zero(unsigned(area));
        for (int32_t y = 0; y < height; ++y)
        {
            uint8_t* row = destination + int64_t(y) * destinationWidth * 4;
            for (int32_t x = 0; x < width; ++x)
            {
                // The four blocks whose centres surround the pixel; neighbours wrap.
                const int sx = x - halfWidth + m_Width;
                const int sy = y - 2 + m_Height;
                // Adding the grid's size keeps sx and sy non-negative, which / and % need to round
                // down. On an 8-pixel-wide grid of 4-pixel blocks, x = 0 gives sx = 6, so bx = 1
                // and fx = 2: halfway from the last block, wrapped, to block 0.
                const int bx = (sx / m_BlockWidth) % m_GridWidth;
                const int by = (sy / 4) % m_GridHeight;
                const int fx = sx % m_BlockWidth;
                const int fy = sy % 4;
                if (bx != cachedX || by != cachedY)
                {
                    const int bx1 = (bx + 1) % m_GridWidth;
                    const int by1 = (by + 1) % m_GridHeight;
                    const int corners[4][2] = {{bx, by}, {bx1, by}, {bx, by1}, {bx1, by1}};
                    for (int i = 0; i < 4; ++i)
                    {
                        const Block block = BlockAt(corners[i][0], corners[i][1]);
                        high[i] = UnpackHighColour(block.colours >> 16);
                        low[i] = UnpackLowColour(block.colours & 0xFFFF);
                    }
                    cachedX = bx;
                    cachedY = by;
                }
                // Bilinear weights in the order of corners. They add up to area (16 or 32), and
                // Blend does not divide by it, so its results stay scaled until the 8-bit
                // conversion.
                const int w[4] = {(m_BlockWidth - fx) * (4 - fy), fx * (4 - fy), (m_BlockWidth - fx) * fy, fx * fy};
                const Colour a = Blend(high, w);
                const Colour b = Blend(low, w);
                const size_t at = size_t(y) * m_Width + x;
                const int weight = m_Weights[at];
                // Scaled 5-bit colour and 4-bit alpha to 8 bits: the value's top bits repeat below it.
                auto colour8 = [&](int scaled) { return (scaled >> (areaShift - 3)) + (scaled >> (areaShift + 2)); };
                // With area 16, a full alpha of 15 sums to 240 and gives 240 + 15 = 255; a full
                // colour of 31 sums to 496 and gives 248 + 7 = 255.
                auto alpha8 = [&](int scaled) { return (scaled >> (areaShift - 4)) + (scaled >> areaShift); };
                const int ca[4] = {colour8(a.r), colour8(a.g), colour8(a.b), alpha8(a.a)};
                const int cb[4] = {colour8(b.r), colour8(b.g), colour8(b.b), alpha8(b.a)};
                uint8_t* out = row + size_t(x) * 4;
                // Weight 8 yields the high colour and 0 the low one; with ca = 255, cb = 0 and
                // weight 3 the result is 765 / 8 = 95.
                for (int c = 0; c < 4; ++c)
                    out[c] = uint8_t((cb[c] * 8 + (ca[c] - cb[c]) * weight) / 8);
                // Only alpha is cleared; the colour channels keep their half-and-half mix.
                if (m_Punchthrough[at])
                    out[3] = 0;
            }
        }
    }

private:
    static Colour Blend(const Colour c[4], const int w[4])
    {
        return {c[0].r * w[0] + c[1].r * w[1] + c[2].r * w[2] + c[3].r * w[3],
                c[0].g * w[0] + c[1].g * w[1] + c[2].g * w[2] + c[3].g * w[3],
                c[0].b * w[0] + c[1].b * w[1] + c[2].b * w[2] + c[3].b * w[3],
                c[0].a * w[0] + c[1].a * w[1] + c[2].a * w[2] + c[3].a * w[3]};
    }

    // Bytes are combined lowest first, so the result depends on neither the host's byte order nor
    // the source's alignment. bx and by must already be wrapped into the grid.
    Block BlockAt(int bx, int by) const
    {
        const uint8_t* p = m_Source + size_t(MortonIndex(uint32_t(bx), uint32_t(by), uint32_t(m_GridWidth), uint32_t(m_GridHeight))) * 8;
        const uint32_t modulation = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        const uint32_t colours = uint32_t(p[4]) | uint32_t(p[5]) << 8 | uint32_t(p[6]) << 16 | uint32_t(p[7]) << 24;
        return {modulation, colours};
    }

    // The weight of the high colour, in eighths, for every pixel of the grid.
    void ComputeWeights()
    {
        constexpr int kNormal[4] = {0, 3, 5, 8};
        constexpr int kPunchthrough[4] = {0, 4, 4, 8};
        // 2 bits per pixel, interpolated mode: how each block fills its unstored pixels.
        enum Fill : uint8_t { kStored, kAll, kHorizontal, kVertical };
        std::vector<uint8_t> fill(m_TwoBit ? m_Weights.size() : 0, kStored);
        for (int by = 0; by < m_GridHeight; ++by)
        {
            for (int bx = 0; bx < m_GridWidth; ++bx)
            {
                const Block block = BlockAt(bx, by);
                const bool modeFlag = (block.colours & 1) != 0;
                uint32_t bits = block.modulation;
                for (int y = 0; y < 4; ++y)
                {
                    for (int x = 0; x < m_BlockWidth; ++x)
                    {
                        const size_t at = size_t(by * 4 + y) * m_Width + size_t(bx * m_BlockWidth + x);
                        if (!m_TwoBit)
                        {
                            // 2 bits for each of the 16 pixels, row by row from the lowest bits.
                            // With the mode flag set, values 1 and 2 both weigh 4, and 2 also
                            // makes the pixel transparent.
                            const uint32_t value = (bits >> (2 * (y * 4 + x))) & 3;
                            m_Weights[at] = uint8_t(modeFlag ? kPunchthrough[value] : kNormal[value]);
                            m_Punchthrough[at] = modeFlag && value == 2;
                        }
                        else if (!modeFlag)
                            m_Weights[at] = uint8_t(((bits >> (y * 8 + x)) & 1) * 8);
                    }
                }
                if (!m_TwoBit || !modeFlag)
                    continue;
                // Stored 2-bit values on the checkerboard; bit 0 (and, for the line modes,
                // bit 20) carry the fill mode instead of their value's low bit.
                Fill mode = kAll;
                if (bits & 1)
                {
                    // Bit 20 is read before it is overwritten. It is the low bit of pixel (4, 2)'s
                    // value and takes a copy of bit 21, so that value becomes 0 or 3, which is
                    // weight 0 or 8.
                    mode = (bits & (1u << 20)) ? kVertical : kHorizontal;
                    bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
                }
                // The first pixel's value is rebuilt from its high bit whichever fill mode was
                // chosen: 2 (10) becomes 3 and 1 (01) becomes 0.
                bits = (bits & ~1u) | ((bits >> 1) & 1u);
                for (int y = 0; y < 4; ++y)
                {
                    for (int x = 0; x < m_BlockWidth; ++x)
                    {
                        const size_t at = size_t(by * 4 + y) * m_Width + size_t(bx * m_BlockWidth + x);
                        // Values exist only where x + y is even, 16 in an 8 x 4 block. Shifting on
                        // those pixels alone keeps bits in step with them.
                        if (((x ^ y) & 1) == 0)
                        {
                            m_Weights[at] = uint8_t(kNormal[bits & 3]);
                            bits >>= 2;
                        }
                        else
                            fill[at] = mode;
                    }
                }
            }
        }
        if (!m_TwoBit)
            return;
        // Unstored pixels: the rounded average of their stored neighbours (wrapping).
        auto weightAt = [&](int x, int y) {
            x = (x + m_Width) % m_Width;
            y = (y + m_Height) % m_Height;
            return int(m_Weights[size_t(y) * m_Width + x]);
        };
        // Averaging waits until the whole grid is unpacked, because neighbours can lie in later
        // blocks or across the wrap. The neighbours of an unstored pixel have even x + y, as the
        // grid's sides are even, so they are stored values and no average feeds another.
        std::vector<uint8_t> averaged(m_Weights);
        for (int y = 0; y < m_Height; ++y)
        {
            for (int x = 0; x < m_Width; ++x)
            {
                const size_t at = size_t(y) * m_Width + x;
                const int horizontal = weightAt(x - 1, y) + weightAt(x + 1, y);
                const int vertical = weightAt(x, y - 1) + weightAt(x, y + 1);
                switch (fill[at])
                {
                    // Neighbours 0, 3, 5 and 8 give (16 + 2) / 4 = 4.
                    case kAll: averaged[at] = uint8_t((horizontal + vertical + 2) / 4); break;
                    case kHorizontal: averaged[at] = uint8_t((horizontal + 1) / 2); break;
                    case kVertical: averaged[at] = uint8_t((vertical + 1) / 2); break;
                    default: break;
                }
            }
        }
        m_Weights.swap(averaged);
    }

    const uint8_t* m_Source;
    int m_GridWidth;
    int m_GridHeight;
    bool m_TwoBit;
    // Must stay declared before m_Width, and both sizes before the vectors: members are
    // initialised in declaration order, and these are computed from the earlier ones.
    int m_BlockWidth;
    int m_Width;
    int m_Height;
    // The high colour's share, 0 to 8, row by row over the whole grid rather than the visible
    // image.
    std::vector<uint8_t> m_Weights;
    // Non-zero where alpha is forced to 0; stays zero throughout for 2 bits per pixel.
    std::vector<uint8_t> m_Punchthrough;
};

// Clearing the lowest set bit leaves 0 only for a power of two: 4 & 3 = 0, but 6 & 5 = 4.
bool IsPowerOfTwo(int32_t value) { return value > 0 && (value & (value - 1)) == 0; }
} // namespace

// The division rounds down. At 4 bits per pixel, width 6 gives 1, raised to 2; width 10 also gives
// 2, whose 8 pixels do not cover it, so DecodePVRTC refuses that image.
int32_t GetPVRTCGridWidth(int32_t width, bool twoBitsPerPixel) { return std::max(2, width / (twoBitsPerPixel ? 8 : 4)); }

int32_t GetPVRTCGridHeight(int32_t height) { return std::max(2, height / 4); }

uint64_t GetPVRTCDataSize(int32_t width, int32_t height, bool twoBitsPerPixel)
{
    // Widened before multiplying, so the product is computed in 64 bits. 16 x 16 pixels at 4 bits
    // per pixel take 4 * 4 * 8 = 128 bytes.
    return uint64_t(GetPVRTCGridWidth(width, twoBitsPerPixel)) * uint64_t(GetPVRTCGridHeight(height)) * 8;
}

bool DecodePVRTC(uint8_t* destination, int32_t destinationWidth, const uint8_t* source, size_t sourceSize, int32_t width,
                 int32_t height, bool twoBitsPerPixel)
{
    // The destination's length is not passed in: the caller must provide height rows of
    // destinationWidth pixels, 4 bytes each.
    if (destination == nullptr || source == nullptr || width <= 0 || height <= 0 || destinationWidth < width)
        return false;
    const int32_t gridWidth = GetPVRTCGridWidth(width, twoBitsPerPixel);
    const int32_t gridHeight = GetPVRTCGridHeight(height);
    const int32_t blockWidth = twoBitsPerPixel ? 8 : 4;
    // Morton order indexes a power-of-two grid only; the grid must also hold every pixel.
    if (!IsPowerOfTwo(gridWidth) || !IsPowerOfTwo(gridHeight) || int64_t(gridWidth) * blockWidth < width ||
        int64_t(gridHeight) * 4 < height)
        return false;
    if (sourceSize < GetPVRTCDataSize(width, height, twoBitsPerPixel))
        return false;
    PVRTCImage image(source, gridWidth, gridHeight, twoBitsPerPixel);
    image.Decode(destination, destinationWidth, width, height);
    return true;
}
