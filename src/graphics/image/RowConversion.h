#pragma once
// Row conversion kernels between uncompressed texture formats. Two families convert: the
// integer family (ARGB32 is its hub: every pair gives the result of going through ARGB32)
// and the float family (half and 32-bit float formats). A conversion is one direct kernel
// or two kernels through an ARGB32 row buffer, chosen once per conversion.
#include <cstdint>
#include <vector>

struct ImageReference;

struct RowConvertArgs
{
    void* destination;
    const void* source;
    int32_t count;
};
typedef void (*RowKernel)(const RowConvertArgs& args);

// 256 entries of trunc(i * 0.299), trunc(i * 0.587), trunc(i * 0.114) in single precision.
struct LuminanceWeights
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
const LuminanceWeights* GetLuminanceTable();

bool IsIntegerFamilyFormat(int32_t format);
bool IsFloatFamilyFormat(int32_t format);

// Direct kernels; null when the pair has none (never from a format to itself).
RowKernel GetIntegerRowKernel(int32_t source, int32_t destination);
RowKernel GetFloatRowKernel(int32_t source, int32_t destination);
RowKernel GetArgb32ToFloatKernel(int32_t destination);
RowKernel GetFloatToArgb32Kernel(int32_t source);

class RowConversion
{
public:
    RowConversion() = default;
    explicit RowConversion(RowKernel direct) : m_First(direct) {}
    RowConversion(RowKernel toArgb32, RowKernel fromArgb32) : m_First(toArgb32), m_Second(fromArgb32), m_TwoStep(true) {}

    bool IsValid() const { return m_First != nullptr && (m_Second != nullptr || !m_TwoStep); }
    bool IsTwoStep() const { return m_TwoStep; }
    // Converts count pixels; the rows must not overlap.
    void ConvertRow(void* destination, const void* source, int32_t count);

private:
    RowKernel m_First = nullptr;
    RowKernel m_Second = nullptr;
    bool m_TwoStep = false;
    // ARGB32 pixels between the two legs: count + 1, the extra one zeroed.
    std::vector<uint8_t> m_Buffer;
};

// The direct kernel when there is one, else the two legs through ARGB32; invalid when a leg
// is missing (formats of neither family).
RowConversion GetRowConversion(int32_t source, int32_t destination);

// Converts min(heights) rows of min(widths) pixels, each image stepping by its own row pitch.
void ConvertImageRows(const ImageReference& destination, const ImageReference& source, RowConversion& conversion);
