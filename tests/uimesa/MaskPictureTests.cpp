// Masks as they come out on the screen: UI objects of the UI library drawn through the canvas
// on Mesa's OpenGL ES and read back. A stencil mask lets its child show only inside the mask
// graphic's opaque pixels; a rectangle mask cuts its child at its edges; a raw image without a
// texture of its own shows its material's main texture. Colours are checked to ±1 per channel.
#include "ImageTestWorld.h"

#include <cstdlib>
#include <functional>
#include <string>

#include "MesaCanvasFrame.h"
#include "support/LogCapture.h"

namespace UITests
{
namespace
{
constexpr int32_t kPictureWidth = 160;
constexpr int32_t kPictureHeight = 120;

// A screen position and the colour expected there.
struct Probe
{
    const char* what;
    int32_t x, y;
    int32_t r, g, b;
};

class MaskPictureTest : public ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        if (!UINative::StartMesaCanvas(kPictureWidth, kPictureHeight))
            GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
        m_Started = true;
        Ref<TolvaEngine::Shader> shader = Ref<TolvaEngine::Shader>::FromObject(UINative::LoadUIDefaultShader());
        ASSERT_TRUE(shader != nullptr);
        material = cilnat::NewObject<Material>(shader);
        Keep(material);
        canvas = NewCanvas("Canvas");
        UINative::SetOverlayMode(canvas.Object());
    }
    void TearDown() override
    {
        ImageTest::TearDown();
        if (m_Started)
            UINative::StopMesaCanvas();
    }

    // A white sprite of a size x size texture, transparent where `opaque` says no (texel
    // positions from the bottom left).
    Ref<Sprite> WhiteSprite(int32_t size, const std::function<bool(int32_t, int32_t)>& opaque)
    {
        Ref<Texture2D> texture = NewTexture(size, size);
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
                texture->SetPixel(x, y, Color(1.0f, 1.0f, 1.0f, opaque(x, y) ? 1.0f : 0.0f));
        texture->Apply();
        return NewSprite(texture);
    }
    Ref<Sprite> WhiteSprite() { return WhiteSprite(4, [](int32_t, int32_t) { return true; }); }
    // An image of the sprite on the UI material, its lower left corner at `offset` from the
    // centre of its parent's rectangle.
    Ref<TestImage> PlaceImage(const char* name, Ref<TolvaEngine::Transform> parent, float width, float height, Vector2 offset,
                              Ref<Sprite> sprite, Color color)
    {
        Ref<TestImage> image = NewUI<TestImage>(name, parent, width, height);
        cilnat::Cast<TolvaEngine::RectTransform>(image->get_transform())->set_anchoredPosition(offset);
        image->set_material(material);
        image->set_sprite(sprite);
        image->set_color(color);
        return image;
    }
    // The frame after a rebuild pass of the UI library.
    std::vector<uint8_t> Draw()
    {
        RunRebuild();
        return UINative::DrawOverlayFrame();
    }
    // The colour at (x, y) counted from the bottom left, as "r, g, b".
    static std::string At(const std::vector<uint8_t>& pixels, int32_t x, int32_t y)
    {
        const uint8_t* p = &pixels[(size_t(kPictureHeight - 1 - y) * kPictureWidth + size_t(x)) * 4];
        return std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]);
    }
    static bool Near(const std::vector<uint8_t>& pixels, int32_t x, int32_t y, int32_t r, int32_t g, int32_t b)
    {
        const uint8_t* p = &pixels[(size_t(kPictureHeight - 1 - y) * kPictureWidth + size_t(x)) * 4];
        return std::abs(p[0] - r) <= 1 && std::abs(p[1] - g) <= 1 && std::abs(p[2] - b) <= 1;
    }
    static void ExpectProbes(const std::vector<uint8_t>& pixels, std::initializer_list<Probe> probes)
    {
        for (const Probe& probe : probes)
            EXPECT_TRUE(Near(pixels, probe.x, probe.y, probe.r, probe.g, probe.b))
                << probe.what << " at (" << probe.x << ", " << probe.y << "): " << At(pixels, probe.x, probe.y);
    }
    // Pixels of the screen rectangle [x0, x1) x [y0, y1) that are wrong: where `shown` says yes
    // and not the colour, or where it says no and not black.
    struct Stray
    {
        int32_t missing = 0;
        int32_t leaked = 0;
    };
    static Stray CountStray(const std::vector<uint8_t>& pixels, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            const std::function<bool(int32_t, int32_t)>& shown, int32_t r, int32_t g, int32_t b)
    {
        Stray stray;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
            {
                if (shown(x, y) && !Near(pixels, x, y, r, g, b))
                    ++stray.missing;
                if (!shown(x, y) && !Near(pixels, x, y, 0, 0, 0))
                    ++stray.leaked;
            }
        return stray;
    }
    static std::function<bool(int32_t, int32_t)> Inside(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
    {
        return [=](int32_t x, int32_t y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
    }

    Ref<Material> material;
    Ref<Canvas> canvas;

private:
    bool m_Started = false;
};

TEST_F(MaskPictureTest, AMaskedImageShowsOnlyInsideTheMaskGraphicsOpaquePixels)
{
    LogCapture log;
    // The canvas's centre is the screen's (80, 60). The mask image covers 48 .. 112 x 28 .. 92;
    // its sprite is opaque only in an L of texels, the middle 32 x 32 without its upper right
    // quarter: on the screen 64 .. 96 x 44 .. 76 without 80 .. 96 x 60 .. 76.
    const auto opaqueTexel = [](int32_t x, int32_t y) { return x >= 16 && x < 48 && y >= 16 && y < 48 && (x < 32 || y < 32); };
    Ref<TestImage> maskImage = PlaceImage("Mask", canvas->get_transform(), 64.0f, 64.0f, Vector2(-32.0f, -32.0f),
                                          WhiteSprite(64, opaqueTexel), Color(1.0f, 1.0f, 1.0f, 1.0f));
    Ref<Mask> mask = Add<Mask>(Ref<Component>(maskImage));
    mask->set_renderMaskGraphic(false);
    // The red child covers 30 .. 130 x 20 .. 100, well past the mask on every side.
    PlaceImage("Child", maskImage->get_transform(), 100.0f, 80.0f, Vector2(-50.0f, -40.0f), WhiteSprite(), Color(1.0f, 0.0f, 0.0f, 1.0f));

    const std::vector<uint8_t> pixels = Draw();
    ExpectProbes(pixels, {
                             {"the L's corner", 70, 50, 255, 0, 0},
                             {"the L's upright", 70, 70, 255, 0, 0},
                             {"the L's foot", 90, 50, 255, 0, 0},
                             {"the L's first pixel", 64, 44, 255, 0, 0},
                             {"the L's last pixel of the foot", 95, 59, 255, 0, 0},
                             {"the L's last pixel of the upright", 79, 75, 255, 0, 0},
                             {"the cut-out quarter", 88, 68, 0, 0, 0},
                             {"right of the upright", 80, 70, 0, 0, 0},
                             {"above the foot", 90, 60, 0, 0, 0},
                             {"the mask's transparent pixels, left", 56, 60, 0, 0, 0},
                             {"the mask's transparent pixels, bottom", 80, 36, 0, 0, 0},
                             {"just left of the L", 63, 50, 0, 0, 0},
                             {"outside the mask's rectangle", 35, 25, 0, 0, 0},
                             {"outside the mask's rectangle, right", 120, 90, 0, 0, 0},
                         });
    const Stray stray = CountStray(
        pixels, 30, 20, 130, 100, [&](int32_t x, int32_t y) { return opaqueTexel(x - 48, y - 28); }, 255, 0, 0);
    EXPECT_EQ(stray.missing, 0);
    EXPECT_EQ(stray.leaked, 0);
    // Without the mask the whole child shows.
    mask->set_enabled(false);
    const std::vector<uint8_t> unmasked = Draw();
    const Stray whole = CountStray(unmasked, 20, 10, 140, 110, Inside(30, 20, 130, 100), 255, 0, 0);
    EXPECT_EQ(whole.missing, 0);
    EXPECT_EQ(whole.leaked, 0);
    EXPECT_EQ(ErrorLogs(), std::vector<std::string>{});
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MaskPictureTest, ARectangleMaskCutsAChildImageAtItsEdges)
{
    LogCapture log;
    // The panel covers 50 .. 110 x 40 .. 80; its green child 30 .. 130 x 20 .. 100.
    Ref<TolvaEngine::RectTransform> panel = NewRect("Panel", canvas->get_transform());
    SetRectSize(panel, 60.0f, 40.0f);
    panel->set_anchoredPosition(Vector2(-30.0f, -20.0f));
    Ref<RectMask2D> clip = Add<RectMask2D>(Ref<Component>(panel));
    PlaceImage("Child", panel, 100.0f, 80.0f, Vector2(-50.0f, -40.0f), WhiteSprite(), Color(0.0f, 1.0f, 0.0f, 1.0f));

    const std::vector<uint8_t> pixels = Draw();
    ExpectProbes(pixels, {
                             {"inside the panel", 80, 60, 0, 255, 0},
                             {"the panel's first column", 50, 60, 0, 255, 0},
                             {"the panel's last column", 109, 60, 0, 255, 0},
                             {"the panel's bottom row", 80, 40, 0, 255, 0},
                             {"the panel's top row", 80, 79, 0, 255, 0},
                             {"left of the panel", 49, 60, 0, 0, 0},
                             {"right of the panel", 110, 60, 0, 0, 0},
                             {"below the panel", 80, 39, 0, 0, 0},
                             {"above the panel", 80, 80, 0, 0, 0},
                             {"the child's corner, outside the panel", 31, 21, 0, 0, 0},
                         });
    const Stray stray = CountStray(pixels, 30, 20, 130, 100, Inside(50, 40, 110, 80), 0, 255, 0);
    EXPECT_EQ(stray.missing, 0);
    EXPECT_EQ(stray.leaked, 0);
    // Without the clipping the whole child shows.
    clip->set_enabled(false);
    const std::vector<uint8_t> unclipped = Draw();
    const Stray whole = CountStray(unclipped, 20, 10, 140, 110, Inside(30, 20, 130, 100), 0, 255, 0);
    EXPECT_EQ(whole.missing, 0);
    EXPECT_EQ(whole.leaked, 0);
    EXPECT_EQ(ErrorLogs(), std::vector<std::string>{});
    EXPECT_EQ(log.Text(), "");
}
using RawImagePictureTest = MaskPictureTest;

TEST_F(RawImagePictureTest, ARawImageWithoutATextureShowsItsMaterialsMainTexture)
{
    LogCapture log;
    // A plain texture of (51, 153, 204) on a copy of the UI material.
    Ref<Texture2D> texture = NewTexture(4, 4);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
            texture->SetPixel(x, y, Color(0.2f, 0.6f, 0.8f, 1.0f));
    texture->Apply();
    Ref<Material> textured = cilnat::NewObject<Material>(material);
    Keep(textured);
    textured->set_mainTexture(texture);
    // The raw image covers 60 .. 100 x 40 .. 80 and has no texture of its own.
    Ref<TestRawImage> raw = NewUI<TestRawImage>("Raw", canvas->get_transform(), 40.0f, 40.0f);
    cilnat::Cast<TolvaEngine::RectTransform>(raw->get_transform())->set_anchoredPosition(Vector2(-20.0f, -20.0f));
    raw->set_material(textured);
    ASSERT_EQ(raw->get_texture().Get(), nullptr);

    const std::vector<uint8_t> pixels = Draw();
    ExpectProbes(pixels, {
                             {"the middle", 80, 60, 51, 153, 204},
                             {"the first pixel", 60, 40, 51, 153, 204},
                             {"the last pixel", 99, 79, 51, 153, 204},
                             {"left of the image", 59, 60, 0, 0, 0},
                             {"above the image", 80, 80, 0, 0, 0},
                         });
    const Stray stray = CountStray(pixels, 50, 30, 110, 90, Inside(60, 40, 100, 80), 51, 153, 204);
    EXPECT_EQ(stray.missing, 0);
    EXPECT_EQ(stray.leaked, 0);
    // With neither its own texture nor a material texture it draws nothing, not the white
    // texture the renderer falls back to.
    raw->set_material(material);
    const std::vector<uint8_t> empty = Draw();
    const Stray nothing = CountStray(empty, 0, 0, kPictureWidth, kPictureHeight, Inside(0, 0, 0, 0), 0, 0, 0);
    EXPECT_EQ(nothing.leaked, 0);
    EXPECT_EQ(ErrorLogs(), std::vector<std::string>{});
    EXPECT_EQ(log.Text(), "");
}
} // namespace
} // namespace UITests
