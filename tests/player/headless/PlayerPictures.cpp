/*
 * Turns a scene description into pixels a test can check, and holds those pixels against a stored
 * PNG. RunScene chains the steps: BuildScene writes the Data folder, RunCapturingPlayer renders
 * from it, and ReadPicture loads the last capture. The resulting Picture, tightly packed 8-bit
 * RGBA with the top row first, is what PixelAt, ButtonLabelInkColumns and ExpectMatchesGolden
 * index into. Helpers that assert return void, so a failure ends only the helper and its caller
 * has to check for it.
 */
#include "PlayerPictures.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>
#include <png.h>

bool ReadPicture(const std::string& path, Picture& out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
        return false;
    // Set between begin and finish, this makes libpng convert whatever the file holds to four
    // bytes a pixel. PNG_IMAGE_SIZE depends on it too, so the resize must come after.
    image.format = PNG_FORMAT_RGBA;
    out.width = int32_t(image.width);
    out.height = int32_t(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return read;
}

bool WritePicture(const std::string& path, const Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(picture.width);
    image.height = uint32_t(picture.height);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr) != 0;
}

namespace
{
// Where a failing run leaves its pictures: "golden-candidates" under the working directory
// (the build folder under ctest).
std::string CandidatePath(const std::string& name)
{
    std::filesystem::create_directories("golden-candidates");
    return (std::filesystem::current_path() / "golden-candidates" / name).string();
}

// Per channel.
constexpr int kTolerance = 1;
} // namespace

void BuildScene(const std::string& folder, const char* description)
{
    const ProgramRun built = RunProgram(TOLVA_DATABUILD, {"--metadata-tool", TOLVA_METADATA_TOOL, description, folder + "/Data"});
    ASSERT_EQ(built.status, 0) << built.err;
}

ProgramRun RunCapturingPlayer(const std::string& folder, const std::vector<std::string>& extraArguments)
{
    std::vector<std::string> arguments = {"-data", folder + "/Data", "-frames", "3", "-capture-frames", folder + "/frames"};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    return RunProgram(TOLVA_PLAYER, arguments);
}

void RunScene(const std::string& folder, const char* description, Picture& frame, std::string& log)
{
    // A fatal failure inside BuildScene only returns from BuildScene; without this wrapper the
    // player would still run, on a missing or partial Data folder.
    ASSERT_NO_FATAL_FAILURE(BuildScene(folder, description));
    const ProgramRun run = RunCapturingPlayer(folder);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("is not supported"), std::string::npos) << "every shader runs on the device\n" << run.err;
    log = run.err;
    // Frame numbers in the file names are padded to five digits, and 00003 matches the "-frames 3"
    // passed by RunCapturingPlayer; change both together.
    ASSERT_TRUE(ReadPicture(folder + "/frames/frame-00003.png", frame)) << run.err;
}

int ButtonLabelInkColumns(const Picture& picture)
{
    int columns = 0;
    // Scans x 523 to 810 and y 335 to 414, which stays 16 pixels inside the button's sides and 20
    // inside its top and bottom, so its border is not counted as ink.
    for (int32_t x = 667 - 144; x < 667 + 144; ++x)
    {
        bool ink = false;
        for (int32_t y = 375 - 40; y < 375 + 40 && !ink; ++y)
            ink = PixelAt(picture, x, y)[2] < 100;
        columns += ink ? 1 : 0;
    }
    return columns;
}

std::string ProblemLines(const std::string& log, const std::vector<std::string>& words)
{
    std::istringstream in(log);
    std::string problems;
    for (std::string line; std::getline(in, line);)
    {
        if (line.find("GL_") != std::string::npos)
            continue;
        for (const std::string& word : words)
            if (line.find(word) != std::string::npos)
            {
                problems += line + "\n";
                // A line holding several of the words is reported once.
                break;
            }
    }
    return problems;
}

void ExpectMatchesGolden(const Picture& actual, const std::string& golden, const std::string& name)
{
    if (const char* update = std::getenv("TOLVA_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1")
    {
        ASSERT_TRUE(WritePicture(golden, actual)) << golden;
        // Skipping returns from this function only; statements after the call in the test still
        // run.
        GTEST_SKIP() << "golden written: " << golden;
    }
    Picture expected;
    ASSERT_TRUE(ReadPicture(golden, expected)) << "no golden " << golden;
    // Equal sizes keep the loop's index into expected in range.
    ASSERT_EQ(actual.width, expected.width);
    ASSERT_EQ(actual.height, expected.height);
    Picture difference = actual;
    size_t differing = 0;
    for (size_t i = 0; i < actual.rgba.size(); i += 4)
    {
        int worst = 0;
        for (size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(actual.rgba[i + c]) - int(expected.rgba[i + c])));
        differing += worst > kTolerance ? 1 : 0;
        // Differences in red on black; matching pixels dark.
        const uint8_t shade = uint8_t(std::min(255, worst * 8));
        // With a tolerance of 1, a pixel off by 1 gets red 8 and one off by 2 gets 255.
        difference.rgba[i] = worst > kTolerance ? 255 : shade;
        difference.rgba[i + 1] = difference.rgba[i + 2] = 0;
        // Opaque even where the frame is transparent, so that the red shows.
        difference.rgba[i + 3] = 255;
    }
    if (differing != 0)
    {
        const std::string actualPath = CandidatePath(name + "-actual.png");
        const std::string differencePath = CandidatePath(name + "-difference.png");
        WritePicture(actualPath, actual);
        WritePicture(differencePath, difference);
        ADD_FAILURE() << differing << " pixels differ by more than " << kTolerance << " from " << golden << "; actual: " << actualPath
                      << ", difference: " << differencePath;
    }
}

// The pointer reaches into the picture's own buffer and lasts until rgba is resized or destroyed.
// Coordinates are not checked: x and y must lie inside the picture.
const uint8_t* PixelAt(const Picture& picture, int32_t x, int32_t y)
{
    return &picture.rgba[(size_t(y) * size_t(picture.width) + size_t(x)) * 4];
}
