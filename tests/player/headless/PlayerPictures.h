#pragma once
// Frames the headless player captures, compared with golden pictures kept beside the tests:
// the data builder makes a scene's Data folder, the player runs it on Mesa and captures its
// frames, and a frame is held against its golden with ±1 per channel. TOLVA_UPDATE_GOLDEN=1
// writes the frame as the new golden instead (to be looked at before it is checked in); a
// failing run leaves the frame and a difference picture in "golden-candidates" under the
// working directory (the build folder under ctest).
#include <cstdint>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

struct Picture
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgba;
};

bool ReadPicture(const std::string& path, Picture& out);
bool WritePicture(const std::string& path, const Picture& picture);
const uint8_t* PixelAt(const Picture& picture, int32_t x, int32_t y);

// Builds the scene's Data folder at folder + "/Data" with the data builder.
void BuildScene(const std::string& folder, const char* description);
// Runs the player on that Data folder for three frames, capturing them into folder + "/frames",
// with extra arguments appended.
ProgramRun RunCapturingPlayer(const std::string& folder, const std::vector<std::string>& extraArguments = {});
// Both, and the last frame read into frame; the player's log goes to log.
void RunScene(const std::string& folder, const char* description, Picture& frame, std::string& log);

// How many pixel columns of a 320 x 120 pixel button at the picture's centre (a 1334 x 750
// screen) hold a label's dark glyphs (blue below 100): "Clicked" takes more than "Play".
int ButtonLabelInkColumns(const Picture& picture);

// Lines of the player's log holding any of the words; the device's extension list (which
// names "GL_KHR_no_error") is not one.
std::string ProblemLines(const std::string& log, const std::vector<std::string>& words);

// Compares the frame with the kept golden (TOLVA_UPDATE_GOLDEN=1 writes it instead).
void ExpectMatchesGolden(const Picture& actual, const std::string& golden, const std::string& name);
