#pragma once
// JPEG decoding through libjpeg-turbo. Library errors long-jump back into the decoder, which
// then counts as failed; a stream that stops early is ended with an end-of-image marker, so
// what arrived still decodes.
#include "graphics/image/ImageDecoder.h"

class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder() = default;
    ~JpegDecoder() override;

    // Needs a complete header with a frame; height 0 fails.
    void ReadHeader() override;
    // Texture formats 3 (R, G, B), 4 (R, G, B, A), 5 (A, R, G, B), 8 (B, G, R) and 14
    // (B, G, R, A), alpha 255. The library state is released afterwards, whatever happened.
    void Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t textureFormat) override;

    struct State;

private:
    void Release();

    // The decompression object and its error manager.
    State* m_State = nullptr;
};
