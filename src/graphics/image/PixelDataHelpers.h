#pragma once
// Placing a smaller image's data into a larger buffer (block data with zero padding, pixel
// data with edge replication), and rebuilding a two-channel normal map into three.
#include <cstdint>

struct ImageReference;

// Copies the block rows of a width x height image of a block-compressed texture format into
// a buffer laid out for destinationWidth x destinationHeight; zeroFill clears the rest.
void CopyCompressedImagePadded(int32_t format, const uint8_t* source, int32_t width, int32_t height, uint8_t* destination,
                               int32_t destinationWidth, int32_t destinationHeight, bool zeroFill);

// Repeats the last used column and row of the top-left usedWidth x usedHeight pixels over
// the rest of the image.
void PadImageEdges(const ImageReference& image, int32_t usedWidth, int32_t usedHeight);

// Pixels holding the normal's x in alpha and y in green become (x, y, z, 255) bytes.
void ReconstructNormalMapZ(uint8_t* pixels, int32_t pixelCount);
void ReconstructNormalMapZ(const ImageReference& image);
