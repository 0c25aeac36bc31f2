#pragma once
// Golden images of draws: a test's pixels against a PNG kept in the test data folder, with
// ±1 per channel. TOLVA_UPDATE_GOLDEN=1 writes the pixels as the new golden instead (to be
// looked at before it is checked in); a missing or differing golden leaves the candidate in
// "golden-candidates" under the working directory (the build folder under ctest).
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

// rgba holds height rows of width RGBA8 pixels, top row first.
testing::AssertionResult MatchesGoldenImage(const std::string& name, int32_t width, int32_t height, const uint8_t* rgba);
