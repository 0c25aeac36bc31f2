#pragma once
// The common face of the PNG and JPEG decoders: open over a reader, read the header, decode
// once into caller memory. A decoder lives for one call on the stack; once failed it
// decodes nothing and reports width and height 0.
#include <cstddef>
#include <cstdint>

#include "core/strings/String.h"

// Copies up to `count` bytes into `destination`; answers how many it copied (0 at the end).
typedef size_t (*ImageReadFunction)(void* context, void* destination, size_t count);

// Bytes held in memory, read front to back.
struct MemorySource
{
    const uint8_t* data;
    size_t remaining;
};
size_t MemorySourceRead(void* source, void* destination, size_t count);

// Decode flags.
enum ImageDecodeFlags : uint32_t
{
    // The image's first row goes to the destination's last row (textures are bottom-up).
    kImageDecodeFlipVertically = 1,
};

class ImageDecoder
{
public:
    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Stores the reader, then reads the header.
    void Open(ImageReadFunction reader, void* context)
    {
        m_Reader = reader;
        m_ReaderContext = context;
        ReadHeader();
    }
    virtual void ReadHeader() = 0;
    // Writes the image in the texture format's layout; rows are `rowBytes` apart. Fails the
    // decoder for a layout it does not write.
    virtual void Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t textureFormat) = 0;

    bool HasFailed() const { return m_Failed; }
    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    // What the library said last before it gave up; empty when it said nothing.
    const core::string& GetLibraryMessage() const { return m_LibraryMessage; }

    // For the libraries' callbacks: the next bytes of the source, and what the library said.
    size_t ReadSource(void* destination, size_t count)
    {
        return m_Reader != nullptr ? m_Reader(m_ReaderContext, destination, count) : 0;
    }
    void SetLibraryMessage(const char* text) { m_LibraryMessage = text != nullptr ? text : ""; }

protected:
    ImageDecoder() = default;
    void MarkFailed()
    {
        m_Failed = true;
        m_Width = m_Height = 0;
    }

    bool m_Failed = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    void* m_ReaderContext = nullptr;
    ImageReadFunction m_Reader = nullptr;
    core::string m_LibraryMessage;
};
