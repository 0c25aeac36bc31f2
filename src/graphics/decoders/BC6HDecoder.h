#pragma once
// Decoder of unsigned BC6H (high dynamic range, 16 bytes a 4 x 4 block) data into RGBA half
// pixels: red, green and blue as decoded, alpha 1.
#include <cstddef>
#include <cstdint>

// Decodes one 16-byte block into 16 pixels of 4 halves each, row by row.
void DecodeBC6HBlock(const uint8_t* block, uint16_t* pixels);

// Decodes width x height pixels (blocks stored row by row, ceil(width / 4) to a row) into
// rows destinationWidth pixels (8 bytes each) apart. Refuses (false, nothing written) a source shorter than
// its blocks.
bool DecodeBC6H(uint8_t* destination, int32_t destinationWidth, const uint8_t* source, size_t sourceSize, int32_t width,
                int32_t height);
