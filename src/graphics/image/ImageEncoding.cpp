/*
 * Turns an image's pixels into a complete PNG, JPEG or EXR file appended to a byte array. Each
 * public encoder refuses an image without pixels, brings it into a layout its library accepts
 * through InFormat, takes the rows from last to first, and collects the file through AppendBytes.
 * libpng and libjpeg hand over their bytes through callbacks during compression, whereas tinyexr
 * returns one finished block that is copied and freed. Library errors are logged and make the
 * encoder answer false.
 */
#include "graphics/image/ImageEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <tinyexr.h>

#include <csetjmp>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"

namespace
{
// Appends, growing to the larger of the need and one and a half times the capacity.
void AppendBytes(dynamic_array<uint8_t>& output, const uint8_t* bytes, size_t count)
{
    const size_t needed = output.size() + count;
    if (needed > output.capacity())
    {
        // Growing by half keeps a library's many small writes from reallocating each time: with
        // capacity 4096, size 4000 and 200 more bytes, the need is 4200 but 6144 are reserved.
        const size_t grown = output.capacity() + output.capacity() / 2;
        output.reserve(needed > grown ? needed : grown);
    }
    const size_t start = output.size();
    output.resize_uninitialized(needed);
    if (count != 0)
        std::memcpy(output.data() + start, bytes, count);
}

// The image itself when it already is of the format, else a converted copy in `converted`.
const ImageReference& InFormat(const ImageReference& image, int32_t format, Image& converted)
{
    // The result refers to the caller's image or to `converted`, so both must outlive its use. A
    // conversion that gets no buffer gives null data, which the encoders test before reading rows.
    if (image.GetFormat() == format)
        return image;
    converted.ReformatImage(image.GetWidth(), image.GetHeight(), format);
    converted.BlitImage(image, kBlitCopy);
    return converted;
}

// A view can have positive sizes and still null data, so the pointer is tested as well as the
// sizes. The encoder's name is only for the message.
bool HasPixels(const ImageReference& image, const char* encoder)
{
    if (image.GetImageData() != nullptr && image.GetWidth() > 0 && image.GetHeight() > 0)
        return true;
    ErrorStringMsg("%s: the image has no pixels (format %d, %d x %d)", encoder, int(image.GetFormat()), int(image.GetWidth()),
                   int(image.GetHeight()));
    return false;
}

// ---- PNG -------------------------------------------------------------------------------------
// libpng and libjpeg report errors by long jump. Each setjmp below sits in a small function
// whose frame holds nothing with a destructor; the library state is released afterwards.

void WritePNGData(png_structp png, png_bytep data, size_t length)
{
    // The io pointer is the output array that WritePNG registered with png_set_write_fn.
    AppendBytes(*static_cast<dynamic_array<uint8_t>*>(png_get_io_ptr(png)), data, length);
}

// Nothing to do, as the bytes are already in the array. It is still registered, because libpng
// would otherwise use its default flush, which expects a FILE.
void FlushPNGData(png_structp) {}

// libpng requires that its error handler does not return. The jump lands at the setjmp in
// WritePNGGuarded, which then answers false.
[[noreturn]] void PNGWriteError(png_structp png, png_const_charp message)
{
    ErrorStringMsg("libpng: %s", message);
    png_longjmp(png, 1);
}

void PNGWriteWarning(png_structp, png_const_charp message) { WarningStringMsg("libpng: %s", message); }

bool WritePNGGuarded(png_structp png, png_infop info, const ImageReference* image, int colorType)
{
    // setjmp gives 0 on the first pass and 1 after PNGWriteError jumps back, so an error in the
    // calls below ends here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    // Fast over small: one filter for every row instead of trying each one per row, which took
    // most of the time of writing a frame (the test player writes one per frame it runs).
    png_set_compression_level(png, 1);
    // The Sub filter stores each byte as its difference from the matching byte of the pixel to the
    // left.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(image->GetWidth()), png_uint_32(image->GetHeight()), 8, colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The compression level, filter and IHDR fields have to be set by now, since this call emits
    // the header chunks.
    png_write_info(png, info);
    for (int32_t y = image->GetHeight() - 1; y >= 0; --y)
        png_write_row(png, image->GetRowPtr(y));
    png_write_end(png, info);
    return true;
}

bool WritePNG(const ImageReference& image, int colorType, dynamic_array<uint8_t>& output)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &PNGWriteError, &PNGWriteWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        // The write struct already exists here, so it is released although there is no info struct
        // yet.
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    png_set_write_fn(png, &output, &WritePNGData, &FlushPNGData);
    const bool written = WritePNGGuarded(png, info, &image, colorType);
    // Runs after success and failure alike, because a jump skips the rest of the guarded function.
    png_destroy_write_struct(&png, &info);
    return written;
}

// ---- JPEG ------------------------------------------------------------------------------------

constexpr size_t kJPEGBufferSize = 65535;

struct JPEGErrorManager
{
    // Must stay the first member: libjpeg only holds a pointer to this part, and
    // JPEGWriteErrorExit casts it back to the whole struct to reach the jump buffer.
    jpeg_error_mgr pub;
    jmp_buf jump;
};

// A full buffer goes to the output whole; what remains at the end is counted and appended
// after compression.
struct JPEGDestination
{
    // First for the same reason: the destination callbacks cast info->dest back to this struct.
    jpeg_destination_mgr pub;
    dynamic_array<uint8_t>* output;
    JOCTET* buffer;
    // Bytes in the buffer not yet appended; set only when TermJPEGDestination runs.
    size_t remaining;
};

// Lives outside the frame that calls setjmp, so its contents stay defined after a long jump.
struct JPEGWriteState
{
    jpeg_compress_struct info;
    JPEGErrorManager error;
    JPEGDestination destination;
};

void JPEGWriteMessage(j_common_ptr info)
{
    // format_message needs room for JMSG_LENGTH_MAX characters.
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    ErrorStringMsg("libjpeg: %s", text);
}

// libjpeg expects error_exit not to return. The message is logged first, then the jump makes
// WriteJPEGGuarded answer false.
[[noreturn]] void JPEGWriteErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JPEGErrorManager*>(info->err)->jump, 1);
}

// jpeg_start_compress calls this before the first byte is written.
void InitJPEGDestination(j_compress_ptr info)
{
    JPEGDestination& destination = *reinterpret_cast<JPEGDestination*>(info->dest);
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = kJPEGBufferSize;
}

boolean EmptyJPEGDestination(j_compress_ptr info)
{
    JPEGDestination& destination = *reinterpret_cast<JPEGDestination*>(info->dest);
    // The whole buffer is appended without looking at free_in_buffer, as libjpeg requires of this
    // callback. Returning TRUE says there is room again; FALSE would suspend compression.
    AppendBytes(*destination.output, destination.buffer, kJPEGBufferSize);
    destination.pub.next_output_byte = destination.buffer;
    destination.pub.free_in_buffer = kJPEGBufferSize;
    return TRUE;
}

void TermJPEGDestination(j_compress_ptr info)
{
    JPEGDestination& destination = *reinterpret_cast<JPEGDestination*>(info->dest);
    // jpeg_finish_compress calls this last. With 65000 bytes still free, 535 remain for
    // EncodeImageToJPG to append.
    destination.remaining = kJPEGBufferSize - destination.pub.free_in_buffer;
}

bool WriteJPEGGuarded(JPEGWriteState* state, const ImageReference* image, int quality)
{
    jpeg_compress_struct* info = &state->info;
    if (setjmp(state->error.jump))
        return false;
    // Creation can fail too, so it runs after the setjmp. It clears the struct apart from the
    // error manager, so the destination can only be set afterwards.
    jpeg_create_compress(info);
    info->dest = &state->destination.pub;
    info->image_width = JDIMENSION(image->GetWidth());
    info->image_height = JDIMENSION(image->GetHeight());
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // Reads in_color_space, so the input description comes first. It also sets a default quality,
    // so jpeg_set_quality has to follow.
    jpeg_set_defaults(info);
    // libjpeg limits the quality itself: 0 acts as 1 and 150 as 100.
    jpeg_set_quality(info, quality, FALSE);
    // TRUE writes all the tables, so the file can be decoded on its own.
    jpeg_start_compress(info, TRUE);
    for (int32_t y = image->GetHeight() - 1; y >= 0; --y)
    {
        JSAMPROW row = image->GetRowPtr(y);
        jpeg_write_scanlines(info, &row, 1);
    }
    jpeg_finish_compress(info);
    return true;
}

// ---- EXR -------------------------------------------------------------------------------------

int EXRCompressionFromFlags(int32_t flags)
{
    if (flags & kEXRCompressZIP)
        return TINYEXR_COMPRESSIONTYPE_ZIP;
    if (flags & kEXRCompressRLE)
        return TINYEXR_COMPRESSIONTYPE_RLE;
    if (flags & kEXRCompressPIZ)
        return TINYEXR_COMPRESSIONTYPE_PIZ;
    return TINYEXR_COMPRESSIONTYPE_NONE;
}
} // namespace

bool EncodeImageToPNG(const ImageReference& image, dynamic_array<uint8_t>& output)
{
    if (!HasPixels(image, "EncodeImageToPNG"))
        return false;
    // The colour type passed to WritePNG has to match this choice, because libpng derives the
    // bytes it reads per pixel from it: 4 or 3.
    const int32_t target = HasAlphaTextureFormat(image.GetFormat()) ? kTexFormatRGBA32 : kTexFormatRGB24;
    Image converted;
    const ImageReference& source = InFormat(image, target, converted);
    if (source.GetImageData() == nullptr)
        return false;
    // Lets an empty array start its growth at 4096 bytes instead of at libpng's first few.
    output.reserve(output.size() + 4096);
    if (!WritePNG(source, target == kTexFormatRGBA32 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, output))
        return false;
    return !output.empty();
}

bool EncodeImageToJPG(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t quality)
{
    if (!HasPixels(image, "EncodeImageToJPG"))
        return false;
    Image converted;
    const ImageReference& source = InFormat(image, kTexFormatRGB24, converted);
    if (source.GetImageData() == nullptr)
        return false;

    JPEGWriteState* state = static_cast<JPEGWriteState*>(TOLVA_MALLOC(kMemTempAlloc, sizeof(JPEGWriteState)));
    // Zeroing lets jpeg_destroy_compress run even if creation failed early, as it skips a null
    // memory manager.
    std::memset(state, 0, sizeof(JPEGWriteState));
    state->info.err = jpeg_std_error(&state->error.pub);
    // These two replace handlers that jpeg_std_error has just filled in, so they must come after
    // it.
    state->error.pub.error_exit = &JPEGWriteErrorExit;
    state->error.pub.output_message = &JPEGWriteMessage;
    JPEGDestination& destination = state->destination;
    destination.output = &output;
    destination.buffer = static_cast<JOCTET*>(TOLVA_MALLOC_ALIGNED(kMemTempAlloc, kJPEGBufferSize, 16));
    destination.pub.init_destination = &InitJPEGDestination;
    destination.pub.empty_output_buffer = &EmptyJPEGDestination;
    destination.pub.term_destination = &TermJPEGDestination;

    // Full buffers are appended while compression runs, so the old size is needed to drop them
    // again after an error.
    const size_t start = output.size();
    const bool written = WriteJPEGGuarded(state, &source, int(quality));
    jpeg_destroy_compress(&state->info);
    // Only the last, partly filled buffer is still missing from the output.
    if (written)
        AppendBytes(output, destination.buffer, destination.remaining);
    else
        output.resize_uninitialized(start);
    TOLVA_FREE(kMemTempAlloc, destination.buffer);
    TOLVA_FREE(kMemTempAlloc, state);
    return written && !output.empty();
}

bool EncodeImageToEXR(const ImageReference& image, dynamic_array<uint8_t>& output, int32_t flags)
{
    if (!HasPixels(image, "EncodeImageToEXR"))
        return false;
    const bool alpha = HasAlphaTextureFormat(image.GetFormat());
    // Both float layouts are used as they are; other formats are converted to the float layout
    // with or without alpha.
    const bool floats = image.GetFormat() == kTexFormatRGBAFloat || image.GetFormat() == kTexFormatRGBFloat;
    Image converted;
    const ImageReference& source = InFormat(image, floats ? image.GetFormat() : (alpha ? kTexFormatRGBAFloat : kTexFormatRGBFloat),
                                            converted);
    if (source.GetImageData() == nullptr)
        return false;
    // The layout of the (possibly converted) image decides the channels.
    const int channels = source.GetFormat() == kTexFormatRGBAFloat ? 4 : 3;
    const int32_t width = source.GetWidth(), height = source.GetHeight();
    const size_t pixels = size_t(width) * size_t(height);

    // One plane per channel, filled from the image's last row up; R, G, B, A are planes
    // 0 to 3 here and are handed over as A, B, G, R (or B, G, R).
    dynamic_array<float> planes(pixels * size_t(channels), kMemTempAlloc);
    size_t index = 0;
    for (int32_t y = height - 1; y >= 0; --y)
    {
        const float* row = reinterpret_cast<const float*>(source.GetRowPtr(y));
        for (int32_t x = 0; x < width; ++x, ++index)
        {
            // In a 2 x 2 RGB image each plane has 4 entries, so the green of the first pixel
            // visited goes to planes[4] and the blue of the second to planes[9].
            for (int c = 0; c < channels; ++c)
                planes[size_t(c) * pixels + index] = row[x * channels + c];
        }
    }
    static const char* const kNames[4] = {"A", "B", "G", "R"};
    EXRChannelInfo infos[4];
    int inputTypes[4];
    int storedTypes[4];
    unsigned char* planePointers[4];
    // Without alpha the names start at B, so entries 0, 1 and 2 are B, G and R from planes 2, 1
    // and 0. EXR keeps channels sorted by name.
    const int firstName = channels == 4 ? 0 : 1;
    for (int i = 0; i < channels; ++i)
    {
        std::memset(&infos[i], 0, sizeof(EXRChannelInfo));
        std::snprintf(infos[i].name, sizeof(infos[i].name), "%s", kNames[firstName + i]);
        inputTypes[i] = TINYEXR_PIXELTYPE_FLOAT;
        storedTypes[i] = (flags & kEXRFloat) ? TINYEXR_PIXELTYPE_FLOAT : TINYEXR_PIXELTYPE_HALF;
        // Plane of A is 3, B 2, G 1, R 0.
        const int plane = channels == 4 ? 3 - i : 2 - i;
        planePointers[i] = reinterpret_cast<unsigned char*>(planes.data() + size_t(plane) * pixels);
    }

    EXRHeader header;
    InitEXRHeader(&header);
    header.compression_type = EXRCompressionFromFlags(flags);
    header.num_channels = channels;
    // The header only borrows these local arrays, so it must not go to FreeEXRHeader, which would
    // free them.
    header.channels = infos;
    header.pixel_types = inputTypes;
    // pixel_types describes the planes handed in and this the samples in the file; tinyexr
    // converts to half where they differ.
    header.requested_pixel_types = storedTypes;
    EXRImage exrImage;
    InitEXRImage(&exrImage);
    exrImage.num_channels = channels;
    exrImage.width = width;
    exrImage.height = height;
    exrImage.images = planePointers;

    unsigned char* file = nullptr;
    const char* error = nullptr;
    const size_t size = SaveEXRImageToMemory(&exrImage, &header, &file, &error);
    // A size of 0 means failure. The message, if there is one, belongs to the caller and has its
    // own release function.
    if (size == 0 || file == nullptr)
    {
        if (error != nullptr)
        {
            ErrorStringMsg("tinyexr: %s", error);
            FreeEXRErrorMessage(error);
        }
        std::free(file);
        return false;
    }
    AppendBytes(output, file, size);
    // tinyexr allocates the block with malloc, so it goes back through free and not the memory
    // manager.
    std::free(file);
    return !output.empty();
}
