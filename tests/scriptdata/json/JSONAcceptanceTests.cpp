// The reader over the shared JSON acceptance cases: y_ files parse, n_ files are rejected,
// i_ files may go either way, and none crashes. The reader also takes NaN, Inf and Infinity
// with a sign, and stops at the first NUL byte, which accounts for the n_ files it accepts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "scriptdata/json/JSONRead.h"
#include "support/LogCapture.h"

namespace
{
const std::set<std::string> kAcceptedByDesign = {
    "n_number_NaN.json", "n_number_-NaN.json", "n_number_Inf.json", "n_number_infinity.json",
    "n_number_minus_infinity.json", "n_multidigit_number_then_00.json",
};

TEST(JSONAcceptance, SharedCases)
{
    // The shared vector folder (beside the checkout, or named in the environment) when
    // present, else the copy kept with these tests.
    const char* overridden = getenv("TOLVA_VECTORS_DIR");
    std::filesystem::path folder = std::filesystem::path(overridden != nullptr ? overridden : TOLVA_VECTORS_DIR) / "json";
    if (!std::filesystem::is_directory(folder))
        folder = std::filesystem::path(TOLVA_TEST_DATA_DIR) / "json";
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    LogCapture quiet;
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
    {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        JSONRead reader(text.c_str(), 0);
        // Every reading operation works on whatever was parsed.
        int32_t value = 0;
        std::vector<std::string> strings;
        reader.Transfer(value, nullptr);
        reader.TransferArray(strings, nullptr);
        ++files;
        if (name[0] == 'y')
        {
            EXPECT_TRUE(reader.DidParse()) << name;
        }
        else if (name[0] == 'n')
        {
            EXPECT_EQ(reader.DidParse(), kAcceptedByDesign.count(name) != 0) << name;
        }
    }
    EXPECT_GT(files, 300u);
}
} // namespace
