#pragma once
// Software decoders of ETC, ETC2 and EAC block data, one entry per pair of source family and
// output layout. Each takes (destination, source blocks, image width, image height,
// destination width, destination height); the destination is tightly packed and at least as
// large as the image, and blocks past its right and bottom edges are clipped.
#include <cstdint>

// ETC and ETC2 RGB to 16-bit 5-6-5 and to RGBA32.
void DecodeETCToRGB565(void* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                       int32_t destinationHeight);
void DecodeETCToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                       int32_t destinationHeight);
// ETC2 with punch-through alpha to 16-bit 4-4-4-4 and to RGBA32.
void DecodeETC2PunchthroughToRGBA4444(void* destination, const uint8_t* source, int32_t width, int32_t height,
                                      int32_t destinationWidth, int32_t destinationHeight);
void DecodeETC2PunchthroughToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height,
                                    int32_t destinationWidth, int32_t destinationHeight);
// ETC2 RGBA (an 8-bit alpha block before each colour block) to 4-4-4-4 and to RGBA32.
void DecodeETC2RGBAToRGBA4444(void* destination, const uint8_t* source, int32_t width, int32_t height,
                              int32_t destinationWidth, int32_t destinationHeight);
void DecodeETC2RGBAToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height,
                            int32_t destinationWidth, int32_t destinationHeight);
// EAC R and RG, decoded with the 8-bit definition, to RGBA32 pixels (r, 0, 0, 255) and (r, g, 0, 255).
void DecodeEACRToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height, int32_t destinationWidth,
                        int32_t destinationHeight);
void DecodeEACRGToRGBA32(void* destination, const uint8_t* source, int32_t width, int32_t height,
                         int32_t destinationWidth, int32_t destinationHeight);
