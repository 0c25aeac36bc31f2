#pragma once
// ASTC decoding through the astc-encoder library: one decompress-only context per block
// size, made on first use of that size.
#include <cstddef>
#include <cstdint>

// Decodes width x height pixels of square blocks of blockSize (4, 5, 6, 8, 10 or 12) into
// RGBA32 rows destinationWidth pixels apart; false when the library refuses the data.
bool DecodeASTC(uint8_t* destination, int32_t destinationWidth, const uint8_t* source, size_t sourceSize, int32_t width,
                int32_t height, int32_t blockSize);

// How many contexts have been made since start-up (each block size's once).
int32_t GetASTCContextCreationCount();
