#include "graphics/formats/GraphicsFormat.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/logging/Log.h"

namespace
{
constexpr uint32_t SwizzleOf(char letter)
{
    switch (letter)
    {
        case 'R': return kFormatSwizzleR;
        case 'G': return kFormatSwizzleG;
        case 'B': return kFormatSwizzleB;
        case 'A': return kFormatSwizzleA;
        case '0': return kFormatSwizzle0;
        default: return kFormatSwizzle1;
    }
}

// A row from its channel sources written as four letters (red, green, blue, alpha source).
constexpr FormatDesc Row(uint8_t bytes, uint8_t bw, uint8_t bh, uint8_t bd, const char* sources, uint8_t colour,
                         uint8_t alpha, uint32_t fallback, uint32_t alphaVariant, uint32_t textureFormat,
                         uint32_t renderTextureFormat, const char* name, uint32_t flags)
{
    return FormatDesc{bytes, bw, bh, bd, SwizzleOf(sources[0]), SwizzleOf(sources[1]), SwizzleOf(sources[2]),
                      SwizzleOf(sources[3]), fallback, alphaVariant, textureFormat, renderTextureFormat, colour, alpha,
                      name, flags};
}

// Rows 1 to 52: thirteen kinds of four rows each (R, RG, RGB, RGBA).
struct ChannelKind
{
    uint8_t componentBytes;
    uint32_t flags;
};
constexpr ChannelKind kChannelKinds[13] = {
    {1, 0x1C}, {1, 0x18}, {1, 0x28}, {1, 0x50}, {1, 0x60}, // 8-bit sRGB, UNorm, SNorm, UInt, SInt
    {2, 0x18}, {2, 0x28}, {2, 0x50}, {2, 0x60},            // 16-bit UNorm, SNorm, UInt, SInt
    {4, 0x50}, {4, 0x60},                                  // 32-bit UInt, SInt
    {2, 0xA0}, {4, 0xA0},                                  // 16-bit and 32-bit SFloat
};
constexpr int kKind32UInt = 9;
constexpr int kKind32SInt = 10;
constexpr int kKindHalf = 11;
constexpr int kKindFloat = 12;

struct LegacyCodes
{
    uint32_t row;
    uint32_t textureFormat;
    uint32_t renderTextureFormat;
};
constexpr LegacyCodes kChannelLegacyCodes[] = {
    {1, 63, 16}, {5, 63, 16}, {2, 62, 25}, {6, 62, 25}, {3, 3, 28}, {7, 3, 28}, {4, 4, 0}, {8, 4, 0},
    {22, 0, 23}, {24, 0, 10}, {32, 0, 24}, {41, 0, 19}, {42, 0, 18}, {44, 0, 17}, {45, 15, 15}, {46, 16, 13},
    {48, 17, 2}, {49, 18, 14}, {50, 19, 12}, {51, 23, 28}, {52, 20, 11},
};

constexpr FormatDesc ChannelRow(uint32_t row)
{
    const int kind = int(row - 1) / 4;
    const int channels = int(row - 1) % 4 + 1;
    const uint32_t rgbaRow = uint32_t(kind * 4 + 4);
    constexpr const char* kSources[4] = {"R001", "RG01", "RGB1", "RGBA"};
    uint32_t fallback = channels == 4 ? 0 : rgbaRow;
    if (kind == kKind32UInt || kind == kKind32SInt)
        fallback = 0;
    else if (kind == kKindFloat && channels < 4)
        fallback = 52;
    else if (kind == kKindHalf && channels == 4)
        fallback = 52;
    uint32_t textureFormat = 0;
    uint32_t renderTextureFormat = kRTFormatCount;
    for (const LegacyCodes& codes : kChannelLegacyCodes)
    {
        if (codes.row == row)
        {
            textureFormat = codes.textureFormat;
            renderTextureFormat = codes.renderTextureFormat;
        }
    }
    return Row(uint8_t(channels * kChannelKinds[kind].componentBytes), 1, 1, 1, kSources[channels - 1],
               uint8_t(std::min(channels, 3)), uint8_t(channels == 4 ? 1 : 0), fallback, rgbaRow, textureFormat,
               renderTextureFormat, "", kChannelKinds[kind].flags);
}

constexpr FormatDesc kOtherRows[] = {
    /*  53 R5G6B5 UNorm */ Row(2, 1, 1, 1, "RGB1", 3, 0, 8, 55, 7, 4, "R5G6B5", 0x1A),
    /*  54 RGB5A1 UNorm */ Row(2, 1, 1, 1, "RGBA", 3, 1, 8, 55, 0, 6, "RGB5A1", 0x1A),
    /*  55 RGBA4 UNorm */ Row(2, 1, 1, 1, "RGBA", 3, 1, 8, 55, 13, 5, "RGBA4", 0x1A),
    /*  56 RGB10A2 UNorm */ Row(4, 1, 1, 1, "RGBA", 3, 1, 0, 56, 0, 8, "RGB10A2", 0x1A),
    /*  57 RGB10A2 UInt */ Row(4, 1, 1, 1, "RGBA", 3, 1, 0, 57, 0, 28, "RGB10A2", 0x52),
    /*  58 RGB10A2 SInt */ Row(4, 1, 1, 1, "RGBA", 3, 1, 0, 58, 0, 28, "RGB10A2", 0x62),
    /*  59 RGB9E5 UFloat */ Row(4, 1, 1, 1, "RGB1", 3, 0, 47, 48, 22, 28, "RGB9E5", 0x92),
    /*  60 RG11B10 UFloat */ Row(4, 1, 1, 1, "RGB1", 3, 0, 47, 48, 0, 22, "RG11B10", 0x92),
    /*  61 Alpha8 UNorm */ Row(1, 1, 1, 1, "000R", 0, 1, 8, 61, 1, 28, "", 0x18),
    /*  62 Alpha16 UNorm */ Row(2, 1, 1, 1, "000R", 0, 1, 61, 62, 9, 28, "", 0x18),
    /*  63 BGR8 sRGB */ Row(3, 1, 1, 1, "BGR1", 3, 0, 3, 64, 8, 28, "", 0x1C),
    /*  64 BGRA8 sRGB */ Row(4, 1, 1, 1, "BGRA", 3, 1, 4, 64, 14, 20, "", 0x1C),
    /*  65 BGR8 UNorm */ Row(3, 1, 1, 1, "BGR1", 3, 0, 7, 66, 8, 28, "", 0x18),
    /*  66 BGRA8 UNorm */ Row(4, 1, 1, 1, "BGRA", 3, 1, 8, 66, 14, 20, "", 0x18),
    /*  67 BGR8 SNorm */ Row(3, 1, 1, 1, "BGR1", 3, 0, 11, 68, 0, 28, "", 0x28),
    /*  68 BGRA8 SNorm */ Row(4, 1, 1, 1, "BGRA", 3, 1, 12, 68, 0, 28, "", 0x28),
    /*  69 BGR8 UInt */ Row(3, 1, 1, 1, "BGR1", 3, 0, 15, 70, 0, 28, "", 0x50),
    /*  70 BGRA8 UInt */ Row(4, 1, 1, 1, "BGRA", 3, 1, 16, 70, 0, 28, "", 0x50),
    /*  71 BGR8 SInt */ Row(3, 1, 1, 1, "BGR1", 3, 0, 19, 72, 0, 28, "", 0x60),
    /*  72 BGRA8 SInt */ Row(4, 1, 1, 1, "BGRA", 3, 1, 20, 72, 0, 28, "", 0x60),
    /*  73 B5G6B5 UNorm */ Row(2, 1, 1, 1, "BGR1", 3, 0, 53, 75, 0, 28, "B5G6B5", 0x1A),
    /*  74 BGR5A1 UNorm */ Row(2, 1, 1, 1, "BGRA", 3, 1, 54, 75, 0, 28, "BGR5A1", 0x1A),
    /*  75 BGRA4 UNorm */ Row(2, 1, 1, 1, "BGRA", 3, 1, 55, 75, 2, 28, "BGRA4", 0x1A),
    /*  76 BGR10A2 UNorm */ Row(4, 1, 1, 1, "BGRA", 3, 1, 56, 76, 0, 28, "BGR10A2", 0x1A),
    /*  77 BGR10A2 UInt */ Row(4, 1, 1, 1, "BGRA", 3, 1, 57, 77, 0, 28, "BGR10A2", 0x52),
    /*  78 BGR10A2XR sRGB */ Row(4, 1, 1, 1, "BGRA", 3, 1, 0, 78, 0, 28, "BGR10A2XR", 0x1E),
    /*  79 BGR10A2XR UNorm */ Row(4, 1, 1, 1, "BGRA", 3, 1, 0, 79, 0, 28, "BGR10A2XR", 0x1A),
    /*  80 BGR10XR sRGB */ Row(4, 1, 1, 1, "BGR1", 3, 0, 0, 82, 0, 28, "BGR10XR", 0x1E),
    /*  81 BGR10XR UNorm */ Row(4, 1, 1, 1, "BGR1", 3, 0, 0, 83, 0, 27, "BGR10XR", 0x1A),
    /*  82 BGRA10XR sRGB */ Row(8, 1, 1, 1, "BGRA", 3, 1, 0, 82, 0, 28, "BGRA10XR", 0x1E),
    /*  83 BGRA10XR UNorm */ Row(8, 1, 1, 1, "BGRA", 3, 1, 0, 83, 0, 26, "BGRA10XR", 0x1A),
    /*  84 ARGB8 sRGB */ Row(4, 1, 1, 1, "ARGB", 3, 1, 4, 84, 5, 28, "", 0x1C),
    /*  85 ARGB8 UNorm */ Row(4, 1, 1, 1, "ARGB", 3, 1, 8, 85, 5, 28, "", 0x18),
    /*  86 ARGB32 SFloat */ Row(16, 1, 1, 1, "ARGB", 3, 1, 52, 86, 6, 28, "", 0xA0),
    /*  87 D16 UInt */ Row(2, 1, 1, 1, "RGBA", 1, 0, 0, 0, 0, 28, "D16 UInt", 0x142),
    /*  88 D24 UInt */ Row(3, 1, 1, 1, "RGBA", 1, 0, 0, 0, 0, 28, "D24 UInt", 0x142),
    /*  89 D24 UInt S8 UInt */ Row(4, 1, 1, 1, "RGBA", 2, 0, 0, 0, 0, 28, "D24 UInt S8 UInt", 0x342),
    /*  90 D32 SFloat */ Row(4, 1, 1, 1, "RGBA", 1, 0, 0, 0, 0, 28, "D32 SFloat", 0x182),
    /*  91 D32 SFloat S8 UInt */ Row(8, 1, 1, 1, "RGBA", 2, 0, 0, 0, 0, 28, "D32 SFloat S8 UInt", 0x382),
    /*  92 S8 UInt */ Row(1, 1, 1, 1, "RGBA", 1, 0, 0, 0, 0, 28, "S8 UInt", 0x242),
    /*  93 RGB Compressed DXT1 sRGB */ Row(8, 4, 4, 1, "RGB1", 3, 0, 4, 97, 10, 28, "DXT1", 0x1D),
    /*  94 RGB Compressed DXT1 UNorm */ Row(8, 4, 4, 1, "RGB1", 3, 0, 8, 98, 10, 28, "DXT1", 0x19),
    /*  95 RGBA Compressed DXT3 sRGB */ Row(16, 4, 4, 1, "RGBA", 3, 1, 4, 95, 11, 28, "DXT3", 0x1D),
    /*  96 RGBA Compressed DXT3 UNorm */ Row(16, 4, 4, 1, "RGBA", 3, 1, 8, 96, 11, 28, "DXT3", 0x19),
    /*  97 RGBA Compressed DXT5 sRGB */ Row(16, 4, 4, 1, "RGBA", 3, 1, 4, 97, 12, 28, "DXT5", 0x1D),
    /*  98 RGBA Compressed DXT5 UNorm */ Row(16, 4, 4, 1, "RGBA", 3, 1, 8, 98, 12, 28, "DXT5", 0x19),
    /*  99 R Compressed BC4 UNorm */ Row(8, 4, 4, 1, "R001", 1, 0, 5, 0, 26, 28, "BC4", 0x19),
    /* 100 R Compressed BC4 SNorm */ Row(8, 4, 4, 1, "R001", 1, 0, 10, 0, 0, 28, "BC4", 0x29),
    /* 101 RG Compressed BC5 UNorm */ Row(16, 4, 4, 1, "RG01", 2, 0, 6, 0, 27, 28, "BC5", 0x19),
    /* 102 RG Compressed BC5 SNorm */ Row(16, 4, 4, 1, "RG01", 2, 0, 10, 0, 0, 28, "BC5", 0x29),
    /* 103 RGB Compressed BC6H UFloat */ Row(16, 4, 4, 1, "RGB1", 3, 0, 48, 0, 24, 28, "BC6H", 0x91),
    /* 104 RGB Compressed BC6H SFloat */ Row(16, 4, 4, 1, "RGB1", 3, 0, 48, 0, 0, 28, "BC6H", 0xA1),
    /* 105 RGBA Compressed BC7 sRGB */ Row(16, 4, 4, 1, "RGBA", 3, 1, 4, 105, 25, 28, "BC7", 0x1D),
    /* 106 RGBA Compressed BC7 UNorm */ Row(16, 4, 4, 1, "RGBA", 3, 1, 8, 106, 25, 28, "BC7", 0x19),
    /* 107 RGB Compressed PVRTC 2BPP sRGB */ Row(32, 16, 8, 1, "RGB1", 3, 0, 4, 111, 30, 28, "PVRTC 2BPP", 0x41D),
    /* 108 RGB Compressed PVRTC 2BPP UNorm */ Row(32, 16, 8, 1, "RGB1", 3, 0, 8, 112, 30, 28, "PVRTC 2BPP", 0x419),
    /* 109 RGB Compressed PVRTC 4BPP sRGB */ Row(32, 8, 8, 1, "RGB1", 3, 0, 4, 113, 32, 28, "PVRTC 4BPP", 0x41D),
    /* 110 RGB Compressed PVRTC 4BPP UNorm */ Row(32, 8, 8, 1, "RGB1", 3, 0, 8, 114, 32, 28, "PVRTC 4BPP", 0x419),
    /* 111 RGBA Compressed PVRTC 2BPP sRGB */ Row(32, 16, 8, 1, "RGBA", 3, 1, 4, 111, 31, 28, "PVRTC 2BPP", 0x41D),
    /* 112 RGBA Compressed PVRTC 2BPP UNorm */ Row(32, 16, 8, 1, "RGBA", 3, 1, 8, 112, 31, 28, "PVRTC 2BPP", 0x419),
    /* 113 RGBA Compressed PVRTC 4BPP sRGB */ Row(32, 8, 8, 1, "RGBA", 3, 1, 4, 113, 33, 28, "PVRTC 4BPP", 0x41D),
    /* 114 RGBA Compressed PVRTC 4BPP UNorm */ Row(32, 8, 8, 1, "RGBA", 3, 1, 8, 114, 33, 28, "PVRTC 4BPP", 0x419),
    /* 115 RGB Compressed ATC UNorm */ Row(8, 4, 4, 1, "RGB1", 3, 0, 8, 116, 35, 28, "ATC", 0x19),
    /* 116 RGBA Compressed ATC UNorm */ Row(16, 4, 4, 1, "RGBA", 3, 1, 8, 116, 36, 28, "ATC", 0x19),
    /* 117 RGB Compressed ETC UNorm */ Row(8, 4, 4, 1, "RGB1", 3, 0, 8, 123, 34, 28, "ETC", 0x419),
    /* 118 RGB Compressed ETC2 sRGB */ Row(8, 4, 4, 1, "RGB1", 3, 0, 4, 122, 45, 28, "ETC2", 0x41D),
    /* 119 RGB Compressed ETC2 UNorm */ Row(8, 4, 4, 1, "RGB1", 3, 0, 8, 123, 45, 28, "ETC2", 0x419),
    /* 120 RGBA Compressed ETC2 punchthrough sRGB */ Row(8, 4, 4, 1, "RGBA", 3, 1, 4, 122, 46, 28, "ETC2 punchthrough", 0x41D),
    /* 121 RGBA Compressed ETC2 punchthrough UNorm */ Row(8, 4, 4, 1, "RGBA", 3, 1, 8, 123, 46, 28, "ETC2 punchthrough", 0x419),
    /* 122 RGBA Compressed ETC2 sRGB */ Row(16, 4, 4, 1, "RGBA", 3, 1, 4, 122, 47, 28, "ETC2", 0x41D),
    /* 123 RGBA Compressed ETC2 UNorm */ Row(16, 4, 4, 1, "RGBA", 3, 1, 8, 123, 47, 28, "ETC2", 0x419),
    /* 124 R Compressed EAC UNorm */ Row(8, 4, 4, 1, "R001", 1, 0, 5, 0, 41, 28, "EAC", 0x419),
    /* 125 R Compressed EAC SNorm */ Row(8, 4, 4, 1, "R001", 1, 0, 10, 0, 42, 28, "EAC", 0x429),
    /* 126 RG Compressed EAC UNorm */ Row(16, 4, 4, 1, "RG01", 2, 0, 6, 0, 43, 28, "EAC", 0x419),
    /* 127 RG Compressed EAC SNorm */ Row(16, 4, 4, 1, "RG01", 2, 0, 10, 0, 44, 28, "EAC", 0x429),
    /* 128 RGBA Compressed ASTC4X4 sRGB */ Row(16, 4, 4, 1, "RGBA", 3, 1, 4, 128, 48, 28, "ASTC4X4", 0x1D),
    /* 129 RGBA Compressed ASTC4X4 UNorm */ Row(16, 4, 4, 1, "RGBA", 3, 1, 8, 129, 48, 28, "ASTC4X4", 0x19),
    /* 130 RGBA Compressed ASTC5X5 sRGB */ Row(16, 5, 5, 1, "RGBA", 3, 1, 4, 130, 49, 28, "ASTC5X5", 0x1D),
    /* 131 RGBA Compressed ASTC5X5 UNorm */ Row(16, 5, 5, 1, "RGBA", 3, 1, 8, 131, 49, 28, "ASTC5X5", 0x19),
    /* 132 RGBA Compressed ASTC6X6 sRGB */ Row(16, 6, 6, 1, "RGBA", 3, 1, 4, 132, 50, 28, "ASTC6X6", 0x1D),
    /* 133 RGBA Compressed ASTC6X6 UNorm */ Row(16, 6, 6, 1, "RGBA", 3, 1, 8, 133, 50, 28, "ASTC6X6", 0x19),
    /* 134 RGBA Compressed ASTC8X8 sRGB */ Row(16, 8, 8, 1, "RGBA", 3, 1, 4, 134, 51, 28, "ASTC8X8", 0x1D),
    /* 135 RGBA Compressed ASTC8X8 UNorm */ Row(16, 8, 8, 1, "RGBA", 3, 1, 8, 135, 51, 28, "ASTC8X8", 0x19),
    /* 136 RGBA Compressed ASTC10X10 sRGB */ Row(16, 10, 10, 1, "RGBA", 3, 1, 4, 136, 52, 28, "ASTC10X10", 0x1D),
    /* 137 RGBA Compressed ASTC10X10 UNorm */ Row(16, 10, 10, 1, "RGBA", 3, 1, 8, 137, 52, 28, "ASTC10X10", 0x19),
    /* 138 RGBA Compressed ASTC12X12 sRGB */ Row(16, 12, 12, 1, "RGBA", 3, 1, 4, 138, 53, 28, "ASTC12X12", 0x1D),
    /* 139 RGBA Compressed ASTC12X12 UNorm */ Row(16, 12, 12, 1, "RGBA", 3, 1, 8, 139, 53, 28, "ASTC12X12", 0x19),
    /* 140 YUV */ Row(2, 2, 2, 2, "0001", 3, 0, 0, 0, 21, 28, "YUV", 0x0),
    /* 141 RGBA4 UNorm */ Row(2, 1, 1, 1, "RGBA", 3, 1, 55, 141, 13, 7, "RGBA4", 0x1A),
    /* 142 RGBA4 UNorm */ Row(2, 1, 1, 1, "RGBA", 3, 1, 55, 142, 13, 9, "RGBA4", 0x1A),
    /* 143 RGBA4 */ Row(2, 1, 1, 1, "RGBA", 3, 1, 55, 0, 13, 1, "RGBA4", 0x11A),
    /* 144 RGBA4 */ Row(2, 1, 1, 1, "RGBA", 3, 1, 55, 0, 13, 3, "RGBA4", 0x11A),
    /* 145 YUV */ Row(2, 2, 2, 2, "0001", 3, 0, 0, 0, 0, 21, "Video", 0x0),
};
static_assert(std::size(kOtherRows) == kGraphicsFormatCount - 53);

constexpr std::array<FormatDesc, kGraphicsFormatCount> MakeFormatTable()
{
    std::array<FormatDesc, kGraphicsFormatCount> table{};
    table[0] = Row(0, 0, 0, 0, "0001", 0, 0, 0, 0, 0, kRTFormatCount, "None", 0);
    for (uint32_t row = 1; row <= 52; ++row)
        table[row] = ChannelRow(row);
    for (uint32_t row = 53; row < kGraphicsFormatCount; ++row)
        table[row] = kOtherRows[row - 53];
    return table;
}
// Constant data, so there is nothing to build at run time and no first-use race.
constinit const std::array<FormatDesc, kGraphicsFormatCount> kFormatTable = MakeFormatTable();

struct FormatPair
{
    uint32_t linear;
    uint32_t sRGB;
};
constexpr FormatPair kTextureFormatTable[kTexFormatTotalCount] = {
    {0, 0}, {61, 0}, {75, 0}, {7, 3}, {8, 4}, {85, 84}, {86, 0}, {53, 0}, {65, 63}, {62, 0},            // 0-9
    {94, 93}, {96, 95}, {98, 97}, {55, 0}, {66, 64}, {45, 0}, {46, 0}, {48, 0}, {49, 0}, {50, 0},      // 10-19
    {52, 0}, {140, 0}, {59, 0}, {51, 0}, {103, 0}, {106, 105}, {99, 0}, {101, 0}, {94, 93}, {98, 97},  // 20-29
    {108, 107}, {112, 111}, {110, 109}, {114, 113}, {117, 118}, {115, 0}, {116, 0}, {0, 0}, {0, 0},    // 30-38
    {0, 0}, {0, 0}, {124, 0}, {125, 0}, {126, 0}, {127, 0}, {119, 118}, {121, 120}, {123, 122},        // 39-47
    {129, 128}, {131, 130}, {133, 132}, {135, 134}, {137, 136}, {139, 138},                            // 48-53
    {129, 128}, {131, 130}, {133, 132}, {135, 134}, {137, 136}, {139, 138},                            // 54-59
    {117, 0}, {123, 0}, {6, 6}, {5, 5}, {117, 118}, {123, 122},                                        // 60-65
};

constexpr FormatPair kRenderTextureFormatTable[kRTFormatCount] = {
    {8, 4}, {143, 0}, {48, 0}, {144, 0}, {53, 0}, {55, 0}, {54, 0}, {141, 0}, {56, 0}, {142, 0},
    {24, 0}, {52, 0}, {50, 0}, {46, 0}, {49, 0}, {45, 0}, {5, 0}, {44, 0}, {42, 0}, {41, 0},
    {66, 64}, {145, 0}, {60, 0}, {22, 0}, {32, 0}, {6, 2}, {83, 82}, {81, 80},
};

constexpr MultisampleUsage kMultisampleUsage[4] = {{4, 1}, {5, 2}, {6, 4}, {7, 8}};

GraphicsFormat PickFormat(const FormatPair& pair, bool sRGB)
{
    return GraphicsFormat(sRGB && pair.sRGB != 0 ? pair.sRGB : pair.linear);
}

bool HasFlag(uint32_t format, uint32_t flag)
{
    return (GetGraphicsFormatDesc(format).flags & flag) != 0;
}

// Bytes per component of a row; 0 when it has no components.
uint32_t BytesPerComponent(const FormatDesc& desc)
{
    const uint32_t components = uint32_t(desc.colorComponents) + desc.alphaComponents;
    return components == 0 ? 0 : desc.blockSize / components;
}
} // namespace

const FormatDesc& GetGraphicsFormatDesc(uint32_t format)
{
    return kFormatTable[format < kGraphicsFormatCount ? format : 0];
}

GraphicsFormat GetGraphicsFormat(TextureFormat format, bool sRGB)
{
    if (format < 0 || format >= kTexFormatTotalCount)
        return kFormatNone;
    return PickFormat(kTextureFormatTable[format], sRGB);
}

GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, bool sRGB)
{
    if (format < 0 || format >= kRTFormatCount)
        return kFormatNone;
    return PickFormat(kRenderTextureFormatTable[format], sRGB);
}

TextureFormat GetTextureFormat(uint32_t format) { return TextureFormat(GetGraphicsFormatDesc(format).textureFormat); }

RenderTextureFormat GetRenderTextureFormat(uint32_t format)
{
    return RenderTextureFormat(GetGraphicsFormatDesc(format).renderTextureFormat);
}

uint32_t GetBlockSize(uint32_t format) { return GetGraphicsFormatDesc(format).blockSize; }
uint32_t GetColorComponentCount(uint32_t format) { return GetGraphicsFormatDesc(format).colorComponents; }
uint32_t GetAlphaComponentCount(uint32_t format) { return GetGraphicsFormatDesc(format).alphaComponents; }

bool IsCompressedFormat(uint32_t format) { return HasFlag(format, kFormatPropertyBlockCompressed); }
bool IsSRGBFormat(uint32_t format) { return HasFlag(format, kFormatPropertySRGB); }
bool IsDepthFormat(uint32_t format) { return HasFlag(format, kFormatPropertyDepth); }
bool IsStencilFormat(uint32_t format) { return HasFlag(format, kFormatPropertyStencil); }
bool IsFloatFormat(uint32_t format) { return HasFlag(format, kFormatPropertyIEEE754); }

bool IsAlphaOnlyFormat(uint32_t format)
{
    const FormatDesc& desc = GetGraphicsFormatDesc(format);
    return desc.alphaComponents == 1 && desc.colorComponents == 0;
}

bool IsHalfFormat(uint32_t format)
{
    const FormatDesc& desc = GetGraphicsFormatDesc(format);
    return (desc.flags & kFormatPropertyIEEE754) != 0 && BytesPerComponent(desc) == 2;
}

bool IsFloat32Format(uint32_t format)
{
    const FormatDesc& desc = GetGraphicsFormatDesc(format);
    return (desc.flags & kFormatPropertyIEEE754) != 0 && BytesPerComponent(desc) == 4;
}

bool IsUnnormalizedFormat(uint32_t format)
{
    const uint32_t flags = GetGraphicsFormatDesc(format).flags;
    return (flags & kFormatPropertyNormalized) == 0 || (flags & kFormatPropertyInteger) != 0;
}

uint32_t GetMinimumDimension(uint32_t format)
{
    const FormatDesc& desc = GetGraphicsFormatDesc(format);
    if ((desc.flags & kFormatPropertyMinimumOneBlock) == 0)
        return 1;
    return std::max({desc.blockWidth, desc.blockHeight, desc.blockDepth});
}

uint64_t ComputeGraphicsImageSize(int32_t width, int32_t height, uint32_t format)
{
    if (width < 1 || height < 1)
        return 0;
    const FormatDesc& desc = GetGraphicsFormatDesc(format);
    const int64_t minimum = GetMinimumDimension(format);
    const int64_t w = std::max<int64_t>(width, minimum);
    const int64_t h = std::max<int64_t>(height, minimum);
    const bool bitRule = (format >= 107 && format <= 127) && format != 115 && format != 116;
    if (bitRule)
    {
        // PVRTC, ETC, ETC2 and EAC: sized by bits per pixel, raised to one block.
        const int64_t bits = (int64_t(desc.blockSize) * 8 / desc.blockWidth) / desc.blockHeight;
        return uint64_t((bits * std::max<int64_t>(w, desc.blockWidth) * std::max<int64_t>(h, desc.blockHeight) + 7) / 8);
    }
    if (desc.flags & kFormatPropertyBlockCompressed)
    {
        const int64_t bw = desc.blockWidth;
        const int64_t bh = desc.blockHeight;
        return uint64_t(((h + bh - 1) / bh) * ((w + bw - 1) / bw) * desc.blockSize);
    }
    return uint64_t(w * h * desc.blockSize);
}

uint64_t ComputeGraphicsImageSize3D(int32_t width, int32_t height, int32_t depth, uint32_t format)
{
    return ComputeGraphicsImageSize(width, height, format) * uint64_t(std::max(depth, 0));
}

core::string GetGraphicsFormatName(uint32_t format)
{
    if (format >= kGraphicsFormatCount || format == 0)
        return core::string("None");
    if (format == 140 || format == 145)
        return core::string("YUV");
    const FormatDesc& desc = GetGraphicsFormatDesc(format);
    core::string name;
    if (desc.flags & kFormatPropertyPacked)
        name = desc.name;
    else if (IsAlphaOnlyFormat(format))
        name = "Alpha";
    else
    {
        constexpr char kLetters[4] = {'R', 'G', 'B', 'A'};
        for (uint32_t source : {desc.swizzleR, desc.swizzleG, desc.swizzleB, desc.swizzleA})
        {
            if (source < 4)
                name += kLetters[source];
        }
    }
    if (desc.flags & kFormatPropertyBlockCompressed)
    {
        name += " Compressed ";
        name += desc.name;
    }
    else if ((desc.flags & kFormatPropertyPacked) == 0)
    {
        const uint32_t components = uint32_t(desc.colorComponents) + desc.alphaComponents;
        const uint32_t bits = components == 0 ? 0 : desc.blockSize * 8u / components;
        name += std::to_string(bits).c_str();
    }
    if ((desc.flags & (kFormatPropertyDepth | kFormatPropertyStencil)) == 0)
    {
        const uint32_t flags = desc.flags;
        const bool isUnsigned = (flags & kFormatPropertyUnsigned) != 0;
        const bool isSigned = (flags & kFormatPropertySigned) != 0;
        const bool isFloat = (flags & kFormatPropertyIEEE754) != 0;
        const bool isNormalized = (flags & kFormatPropertyNormalized) != 0;
        const bool unnormalized = IsUnnormalizedFormat(format);
        if (flags & kFormatPropertySRGB)
            name += " sRGB";
        else if (isFloat && isUnsigned)
            name += " UFloat";
        else if (isFloat && isSigned)
            name += " SFloat";
        else if (isNormalized && isUnsigned)
            name += " UNorm";
        else if (isNormalized && isSigned)
            name += " SNorm";
        else if (unnormalized && isUnsigned)
            name += " UInt";
        else if (unnormalized && isSigned)
            name += " SInt";
    }
    return name;
}

void WarnFormatDecompressed(uint32_t format)
{
    const core::string name = GetGraphicsFormatName(format);
    PrintConsole("WARNING: %s format is not supported, decompressing texture\n", name.c_str());
}

const MultisampleUsage& GetMultisampleUsage(int level)
{
    return kMultisampleUsage[level >= 0 && level < 4 ? level : 0];
}
