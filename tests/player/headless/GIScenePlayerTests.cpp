// Real-time GI end to end through the headless player on Mesa: gi_scene.json describes a scene
// of two quad renderers in two GI systems of one 8 x 8 atlas (their GI data files written by
// the data builder from the scene's "gi" entry), one probe set over a LightProbes asset, and a
// trilight sky. Its shader's META pass gives each quad's colour as albedo; its other pass draws
// the real-time lightmap texel at the quad's place in the atlas times the first decode value
// (1 for the RGB9e5 irradiance of the OpenGL ES device on Mesa). The player runs on the
// virtual clock (-fixed-frame-time) and captures its frames: the runtime loads the systems with
// the first scene, renders their albedo with the meta pass, and the kit's output reaches the
// frame, where each quad shows indirect scale x (the sky's mean radiance) x its albedo. The
// third frame is compared with the kept golden (±1 per channel).
//
// No light component is registered in this system, so a player scene has no light record for
// the kit: the sky is the only light here, and a changed sky and GI switched off show that the
// pixels come from the GI runtime's output.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "PlayerPictures.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "support/TempFolder.h"

namespace
{
class GIScenePlayer : public TempFolderFixture
{
protected:
    void SetUp() override
    {
        TempFolderFixture::SetUp();
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    }
};

// Replaces the one occurrence of `from`.
bool ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
        return false;
    text.replace(at, from.size(), to);
    return true;
}

struct Sky
{
    float sky[3], equator[3], ground[3];
};

// The mean radiance of the trilight sky's cube as the runtime gives it to the kit: the up face
// the sky colour, the down face the ground colour, the four others the equator colour, each
// stored as bytes and taken to linear.
void MeanRadiance(const Sky& sky, float mean[3])
{
    const auto linear = [](float v) { return ShaderGammaToLinear(std::floor(v * 255.0f + 0.5f) / 255.0f); };
    for (int k = 0; k < 3; ++k)
        mean[k] = (linear(sky.sky[k]) + linear(sky.ground[k]) + 4.0f * linear(sky.equator[k])) / 6.0f;
}

// The pixel at the middle of a quad (world x from x0 to x0 + 1, y from 0 to 1) as the camera
// (orthographic size 0.75, at x 0 and y 0.5) sees it.
const uint8_t* QuadMiddle(const Picture& frame, float x0)
{
    const float halfHeight = 0.75f;
    const float halfWidth = halfHeight * float(frame.width) / float(frame.height);
    const int32_t x = int32_t(float(frame.width) * 0.5f * (1.0f + (x0 + 0.5f) / halfWidth));
    return PixelAt(frame, x, frame.height / 2);
}

std::string Rgb(const uint8_t* p) { return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]); }
} // namespace

TEST_F(GIScenePlayer, TheQuadsShowTheKitsBounceOfTheSkyOffTheirAlbedo)
{
    std::ifstream in(TOLVA_LIGHTING_TEST_DIR "/data/gi_scene.json", std::ios::binary);
    const std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(description.empty());
    const Sky described = {{0.9f, 0.8f, 0.7f}, {0.7f, 0.7f, 0.6f}, {0.5f, 0.4f, 0.3f}};
    const Sky dimmer = {{0.6f, 0.6f, 0.8f}, {0.4f, 0.45f, 0.5f}, {0.2f, 0.2f, 0.1f}};
    // The albedo the meta pass renders: each quad's colour as bytes.
    const float albedo[2][3] = {{1.0f, 128.0f / 255.0f, 64.0f / 255.0f}, {64.0f / 255.0f, 1.0f, 128.0f / 255.0f}};
    const float quadX[2] = {-1.1f, 0.1f};
    const float indirectScale = 1.5f;
    const struct
    {
        const char* name;
        bool realtimeGI;
        const Sky* sky;
    } cases[] = {
        {"as described", true, &described},
        {"another sky", true, &dimmer},
        {"real-time GI off", false, &described},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text = description;
        if (!c.realtimeGI)
        {
            ASSERT_TRUE(ReplaceOnce(text, "\"m_EnableRealtimeLightmaps\": true", "\"m_EnableRealtimeLightmaps\": false"));
        }
        if (c.sky != &described)
        {
            const char* names[3] = {"m_AmbientSkyColor", "m_AmbientEquatorColor", "m_AmbientGroundColor"};
            const float* const from[3] = {described.sky, described.equator, described.ground};
            const float* const to[3] = {c.sky->sky, c.sky->equator, c.sky->ground};
            for (int i = 0; i < 3; ++i)
            {
                const auto colour = [&](const float* v) {
                    std::ostringstream out;
                    out << "\"" << names[i] << "\": {\"r\": " << v[0] << ", \"g\": " << v[1] << ", \"b\": " << v[2] << ",";
                    return out.str();
                };
                ASSERT_TRUE(ReplaceOnce(text, colour(from[i]), colour(to[i]))) << names[i];
            }
        }
        const std::string name = "gi-" + std::to_string(&c - cases);
        const std::string folder = P(name);
        WriteFile(name + ".json", text);
        ASSERT_NO_FATAL_FAILURE(BuildScene(folder, (folder + ".json").c_str()));
        const ProgramRun run = RunCapturingPlayer(folder, {"-fixed-frame-time", "0.02"});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(ProblemLines(run.err, {"Error", "error", "Warning", "warning", "Failed ", "missing"}), "") << run.err;
        // The kit's workers start with the first scene.
        EXPECT_NE(run.err.find(" worker threads for Enlighten."), std::string::npos) << run.err;
        Picture frame;
        ASSERT_TRUE(ReadPicture(folder + "/frames/frame-00003.png", frame)) << run.err;
        if (c.sky == &described && c.realtimeGI)
            ExpectMatchesGolden(frame, TOLVA_LIGHTING_TEST_DIR "/golden/gi_scene.png", "gi_scene");

        float mean[3];
        MeanRadiance(*c.sky, mean);
        for (int quad = 0; quad < 2; ++quad)
        {
            const uint8_t* pixel = QuadMiddle(frame, quadX[quad]);
            for (int k = 0; k < 3; ++k)
            {
                // The atlas holds RGB9e5 (9 bits of mantissa), the frame 8 bits a channel.
                const float expected = c.realtimeGI ? indirectScale * mean[k] * albedo[quad][k] * 255.0f : 0.0f;
                EXPECT_NEAR(float(pixel[k]), expected, 2.0f + expected / 128.0f)
                    << "quad " << quad << " channel " << k << ": " << Rgb(pixel);
            }
        }
    }
}
