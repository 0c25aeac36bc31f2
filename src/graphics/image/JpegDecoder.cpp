/*
 * Decodes a JPEG stream in two steps that share one heap-allocated library state. ReadHeader
 * builds that state, feeds it through a custom input source and publishes the width and height;
 * Decode then writes scanlines straight into the caller's memory and releases the state. A library
 * error goes through JpegErrorExit to the setjmp of whichever guarded function is running, which
 * returns false so that its caller can clean up and mark the decoder failed. ReadHeader must come
 * first, and one header serves one Decode.
 */
#include "graphics/image/JpegDecoder.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include <csetjmp>

#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormat.h"

namespace
{
constexpr size_t kJpegSourceBufferSize = 65536;

// The library only knows pub, and the callbacks cast its address back to this struct, so pub has
// to stay the first member.
struct JpegErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    ImageDecoder* decoder;
};

// As with the error manager, pub comes first so that info->src can be cast back to the whole
// struct.
struct JpegSource
{
    jpeg_source_mgr pub;
    ImageDecoder* decoder;
    JOCTET* buffer;
};
} // namespace

struct JpegDecoder::State
{
    // info.err points at error.pub in this same block, so a State must stay at its address once
    // ReadHeader has wired it up.
    jpeg_decompress_struct info;
    JpegErrorManager error;
};

// libjpeg reports errors by long jump. Each setjmp below sits in a small function whose frame
// holds nothing with a destructor; the library state is released by the caller afterwards.
namespace
{
// The library's message goes to the decoder, which reports it when the load fails.
void JpegOutputMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    reinterpret_cast<JpegErrorManager*>(info->err)->decoder->SetLibraryMessage(text);
}

// The library expects this callback not to return. The message is handed over before the jump, and
// the value 1 makes setjmp return non-zero, which selects the failure path there.
[[noreturn]] void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Nothing to set up or tear down: InstallJpegSource has already filled the first buffer, and the
// buffer belongs to the library's pool.
void InitJpegSource(j_decompress_ptr) {}
void TermJpegSource(j_decompress_ptr) {}

// Short reads end the data with an end-of-image marker, so the library never waits for more.
boolean FillJpegSource(j_decompress_ptr info)
{
    JpegSource& source = *reinterpret_cast<JpegSource*>(info->src);
    size_t count = source.decoder->ReadSource(source.buffer, kJpegSourceBufferSize);
    // A read of 65535 bytes puts the marker at indices 65535 and 65536, which is why the buffer is
    // larger than the read size. An empty read still yields two bytes, so the library always gets
    // some input.
    if (count < kJpegSourceBufferSize)
    {
        source.buffer[count++] = 0xFF;
        source.buffer[count++] = JPEG_EOI;
    }
    source.pub.next_input_byte = source.buffer;
    source.pub.bytes_in_buffer = count;
    return TRUE;
}

// Skips across refills: with 40 bytes buffered, skipping 100 drops those 40, refills and advances
// 60. Each refill supplies at least the two marker bytes, so the loop ends even after the stream
// has run out.
void SkipJpegSource(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr& source = *info->src;
    size_t remaining = size_t(count);
    while (remaining > source.bytes_in_buffer)
    {
        remaining -= source.bytes_in_buffer;
        FillJpegSource(info);
    }
    source.next_input_byte += remaining;
    source.bytes_in_buffer -= remaining;
}

// In the library's permanent pool, so it goes with the decompression object. Two spare
// bytes hold the end-of-image marker behind a full read.
void InstallJpegSource(j_decompress_ptr info, ImageDecoder* decoder)
{
    JpegSource* source = static_cast<JpegSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSource)));
    source->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kJpegSourceBufferSize + 2));
    source->decoder = decoder;
    source->pub.init_source = &InitJpegSource;
    source->pub.fill_input_buffer = &FillJpegSource;
    source->pub.skip_input_data = &SkipJpegSource;
    source->pub.resync_to_restart = &jpeg_resync_to_restart;
    source->pub.term_source = &TermJpegSource;
    info->src = &source->pub;
    // Filled here because the init callback does nothing.
    FillJpegSource(info);
}

bool ReadJpegHeaderGuarded(JpegDecoder::State* state, ImageDecoder* decoder)
{
    // Armed before the decompression object is created, since creating it can already raise an
    // error.
    if (setjmp(state->error.jump))
        return false;
    jpeg_create_decompress(&state->info);
    InstallJpegSource(&state->info, decoder);
    return jpeg_read_header(&state->info, TRUE) == JPEG_HEADER_OK;
}

bool DecodeJpegGuarded(JpegDecoder::State* state, J_COLOR_SPACE space, int components, uint8_t* destination, int32_t rowBytes,
                       bool flip)
{
    jpeg_decompress_struct* info = &state->info;
    if (setjmp(state->error.jump))
        return false;
    info->out_color_space = space;
    if (!jpeg_start_decompress(info))
        return false;
    const JDIMENSION height = info->output_height;
    // The size of one row is checked against rowBytes, but the height of the destination is not
    // known here: the caller must provide image_height rows.
    if (info->output_components != components || size_t(info->output_width) * size_t(components) > size_t(rowBytes) ||
        height != info->image_height)
        return false;
    while (info->output_scanline < height)
    {
        const JDIMENSION line = info->output_scanline;
        JSAMPROW row = destination + size_t(rowBytes) * (flip ? height - 1 - line : line);
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

// The component count has to match what the library emits for the colour space, because
// DecodeJpegGuarded compares the two. Formats outside the list make Decode fail before the library
// starts.
bool JpegColorSpaceForFormat(int32_t format, J_COLOR_SPACE& space, int& components)
{
    switch (format)
    {
        case kTexFormatRGB24: space = JCS_RGB; components = 3; return true;
        case kTexFormatRGBA32: space = JCS_EXT_RGBA; components = 4; return true;
        case kTexFormatARGB32: space = JCS_EXT_ARGB; components = 4; return true;
        case kTexFormatBGR24: space = JCS_EXT_BGR; components = 3; return true;
        case kTexFormatBGRA32: space = JCS_EXT_BGRA; components = 4; return true;
        default: return false;
    }
}
} // namespace

JpegDecoder::~JpegDecoder() { Release(); }

void JpegDecoder::Release()
{
    // Makes repeated calls harmless, so ReadHeader, Decode and the destructor can all call this
    // without checking.
    if (m_State == nullptr)
        return;
    jpeg_destroy_decompress(&m_State->info);
    TOLVA_FREE(kMemTempAlloc, m_State);
    m_State = nullptr;
}

void JpegDecoder::ReadHeader()
{
    Release();
    m_State = static_cast<State*>(TOLVA_MALLOC(kMemTempAlloc, sizeof(State)));
    // Zeroed so that Release can destroy the object even when its creation failed part way.
    std::memset(m_State, 0, sizeof(State));
    m_State->info.err = jpeg_std_error(&m_State->error.pub);
    // Set after jpeg_std_error, which fills in the default callbacks and would overwrite these.
    m_State->error.pub.error_exit = &JpegErrorExit;
    m_State->error.pub.output_message = &JpegOutputMessage;
    m_State->error.decoder = this;
    if (!ReadJpegHeaderGuarded(m_State, this) || m_State->info.image_height == 0)
    {
        Release();
        MarkFailed();
        return;
    }
    m_Width = m_State->info.image_width;
    m_Height = m_State->info.image_height;
}

void JpegDecoder::Decode(uint8_t* destination, int32_t rowBytes, uint32_t flags, int32_t textureFormat)
{
    if (m_Failed || m_State == nullptr)
        return;
    J_COLOR_SPACE space = JCS_RGB;
    int components = 0;
    // The checks run left to right, so decompression only starts with a destination, a positive
    // row size and a supported format.
    const bool decoded = destination != nullptr && rowBytes > 0 && JpegColorSpaceForFormat(textureFormat, space, components) &&
                         DecodeJpegGuarded(m_State, space, components, destination, rowBytes, (flags & kImageDecodeFlipVertically) != 0);
    Release();
    if (!decoded)
        MarkFailed();
}
