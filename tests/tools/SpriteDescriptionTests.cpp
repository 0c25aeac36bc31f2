// The images the data builder draws for its textures: a shape keeps the colours inside it and
// leaves the rest clear, and its frame follows its edge.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include <rapidjson/document.h>

#include "datatools/SpriteDescription.h"
#include "graphics/textures/Texture2D.h"
#include "objects/base/ObjectModel.h"

namespace
{
using Pixel = std::array<int, 4>;

// The fill and edge values repeat the two entries of "colors" in the shape test's description, so
// they have to change together.
const Pixel kClear = {0, 0, 0, 0}, kFill = {200, 40, 40, 255}, kEdge = {20, 20, 90, 255};

class SpriteImage : public ::testing::Test
{
protected:
    // Each test draws into a texture of its own, made here and destroyed in TearDown, so no pixels
    // carry over from one test to the next.
    void SetUp() override
    {
        texture = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    void TearDown() override { DestroySingleObject(texture); }
    bool Draw(const std::string& image, std::string& error)
    {
        rapidjson::Document d;
        d.Parse(image.c_str());
        // The "image" argument is the path that errors start with, which is why the refusal test
        // expects "image.shape".
        return ApplyTextureImage(*texture, d, "image", error);
    }
    Pixel At(int x, int y) const
    {
        // The row length is fixed at 8 pixels of 4 bytes, so this fits only images described as 8
        // wide, after a successful Draw. At(3, 7) reads from byte (7 * 8 + 3) * 4 = 236.
        const uint8_t* p = texture->GetTextureData()->GetData() + (size_t(y) * 8 + size_t(x)) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    Texture2D* texture = nullptr;
};
} // namespace

TEST_F(SpriteImage, AShapeKeepsItsInsideAndItsFrameFollowsTheEdge)
{
    // The triangle's cases pin its orientation: (3, 0) is edge while (0, 7) and (3, 7) are clear,
    // so its base lies along row 0, the first row in memory.
    const struct
    {
        const char* shape;
        int x, y;
        Pixel expected;
    } cases[] = {
        // Corners fall outside every shape but the box; the middle is inside every one.
        {"box", 0, 0, kEdge},     {"box", 3, 3, kFill},      {"circle", 0, 0, kClear},  {"circle", 3, 3, kFill},
        {"circle", 0, 3, kEdge},  {"diamond", 0, 0, kClear}, {"diamond", 1, 6, kClear}, {"diamond", 3, 3, kFill},
        {"diamond", 0, 3, kEdge}, {"triangle", 3, 0, kEdge}, {"triangle", 3, 3, kFill}, {"triangle", 0, 7, kClear},
        {"triangle", 3, 7, kClear},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.shape) + " at " + std::to_string(c.x) + ", " + std::to_string(c.y));
        std::string error;
        ASSERT_TRUE(Draw(std::string(R"({"width": 8, "height": 8, "frame": 1, "shape": ")") + c.shape +
                             R"(", "colors": [[200, 40, 40, 255], [20, 20, 90, 255]]})",
                         error))
            << error;
        EXPECT_EQ(At(c.x, c.y), c.expected);
    }
}

TEST_F(SpriteImage, AnUnknownShapeIsRefusedByItsPath)
{
    // The values are pasted into the JSON as they stand, so "star" brings its own quotes and 3
    // arrives as a number. An unknown name and a wrong type must give the same message.
    for (const char* shape : {R"("star")", "3"})
    {
        std::string error;
        EXPECT_FALSE(Draw(std::string(R"({"width": 8, "height": 8, "shape": )") + shape + R"(, "colors": [[1, 2, 3, 4]]})", error));
        EXPECT_EQ(error, R"(image.shape: expected "box", "circle", "diamond" or "triangle")");
    }
}
