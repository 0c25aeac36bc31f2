#pragma once
// PNG decoding through libpng. Any library error marks the decoder failed and releases the
// library's structures: errors never leave the decoder.
#include "graphics/image/ImageDecoder.h"

class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;

    // Reads the signature and the chunks up to the image data; takes the size from IHDR.
    void ReadHeader() override;
    // Texture formats 14 (B, G, R, A), 5 (A, R, G, B) and 4 (R, G, B, A); every image type
    // ends as 8-bit samples with alpha (255 where the file has none).
    void Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t textureFormat) override;

private:
    void Release();

    // libpng's read and info structures (png_structp, png_infop).
    void* m_Png = nullptr;
    void* m_Info = nullptr;
};
