#pragma once
// The vertex format of canvas geometry and the writer that fills a canvas's vertex and index
// buffers from its draw records. Each vertex holds position, the optional normal, colour,
// UV0, the optional UV1 to UV3 and the optional tangent, in that order; indices are 16-bit
// and relative to the first vertex of their sub-batch.
#include <cstddef>
#include <cstdint>

namespace UI
{
struct CanvasDrawRecord;

// The canvas's additional shader channel bits.
enum CanvasShaderChannels : int32_t
{
    kCanvasChannelUV1 = 1,
    kCanvasChannelUV2 = 2,
    kCanvasChannelUV3 = 4,
    kCanvasChannelNormal = 8,
    kCanvasChannelTangent = 16,
};

// Device channel mask of a channel set: position, colour and UV0 always, then the extras.
uint32_t CanvasVertexChannelMask(int32_t channels);
// Bytes per vertex: 24 without extra channels, 76 with all of them.
uint32_t CanvasVertexStride(int32_t channels);

// Where the writer puts its output and how the vertices look.
struct CanvasVertexOutput
{
    uint8_t* vertices = nullptr;
    size_t vertexBytes = 0;
    uint16_t* indices = nullptr;
    size_t indexBytes = 0;
    int32_t channels = 0;
    bool linearColorSpace = false;
};

// Writes the valid draw records one after the other. Nothing is written past either mapped
// size, and a record whose vertex or index range lies outside its mesh data writes zeros.
void WriteCanvasGeometry(const CanvasDrawRecord* records, size_t count, const CanvasVertexOutput& output);

// 8-bit gamma value to 8-bit-precision linear value (0..1).
float CanvasGammaByteToLinear(uint8_t value);
} // namespace UI
