/*
 * Checks a test's RGBA8 pixels against a stored PNG through libpng's simplified API. An
 * environment switch turns the check into a write of the stored picture; otherwise the PNG is
 * opened, decoded, checked for size and compared byte by byte. When it cannot be opened or a byte
 * differs, the test's own pixels are written out and the failure message names their path.
 */
#include "gles/GoldenImage.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <png.h>

namespace
{
bool WritePNG(const std::string& path, int32_t width, int32_t height, const uint8_t* rgba)
{
    png_image image;
    // The simplified API expects a zeroed struct with its version set before the first call.
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are tightly packed, top row first.
    return png_image_write_to_file(&image, path.c_str(), 0, rgba, 0, nullptr) != 0;
}

std::string CandidatePath(const std::string& name)
{
    std::filesystem::create_directories("golden-candidates");
    return (std::filesystem::current_path() / "golden-candidates" / name).string();
}
} // namespace

testing::AssertionResult MatchesGoldenImage(const std::string& name, int32_t width, int32_t height, const uint8_t* rgba)
{
    const std::string golden = std::string(TOLVA_TEST_DATA_DIR) + "/golden/" + name;
    const char* update = std::getenv("TOLVA_UPDATE_GOLDEN");
    if (update != nullptr && std::strcmp(update, "1") == 0)
    {
        if (!WritePNG(golden, width, height, rgba))
            return testing::AssertionFailure() << "cannot write golden " << golden;
        return testing::AssertionSuccess() << "golden written: " << golden;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, golden.c_str()))
    {
        const std::string candidate = CandidatePath(name);
        WritePNG(candidate, width, height, rgba);
        return testing::AssertionFailure() << "no golden " << golden << " (" << image.message << "); candidate left at " << candidate;
    }
    // The format has to be set before PNG_IMAGE_SIZE, which works from it: at four bytes a pixel,
    // 320 x 180 gives 230400.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> expected(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, expected.data(), 0, nullptr))
        return testing::AssertionFailure() << "unreadable golden " << golden << ": " << image.message;
    // The loop below indexes rgba by the golden's byte count, so a different size has to return
    // first.
    if (int32_t(image.width) != width || int32_t(image.height) != height)
        return testing::AssertionFailure() << "golden " << golden << " is " << image.width << "x" << image.height;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (std::abs(int(expected[i]) - int(rgba[i])) > 1)
        {
            const std::string candidate = CandidatePath(name);
            WritePNG(candidate, width, height, rgba);
            // With a width of 320, i = 1286 is pixel 321, reported as (1, 1) channel 2, with rows
            // counted from the top.
            const size_t pixel = i / 4;
            return testing::AssertionFailure() << name << " differs at pixel (" << pixel % size_t(width) << ", " << pixel / size_t(width)
                                               << ") channel " << i % 4 << ": " << int(rgba[i]) << " for " << int(expected[i])
                                               << "; candidate left at " << candidate;
        }
    }
    return testing::AssertionSuccess();
}
