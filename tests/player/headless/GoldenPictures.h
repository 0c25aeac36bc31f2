#pragma once
// Captured frames against kept golden pictures for the player's end-to-end tests: PNG reads and
// writes through libpng, and a comparison with a tolerance per channel that, on failure, leaves
// the actual frame and a difference picture under "golden-candidates" in the working directory
// (the build folder under ctest). TOLVA_UPDATE_GOLDEN=1 writes the golden instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

namespace golden
{
struct Picture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;

    // Row 0 at the top, as the PNG stores it.
    const uint8_t* At(int32_t x, int32_t y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

inline bool ReadPicture(const std::string& path, Picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    image.format = PNG_FORMAT_RGBA;
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

inline bool WritePicture(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(picture.width);
    image.height = uint32_t(picture.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

inline std::string CandidatePath(const std::string& name)
{
    std::filesystem::create_directories("golden-candidates");
    return (std::filesystem::current_path() / "golden-candidates" / name).string();
}

// Compares the frame with the kept golden; `tolerance` per channel.
inline void ExpectMatchesGolden(const Picture& actual, const std::string& goldenPath, const std::string& name, int tolerance = 1)
{
    if (const char* update = std::getenv("TOLVA_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
    {
        ASSERT_TRUE(WritePicture(goldenPath, actual)) << goldenPath;
        GTEST_SKIP() << "golden written: " << goldenPath;
    }
    Picture expected;
    ASSERT_TRUE(ReadPicture(goldenPath, expected)) << "no golden " << goldenPath;
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    Picture difference = actual;
    size_t differing = 0;
    for (size_t i = 0; i < actual.rgba.size(); i += 4)
    {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])));
        differing += worst > tolerance ? 1 : 0;
        // Differences in red on black; matching pixels dark.
        const uint8_t shade = uint8_t(std::min(255, worst * 8));
        difference.rgba[i] = worst > tolerance ? 255 : shade;
        difference.rgba[i + 1] = difference.rgba[i + 2] = 0;
        difference.rgba[i + 3] = 255;
    }
    if (differing != 0)
    {
        const std::string actualPath = CandidatePath(name + "-actual.png");
        const std::string differencePath = CandidatePath(name + "-difference.png");
        WritePicture(actualPath, actual);
        WritePicture(differencePath, difference);
        ADD_FAILURE() << differing << " pixels differ by more than " << tolerance << " from " << goldenPath << "; actual: " << actualPath
                      << ", difference: " << differencePath;
    }
}
} // namespace golden
